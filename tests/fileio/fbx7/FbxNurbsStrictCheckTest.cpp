// A strict read lets the scene validator judge every NURBS-family geometry its reader
// accepted; a relaxed read keeps what the reader kept.

#include <gtest/gtest.h>

#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::fbx7_nurbs_strict_test {

struct KeptGeometry {
    const char* name;
    FbxClassHandle kind;
    bool keptWhenStrict;
};

TEST(FbxNurbsStrictCheckTest, TheValidatorHasTheLastWordOnlyWhenStrict) {
    for (bool relaxed : {false, true}) {
        SCOPED_TRACE(relaxed ? "relaxed" : "strict");
        const FbxOwnedManager manager(FbxObjectManager::Create());
        // Class handles are filled once a manager exists. "NoForm" reads without fault
        // but keeps the unset type 65280, which no surface may have.
        const KeptGeometry cases[] = {
            {"NoForm", FbxNurbsSurface::ClassId, false},
            {"Patch3x3", FbxPatch::ClassId, true},
            {"CurveOk", FbxNurbsCurve::ClassId, true},
        };
        FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
        ASSERT_TRUE(settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", relaxed));
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
        ASSERT_TRUE(
            importer->InitializeByName(testing::FixturePath("nurbs7_7400.fbx").c_str(), -1, settings));
        ASSERT_TRUE(importer->Import(scene)) << importer->GetStatus().MessageText();
        for (const KeptGeometry& c : cases) {
            SCOPED_TRACE(c.name);
            bool kept = false;
            for (int32_t i = 0; i < FbxCountSourcesOfClass(*scene, c.kind); ++i)
                kept = kept || std::string(FbxSourceOfClassAt(*scene, c.kind, i)->GetName()) == c.name;
            EXPECT_EQ(kept, relaxed || c.keptWhenStrict);
        }
    }
}

}  // namespace vuvuvu::fbx7_nurbs_strict_test
