// The node relations an FBX 5 file of the early layout gives by name: children built in
// sorted name order (a child named twice stays with the later model), the refusals that
// make the scene graph malformed, look-at and up-vector targets and cluster links.

#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Links nodes by name through ResolveNodeRelations, on models made in the tests and not read from
// a file. OpenLayout opens a fixture just to give the reader its layout. AddModel then fills the
// scene and the reader's node table, tests add target or cluster names where they need them, and
// one resolve from the root turns the names into parents, targets and cluster nodes. OpenLayout
// has to come first, because it replaces the reader and with it the names and nodes registered
// there.
constexpr char kV5LinkOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Link";

// The children are plain names and may refer to models added later, to the model itself or to
// nothing.
struct V5Model {
    const char* name;
    std::vector<const char*> children;
};

class FbxFileReaderV5HierarchyTest : public FbxLegacySceneReaderTest {
protected:
    // A reader on a file of the given layout, with nothing read from it.
    void OpenLayout(bool early) {
        mV5.reset();
        Status().Clear();
        const char* fixture = early ? "v5doc_nomodels_5000.fbx" : "v5doc_later_5800.fbx";
        ASSERT_TRUE(V5().FileOpen(FixturePath(fixture).c_str()));
        // Called by hand because no Read runs here; the check below makes sure that the fixture
        // has the layout the test asked for.
        V5().DetectEarlyLayout(true);
        ASSERT_EQ(V5().GetFieldFile()->IsEarlyLayout(), early);
    }

    // Nodes as the model read leaves them: in the node table, children by name.
    FbxNode* AddModel(const V5Model& model) {
        FbxNode* node = FbxNode::Create(mManager, model.name);
        mScene->AttachSourceObject(node);
        // Stores the name only. No parent is set until ResolveNodeRelations, which is why models
        // can be added in any order, a child before its parent included.
        for (const char* child : model.children) node->AddChildName(child);
        V5().AddNode(model.name, node);
        return node;
    }

    FbxNode* Root() const { return mScene->GetRootNode(); }
};

TEST_F(FbxFileReaderV5HierarchyTest, ChildrenByNameInSortedOrder) {
    struct Case {
        const char* label;
        std::vector<V5Model> models;
        // child -> parent; "" is the root.
        std::vector<std::pair<std::string, std::string>> parents;
    };
    // Parents are taken in sorted order, and each takes its named children from whoever had them.
    // In the last case A first takes B and C, then B takes C, which gives A -> B -> C. A name that
    // finds no node, such as "Ghost", or "b" where the node is "B", is no error.
    const Case cases[] = {
        {"chain A -> B -> C", {{"C", {}}, {"B", {"C"}}, {"A", {"B"}}}, {{"A", ""}, {"B", "A"}, {"C", "B"}}},
        {"the later parent in name order wins",
         {{"A", {"C"}}, {"C", {}}, {"B", {"C"}}},
         {{"A", ""}, {"B", ""}, {"C", "B"}}},
        {"file order does not matter", {{"B", {"C"}}, {"A", {"C"}}, {"C", {}}}, {{"C", "B"}}},
        {"names without a node are passed over", {{"A", {"Ghost", "B"}}, {"B", {}}}, {{"A", ""}, {"B", "A"}}},
        {"names compare exactly", {{"A", {"b"}}, {"B", {}}}, {{"A", ""}, {"B", ""}}},
        {"a child moves under a later sibling's node",
         {{"A", {"B", "C"}}, {"B", {"C"}}, {"C", {}}},
         {{"B", "A"}, {"C", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenLayout(true);
        // Earlier cases use the same names, so their nodes are removed. The reader was already
        // replaced by then, so its table holds none of the nodes that go.
        mScene->Clear();
        for (const V5Model& model : c.models) AddModel(model);
        ASSERT_TRUE(V5().ResolveNodeRelations(Root())) << Status().MessageText();
        for (const auto& [child, parent] : c.parents) {
            FbxNode* node = V5().FindNodeByName(child.c_str());
            ASSERT_NE(node, nullptr) << child;
            FbxNode* expected = parent.empty() ? Root() : V5().FindNodeByName(parent.c_str());
            EXPECT_EQ(node->GetParent(), expected) << child << " under " << parent;
        }
    }
}

TEST_F(FbxFileReaderV5HierarchyTest, LinksThatCloseACycleOrLeaveTheRootEmptyFail) {
    struct Case {
        const char* label;
        std::vector<V5Model> models;
    };
    // In the ring, A takes B and B takes C; C taking A would make A its own ancestor and is
    // refused. The last case closes no cycle and fails because the root has no child.
    const Case cases[] = {
        {"a model among its own children", {{"A", {"A"}}}},
        {"two models each other's child", {{"A", {"B"}}, {"B", {"A"}}}},
        {"three models in a ring", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"A"}}}},
        {"no model at all", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OpenLayout(true);
        mScene->Clear();
        for (const V5Model& model : c.models) AddModel(model);
        EXPECT_FALSE(V5().ResolveNodeRelations(Root()));
        EXPECT_EQ(Status().Code(), eFbxInvalidFile);
        EXPECT_STREQ(Status().MessageText(), "Malformed scene graph");
        // The graph stays a tree whatever was refused.
        for (const V5Model& model : c.models) {
            FbxNode* node = V5().FindNodeByName(model.name);
            // Walks from each model up to the top. The ASSERT ends the walk when it comes back to
            // its start, since in a ring it would not reach a null parent.
            for (FbxNode* up = node->GetParent(); up; up = up->GetParent()) ASSERT_NE(up, node);
        }
    }
}

// A model that names itself is refused in the early layout. Here the names are not used: the call
// succeeds, the node gets no parent and the root stays without children.
TEST_F(FbxFileReaderV5HierarchyTest, TheLaterLayoutKeepsItsConnections) {
    OpenLayout(false);
    AddModel({"A", {"A"}});
    EXPECT_TRUE(V5().ResolveNodeRelations(Root()));
    EXPECT_EQ(Status().Code(), eFbxSuccess);
    EXPECT_EQ(V5().FindNodeByName("A")->GetParent(), nullptr);
    EXPECT_EQ(Root()->GetChildCount(), 0);
}

TEST_F(FbxFileReaderV5HierarchyTest, TargetsFoundBelowTheRootOrRemoved) {
    OpenLayout(true);
    FbxNode* camera = AddModel({"Cam", {"Aim"}});
    FbxNode* aim = AddModel({"Aim", {}});
    FbxNode* spot = AddModel({"Spot", {}});
    // A target set before the read goes when its name finds nothing.
    spot->SetUpVectorTarget(aim);
    // "Aim" lies two levels below the root, as a child of "Cam", and is still found, so the search
    // goes deeper than the root's own children. "Nowhere" finds nothing and clears the up-vector
    // target set above.
    V5().AddLookAtTarget("Aim", camera);
    V5().AddLookAtTarget("Cam", spot);
    V5().AddUpVectorTarget("Nowhere", spot);
    ASSERT_TRUE(V5().ResolveNodeRelations(Root())) << Status().MessageText();
    EXPECT_EQ(camera->GetLookAtTarget(), aim);
    EXPECT_EQ(spot->GetLookAtTarget(), camera);
    EXPECT_EQ(spot->GetUpVectorTarget(), nullptr);
    EXPECT_EQ(camera->GetUpVectorTarget(), nullptr);
}

TEST_F(FbxFileReaderV5HierarchyTest, ClustersFindTheirLinkAndAssociateNodesByName) {
    for (const bool linkOption : {true, false}) {
        SCOPED_TRACE(linkOption ? "links on" : "links off");
        OpenLayout(true);
        mScene->Clear();
        mSettings->SetBoolOption(kV5LinkOption, linkOption);
        FbxNode* body = AddModel({"Body", {}});
        FbxNode* hip = AddModel({"Hip", {"Bone"}});
        FbxNode* bone = AddModel({"Bone", {}});
        FbxMesh* mesh = FbxMesh::Create(mManager, "BodyMesh");
        FbxSkin* skin = FbxSkin::Create(mManager, "Skin");
        FbxCluster* found = FbxCluster::Create(mManager, "Found");
        FbxCluster* lost = FbxCluster::Create(mManager, "Lost");
        // One cluster has names for both nodes. The other has a link name without a node and no
        // associate name, so both its nodes must stay null.
        found->SetLinkName("Bone");
        found->SetAssociateModelName("Hip");
        lost->SetLinkName("Ghost");
        skin->AttachSourceObject(found);
        skin->AttachSourceObject(lost);
        mesh->AttachDeformer(skin);
        body->SetNodeAttribute(mesh);
        // The skinned node below another: the walk reaches it through the hierarchy.
        hip->AddChildName("Body");

        ASSERT_TRUE(V5().ResolveNodeRelations(Root())) << Status().MessageText();
        EXPECT_EQ(body->GetParent(), hip);
        // The option governs just the cluster lookups: the resolve succeeds and "Body" moves under
        // "Hip" with either value.
        EXPECT_EQ(found->GetLinkedNode(), linkOption ? bone : nullptr);
        EXPECT_EQ(found->GetAssociatedNode(), linkOption ? hip : nullptr);
        EXPECT_EQ(lost->GetLinkedNode(), nullptr);
        EXPECT_EQ(lost->GetAssociatedNode(), nullptr);
    }
    mSettings->SetBoolOption(kV5LinkOption, true);
}

}  // namespace
}  // namespace vuvuvu::testing
