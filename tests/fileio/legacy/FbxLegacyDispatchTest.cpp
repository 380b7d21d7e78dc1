// The rows of the FBX 6 object dispatch whose body readers are still to come, in a
// scene and in a document that is no scene: a pending row leaves no object and no
// name, and scene-only rows in other documents are ignored or created by class.

#include <cstring>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

bool LegacyDispatchHasMember(const FbxDocument& document, const char* name) {
    for (int32_t i = 0; i < document.GetSourceObjectCount(); ++i) {
        if (std::strcmp(document.GetSourceObject(i)->GetName(), name) == 0) return true;
    }
    return false;
}

using FbxLegacyDispatchTest = FbxLegacyReaderTest;

TEST_F(FbxLegacyDispatchTest, PendingRowsLeaveNoObject) {
    struct Case {
        const char* fullName;
        const char* name;
        bool inScene;     // what a scene keeps
        bool inDocument;  // what a document that is no scene keeps
    };
    // "Video" is read everywhere; "Constraint" is read in scenes and
    // created by class outside them; "Pose" is read in scenes and ignored outside them.
    const Case cases[] = {{"Video::Clip", "Clip", true, true},
                          {"Constraint::Aim", "Aim", true, true},
                          {"Pose::Bind", "Bind", true, false}};
    for (const bool scene : {true, false}) {
        mV6.reset();
        FbxDocument* document = scene ? FbxScene::Create(mManager, "") : FbxDocument::Create(mManager, "");
        ASSERT_TRUE(V6().FileOpen(FixturePath("doc6_6100.fbx").c_str()));
        ASSERT_TRUE(V6().Read(document)) << Status().MessageText();
        for (const Case& c : cases) {
            const bool kept = scene ? c.inScene : c.inDocument;
            EXPECT_EQ(LegacyDispatchHasMember(*document, c.name), kept)
                << c.name << (scene ? " in a scene" : "");
            EXPECT_EQ(V6().FindObjectByFullName(c.fullName) != nullptr, kept) << c.fullName;
        }
    }
}

// Every type's rows stand together and a row without a subtype closes them, so the
// first-match search never passes over a typed row.
TEST_F(FbxLegacyDispatchTest, RowsOfATypeStandTogether) {
    int32_t count = 0;
    const FbxV6ObjectRow* rows = FbxV6ObjectRows(count);
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t j = i + 2; j < count; ++j) {
            if (std::strcmp(rows[i].type, rows[j].type) != 0) continue;
            EXPECT_EQ(std::strcmp(rows[j - 1].type, rows[i].type), 0) << rows[i].type;
        }
        if (!rows[i].subtype && i + 1 < count) {
            EXPECT_STRNE(rows[i + 1].type, rows[i].type) << rows[i].type;
        }
    }
}

// The materials of a name in the manager, wherever they are connected.
std::vector<FbxSurfaceMaterial*> LegacyMaterialsNamed(const FbxObjectManager& manager, const char* name) {
    std::vector<FbxSurfaceMaterial*> found;
    for (int32_t i = 0; i < manager.GetObjectCount(); ++i) {
        FbxObject* object = manager.GetObjectAt(i);
        if (object->IsA(FbxSurfaceMaterial::ClassId) && std::strcmp(object->GetName(), name) == 0)
            found.push_back(static_cast<FbxSurfaceMaterial*>(object));
    }
    return found;
}

// A second "Material" of a full name read before is skipped whole: no second object,
// and the first keeps its class, its values and the name.
TEST_F(FbxLegacyDispatchTest, ARepeatedMaterialIsSkippedAndTheFirstKept) {
    for (const char* fixture : {"rows6_6100.fbx", "rows6_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        // A fresh manager: the materials are counted wherever they are.
        TearDown();
        SetUp();
        FbxScene* scene = FbxScene::Create(mManager, "");
        ASSERT_TRUE(V6().FileOpen(FixturePath(fixture).c_str()));
        ASSERT_TRUE(V6().Read(scene)) << Status().MessageText();
        const std::vector<FbxSurfaceMaterial*> woods = LegacyMaterialsNamed(*mManager, "Wood");
        ASSERT_EQ(woods.size(), 1u);
        EXPECT_TRUE(woods[0]->IsA(FbxSurfacePhong::ClassId));
        double diffuse[3] = {};
        ASSERT_TRUE(static_cast<FbxSurfaceLambert*>(woods[0])->DiffuseColor().GetValueTyped(
            diffuse, FbxValueType::Vector));
        EXPECT_EQ(diffuse[0], 0.1);
        EXPECT_EQ(diffuse[2], 0.3);
        EXPECT_EQ(V6().FindObjectByFullName("Material::Wood"), woods[0]);
        // A material of another name after it is read as usual.
        EXPECT_EQ(LegacyMaterialsNamed(*mManager, "Iron").size(), 1u);
    }
}

// An error reported before the Objects section (an external reference nothing
// resolves) is still the status after rows of every landed kind have read their
// records: none of them clears it.
TEST_F(FbxLegacyDispatchTest, AnEarlierErrorOutlivesTheRowReaders) {
    ASSERT_TRUE(mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", true));
    for (const char* fixture : {"rows6_6100.fbx", "rows6_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        FbxScene* scene = FbxScene::Create(mManager, "");
        ASSERT_TRUE(V6().FileOpen(FixturePath(fixture).c_str()));
        ASSERT_TRUE(V6().Read(scene)) << Status().MessageText();
        EXPECT_EQ(Status().Code(), eFbxUnknownError);
        EXPECT_STREQ(Status().MessageText(), "Unresolved external references");
        // The rows did run.
        for (const char* fullName : {"Model::Cube", "Material::Iron", "Texture::Grain", "Deformer::Skin",
                                     "SubDeformer::Bone", "GenericNode::G"})
            EXPECT_NE(V6().FindObjectByFullName(fullName), nullptr) << fullName;
    }
}

// Collections, implementations and documents are kept whatever their body says: one
// without a property block is still a member with its name.
TEST_F(FbxLegacyDispatchTest, CollectionRowsKeepObjectsWithoutPropertyBlock) {
    for (const char* fixture : {"rows6_6100.fbx", "rows6_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        FbxScene* scene = FbxScene::Create(mManager, "");
        ASSERT_TRUE(V6().FileOpen(FixturePath(fixture).c_str()));
        ASSERT_TRUE(V6().Read(scene)) << Status().MessageText();
        for (const char* fullName : {"Collection::Set", "Implementation::Impl", "Document::Part"}) {
            FbxObject* object = V6().FindObjectByFullName(fullName);
            ASSERT_NE(object, nullptr) << fullName;
            EXPECT_TRUE(LegacyDispatchHasMember(*scene, object->GetName())) << fullName;
        }
    }
}

}  // namespace
}  // namespace vuvuvu::testing
