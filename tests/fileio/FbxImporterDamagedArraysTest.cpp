// Files whose every compressed array fails to decode (a byte flipped in the stream, a
// wrong checksum, a count the stream does not inflate to), read through the importer
// as FBX 7, 6 and 5 binary files: the read fails with code 7 and the file's name
// instead of giving the scene without its arrays as a success, alike on one thread
// and on several that inflate the arrays ahead, strict or relaxed (relaxed, the FBX 7
// reader stops at the first damaged object; the older readers go on to the end of
// the read, and the import fails over the code they kept). Curves whose key flags
// lost their count read on with the keys they have, and the read ends as over any
// damaged array: a repair it is not. So does a text array whose count lies.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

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

// A text array whose "*N" says one element fewer or more than its block holds
// contradicts itself: the read fails as over a damaged binary array, whichever array it
// is, in FBX 7.4 text and in FBX 6.1 text with counted arrays (whose curves keep their
// keys in plain lists).
TEST(FbxImporterDamagedArraysTest, TextArraysWhoseCountLiesFailTheRead) {
    const struct {
        const char* file;
        std::vector<const char*> arrays;
    } forms[] = {
        {"converter7_ascii_7400.fbx",
         {"Vertices", "PolygonVertexIndex", "Normals", "UV", "UVIndex", "Materials", "Weights", "Indexes",
          "Transform", "KeyTime", "KeyValueFloat"}},
        {"converter6_counted_ascii_6100.fbx",
         {"Vertices", "PolygonVertexIndex", "Normals", "UV", "UVIndex", "Materials", "Weights", "Indexes",
          "Transform"}},
    };
    for (const auto& form : forms) {
        SCOPED_TRACE(form.file);
        const std::vector<unsigned char> bytes = testing::ReadWholeFile(testing::FixturePath(form.file));
        const std::string sound(bytes.begin(), bytes.end());
        EXPECT_EQ(ImportDamaged(testing::FixturePath(form.file), 1, false).rfind("read, code 0", 0), 0u);
        for (const char* array : form.arrays) {
            const std::string key = std::string("\t") + array + ": *";
            const size_t at = sound.find(key);
            ASSERT_NE(at, std::string::npos) << array;
            const size_t digits = at + key.size();
            const size_t end = sound.find(' ', digits);
            const int32_t count = std::stoi(sound.substr(digits, end - digits));
            for (int32_t slip : {-1, 1}) {
                const std::string name =
                    std::string("lying_") + array + (slip < 0 ? "_short_" : "_long_") + form.file;
                SCOPED_TRACE(name);
                const std::string lying =
                    sound.substr(0, digits) + std::to_string(count + slip) + sound.substr(end);
                testing::WriteWholeFile(testing::ScratchPath(name),
                                        std::vector<unsigned char>(lying.begin(), lying.end()));
                const std::string failed = "failed, code 7 File is corrupted: '" + name + "'";
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, false), failed);
                EXPECT_EQ(ImportDamaged(testing::ScratchPath(name), 1, true), failed);
            }
        }
    }
}

}  // namespace
}  // namespace vuvuvu::damaged_arrays_import_test
