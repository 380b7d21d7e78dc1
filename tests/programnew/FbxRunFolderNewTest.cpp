// A set that stages a read's media (the converter's), from its run folder's making to
// its commit and the next run's recovery, takes its bookkeeping from the library's
// handlers, not from the program's operator new: a read's memory line counts what
// staging many media holds.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/programnew/FbxCountedNew.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxDiskFile.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

TEST(FbxRunFolderNewTest, StagingManyMediaTakesNothingFromOperatorNew) {
    testing_support::TempFolder folder;
    folder.Write("in.fbx", "input");
    const std::string media = folder.File("in.fbm/");
    const std::string output = folder.File("in.fbx.bin");
    // Made before the counting: the test's own strings take operator new.
    constexpr int kMedia = 300;
    struct Medium {
        std::string folder, name, path;
    };
    std::vector<Medium> made(kMedia);
    for (int i = 0; i < kMedia; ++i) {
        made[i].folder = "textures/set" + std::to_string(i % 7);
        made[i].name = made[i].folder + "/a-texture-of-a-long-name-" + std::to_string(i) + ".png";
        made[i].path = media + made[i].name;
    }
    static const char* const kOutputs[] = {"in.fbx.bin", nullptr};

    testing::FbxLiveBytes live;
    {
        testing::FbxCountedNew counted;
        {
            FbxReplacingFileSet set;
            set.RunFolderStem("in.fbx");
            set.StageMediaIn(folder.Path().c_str(), "in.fbm");
            FbxMadeFiles record;
            ASSERT_TRUE(record.MakeFolder(media.c_str(), &set));
            for (const Medium& medium : made) {
                ASSERT_TRUE(record.MakeFoldersBelow(media.c_str(), medium.folder.c_str(), false, &set));
                ASSERT_EQ(record.WriteFileBelow(media.c_str(), medium.name.c_str(), "pixels", 6, true, &set),
                          FbxMadeFiles::Written::eWritten);
                ASSERT_NE(set.StagedMediaPath(medium.path.c_str()), nullptr);
            }
            FbxDiskFile file;
            const int32_t entry = set.Create(output.c_str(), file);
            ASSERT_GE(entry, 0);
            ASSERT_EQ(file.Write("model", 5), 5u);
            ASSERT_TRUE(set.Finish(entry, file));
            ASSERT_EQ(set.Commit(&record), FbxReplacingFileSet::Committed::eInPlace);
        }
        EXPECT_EQ(FbxReplacingFileSet::Recover(folder.Path().c_str(), "in.fbx",
                                               FbxReplacingFileSet::StemLock::eHeld, kOutputs, "in.fbm"),
                  FbxReplacingFileSet::Recovered::eNothing);
        EXPECT_EQ(counted.Bytes(), 0) << counted.Blocks() << " blocks from operator new";
    }
    EXPECT_GT(live.Asked(), int64_t(kMedia) * 64);
    for (const Medium& medium : made) EXPECT_TRUE(fs::is_regular_file(medium.path)) << medium.path;
    EXPECT_TRUE(fs::is_regular_file(output));
}

}  // namespace
}  // namespace vuvuvu
