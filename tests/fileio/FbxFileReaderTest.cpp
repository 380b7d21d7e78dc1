// The reader base through readers that override only what they must.

#include "vuvuvu/fileio/FbxFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/logs/FbxUserMessages.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::file_reader_test {

// Overrides only what it must; remembers the content of the file it opened.
class MinimalReader : public FbxFileReader {
public:
    // Passes 4 as the format id, which the first test expects back from GetFormatId.
    MinimalReader(FbxObjectManager& manager, FbxErrorState& status) : FbxFileReader(manager, 4, status) {}

    bool FileOpen(const char* fileName) override {
        openedName = fileName;
        std::ifstream in(fileName, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        openedContent = bytes.str();
        // Streaming from rdbuf() leaves the state of `in` alone, so this is false only when the
        // file could not be opened. An empty file sets the fail bit on `bytes` instead and still
        // counts as open, with empty content.
        return mOpen = in.good() || in.eof();
    }
    bool FileClose() override {
        // The override has to discard the copy itself; the tests that close a reader and then look
        // for the file depend on this call.
        DiscardTemporaryCopy();
        mOpen = false;
        return true;
    }
    bool IsFileOpen() override { return mOpen; }
    bool GetReadOptions(bool) override { return false; }
    bool Read(FbxDocument*) override { return false; }

    std::string openedName;
    std::string openedContent;

private:
    bool mOpen = false;
};

// A caller's file object over bytes in memory, never opened by path; tells how it
// was read and when it goes.
class MemoryFileObject : public FbxDiskFile {
public:
    MemoryFileObject(std::string bytes, bool* destroyed) : mBytes(std::move(bytes)), mDestroyed(destroyed) {}
    // Writes through the pointer given at construction, so the flag must outlive the object. The
    // tests declare it before the reader that takes the object over.
    ~MemoryFileObject() override { *mDestroyed = true; }

    int Seek(int64_t offset, FbxSeekOrigin origin) override {
        if (origin != FbxSeekOrigin::eBegin || offset < 0) return -1;
        // Clamping to the size keeps mPosition within the bytes, which the unsigned subtraction in
        // Read relies on.
        mPosition = std::min<uint64_t>(offset, mBytes.size());
        return 0;
    }
    uint64_t Read(void* buffer, uint64_t count) override {
        const uint64_t n = std::min<uint64_t>(count, mBytes.size() - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, n);
        mPosition += n;
        // The final read of 0 bytes is recorded too, so the list shows how the copy loop found the
        // end.
        reads.push_back(n);
        return n;
    }

    std::vector<uint64_t> reads;

private:
    std::string mBytes;
    uint64_t mPosition = 5;  // the copy must start from the beginning, wherever the object stands
    bool* mDestroyed;
};

// Gives each test its own manager and status. Readers are locals of the test body, so they are
// gone before TearDown destroys the manager they refer to.
class FbxFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    FbxObjectManager* mManager = nullptr;
    FbxErrorState mStatus;
};

TEST_F(FbxFileReaderTest, AReaderOverridingOnlyWhatItMustReportsNothing) {
    MinimalReader reader(*mManager, mStatus);
    // Starting from 9 shows that GetVersion writes zeros even though it returns false.
    int32_t major = 9, minor = 9, revision = 9;
    EXPECT_FALSE(reader.GetVersion(major, minor, revision));
    EXPECT_EQ(major + minor + revision, 0);
    FbxAxisFrame frame = FbxAxisFrame::ZUpRightHandedA;
    FbxUnitScale unit = FbxUnitScale::m;
    EXPECT_FALSE(reader.GetAxisInfo(frame, unit));
    // Unlike the version and the time mode, the axis frame keeps the caller's value when nothing
    // is reported.
    EXPECT_EQ(frame, FbxAxisFrame::ZUpRightHandedA);
    FbxObjectCountList statistics;
    EXPECT_FALSE(reader.GetStatistics(statistics));
    int32_t timeMode = 6;
    EXPECT_FALSE(reader.GetFrameRate(timeMode));
    EXPECT_EQ(timeMode, 0);
    EXPECT_EQ(reader.GetSceneInfo(), nullptr);
    EXPECT_EQ(reader.GetTakeInfoArray(), nullptr);
    EXPECT_FALSE(reader.SupportsStreams());
    EXPECT_FALSE(reader.FileOpenOnStream(nullptr, nullptr));
    EXPECT_EQ(reader.GetIOSettings(), nullptr);
    FbxCharString name, mode;
    double width = 0, height = 0;
    EXPECT_FALSE(reader.GetCameraResolution(name, mode, width, height));
    EXPECT_EQ(reader.GetFormatId(), 4);
    EXPECT_EQ(&reader.GetStatus(), &mStatus);
    // A null file object is refused with false instead of being dereferenced.
    EXPECT_FALSE(reader.FileOpenOnFile(nullptr));
}

TEST_F(FbxFileReaderTest, TheFirstCameraResolutionWins) {
    MinimalReader reader(*mManager, mStatus);
    reader.SetCameraResolution("Producer Perspective", "Fixed Ratio", 640.0, 480.0);
    // Differs from the first call in all four values, so any field taken from the later call would
    // show up below.
    reader.SetCameraResolution("Other", "Window Size", 1.0, 2.0);
    FbxCharString name, mode;
    double width = 0, height = 0;
    ASSERT_TRUE(reader.GetCameraResolution(name, mode, width, height));
    EXPECT_STREQ(name.Text(), "Producer Perspective");
    EXPECT_STREQ(mode.Text(), "Fixed Ratio");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);
}

TEST_F(FbxFileReaderTest, AFileObjectIsCopiedWholeIntoATemporaryFileThatCloseRemoves) {
    // 65537 is two blocks of 32768 plus one byte, so the copy must also handle a short last block.
    std::string bytes(65537, '\0');
    // i * 7 alone repeats every 256 bytes; adding i / 256 shifts each run. Byte 0 is 0, byte 256
    // is 1 and byte 32768 is 128 (as an unsigned value), so swapped or repeated blocks would not
    // compare equal.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
    bool destroyed = false;
    auto file = FbxMakeOwned<MemoryFileObject>(bytes, &destroyed);

    MinimalReader reader(*mManager, mStatus);
    ASSERT_TRUE(reader.FileOpenOnFile(std::move(file)));
    // The reader is still open here, so the caller's object is let go once the copy is made, not
    // kept until the close.
    EXPECT_TRUE(destroyed);
    // Kept as a separate string because FileClose empties the reader's own path, and the name is
    // needed afterwards to check that the file is gone.
    const std::string copy = reader.TemporaryCopyPath().Text();
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(reader.openedName, copy);
    EXPECT_NE(FbxFilePath::FileNamePart(copy.c_str(), true).IndexOfText("ruradadido"), -1);
    EXPECT_EQ(reader.openedContent, bytes);
    EXPECT_TRUE(FbxFileExists(copy.c_str()));

    ASSERT_TRUE(reader.FileClose());
    EXPECT_FALSE(FbxFileExists(copy.c_str()));
    EXPECT_TRUE(reader.TemporaryCopyPath().IsEmpty());
}

TEST_F(FbxFileReaderTest, TheCopyReadsInBlocksOf32KiBUntilAReadGivesNothing) {
    bool destroyed = false;
    MemoryFileObject object(std::string(65537, 'x'), &destroyed);
    const FbxCharString copy = FbxFileReader::CopyToTemporaryFile(object);
    ASSERT_FALSE(copy.IsEmpty());
    EXPECT_EQ(object.reads, (std::vector<uint64_t>{32768, 32768, 1, 0}));
    EXPECT_EQ(FbxFileSizeOnDisk(copy.Text()), 65537);
    // The static function hands the file to its caller with no reader to discard it, so the test
    // deletes it.
    FbxDeleteFile(copy.Text());
}

// Memory refused at any point of the copy passes on as the refusal, and the file the
// copy made goes with it.
TEST_F(FbxFileReaderTest, ACopyRefusedMemoryLeavesNoFile) {
    const testing_support::TempFolder folder;
    const char* previous = std::getenv("TMPDIR");
    // The value is saved as a string because the setenv below may invalidate the pointer that
    // getenv returned.
    const std::string saved = previous ? previous : "";
    // Sends the temporary files into a folder of the test's own, so that an empty folder proves
    // nothing was left behind.
    setenv("TMPDIR", folder.Path().c_str(), 1);
    // Raises the limit by one each round, moving the refusal further into the copy, until a round
    // completes without bad_alloc and ends the loop.
    for (int allowed = 0;; ++allowed) {
        SCOPED_TRACE(allowed);
        bool destroyed = false;
        // Built before the limit starts, so the object's own 40000 bytes do not use up the
        // allowance.
        MemoryFileObject object(std::string(40000, 'x'), &destroyed);
        FbxCharString copy;
        bool refused = false;
        {
            // The inner block ends the limit before the checks below, which may allocate memory
            // themselves.
            const testing::FbxAllocationLimit limit(allowed);
            try {
                copy = FbxFileReader::CopyToTemporaryFile(object);
            } catch (const std::bad_alloc&) {
                refused = true;
            }
        }
        if (!refused) {
            EXPECT_EQ(FbxFileSizeOnDisk(copy.Text()), 40000);
            break;
        }
        EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
    }
    // A variable that was unset is removed again rather than left as an empty string, which is a
    // different state for later tests.
    if (previous) {
        setenv("TMPDIR", saved.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

TEST_F(FbxFileReaderTest, ACopyStillOpenIsRemovedWithTheReader) {
    bool destroyed = false;
    std::string copy;
    {
        // The block ends without FileClose, and MinimalReader has no destructor of its own, so the
        // removal must come from the base class. The three bytes are also shorter than the
        // object's starting position of 5, so the copy depends on seeking first.
        MinimalReader reader(*mManager, mStatus);
        ASSERT_TRUE(reader.FileOpenOnFile(FbxMakeOwned<MemoryFileObject>("abc", &destroyed)));
        copy = reader.TemporaryCopyPath().Text();
        EXPECT_TRUE(FbxFileExists(copy.c_str()));
    }
    EXPECT_FALSE(FbxFileExists(copy.c_str()));
}

TEST_F(FbxFileReaderTest, AFileObjectOpenOnAFileIsReadThroughItsPath) {
    const FbxCharString path = FbxFilePath::UniqueTempName(nullptr, "readerbase");
    {
        std::ofstream out(path.Text(), std::ios::binary);
        out << "on disk";
    }
    auto file = FbxMakeOwned<FbxDiskFile>();
    ASSERT_TRUE(file->Open(path.Text(), FbxOpenMode::eRead));

    MinimalReader reader(*mManager, mStatus);
    ASSERT_TRUE(reader.FileOpenOnFile(std::move(file)));
    // The same path, and no temporary copy, shows that an object with a file behind it is reopened
    // by name instead of being copied.
    EXPECT_EQ(reader.openedName, path.Text());
    EXPECT_EQ(reader.openedContent, "on disk");
    EXPECT_TRUE(reader.TemporaryCopyPath().IsEmpty());
    reader.FileClose();
    EXPECT_TRUE(FbxFileExists(path.Text()));  // the caller's file is never removed
    FbxDeleteFile(path.Text());
}

TEST_F(FbxFileReaderTest, RepeatedNodeNamesAreListedOnceEachInTheOrderTheyRepeat) {
    FbxScene* scene = FbxScene::Create(mManager, "scene");
    FbxNode* root = scene->GetRootNode();
    FbxNode* parent = nullptr;
    // The first Hip goes under the root and the other seven under it. In that order Arm is the
    // first name to come up again, then Hip, then Leg, which gives the expected list; the third
    // Arm adds nothing and Head never repeats.
    for (const char* name : {"Hip", "Arm", "Leg", "Arm", "Hip", "Arm", "Leg", "Head"}) {
        FbxNode* node = FbxNode::Create(mManager, name);
        (parent ? parent : root)->AddChild(node);
        if (!parent) parent = node;
    }
    MinimalReader reader(*mManager, mStatus);
    // The starting text shows that names are appended to what the caller passed, each on a new
    // indented line.
    FbxCharString text("names:");
    EXPECT_FALSE(reader.ListObjectNames(root, text));
    EXPECT_STREQ(text.Text(), "names:\n    Arm\n    Hip\n    Leg");

    FbxScene* unique = FbxScene::Create(mManager, "unique");
    unique->GetRootNode()->AddChild(FbxNode::Create(mManager, "Only"));
    FbxCharString none;
    // True means that no name repeats, and the text is then left untouched.
    EXPECT_TRUE(reader.ListObjectNames(unique->GetRootNode(), none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(FbxFileReaderTest, AMissingExtensionPluginIsNotedOnceWithADetailPerPlugin) {
    mManager->SetUserNotificationStore(FbxMakeOwned<FbxUserMessages>());
    MinimalReader reader(*mManager, mStatus);
    reader.WarnMissingExtension("Shader", "1.2");
    // An exact repeat of the name and version, which must not add a detail: three calls leave two
    // details.
    reader.WarnMissingExtension("Shader", "1.2");
    reader.WarnMissingExtension("Rig", "3");

    // All the calls share the one entry with id 7; the plug-ins differ only in its details.
    const FbxUserMessageEntry* entry = mManager->UserNotificationStore()->FindEntry(7);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Level(), 2);
    EXPECT_STREQ(entry->Title().Text(), "Missing FBX Plug-in Extension");
    EXPECT_STREQ(entry->Text().Text(), "An FBX extension plug-in used during the import process is missing.");
    ASSERT_EQ(entry->DetailCount(), 2);
    EXPECT_STREQ(
        entry->DetailAt(0)->Text(),
        "The FBX plug-in cannot locate FBX plug-in extension Shader version 1.2 that is associated with "
        "this file. The import process will continue without it, which may cause unexpected results.");
    EXPECT_NE(entry->DetailAt(1)->IndexOfText("extension Rig version 3 "), -1);
    // A missing extension is only a notice to the user, so the reader's status stays free of
    // errors.
    EXPECT_FALSE(mStatus.IsError());
}

}  // namespace vuvuvu::file_reader_test
