/*
 * Checks a store that writes objects' content to a temporary file and reads it back, along with
 * its do-nothing counterpart and the stdio stream. The fixture points TMPDIR at a folder of its
 * own before a test makes a store, so the files made there can be counted and read. TextContent
 * has a known byte layout, which lets the tests build the expected file byte by byte. Each copy is
 * appended behind one marker byte, 255 while it is in force and 254 once replaced or failed, and
 * an object's position is the offset of that marker.
 */
#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxNullPeripheral.h"
#include "vuvuvu/base/files/FbxStdioStream.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

// An object whose content is a text, stored as a 32-bit length and the bytes.
class TextContent final : public FbxContentHolder {
public:
    explicit TextContent(std::string text) : text(std::move(text)) {}

    // With failAfter set this returns false even when the count covers all the bytes, so a failure
    // after a complete write can be played too. Without it the whole serialised text must go
    // through.
    bool WriteContent(FbxUserStream& stream) const override {
        const std::string bytes = Serialised();
        // A failing writer stops part of the way, as a full disk would.
        const size_t count = failAfter ? std::min(*failAfter, bytes.size()) : bytes.size();
        if (count > 0 && stream.Write(bytes.data(), count) != count) return false;
        return !failAfter;
    }
    bool ReadContent(FbxUserStream& stream) override {
        uint32_t length = 0;
        // The length is bounded at 1048576 before the string is allocated, so a read from a wrong
        // position fails instead of asking for up to 4 GB.
        if (stream.Read(&length, 4) != 4 || length > 1u << 20) return false;
        std::string bytes(length, '\0');
        if (length > 0 && stream.Read(bytes.data(), length) != length) return false;
        // The members change only after every byte has arrived; a failed read leaves the text and
        // the loaded flag as they were.
        text = bytes;
        loaded = true;
        return true;
    }
    bool IsContentLoaded() const override { return loaded; }

    // Gives the same bytes WriteContent sends, the length in the machine's own byte order: "one"
    // makes 4 + 3 = 7 bytes. The tests build their expected files from it, so the two must stay in
    // step.
    std::string Serialised() const {
        const auto length = static_cast<uint32_t>(text.size());
        return std::string(reinterpret_cast<const char*>(&length), 4) + text;
    }
    // What the object does after its content went to the store.
    void Drop() {
        text.clear();
        loaded = false;
    }

    std::string text;
    // Unloading does not clear this flag or the text. A test calls Drop itself to play an object
    // that has let its content go.
    bool loaded = true;
    // The number of bytes to write before failing; empty means the write may succeed. It stays set
    // until reset, and loads ignore it.
    std::optional<size_t> failAfter;
};

// Opens the file separately while the store may still have it open, so comparisons see only bytes
// that have already left the store's buffers.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

char Marker(uint8_t value) {
    return static_cast<char>(value);
}

// Every test gets a temporary folder of its own, so the store's files can be
// counted and examined.
class TmpFilePeripheralTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = getenv("TMPDIR");
        // Copied before the assertion and before setenv: TearDown runs even if SetUp fails, and
        // setenv may invalidate the pointer getenv returned.
        if (previous) mPreviousTmpDir = previous;
        ASSERT_FALSE(mFolder.Path().empty());
        setenv("TMPDIR", mFolder.Path().c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set is removed again, not left as an empty string, which is why
        // the earlier value is optional.
        if (mPreviousTmpDir) {
            setenv("TMPDIR", mPreviousTmpDir->c_str(), 1);
        } else {
            unsetenv("TMPDIR");
        }
    }

    std::vector<std::string> FilesInFolder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mFolder.Path()))
            names.push_back(entry.path().string());
        return names;
    }

    // Made before SetUp changes TMPDIR and removed after TearDown, when the stores local to a test
    // body are already gone.
    TempFolder mFolder;
    std::optional<std::string> mPreviousTmpDir;
};

TEST_F(TmpFilePeripheralTest, UnloadedContentComesBackAndStaysLive) {
    FbxTmpFilePeripheral store;
    TextContent first("first object's content");
    TextContent second("");
    // Together with the empty text this covers both ends: 0 bytes after the length, and a length
    // too large for 16 bits.
    TextContent third(std::string(70000, 'x'));
    for (TextContent* object : {&first, &second, &third}) {
        ASSERT_TRUE(store.CanUnloadContent(object));
        ASSERT_TRUE(store.UnloadContent(object));
    }

    const std::string path = store.Stream().Path().Text();
    EXPECT_EQ(fs::path(path).parent_path(), mFolder.Path());
    EXPECT_EQ(fs::path(path).filename().string().rfind("tolp", 0), 0u) << path;
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(FilesInFolder().size(), 1u);

    // The file is the copies back to back, each behind a live marker.
    const std::string expected = Marker(255) + first.Serialised() + Marker(255) + second.Serialised() +
                                 Marker(255) + third.Serialised();
    // Compared as a bool so that a mismatch does not print two texts of 70000 characters.
    EXPECT_TRUE(ReadFile(path) == expected);
    // Positions point at the marker, not at the content behind it. The first text has 22
    // characters, so its copy takes 1 + 4 + 22 = 27 bytes and the second starts at 27.
    EXPECT_EQ(store.ContentPosition(&first), 0);
    EXPECT_EQ(store.ContentPosition(&second), int64_t(1 + first.Serialised().size()));

    // Loaded in another order than stored, so each load has to seek to its own object's copy.
    for (TextContent* object : {&third, &first, &second}) {
        const std::string original = object->text;
        object->Drop();
        ASSERT_TRUE(store.CanLoadContent(object));
        // The second round loads into an object that already has its content: the copy is not used
        // up by a load, and the stale text is still overwritten.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            object->text = "stale";
            ASSERT_TRUE(store.LoadContent(object));
            EXPECT_TRUE(object->text == original);
            EXPECT_TRUE(object->IsContentLoaded());
        }
    }
    // Loading leaves every marker live and adds nothing to the file.
    EXPECT_TRUE(ReadFile(path) == expected);
}

TEST_F(TmpFilePeripheralTest, RefusedUnloadsAndLoadsStoreNothing) {
    FbxTmpFilePeripheral store;
    TextContent withoutContent("not held");
    withoutContent.loaded = false;
    TextContent neverUnloaded("never");

    EXPECT_FALSE(store.CanUnloadContent(nullptr));
    EXPECT_FALSE(store.CanLoadContent(nullptr));
    EXPECT_FALSE(store.UnloadContent(nullptr));
    EXPECT_FALSE(store.LoadContent(nullptr));
    // Refused because the object says its content is not loaded; storing it would put an empty or
    // outdated text in the file.
    EXPECT_FALSE(store.UnloadContent(&withoutContent));
    EXPECT_FALSE(store.LoadContent(&neverUnloaded));
    EXPECT_EQ(neverUnloaded.text, "never");
    EXPECT_EQ(store.ContentPosition(&withoutContent), -1);
    // Nothing was stored, so no file was made either.
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(TmpFilePeripheralTest, EachUnloadReplacesTheObjectsPreviousCopy) {
    FbxTmpFilePeripheral store;
    TextContent object("one");
    TextContent neighbour("neighbour");
    std::string expected;
    for (const char* text : {"one", "two", "three"}) {
        object.text = text;
        const auto position = static_cast<int64_t>(expected.size());
        ASSERT_TRUE(store.UnloadContent(&object));
        EXPECT_EQ(store.ContentPosition(&object), position);
        // From the second round on, the copy at offset 0 has been replaced. Marking it again in
        // the third round changes nothing.
        if (!expected.empty()) expected[0] = Marker(254);
        expected += Marker(255) + object.Serialised();
        // True in the first round only, when the file holds just the 8 bytes of "one". The
        // neighbour's 14 bytes then follow, so "two" lands at 22 and "three" at 30.
        if (expected.size() == 1 + object.Serialised().size()) {
            ASSERT_TRUE(store.UnloadContent(&neighbour));
            expected += Marker(255) + neighbour.Serialised();
        }
    }
    // The first copy and the second (behind the neighbour's) are marked replaced.
    const size_t second = 1 + TextContent("one").Serialised().size() + 1 + neighbour.Serialised().size();
    // Offset 1 + 7 + 1 + 13 = 22, the marker of "two". It is set after the loop because "two" was
    // still in force until "three" was stored.
    expected[second] = Marker(254);
    EXPECT_TRUE(ReadFile(store.Stream().Path().Text()) == expected);

    object.Drop();
    ASSERT_TRUE(store.LoadContent(&object));
    EXPECT_EQ(object.text, "three");
    neighbour.Drop();
    ASSERT_TRUE(store.LoadContent(&neighbour));
    EXPECT_EQ(neighbour.text, "neighbour");
}

TEST_F(TmpFilePeripheralTest, FailedWriteKeepsThePreviousCopyInForce) {
    FbxTmpFilePeripheral store;
    TextContent object("good copy");
    ASSERT_TRUE(store.UnloadContent(&object));
    const int64_t goodPosition = store.ContentPosition(&object);

    // A writer may fail before writing anything, part of the way or after all its bytes.
    const std::string path = store.Stream().Path().Text();
    // Built before the text changes, as Serialised follows the current text.
    std::string expected = Marker(255) + object.Serialised();
    for (size_t failAfter : {size_t(0), size_t(3), size_t(9)}) {
        SCOPED_TRACE(failAfter);
        object.text = "newer content that never made it";
        object.failAfter = failAfter;
        EXPECT_FALSE(store.UnloadContent(&object));
        EXPECT_EQ(store.ContentPosition(&object), goodPosition);
        // The partial copy is there but dead, and the good one still live.
        expected += Marker(254) + object.Serialised().substr(0, failAfter);
        EXPECT_TRUE(ReadFile(path) == expected);

        object.Drop();
        ASSERT_TRUE(store.LoadContent(&object));
        EXPECT_EQ(object.text, "good copy");
    }

    // A new object whose write fails gets no record at all.
    TextContent fresh("fresh");
    fresh.failAfter = 2;
    EXPECT_FALSE(store.UnloadContent(&fresh));
    // Its partial bytes are in the file, but without a position no load can reach them.
    EXPECT_EQ(store.ContentPosition(&fresh), -1);
    EXPECT_FALSE(store.LoadContent(&fresh));

    // A later write that succeeds takes over as usual.
    object.text = "replacement";
    // Still set from the last round of the loop; without this the write would fail again.
    object.failAfter.reset();
    ASSERT_TRUE(store.UnloadContent(&object));
    // The old copy is marked as replaced only once a new one is complete; the three failures above
    // left it at 255.
    EXPECT_EQ(ReadFile(path)[goodPosition], Marker(254));
    object.Drop();
    ASSERT_TRUE(store.LoadContent(&object));
    EXPECT_EQ(object.text, "replacement");
}

TEST_F(TmpFilePeripheralTest, ResetDeletesTheFileAndForgetsEveryCopy) {
    FbxTmpFilePeripheral store;
    TextContent object("before reset");
    ASSERT_TRUE(store.UnloadContent(&object));
    // Kept as a string of its own, since the stream has another path after the reset.
    const std::string oldPath = store.Stream().Path().Text();

    ASSERT_TRUE(store.Reset());
    EXPECT_FALSE(fs::exists(oldPath));
    // Reset starts a new, empty file at once.
    const std::string newPath = store.Stream().Path().Text();
    EXPECT_NE(newPath, oldPath);
    EXPECT_TRUE(fs::exists(newPath));
    EXPECT_EQ(fs::file_size(newPath), 0u);
    EXPECT_EQ(FilesInFolder().size(), 1u);

    object.Drop();
    EXPECT_FALSE(store.LoadContent(&object));
    EXPECT_EQ(store.ContentPosition(&object), -1);

    object.text = "after reset";
    // Drop cleared the flag, and the store refuses to unload an object whose content is not
    // loaded.
    object.loaded = true;
    ASSERT_TRUE(store.UnloadContent(&object));
    // The new file is filled from offset 0 again.
    EXPECT_EQ(store.ContentPosition(&object), 0);
    object.Drop();
    ASSERT_TRUE(store.LoadContent(&object));
    EXPECT_EQ(object.text, "after reset");
}

TEST_F(TmpFilePeripheralTest, DestroyingTheStoreDeletesItsFile) {
    std::string path;
    {
        // The object is declared after the store and so is destroyed first: the store's destructor
        // runs when the object it has a copy of no longer exists.
        FbxTmpFilePeripheral store;
        TextContent object("content");
        ASSERT_TRUE(store.UnloadContent(&object));
        path = store.Stream().Path().Text();
        ASSERT_TRUE(fs::exists(path));
    }
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(FilesInFolder().empty());
}

TEST_F(TmpFilePeripheralTest, SingletonsAreMadeOnceAndTheirFileGoesWithThem) {
    FbxTmpFilePeripheral::CreateSingletons();
    FbxPeripheral* tmpFile = FbxTmpFilePeripheral::TmpFileSingleton();
    FbxPeripheral* null = FbxTmpFilePeripheral::NullSingleton();
    ASSERT_NE(tmpFile, nullptr);
    ASSERT_NE(null, nullptr);
    // A second call keeps the existing pair, so pointers handed out earlier stay valid.
    FbxTmpFilePeripheral::CreateSingletons();
    EXPECT_EQ(FbxTmpFilePeripheral::TmpFileSingleton(), tmpFile);
    EXPECT_EQ(FbxTmpFilePeripheral::NullSingleton(), null);

    TextContent object("kept by the singleton");
    ASSERT_TRUE(tmpFile->UnloadContent(&object));
    EXPECT_EQ(FilesInFolder().size(), 1u);
    EXPECT_FALSE(null->LoadContent(&object));

    // Has to happen inside the test: the singletons outlive the fixture otherwise, and their file
    // lies in its folder.
    FbxTmpFilePeripheral::DestroySingletons();
    EXPECT_EQ(FbxTmpFilePeripheral::TmpFileSingleton(), nullptr);
    EXPECT_EQ(FbxTmpFilePeripheral::NullSingleton(), nullptr);
    EXPECT_TRUE(FilesInFolder().empty());
    // Destroying when there is nothing left is allowed.
    FbxTmpFilePeripheral::DestroySingletons();
}

TEST_F(TmpFilePeripheralTest, WithoutAUsableTemporaryFolderNothingIsStored) {
    // The folder is never created, so opening the file fails. The store reports that from each
    // call and leaves the object's text alone.
    setenv("TMPDIR", (mFolder.Path() / "missing").c_str(), 1);
    FbxTmpFilePeripheral store;
    TextContent object("content");
    EXPECT_FALSE(store.UnloadContent(&object));
    EXPECT_FALSE(store.LoadContent(&object));
    EXPECT_FALSE(store.Reset());
    EXPECT_EQ(store.ContentPosition(&object), -1);
    EXPECT_EQ(object.text, "content");
}

TEST(FbxNullPeripheral, AcceptsEveryUnloadAndRefusesEveryLoad) {
    FbxNullPeripheral store;
    TextContent object("content");
    TextContent withoutContent("");
    withoutContent.loaded = false;
    struct Case {
        FbxContentHolder* object;
        bool canUnload;
    };
    // Null separates the two answers: UnloadContent still returns true, while CanUnloadContent is
    // false. An object without content is accepted by both, unlike in the file store.
    for (const Case& c : {Case{&object, true}, Case{&withoutContent, true}, Case{nullptr, false}}) {
        EXPECT_TRUE(store.UnloadContent(c.object));
        EXPECT_EQ(store.CanUnloadContent(c.object), c.canUnload);
        EXPECT_FALSE(store.CanLoadContent(c.object));
        EXPECT_FALSE(store.LoadContent(c.object));
    }
    EXPECT_TRUE(store.Reset());
    EXPECT_EQ(object.text, "content");
}

TEST_F(TmpFilePeripheralTest, StdioStreamStatesAndFiles) {
    FbxStdioStream stream;
    EXPECT_EQ(stream.GetState(), FbxUserStream::kStateClosed);
    char byte = 'a';
    EXPECT_EQ(stream.Write(&byte, 1), 0u);
    EXPECT_EQ(stream.Read(&byte, 1), 0u);
    EXPECT_FALSE(stream.Seek(0, FbxSeekOrigin::eBegin));
    EXPECT_EQ(stream.ReaderFormatId(), -1);
    EXPECT_EQ(stream.WriterFormatId(), -1);

    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.GetState(), FbxUserStream::kStateOpen);
    const std::string first = stream.Path().Text();
    ASSERT_TRUE(stream.Open(nullptr));  // an open stream keeps its file
    EXPECT_EQ(std::string(stream.Path().Text()), first);

    EXPECT_EQ(stream.Write("word line\r\n", 11), 11u);
    // Back to the start, as the write left the position at 11.
    ASSERT_TRUE(stream.SetPosition(0));
    char buffer[16];
    // With true the read ends at the space and consumes it; with false it runs to the line feed,
    // which is dropped while the carriage return stays.
    ASSERT_NE(stream.ReadString(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "word");
    ASSERT_NE(stream.ReadString(buffer, sizeof buffer, false), nullptr);
    EXPECT_STREQ(buffer, "line\r");
    EXPECT_FALSE(stream.Seek(0, static_cast<FbxSeekOrigin>(3)));
    ASSERT_TRUE(stream.Seek(-2, FbxSeekOrigin::eEnd));
    // Two bytes before the end of the 11 written.
    EXPECT_EQ(stream.Tell(), 9);

    // Closing keeps the file; opening again replaces it, so none is left behind.
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(stream.GetState(), FbxUserStream::kStateClosed);
    EXPECT_TRUE(fs::exists(first));
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(FilesInFolder().size(), 1u);

    const std::string second = stream.Path().Text();
    // Unlike Close, this deletes the file, clears the path and leaves a state of its own, so the
    // path has to be copied beforehand.
    EXPECT_TRUE(stream.Discard());
    EXPECT_EQ(stream.GetState(), FbxUserStream::kStateEmptied);
    EXPECT_FALSE(fs::exists(second));
    EXPECT_TRUE(stream.Path().IsEmpty());
    EXPECT_TRUE(FilesInFolder().empty());
}

}  // namespace
}  // namespace vuvuvu
