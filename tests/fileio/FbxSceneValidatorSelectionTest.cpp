// The selection-node test of the scene validator: the index lists of a selection node
// against the mesh it selects, directly or through a node.

#include <string>
#include <vector>

#include "tests/fileio/FbxSceneValidatorTestSupport.h"
#include "vuvuvu/rigging/FbxSelectionNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"

namespace vuvuvu {
namespace {

class SceneValidatorSelectionTest : public SceneValidatorTest {
protected:
    // A selection node in the scene selecting the object, with the three lists.
    FbxSelectionNode* Selection(const char* name, FbxObject* selected, std::vector<int32_t> vertices,
                                std::vector<int32_t> edges, std::vector<int32_t> polygons) {
        FbxSelectionNode* node = FbxSelectionNode::Create(mManager, name);
        mScene->AttachSourceObject(node);
        if (selected) node->AttachSourceObject(selected);
        for (int32_t v : vertices) node->VertexIndices().Append(v);
        for (int32_t e : edges) node->EdgeIndices().Append(e);
        for (int32_t p : polygons) node->PolygonIndices().Append(p);
        return node;
    }
};

enum class Selected { eMesh, eNodeOfMesh, eNull, eNothing };

struct SelectionCase {
    const char* label;
    Selected selected;
    std::vector<int32_t> vertices, edges, polygons;
    std::vector<std::string> messages;
};

// The mesh has 4 control points, one triangle and 3 edges.
TEST_F(SceneValidatorSelectionTest, IndexListsAreCheckedAgainstTheSelectedMesh) {
    const std::string prefix = "SelectionNode(sel) ";
    const SelectionCase cases[] = {
        {"in range", Selected::eMesh, {0, 3, 3}, {0, 2}, {0}, {}},
        {"through the node", Selected::eNodeOfMesh, {0, 3}, {2}, {0}, {}},
        {"vertex past the points",
         Selected::eMesh,
         {4},
         {},
         {},
         {prefix + "[VertexIndex]: Bad value in index array"}},
        {"negative vertex",
         Selected::eNodeOfMesh,
         {-1},
         {},
         {},
         {prefix + "[VertexIndex]: Bad value in index array"}},
        {"all three wrong, all reported",
         Selected::eMesh,
         {9},
         {3},
         {1},
         {prefix + "[VertexIndex]: Bad value in index array",
          prefix + "[EdgesIndex]: Bad value in index array",
          prefix + "[PolygoIndex]: Bad value in index array"}},
        {"no mesh selected", Selected::eNull, {99}, {99}, {99}, {}},
        {"nothing selected", Selected::eNothing, {99}, {}, {}, {}},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.label);
        TearDown();
        SetUp();
        FbxMesh* mesh = MeshOnNode("model", 4);
        mesh->RebuildEdges();
        ASSERT_EQ(mesh->EdgeCount(), 3);
        FbxObject* selected = nullptr;
        if (c.selected == Selected::eMesh) selected = mesh;
        if (c.selected == Selected::eNodeOfMesh) selected = mesh->GetNode(0);
        if (c.selected == Selected::eNull) {
            FbxNode* node = NodeUnderRoot("empty");
            node->SetNodeAttribute(FbxNull::Create(mManager, "null"));
            selected = node;
        }
        Selection("sel", selected, c.vertices, c.edges, c.polygons);
        const bool passed = MakeValidator().Validate(V::eReaderObjectChecks, false);
        EXPECT_EQ(passed, c.messages.empty());
        EXPECT_EQ(Messages(), c.messages);
        // Nothing is repaired: the lists stay as they were.
        auto* node =
            dynamic_cast<FbxSelectionNode*>(mScene->GetSourceObject(mScene->GetSourceObjectCount() - 1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->VertexIndices().Count(), int32_t(c.vertices.size()));
    }
}

// The selection bit chooses the test among the object tests, which run only with a
// bit of the geometry tests beside it.
TEST_F(SceneValidatorSelectionTest, TheSelectionBitChoosesTheTestAmongTheObjectTests) {
    FbxMesh* mesh = MeshOnNode("model", 4);
    Selection("sel", mesh, {40}, {}, {});
    EXPECT_TRUE(MakeValidator().Validate(V::eShapes, false));
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(MakeValidator().Validate(V::eSelectionNodes, false));
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(MakeValidator().Validate(V::eReaderObjectChecks, false));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"SelectionNode(sel) [VertexIndex]: Bad value in index array"});
    EXPECT_EQ(mStatus.Code(), eFbxMalformedScene);
}

// Readers connect attributes plainly and settle a node's default attribute after the
// validation: until then the node's first attribute is the one checked.
TEST_F(SceneValidatorSelectionTest, ANodeWithoutItsDefaultAttributeIsCheckedByItsFirst) {
    FbxMesh* mesh = MeshOnNode("model", 4);
    FbxNode* plain = NodeUnderRoot("plain");
    plain->AttachSourceObject(mesh);
    ASSERT_EQ(plain->GetNodeAttribute(), nullptr);
    ASSERT_EQ(plain->GetNodeAttributeCount(), 1);
    Selection("sel", plain, {4}, {}, {});
    EXPECT_FALSE(MakeValidator().Validate(V::eReaderObjectChecks, false));
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"SelectionNode(sel) [VertexIndex]: Bad value in index array"});
}

TEST_F(SceneValidatorSelectionTest, EmptyNodesAreSkipped) {
    Selection("empty", MeshOnNode("model", 4), {}, {}, {});
    EXPECT_TRUE(MakeValidator().Validate(V::eReaderObjectChecks, false));
    EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace vuvuvu
