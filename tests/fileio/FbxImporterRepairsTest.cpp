// What the import answers on the catalogue's flawed files, strict and relaxed. A
// finding the read repairs and goes on from (an element emptied, an edge left out,
// an unresolved reference, a channel or take file dropped) leaves its code in the
// status of a successful import. Where the read ends (a wrong password, damaged data,
// a strict scene-graph check) or went on past damaged data (arrays that do not
// decode, curve keys their flags do not cover), the import fails.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::importer_repairs_test {
namespace {

// "read" or "failed", and the code left in the status; a code with no message fails.
std::string ImportAnswer(const std::string& name, bool relaxed) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    EXPECT_TRUE(settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", relaxed));
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    const std::string path = testing::FixturePath(name);
    EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
        << importer->GetStatus().MessageText();
    const bool read = importer->Import(scene);
    const FbxErrorState& status = importer->GetStatus();
    if (status.IsError()) {
        EXPECT_STRNE(status.MessageText(), "");
    }
    return std::string(read ? "read " : "failed ") + std::to_string(status.Code());
}

struct Answers {
    std::vector<std::string> files;
    const char* strict;
    const char* relaxed;
};

std::vector<std::string> InEveryForm(const std::vector<std::string>& stems) {
    std::vector<std::string> files;
    for (const std::string& stem : stems) {
        for (const char* form : {"_7400.fbx", "_7500.fbx", "_ascii_7400.fbx"}) files.push_back(stem + form);
    }
    return files;
}

TEST(FbxImporterRepairsTest, ARepairLeavesItsCodeAndTheImportStands) {
    const Answers table[] = {
        // Element arrays of the wrong length, emptied by the strict checks.
        {InEveryForm({"layercount_binormals7", "layercount_colors7", "layercount_edgecrease7",
                      "layercount_vertexcrease7", "layercount_hole7", "layercount_normals7",
                      "layercount_smoothing7", "layercount_tangents7", "layercount_userdata7",
                      "layercount_uv7", "layercount_visibility7"}),
         "read 3", "read 0"},
        // Element indices past their values.
        {InEveryForm({"layerindex_colors7", "layerindex_normals7", "layerindex_uv7"}), "read 4", "read 0"},
        // Checked by the reader either way: an empty "Materials", a short "NormalsW",
        // an "Edges" value out of range.
        {InEveryForm({"layernomaterials7", "layershort_normalsw7"}), "read 3", "read 3"},
        {InEveryForm({"meshes7"}), "read 4", "read 4"},
        // The converter's scene with a flaw in data it never reads.
        {{"converter7_repaired_smoothing_7400.fbx", "converter7_repaired_colors_7400.fbx"},
         "read 3",
         "read 0"},
        {{"converter7_repaired_edges_7400.fbx"}, "read 4", "read 4"},
        // External references left unresolved.
        {{"doc6_6100.fbx", "doc6_ascii_6100.fbx", "nodoc6_6100.fbx", "rows6_6100.fbx", "rows6_ascii_6100.fbx",
          "media7_library_7400.fbx"},
         "read 1",
         "read 1"},
        // An FBX 5 NURBS of an unknown form.
        {{"surfaces5_early_5000.fbx", "surfaces5_early_ascii_5000.fbx"}, "read 3", "read 3"},
        // A channel without a name; a take file that is not there.
        {{"takes6odd_6100.fbx", "takes6takx_6100.fbx"}, "read 1", "read 1"},
        // The read ends: the strict scene-graph check of a parenting cycle, a node
        // among its own children, a wrong password, damaged blocks.
        {{"cycle6_6100.fbx"}, "failed 8", "read 0"},
        {{"v5doc_selfchild_5000.fbx", "corrupt7_7400.fbx", "damaged6_6100.fbx"}, "failed 7", "failed 7"},
        {{"password6_6100.fbx", "v5doc_password_5800.fbx"}, "failed 5", "failed 5"},
        // Damaged data the read went on past fails the import, relaxed too.
        {{"all_arrays_damaged_7500.fbx", "all_arrays_damaged_6100.fbx", "all_arrays_damaged_5800.fbx",
          "converter7_keyflags_zeroed_7500.fbx"},
         "failed 7",
         "failed 7"},
    };
    for (const Answers& row : table) {
        for (const std::string& file : row.files) {
            SCOPED_TRACE(file);
            EXPECT_EQ(ImportAnswer(file, false), row.strict);
            EXPECT_EQ(ImportAnswer(file, true), row.relaxed);
        }
    }
}

}  // namespace
}  // namespace vuvuvu::importer_repairs_test
