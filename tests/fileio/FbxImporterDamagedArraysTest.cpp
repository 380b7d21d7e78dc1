// Files whose every compressed array fails to decode (a byte flipped in the stream, a
// wrong checksum, a count the stream does not inflate to), read through the importer
// as FBX 7, 6 and 5 binary files: the read fails with code 7 and the file's name
// instead of giving the scene without its arrays as a success, alike on one thread
// and on several that inflate the arrays ahead, strict or relaxed (relaxed, the FBX 7
// reader stops at the first damaged object; the older readers go on to the end of
// the read, and the import fails over the code they kept). Curves whose key flags
// lost their count read on with the keys they have, and the read ends as over any
// damaged array: a repair it is not.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::damaged_arrays_import_test {
namespace {

// How the read ended: "read" or "failed", the code and the message.
std::string ImportDamaged(const std::string& path, int32_t threads, bool relaxed) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    EXPECT_TRUE(settings->SetIntOption("Import|AdvOptGrp|FileFormat|Fbx|ArrayDecodeThreads", threads));
    EXPECT_TRUE(settings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck", relaxed));
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "");
    EXPECT_TRUE(importer->InitializeByName(path.c_str(), -1, settings))
        << importer->GetStatus().MessageText();
    const bool read = importer->Import(scene);
    return std::string(read ? "read" : "failed") + ", code " + std::to_string(importer->GetStatus().Code()) +
           " " + importer->GetStatus().MessageText();
}

TEST(FbxImporterDamagedArraysTest, ArraysThatDoNotDecodeFailTheRead) {
    for (const char* file : {"all_arrays_damaged_7500.fbx", "converter7_packed_damaged_7500.fbx",
                             "all_arrays_damaged_6100.fbx", "all_arrays_damaged_5800.fbx"}) {
        SCOPED_TRACE(file);
        const std::string path = testing::FixturePath(file);
        const std::string failed = "failed, code 7 File is corrupted: '" + std::string(file) + "'";
        for (int32_t threads : {1, 2, 8}) {
            SCOPED_TRACE(threads);
            EXPECT_EQ(ImportDamaged(path, threads, false), failed);
            EXPECT_EQ(ImportDamaged(path, threads, true), failed);
        }
    }
    const std::string keyFlags = testing::FixturePath("converter7_keyflags_zeroed_7500.fbx");
    for (bool relaxed : {false, true}) {
        EXPECT_EQ(ImportDamaged(keyFlags, 1, relaxed),
                  "failed, code 7 File is corrupted: 'converter7_keyflags_zeroed_7500.fbx'");
    }
}

}  // namespace
}  // namespace vuvuvu::damaged_arrays_import_test
