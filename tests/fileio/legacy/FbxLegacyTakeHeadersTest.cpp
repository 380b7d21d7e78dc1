// The take headers a legacy file's "Takes" block gives when the file is opened: the
// take's own times, a take file's times, a missing take file's fall-back, and the
// current take kept in the IO settings.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu::testing {
namespace {

constexpr char kLegacyTakeHeadersCurrentOption[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

class FbxLegacyTakeHeadersTest : public FbxLegacyReaderTest {
protected:
    const FbxOwningArray<FbxTakeRecord>& OpenTakes(const char* fixture) {
        EXPECT_TRUE(V6().FileOpen(FixturePath(fixture).c_str())) << fixture;
        EXPECT_TRUE(V6().GetReadOptions(true));
        return *V6().GetTakeInfoArray();
    }
    std::string CurrentTake() const {
        return mSettings->GetStringOption(kLegacyTakeHeadersCurrentOption, "?").Text();
    }
};

TEST_F(FbxLegacyTakeHeadersTest, TakesReadTheirTimesFromTheBlockOrTheirTakeFile) {
    const FbxOwningArray<FbxTakeRecord>& takes = OpenTakes("takes6_6100.fbx");
    ASSERT_EQ(takes.Count(), 3);
    const FbxTakeRecord& walk = *takes[0];
    const FbxTakeRecord& jump = *takes[1];
    const FbxTakeRecord& run = *takes[2];
    EXPECT_STREQ(walk.name.Text(), "Walk");
    EXPECT_STREQ(walk.importedName.Text(), "Walk");
    // The missing take file leaves the block's own times (files above version 1999).
    EXPECT_STREQ(walk.description.Text(), "walk here");
    EXPECT_DOUBLE_EQ(walk.localTimeSpan.stop.Seconds(), 1.0);
    EXPECT_DOUBLE_EQ(walk.referenceTimeSpan.stop.Seconds(), 2.0);
    // A take file that opens gives its times, the block's are not read.
    EXPECT_STREQ(jump.description.Text(), "from the take file");
    EXPECT_DOUBLE_EQ(jump.localTimeSpan.stop.Seconds(), 3.0);
    EXPECT_DOUBLE_EQ(jump.referenceTimeSpan.stop.Seconds(), 0.0);
    EXPECT_STREQ(run.description.Text(), "runs");
    EXPECT_DOUBLE_EQ(run.localTimeSpan.stop.Seconds(), 2.0);
    EXPECT_EQ(CurrentTake(), "Run");
}

TEST_F(FbxLegacyTakeHeadersTest, AnUnknownCurrentTakeFallsBackToTheFirst) {
    EXPECT_EQ(OpenTakes("takes6_nocurrent_6100.fbx").Count(), 3);
    EXPECT_EQ(CurrentTake(), "Walk");
    // A file without takes empties the list and the option.
    EXPECT_EQ(OpenTakes("surfacescene6_6100.fbx").Count(), 0);
    EXPECT_EQ(CurrentTake(), "");
}

// A FIFO named as take file would block the open; it is passed over like a missing
// file, and the take block's own times stand in.
TEST_F(FbxLegacyTakeHeadersTest, AFifoAsTakeFileIsNeverOpened) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("vuvuvu-takefifo-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(FixturePath("takes6_6100.fbx"), folder / "takes6_6100.fbx");
    ASSERT_EQ(::mkfifo((folder / "walk_missing.tak").c_str(), 0600), 0);
    ASSERT_TRUE(V6().FileOpen((folder / "takes6_6100.fbx").c_str()));
    ASSERT_TRUE(V6().GetReadOptions(true));
    const FbxOwningArray<FbxTakeRecord>& takes = *V6().GetTakeInfoArray();
    ASSERT_EQ(takes.Count(), 3);
    EXPECT_STREQ(takes[0]->description.Text(), "walk here");
    mV6.reset();
    fs::remove_all(folder);
}

}  // namespace
}  // namespace vuvuvu::testing
