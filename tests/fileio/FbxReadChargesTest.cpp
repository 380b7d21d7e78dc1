// What a read holds stays within what it charged to its memory account: every file
// of the fixture catalogue, and the hostile forms at a few megabytes, read through
// the importer with the library's allocator counted. A read that holds more than its
// charges and the slack below builds something from the file nobody charged.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxMemoryAccount.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// What a read holds beside what it builds from the file's arrays: the scene's own
// objects, names and property tables, the field file's buffers and the reader's
// tables, none of which an array sizes. The catalogue's largest is
// many_properties7_7400.fbx, one object of 20,000 property rows (1.4 MB stored), whose
// tables hold 11.4 MiB; every other catalogue file holds less than 1.1 MiB.
constexpr int64_t kCatalogueReadSlack = int64_t(12) << 20;
// The hostile forms' scenes are a few objects besides their arrays (the most, 40
// shapes with their channels, hold 0.19 MiB), so a build nobody charged stands out at
// their scaled-down sizes.
constexpr int64_t kHostileFormReadSlack = int64_t(256) << 10;

struct ChargedRead {
    std::string file;
    bool imported = false;
    int64_t charged = 0;
    int64_t peak = 0;
    int32_t code = 0;
    std::string message;
};

// The file through the importer, as the converter reads it, spending from an account
// of the given limit; without one, every build the file asks for is made and weighed.
ChargedRead ReadCharged(const std::filesystem::path& path, int64_t limit = INT64_MAX) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager.get(), "");
    FbxScene* scene = FbxScene::Create(manager.get(), "Scene");
    FbxMemoryAccount account(limit);
    importer->SetMemoryAccount(&account);
    ChargedRead read;
    read.file = path.filename().string();
    {
        testing::FbxLiveBytes live;
        read.imported =
            importer->InitializeByName(path.string().c_str(), -1, settings) && importer->Import(scene);
        read.peak = live.Peak();
    }
    read.charged = account.Spent();
    read.code = importer->GetStatus().Code();
    read.message = importer->GetStatus().MessageText();
    return read;
}

// The hostile forms, written once per test program.
const std::filesystem::path& HostileFormsFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path written = testing::ScratchPath("read-charges");
        const std::string command =
            "python3 \"" VUVUVU_FIXTURES_DIR "/fbxchargeforms.py\" \"" + written.string() + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return written;
    }();
    return folder;
}

std::vector<std::filesystem::path> FbxFilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".fbx") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Each read's peak against its charges; the largest excess is printed, the figure the
// slack is set from.
void ExpectReadsWithinCharges(const std::vector<std::filesystem::path>& files, int64_t slack) {
    ChargedRead largest;
    for (const std::filesystem::path& path : files) {
        const ChargedRead read = ReadCharged(path);
        EXPECT_LE(read.peak, read.charged + slack)
            << read.file << ": held " << read.peak << " bytes, charged " << read.charged;
        if (read.peak - read.charged > largest.peak - largest.charged) largest = read;
    }
    std::printf("largest excess %lld bytes: %s (held %lld, charged %lld)\n",
                (long long)(largest.peak - largest.charged), largest.file.c_str(), (long long)largest.peak,
                (long long)largest.charged);
}

TEST(FbxReadChargesTest, CatalogueReadsHoldNoMoreThanTheyCharge) {
    const std::vector<std::filesystem::path> files = FbxFilesIn(testing::FixtureFolder::Get().Path());
    ASSERT_FALSE(files.empty());
    ExpectReadsWithinCharges(files, kCatalogueReadSlack);
}

// The forms of fbxhostile.py scaled down, shapes built far larger than stored (their
// points, and the normals computed for older shapes), and layer elements kept wider
// than stored.
TEST(FbxReadChargesTest, HostileFormsHoldNoMoreThanTheyCharge) {
    const std::vector<std::filesystem::path> files = FbxFilesIn(HostileFormsFolder());
    ASSERT_EQ(files.size(), 24u);
    ExpectReadsWithinCharges(files, kHostileFormReadSlack);
}

// Shapes that build more than the account holds are refused before they are built,
// with the budget's status, and the read holds no more than the account allowed.
TEST(FbxReadChargesTest, ShapesPastTheAccountAreRefusedBeforeTheyAreBuilt) {
    // Room for each file's arrays, not for the shapes built from them (12 MiB and more).
    constexpr int64_t kLimit = int64_t(4) << 20;
    for (const char* name :
         {"legacy_shapes_6100.fbx", "shape_indexes_7400.fbx", "shape_record_indexes_7400.fbx"}) {
        const ChargedRead read = ReadCharged(HostileFormsFolder() / name, kLimit);
        EXPECT_FALSE(read.imported) << name;
        EXPECT_EQ(read.code, eFbxInvalidFile) << name;
        EXPECT_EQ(read.message.rfind("File is corrupted", 0), 0u) << name << ": " << read.message;
        EXPECT_LE(read.peak, kLimit + kHostileFormReadSlack) << name << ": held " << read.peak;
    }
}

}  // namespace
}  // namespace vuvuvu
