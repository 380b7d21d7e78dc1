// A file cut short fails its read, and the importer's status says where it ends: inside
// the binary header, inside a record (named where its name is there), right after a
// record whose list lost its null record, before the first record, inside a quoted
// text or inside a block of a text file. A read that opened the file keeps the code and
// message of a corrupted file.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxCutShortScenes.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::cut_short_import_test {
namespace {

bool HistoryHolds(const FbxErrorState& status, const std::string& note) {
    for (int32_t i = 0; i < status.HistoryCount(); ++i) {
        if (status.HistoryAt(i) == note) return true;
    }
    return false;
}

TEST(FbxImporterCutShortTest, TheStatusSaysWhereTheFileEnds) {
    const testing_support::TempFolder folder;
    const std::vector<testing_support::CutShortScene> scenes =
        testing_support::WriteCutShortScenes(folder.Path());
    ASSERT_FALSE(scenes.empty());
    for (const testing_support::CutShortScene& cut : scenes) {
        SCOPED_TRACE(cut.name);
        const FbxOwnedManager manager(FbxObjectManager::Create());
        FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
        FbxImporter* importer = FbxImporter::Create(manager.get(), "");
        FbxScene* scene = FbxScene::Create(manager.get(), "");
        const bool opened = importer->InitializeByName(folder.File(cut.name).c_str(), -1, settings);
        if (opened) {
            EXPECT_FALSE(importer->Import(scene));
            EXPECT_EQ(importer->GetStatus().Code(), eFbxInvalidFile);
            EXPECT_EQ(std::string(importer->GetStatus().MessageText()),
                      "File is corrupted: '" + cut.name + "'");
        }
        EXPECT_TRUE(HistoryHolds(importer->GetStatus(), cut.note)) << cut.note;
    }
}

}  // namespace
}  // namespace vuvuvu::cut_short_import_test
