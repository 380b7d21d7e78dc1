// The FBX 5 document read on generated files: its order of steps in both layouts, the
// steps options leave out, its failures (each empties the scene but for a document
// that is no scene) and a second read through the same reader.

#include <algorithm>
#include <clocale>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneCameraSettings.h"

namespace vuvuvu::testing {
namespace {

// Reads whole generated FBX 5 files into a scene and checks the result, the status and the pass
// trace, the list of step names the reader records as it goes. ReadScene starts a new reader,
// opens a fixture and reads it; Trace, Traced and Node then look at what that read left in mV5 and
// mScene. A reader must therefore exist before Trace is called, since it dereferences mV5. Options
// live in mSettings, which outlasts the single reads, so tests set them before reading and put
// them back when done.
constexpr char kV5RelaxedOption[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
constexpr char kV5PasswordOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Password";

// Searches the document's own member list, so it works independently of the reader's name tables.
// The comparison is exact and case-sensitive, the first match in member order wins, and an unknown
// name gives null.
FbxObject* V5MemberNamed(const FbxDocument& document, const char* name) {
    for (int32_t i = 0; i < document.GetSourceObjectCount(); ++i) {
        FbxObject* member = document.GetSourceObject(i);
        if (std::strcmp(member->GetName(), name) == 0) return member;
    }
    return nullptr;
}

class FbxFileReaderV5DocumentTest : public FbxLegacySceneReaderTest {
protected:
    // Without a document the read goes into mScene. Dropping mV5 first gives each call a new
    // reader, so nothing carries over from one loop pass to the next; a test of repeated reads
    // through one reader has to call V5() itself. A failed open is recorded as a test failure, but
    // the value returned is that of Read alone.
    bool ReadScene(const std::string& fixture, FbxDocument* document = nullptr) {
        mV5.reset();
        EXPECT_TRUE(V5().FileOpen(FixturePath(fixture).c_str())) << fixture;
        return V5().Read(document ? document : mScene);
    }

    // Copies the names into std::string so that comparing two lists compares their text and not
    // the addresses of the literals.
    std::vector<std::string> Trace() const {
        std::vector<std::string> steps;
        for (const char* step : mV5->GetPassTrace()) steps.emplace_back(step);
        return steps;
    }

    // Tells only whether a step ran, not when or how often; tests that care about order compare
    // the whole Trace.
    bool Traced(const char* step) const {
        for (const std::string& name : Trace())
            if (name == step) return true;
        return false;
    }

    // Null has two causes: no member has the name, or the first member that has it is not a node.
    FbxNode* Node(const char* name) const { return dynamic_cast<FbxNode*>(V5MemberNamed(*mScene, name)); }
};

// The full list is compared, so a missing, added, repeated or swapped step fails the test, in the
// binary and the text form alike.
TEST_F(FbxFileReaderV5DocumentTest, TheLaterLayoutRunsItsStepsInOrder) {
    for (const char* fixture : {"v5doc_later_5800.fbx", "v5doc_later_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        // Against the early layout's list this one has "Objects" in place of "Models" and five
        // steps more: "ProducerCameras", "Connections", "MaterialLayerReferences",
        // "TextureLayerIndices" and "SkeletonInheritTypes". A step added to the reader for both
        // layouts has to be entered in both lists.
        const std::vector<std::string> expected = {"Definitions",
                                                   "CameraSwitcher",
                                                   "Objects",
                                                   "NodeRelations",
                                                   "ProducerCameras",
                                                   "CameraBackgrounds",
                                                   "MergeEqualTextures",
                                                   "MergeEqualMaterials",
                                                   "Media",
                                                   "Gobos",
                                                   "GlobalSettings",
                                                   "Connections",
                                                   "Validate",
                                                   "MaterialLayerReferences",
                                                   "TextureLayerIndices",
                                                   "SkeletonInheritTypes",
                                                   "TextureLayers",
                                                   "CameraSwitcherIndexes",
                                                   "NameCodec",
                                                   "LightAngles",
                                                   "Characters",
                                                   "ConstraintLinks",
                                                   "ProducerCameraNodes"};
        EXPECT_EQ(Trace(), expected);
        // The objects, their connections and the link to the file's scene object.
        FbxNode* hip = Node("Hip");
        FbxNode* knee = Node("Knee");
        // An ASSERT, because both pointers are used right below and a missing node would otherwise
        // crash the test.
        ASSERT_TRUE(hip && knee);
        EXPECT_EQ(hip->GetParent(), mScene->GetRootNode());
        EXPECT_EQ(knee->GetParent(), hip);
        EXPECT_NE(dynamic_cast<FbxSurfaceMaterial*>(V5MemberNamed(*mScene, "Skin")), nullptr);
        EXPECT_NE(mScene->GetInfo(), nullptr);
    }
}

// Every case is read twice, with the option at the value that drops the step and then at the
// opposite one. The second read proves that the step is missing because of the option and not
// because of the file.
TEST_F(FbxFileReaderV5DocumentTest, OptionsLeaveOutTheirSteps) {
    struct Case {
        const char* option;
        // The value that leaves the step out: false for the three content options, true for the
        // relaxed check, which switches "Validate" off.
        bool value;
        const char* step;
    };
    const Case cases[] = {
        {"Import|AdvOptGrp|FileFormat|Fbx|Texture", false, "Media"},
        {"Import|AdvOptGrp|FileFormat|Fbx|Gobo", false, "Gobos"},
        {"Import|AdvOptGrp|FileFormat|Fbx|Global_Settings", false, "GlobalSettings"},
        {kV5RelaxedOption, true, "Validate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        mSettings->SetBoolOption(c.option, c.value);
        ASSERT_TRUE(ReadScene("v5doc_later_5800.fbx")) << Status().MessageText();
        EXPECT_FALSE(Traced(c.step));
        // "Media", "Gobos" and "GlobalSettings" come before "Connections", so finding it shows
        // that the read went on past the step left out. "Validate" comes after it, so there it
        // shows that the read got that far.
        EXPECT_TRUE(Traced("Connections"));
        // The opposite value also stays set for the following cases, so each case differs from the
        // others in its own option only. "Texture", for example, is false for one read and true
        // from then on.
        mSettings->SetBoolOption(c.option, !c.value);
        ASSERT_TRUE(ReadScene("v5doc_later_5800.fbx")) << Status().MessageText();
        EXPECT_TRUE(Traced(c.step));
    }
}

// A 5.8 file without "Definitions" keeps its models at the top and is read as an older one.
TEST_F(FbxFileReaderV5DocumentTest, TheEarlyLayoutRunsItsStepsInOrder) {
    for (const char* fixture : {"v5doc_chain_5000.fbx", "v5doc_chain_ascii_5000.fbx", "v5doc_chain_5800.fbx",
                                "v5doc_chain_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        // No producer cameras from nodes, no connections, no layer references.
        const std::vector<std::string> expected = {"Definitions",
                                                   "CameraSwitcher",
                                                   "Models",
                                                   "NodeRelations",
                                                   "CameraBackgrounds",
                                                   "MergeEqualTextures",
                                                   "MergeEqualMaterials",
                                                   "Media",
                                                   "Gobos",
                                                   "GlobalSettings",
                                                   "Validate",
                                                   "TextureLayers",
                                                   "CameraSwitcherIndexes",
                                                   "NameCodec",
                                                   "LightAngles",
                                                   "Characters",
                                                   "ConstraintLinks",
                                                   "ProducerCameraNodes"};
        EXPECT_EQ(Trace(), expected);
        // Checking B as well matters for the comparison below: were B missing, its null would
        // equal the parent of a C left without one.
        ASSERT_TRUE(Node("A") && Node("B") && Node("C"));
        EXPECT_EQ(Node("C")->GetParent(), Node("B"));
    }
}

// The hierarchy and targets the models of an early-layout file give by name.
TEST_F(FbxFileReaderV5DocumentTest, EarlyLayoutModelsLinkByName) {
    struct Case {
        const char* fixture;
        // The result Read must return; a refused file lists no parents because its scene is not
        // looked at.
        bool ok;
        // child -> parent; "" is the root.
        std::vector<std::pair<std::string, std::string>> parents;
    };
    // In the "laterparent" files C ends under B while A and B both stay at the root. The hierarchy
    // tests get the same result from two models A and B that each name C: parents are handled in
    // name order, so B takes C last.
    const Case cases[] = {
        {"v5doc_chain_5000.fbx", true, {{"A", ""}, {"B", "A"}, {"C", "B"}}},
        {"v5doc_chain_ascii_5000.fbx", true, {{"A", ""}, {"B", "A"}, {"C", "B"}}},
        {"v5doc_laterparent_5000.fbx", true, {{"A", ""}, {"B", ""}, {"C", "B"}}},
        {"v5doc_laterparent_ascii_5000.fbx", true, {{"C", "B"}}},
        {"v5doc_selfchild_5000.fbx", false, {}},
        {"v5doc_selfchild_ascii_5000.fbx", false, {}},
        {"v5doc_cycle_5000.fbx", false, {}},
        {"v5doc_cycle_ascii_5000.fbx", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        // Cleared so that the code and message checked below come from this case's read and not
        // from an earlier refusal.
        Status().Clear();
        EXPECT_EQ(ReadScene(c.fixture), c.ok) << Status().MessageText();
        if (!c.ok) {
            EXPECT_EQ(Status().Code(), eFbxInvalidFile);
            EXPECT_STREQ(Status().MessageText(), "Malformed scene graph");
            continue;
        }
        for (const auto& [child, parent] : c.parents) {
            FbxNode* node = Node(child.c_str());
            ASSERT_NE(node, nullptr) << child;
            // An empty parent name stands for the scene's root node, which is compared directly
            // instead of being looked up by name.
            FbxNode* expected = parent.empty() ? mScene->GetRootNode() : Node(parent.c_str());
            EXPECT_EQ(node->GetParent(), expected) << child << " under " << parent;
        }
    }
    // The camera is expected to have a look-at target only. The null up-vector target shows that
    // the one is not also stored as the other.
    for (const char* fixture : {"v5doc_targets_5000.fbx", "v5doc_targets_ascii_5000.fbx"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        ASSERT_TRUE(Node("Cam") && Node("Aim"));
        EXPECT_EQ(Node("Cam")->GetLookAtTarget(), Node("Aim"));
        EXPECT_EQ(Node("Cam")->GetUpVectorTarget(), nullptr);
    }
}

// The clusters an early-layout mesh names by its "Link" records find their bones once
// the hierarchy stands; without the link option there are none.
TEST_F(FbxFileReaderV5DocumentTest, EarlyLayoutSkinsFindTheirBonesByName) {
    for (const bool linkOption : {true, false}) {
        for (const char* fixture : {"v5doc_skinned_5000.fbx", "v5doc_skinned_ascii_5000.fbx"}) {
            SCOPED_TRACE(std::string(fixture) + (linkOption ? ", links on" : ", links off"));
            // Set before ReadScene on every pass, so both fixtures are read under both values of
            // the option.
            mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", linkOption);
            ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
            ASSERT_TRUE(Node("Body") && Node("Hip") && Node("Bone"));
            EXPECT_EQ(Node("Bone")->GetParent(), Node("Hip"));
            auto* mesh = dynamic_cast<FbxMesh*>(Node("Body")->GetNodeAttribute());
            ASSERT_NE(mesh, nullptr);
            // With the option off, the nodes, their hierarchy and the mesh checked above are still
            // read; just the skin is missing from the mesh.
            if (!linkOption) {
                EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 0);
                continue;
            }
            auto* skin = dynamic_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
            ASSERT_NE(skin, nullptr);
            // Both clusters stay in the skin, including the one whose link name matches no node.
            ASSERT_EQ(skin->ClusterCount(), 2);
            std::vector<std::string> links;
            for (int32_t i = 0; i < skin->ClusterCount(); ++i) {
                const FbxCluster* cluster = skin->ClusterAt(i);
                const FbxNode* link = cluster->GetLinkedNode();
                // Each cluster becomes one line of text that pairs the name from the file with the
                // node found for it, such as "Bone -> Bone", or "Ghost -> none" when no node has
                // that name.
                links.push_back(std::string(cluster->GetLinkName().Text()) + " -> " +
                                (link ? link->GetName() : "none"));
                if (link) {
                    EXPECT_EQ(link, Node("Bone"));
                    EXPECT_EQ(cluster->GetAssociatedNode(), Node("Hip"));
                }
            }
            // Sorted so that the check does not depend on the order of the clusters in the skin.
            std::sort(links.begin(), links.end());
            EXPECT_EQ(links, (std::vector<std::string>{"Bone -> Bone", "Ghost -> none"}));
        }
    }
    mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|Link", true);
}

// Without models the early layout has no scene graph; the later layout's hierarchy
// comes from its connections, and none is fine.
TEST_F(FbxFileReaderV5DocumentTest, AFileWithoutModels) {
    struct Case {
        const char* fixture;
        bool ok;
        // The last name in the trace, which tells where the read stopped. A step is in the trace
        // even if it fails: "NodeRelations" is last when the graph is refused, while
        // "ProducerCameraNodes" ends a complete read in both layouts.
        const char* lastStep;
    };
    const Case cases[] = {
        {"v5doc_nomodels_5000.fbx", false, "NodeRelations"},
        {"v5doc_nomodels_ascii_5000.fbx", false, "NodeRelations"},
        {"v5doc_nomodels_5800.fbx", true, "ProducerCameraNodes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Status().Clear();
        EXPECT_EQ(ReadScene(c.fixture), c.ok);
        // Must hold before the next line, since back() on an empty vector is undefined.
        ASSERT_FALSE(Trace().empty());
        EXPECT_EQ(Trace().back(), c.lastStep);
        if (!c.ok) {
            EXPECT_EQ(Status().Code(), eFbxInvalidFile);
            EXPECT_STREQ(Status().MessageText(), "Malformed scene graph");
            // "Models" without "Objects" shows that the file was taken for an early-layout one, so
            // the refusal comes from that layout's rule.
            EXPECT_TRUE(Traced("Models"));
            EXPECT_FALSE(Traced("Objects"));
        }
    }
}

// A later switcher replaces an earlier one, whose node goes with it; the
// connections read afterwards must not reach that node through its name.
TEST_F(FbxFileReaderV5DocumentTest, AReplacedSwitcherNodeIsForgotten) {
    for (const char* fixture : {"v5doc_switchers_5800.fbx", "v5doc_switchers_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        ASSERT_TRUE(ReadScene(fixture)) << Status().MessageText();
        FbxCameraSwitcher* switcher = mScene->GetCameraSettings()->GetCameraSwitcher();
        ASSERT_NE(switcher, nullptr);
        ASSERT_NE(switcher->GetNode(), nullptr);
        // The node of the switcher that stays is the one named "Switcher B"; the three lookups
        // below all ask for the one that went.
        EXPECT_STREQ(switcher->GetNode()->GetName(), "Switcher B");
        // The old node has to be gone from three places: the scene's members, the lookup by full
        // name and the node table. An entry left in either of the reader's lookups would hand out
        // a pointer to a node that no longer exists.
        EXPECT_EQ(Node("Switcher A"), nullptr);
        EXPECT_EQ(mV5->FindObjectByFullName("Model::Switcher A"), nullptr);
        EXPECT_EQ(mV5->GetNodeTable().Find("Switcher A"), nullptr);
    }
}

// Each failure after the document is known empties the scene and leaves the thread's
// numeric locale as it was.
TEST_F(FbxFileReaderV5DocumentTest, FailuresEmptyTheSceneWithTheirStatus) {
    struct Case {
        const char* fixture;  // null: no file opened
        const char* password;
        bool relaxed;
        bool ok;
        int32_t code;
        // Null means that only the code is checked and the text is left open.
        const char* message;
    };
    // The result and the status are separate: the damaged 5800 file read with the relaxed option
    // returns true, yet the status still holds eFbxInvalidFile. Callers of the relaxed read
    // therefore can't take the status alone as a sign of failure.
    const Case cases[] = {
        {nullptr, "", false, false, eFbxUnknownError, "File not opened"},
        {"v5doc_password_5800.fbx", "wrong", false, false, eFbxInvalidPassword, "Wrong password"},
        {"v5doc_password_5800.fbx", "right password", false, true, eFbxSuccess, ""},
        {"v5doc_damaged_5800.fbx", "", false, false, eFbxInvalidFile, nullptr},
        {"v5doc_damaged_5800.fbx", "", true, true, eFbxInvalidFile, nullptr},
        // Damaged early-layout models fail the read, relaxed or not.
        {"v5doc_damagedearly_5000.fbx", "", false, false, eFbxInvalidFile, nullptr},
        {"v5doc_damagedearly_5000.fbx", "", true, false, eFbxInvalidFile, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture ? c.fixture : "no file");
        // The row without a fixture does not go through ReadScene, so the reader is dropped here
        // to make sure that Read meets one with no file opened.
        mV5.reset();
        Status().Clear();
        mSettings->SetBoolOption(kV5RelaxedOption, c.relaxed);
        mSettings->SetStringOption(kV5PasswordOption, c.password);
        // Put into the scene before every read and expected to be gone afterwards, whether the
        // read fails, succeeds or had no file to start from.
        FbxNode* leftOver = FbxNode::Create(mManager, "LeftOver");
        mScene->GetRootNode()->AddChild(leftOver);
        // Given a null locale, uselocale changes nothing and returns the calling thread's current
        // one. Comparing the two handles after the read shows whether the thread has its former
        // locale back on this path.
        const locale_t before = uselocale(static_cast<locale_t>(nullptr));
        const bool ok = c.fixture ? ReadScene(c.fixture) : V5().Read(mScene);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(uselocale(static_cast<locale_t>(nullptr)), before);
        EXPECT_EQ(Status().Code(), c.code) << Status().MessageText();
        if (c.message) {
            EXPECT_STREQ(Status().MessageText(), c.message);
        }
        EXPECT_EQ(V5MemberNamed(*mScene, "LeftOver"), nullptr);
    }
    // Both options go back to the values of an ordinary read, not relaxed and with an empty
    // password.
    mSettings->SetBoolOption(kV5RelaxedOption, false);
    mSettings->SetStringOption(kV5PasswordOption, "");
}

// A refused document keeps what it holds: the member is still there, and the count of 1 shows that
// nothing was added either.
TEST_F(FbxFileReaderV5DocumentTest, OnlyScenesAreRead) {
    FbxDocument* plain = FbxDocument::Create(mManager, "Plain");
    FbxNode* member = FbxNode::Create(mManager, "Member");
    plain->AttachSourceObject(member);
    EXPECT_FALSE(ReadScene("v5doc_later_5800.fbx", plain));
    EXPECT_EQ(Status().Code(), eFbxUnknownError);
    EXPECT_STREQ(Status().MessageText(), "Document not supported");
    EXPECT_EQ(V5MemberNamed(*plain, "Member"), member);
    EXPECT_EQ(plain->GetSourceObjectCount(), 1);

    Status().Clear();
    // Calls Read directly because ReadScene would replace a null document by mScene.
    EXPECT_FALSE(V5().Read(nullptr));
    EXPECT_STREQ(Status().MessageText(), "Invalid document handle");
}

TEST_F(FbxFileReaderV5DocumentTest, ACutFileFailsAtItsFirstSection) {
    // Opened without ReadScene, which would also expect FileOpen to succeed; this test is about
    // what Read reports.
    V5().FileOpen(FixturePath("v5doc_truncated_5800.fbx").c_str());
    EXPECT_FALSE(V5().Read(mScene));
    EXPECT_EQ(Status().Code(), eFbxInvalidFile);
    // With a start position of 0, rfind can match only at the beginning, so this tests for a
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(std::string(Status().MessageText()).rfind("File is corrupted ", 0), 0u)
        << Status().MessageText();
}

// A reader forgets what its previous read left: names, nodes and links.
TEST_F(FbxFileReaderV5DocumentTest, ASecondReadStartsAfresh) {
    // Uses V5() throughout without resetting mV5, so one reader object does both reads, with
    // FileClose between them.
    ASSERT_TRUE(V5().FileOpen(FixturePath("v5doc_later_5800.fbx").c_str()));
    ASSERT_TRUE(V5().Read(mScene)) << Status().MessageText();
    ASSERT_TRUE(V5().FileClose());
    ASSERT_TRUE(V5().FileOpen(FixturePath("v5doc_nomodels_5800.fbx").c_str()));
    ASSERT_TRUE(V5().Read(mScene)) << Status().MessageText();
    EXPECT_EQ(Node("Hip"), nullptr);
    // The table is empty although the root is found by its full name below: the root can be
    // reached as "Model::Scene" without an entry in the node table.
    EXPECT_EQ(V5().GetNodeTable().Count(), 0);
    EXPECT_EQ(V5().FindObjectByFullName("Model::Hip"), nullptr);
    EXPECT_EQ(V5().FindObjectByFullName("Model::Scene"), mScene->GetRootNode());
}

}  // namespace
}  // namespace vuvuvu::testing
