/*
 * Tests plain and cached disk files, and plain files working over a caller's stream, mostly by
 * putting the same calls through more than one kind and comparing the bytes. WriteBytes and
 * ReadBytes go around the classes under test, so what is on disk is judged independently. Small
 * odd buffer sizes make reads, line ends and writes fall across refills. Written content is
 * compared after Close, since until then bytes may still wait in a buffer, and a failed write may
 * first show there. MemoryStream supplies the caller's side, and the last test covers the free
 * functions for copying, times and sizes.
 */
#include "vuvuvu/base/files/FbxCachedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

using testing_support::TempFolder;

// Binary mode keeps line ends as given, and the stream closes on return, so the bytes are in the
// file before the test opens it.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    // The i / 251 term shifts the pattern by one every 251 bytes, so it does not simply repeat:
    // index 0 gives 0 and index 251 gives 1. Bytes 16 apart differ by 112 or 113 modulo 251, so
    // data taken from a neighbouring buffer would not match.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
    return bytes;
}

TEST(FbxCachedFile, SequentialReadsAcrossBufferBoundaries) {
    TempFolder folder;
    const std::string path = folder.File("data.bin");
    const std::string bytes = Pattern(1000);
    WriteBytes(path, bytes);
    struct Case {
        uint64_t bufferSize;
        size_t chunk;
    };
    // Chunks below, equal to and above the buffer size are covered; the 8192 buffer holds the
    // whole file at once.
    const Case cases[] = {{16, 1}, {16, 3}, {16, 15}, {16, 16}, {16, 17}, {16, 40}, {7, 5}, {8192, 333}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "buffer " << c.bufferSize << " chunk " << c.chunk);
        FbxCachedFile file(c.bufferSize);
        ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eRead));
        std::string got;
        std::vector<char> chunk(c.chunk);
        for (;;) {
            uint64_t n = file.Read(chunk.data(), chunk.size());
            got.append(chunk.data(), n);
            EXPECT_EQ(file.Tell(), static_cast<int64_t>(got.size()));
            // A short read marks the end. Where the chunk divides 1000, as 40 does, the last full
            // read is followed by one that returns 0.
            if (n < chunk.size()) break;
        }
        EXPECT_EQ(got, bytes);
        EXPECT_TRUE(file.AtEnd());
        EXPECT_EQ(file.GetSize(), 1000);
        EXPECT_EQ(file.Read(chunk.data(), 1), 0u);
    }
}

TEST(FbxCachedFile, SeekAndTellFromEveryOrigin) {
    TempFolder folder;
    const std::string path = folder.File("data.bin");
    const std::string bytes = Pattern(500);
    WriteBytes(path, bytes);
    FbxCachedFile file(32);
    ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eRead));
    struct Step {
        int64_t offset;
        FbxSeekOrigin origin;
        // The position right after the seek, before the five bytes are read.
        int64_t expectedPosition;
    };
    // Moves inside the buffered window, behind it, ahead of it and relative to the end.
    const Step steps[] = {{10, FbxSeekOrigin::eBegin, 10},     {5, FbxSeekOrigin::eCurrent, 20},
                          {-12, FbxSeekOrigin::eCurrent, 13},  {200, FbxSeekOrigin::eBegin, 200},
                          {-1, FbxSeekOrigin::eEnd, 499},      {-40, FbxSeekOrigin::eEnd, 460},
                          {-30, FbxSeekOrigin::eCurrent, 435}, {0, FbxSeekOrigin::eBegin, 0},
                          {31, FbxSeekOrigin::eBegin, 31},     {400, FbxSeekOrigin::eCurrent, 436}};
    // Each step starts five bytes after the previous target because of the read: 10 becomes 15,
    // and 5 more gives 20; 25 less 12 gives 13. The seek to 31 makes a read that crosses the
    // 32-byte buffer.
    for (const Step& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.offset << " from " << int(step.origin));
        ASSERT_EQ(file.Seek(step.offset, step.origin), 0);
        ASSERT_EQ(file.Tell(), step.expectedPosition);
        char got[5] = {};
        uint64_t n = file.Read(got, sizeof got);
        // At 499 only one byte of the 500 is left, so the read must return 1 and not 5.
        size_t expectedCount = std::min<size_t>(5, bytes.size() - static_cast<size_t>(step.expectedPosition));
        ASSERT_EQ(n, expectedCount);
        EXPECT_EQ(std::string(got, n), bytes.substr(static_cast<size_t>(step.expectedPosition), n));
        EXPECT_EQ(file.Tell(), step.expectedPosition + static_cast<int64_t>(n));
    }
}

// Both file kinds keep the line end and treat a lone carriage return as a line end;
// the cached one is run with buffers that split "\r\n" pairs across refills.
TEST(FbxCachedFile, LineReadingFollowsLineEndRules) {
    TempFolder folder;
    const std::string path = folder.File("lines.txt");
    // Holds a pair, a lone carriage return, an empty line, a line longer than the small buffers
    // and a last line without an end.
    WriteBytes(path, "ab\r\ncd\re\n\nlonger line\r\nx");
    struct Case {
        int32_t size;
        // The size includes the closing zero, so a size of 4 yields at most three characters at a
        // time. With 3, "ab" fills the room and the pair "\r\n" then fits whole into the next
        // read.
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {64, {"ab\r\n", "cd\r", "e\n", "\n", "longer line\r\n", "x"}},
        // No room for the line feed after "ab\r": it comes alone with the next read.
        {4, {"ab\r", "\n", "cd\r", "e\n", "\n", "lon", "ger", " li", "ne\r", "\n", "x"}},
        {3, {"ab", "\r\n", "cd", "\r", "e\n", "\n", "lo", "ng", "er", " l", "in", "e\r", "\n", "x"}},
    };
    // With one byte per refill, telling a lone carriage return from a pair needs a look into the
    // next refill.
    for (uint64_t bufferSize : {uint64_t{1}, uint64_t{2}, uint64_t{3}, uint64_t{8192}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "buffer " << bufferSize << " size " << c.size);
            FbxCachedFile cached(bufferSize);
            FbxDiskFile plain;
            ASSERT_TRUE(cached.Open(path.c_str(), FbxOpenMode::eRead));
            ASSERT_TRUE(plain.Open(path.c_str(), FbxOpenMode::eRead));
            // Both kinds are driven through the base class pointer and must give the same lines.
            for (FbxDiskFile* file : {static_cast<FbxDiskFile*>(&cached), &plain}) {
                std::vector<char> buffer(static_cast<size_t>(c.size));
                std::vector<std::string> lines;
                while (const char* line = file->ReadLine(buffer.data(), c.size)) lines.emplace_back(line);
                EXPECT_EQ(lines, c.lines);
            }
        }
    }
}

TEST(FbxCachedFile, WordReadingStopsAtWhiteSpaceAndBufferEnd) {
    TempFolder folder;
    const std::string path = folder.File("words.txt");
    const std::string longWord = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN";  // 40 letters
    // The line end in front must be skipped, not returned as an empty word.
    WriteBytes(path, "\r\n" + longWord + " next\n");
    FbxCachedFile file(8);
    ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eRead));
    char buffer[16];
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer, true), nullptr);
    // 16 bytes hold 15 letters and the closing zero, so the 40 letters come out as 15, 15 and 10.
    // The eight-byte cache has to refill within each piece.
    EXPECT_EQ(std::string(buffer), longWord.substr(0, 15));
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer, true), nullptr);
    EXPECT_EQ(std::string(buffer), longWord.substr(15, 15));
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer, true), nullptr);
    EXPECT_EQ(std::string(buffer), longWord.substr(30));
    // Two line end bytes and 40 letters make 42.
    EXPECT_EQ(file.Tell(), 42);  // the space that ended the word stays unread

    FbxDiskFile plain;
    ASSERT_TRUE(plain.Open(path.c_str(), FbxOpenMode::eRead));
    std::vector<std::string> words;
    while (const char* word = plain.ReadLine(buffer, sizeof buffer, true)) words.emplace_back(word);
    // The final line feed gives no further empty word.
    EXPECT_EQ(words, (std::vector<std::string>{longWord.substr(0, 15), longWord.substr(15, 15),
                                               longWord.substr(30), "next"}));
}

// The model string gets every write at the logical position; the file must end up equal.
TEST(FbxCachedFile, BufferedWritesWithSeeksMatchAModel) {
    TempFolder folder;
    const std::string path = folder.File("out.bin");
    const std::string source = Pattern(200);
    std::string model;
    auto modelWrite = [&](size_t position, size_t count, size_t from) {
        // A write past the end fills the gap with zeros, which is what the file must hold there
        // too.
        if (model.size() < position + count) model.resize(position + count, '\0');
        model.replace(position, count, source.substr(from, count));
    };
    FbxCachedFile file(16);
    ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eCreate));
    struct Op {
        // Seeking to 30 when 28 bytes exist leaves two zero bytes, and seeking to 75 when 74 exist
        // leaves one. The seeks to 2 and 71 go back over written data.
        int64_t seekTo;  // -1: no seek
        size_t count;
        size_t from;
    };
    const Op ops[] = {{-1, 5, 0},   {-1, 20, 5},  {-1, 3, 25},  {30, 4, 40},   {-1, 40, 50}, {2, 6, 100},
                      {-1, 1, 110}, {75, 9, 120}, {71, 2, 130}, {-1, 16, 140}, {-1, 15, 160}};
    size_t position = 0;
    for (const Op& op : ops) {
        if (op.seekTo >= 0) {
            ASSERT_EQ(file.Seek(op.seekTo), 0);
            position = static_cast<size_t>(op.seekTo);
        }
        ASSERT_EQ(file.Write(source.data() + op.from, op.count), op.count);
        modelWrite(position, op.count, op.from);
        position += op.count;
        ASSERT_EQ(file.Tell(), static_cast<int64_t>(position));
    }
    // Asked before Close, so bytes still waiting in the buffer have to be counted.
    EXPECT_EQ(file.GetSize(), static_cast<int64_t>(model.size()));
    EXPECT_TRUE(file.Printf("%s=%d", "tail", 42));
    // The last op ends at 104, which is also the model's size, so this appends the text.
    model.replace(position, std::string::npos, "tail=42");
    ASSERT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(path), model);
}

TEST(FbxCachedFile, WriteFailuresAreReported) {
    // Writing to this Linux device fails as if the disk were full, while opening it works.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    {
        FbxCachedFile file(16);
        ASSERT_TRUE(file.Open("/dev/full", FbxOpenMode::eCreate));
        // Ten bytes fit the 16-byte buffer, so the write can only report success; Close is the
        // first call that can notice the failure.
        EXPECT_EQ(file.Write("0123456789", 10), 10u);  // still in the buffer
        EXPECT_FALSE(file.Close());                    // the write-out fails
    }
    {
        FbxCachedFile file(16);
        ASSERT_TRUE(file.Open("/dev/full", FbxOpenMode::eCreate));
        EXPECT_LT(file.Write(std::string(64, 'x').data(), 64), 64u);  // goes straight to the disk
        EXPECT_FALSE(file.Close());
    }
    {
        FbxCachedFile file(16);
        ASSERT_TRUE(file.Open("/dev/full", FbxOpenMode::eCreate));
        EXPECT_EQ(file.Write("0123456789", 10), 10u);
        // Twenty bytes exceed the buffer, so the first ten must go out before more are accepted.
        EXPECT_EQ(file.Write("0123456789", 10), 0u);  // the full buffer could not go out
    }
    FbxDiskFile plain;
    ASSERT_TRUE(plain.Open("/dev/full", FbxOpenMode::eCreate));
    // The result is left unchecked because the text may still be buffered; what counts is that
    // Close reports the failure.
    plain.Printf("%s", "abc");
    EXPECT_FALSE(plain.Close());
}

TEST(FbxCachedFile, ReadOnlyModesRefuseWrites) {
    TempFolder folder;
    const std::string path = folder.File("keep.bin");
    WriteBytes(path, "original");
    // Here eReadWrite lets an existing file be read but refuses to change it, just like eRead.
    for (FbxOpenMode mode : {FbxOpenMode::eRead, FbxOpenMode::eReadWrite}) {
        FbxCachedFile file;
        ASSERT_TRUE(file.Open(path.c_str(), mode));
        EXPECT_EQ(file.Write("changed", 7), 0u);
        EXPECT_FALSE(file.Printf("x"));
        char got[8];
        // All eight bytes are still ahead, so the refused write did not move the position.
        EXPECT_EQ(file.Read(got, 8), 8u);
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadBytes(path), "original");
}

TEST(FbxCachedFile, OpeningRulesAndBufferSizes) {
    TempFolder folder;
    const std::string path = folder.File("f.txt");
    const std::string missing = folder.File("missing.txt");
    const std::string folderPath = folder.Path().string();
    WriteBytes(path, "one\n");

    FbxDiskFile plain;
    EXPECT_FALSE(plain.Open(missing.c_str(), FbxOpenMode::eRead));
    // A folder is refused in each of the modes 1 to 5; 6 lies outside them.
    for (int32_t mode = 1; mode <= 5; ++mode) {
        EXPECT_FALSE(plain.Open(folderPath.c_str(), FbxOpenMode(mode))) << mode;
    }
    EXPECT_FALSE(plain.Open(path.c_str(), FbxOpenMode(6)));
    EXPECT_FALSE(plain.Open(path.c_str(), FbxOpenMode::eNone));
    ASSERT_TRUE(plain.Open(path.c_str(), FbxOpenMode::eAppend, false));
    EXPECT_FALSE(plain.Open(path.c_str(), FbxOpenMode::eRead));  // already open
    // The refused second open must leave the first one in place, path included.
    EXPECT_STREQ(plain.OpenPath().Text(), path.c_str());
    EXPECT_TRUE(plain.Printf("%s\n", "two"));
    EXPECT_TRUE(plain.Close());
    // Closing a closed file counts as success.
    EXPECT_TRUE(plain.Close());
    EXPECT_STREQ(plain.OpenPath().Text(), "");
    EXPECT_EQ(ReadBytes(path), "one\ntwo\n");

    // Operations on a closed file answer 0, null or false.
    char buffer[8];
    EXPECT_EQ(plain.Read(buffer, 8), 0u);
    EXPECT_EQ(plain.Write("x", 1), 0u);
    EXPECT_EQ(plain.ReadLine(buffer, 8), nullptr);
    EXPECT_EQ(plain.Tell(), 0);
    EXPECT_EQ(plain.GetSize(), 0);
    EXPECT_FALSE(plain.Printf("x"));
    EXPECT_FALSE(plain.Truncate(0));
    EXPECT_EQ(plain.HasError(), 0);

    struct SizeCase {
        uint64_t asked;
        uint64_t used;
    };
    // A request of 0 falls back to 8192, an oversized one is cut to 33554432, and 4096 is taken as
    // it is.
    for (SizeCase c : {SizeCase{0, 8192}, SizeCase{100000000, 33554432}, SizeCase{4096, 4096}}) {
        FbxCachedFile cached(c.asked);
        // A failed open must leave the object closed and ready, since the same one is opened
        // successfully two lines on.
        EXPECT_FALSE(cached.Open(missing.c_str(), FbxOpenMode::eRead));
        // The cached kind refuses appending, which the plain kind accepted above.
        EXPECT_FALSE(cached.Open(path.c_str(), FbxOpenMode::eAppend));
        ASSERT_TRUE(cached.Open(path.c_str(), FbxOpenMode::eRead));
        EXPECT_EQ(cached.BufferSize(), c.used);
        // A closed cached file has let go of its disk file and reads nothing.
        EXPECT_TRUE(cached.Close());
        EXPECT_EQ(cached.Read(buffer, 4), 0u);
        EXPECT_EQ(cached.ReadLine(buffer, 8), nullptr);
    }
}

TEST(FbxDiskFile, TruncateAndSizeOnAPlainFile) {
    TempFolder folder;
    const std::string path = folder.File("t.bin");
    FbxDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eCreateReadWrite));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Seek(3), 0);
    EXPECT_EQ(file.GetSize(), 10);
    // Asking for the size must not move the position from 3.
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_TRUE(file.Truncate(4));
    EXPECT_EQ(file.GetSize(), 4);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(path), "0123");
}

// Gathered writes mix with ordinary ones, buffered bytes included, and leave the
// position after what they wrote, on plain files and through a cache alike.
TEST(FbxDiskFile, GatheredWritesKeepOrderAndPosition) {
    TempFolder folder;
    // Far larger than the 4096-byte cache, so it cannot simply be held there.
    const std::string big = Pattern(300000);
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached ? "cached" : "plain");
        const std::string path = folder.File(cached ? "c.bin" : "p.bin");
        std::unique_ptr<FbxDiskFile> file =
            cached ? std::make_unique<FbxCachedFile>(4096) : std::make_unique<FbxDiskFile>();
        ASSERT_TRUE(file->Open(path.c_str(), FbxOpenMode::eCreateReadWrite));
        EXPECT_EQ(file->Write("ab", 2), 2u);
        // The bytes "ab" may still be buffered and have to reach the file before this pair. The
        // result is the total of both pieces, 300002.
        EXPECT_EQ(file->WriteGathered("cd", 2, big.data(), big.size()), big.size() + 2);
        EXPECT_EQ(file->Tell(), int64_t(big.size() + 4));
        // Either piece may be null with a length of 0.
        EXPECT_EQ(file->WriteGathered(nullptr, 0, "ef", 2), 2u);
        EXPECT_EQ(file->WriteGathered("gh", 2, nullptr, 0), 2u);
        EXPECT_EQ(file->Write("ij", 2), 2u);
        // Back over what went out gathered, and on again from the end.
        EXPECT_EQ(file->Seek(1), 0);
        EXPECT_EQ(file->Write("B", 1), 1u);
        // The end must include everything written so far, or the last pair would overwrite earlier
        // bytes.
        EXPECT_EQ(file->Seek(0, FbxSeekOrigin::eEnd), 0);
        EXPECT_EQ(file->WriteGathered("k", 1, "l", 1), 2u);
        EXPECT_EQ(file->Tell(), int64_t(big.size() + 12));
        EXPECT_TRUE(file->Close());
        EXPECT_EQ(ReadBytes(path), "aBcd" + big + "efghijkl");
    }
}

// A plain file's stream lags behind a run of gathered writes: every other use finds it
// where they ended, relative seeks, reads and a truncation included.
TEST(FbxDiskFile, StreamCatchesUpAfterGatheredWrites) {
    TempFolder folder;
    const std::string path = folder.File("g.bin");
    FbxDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), FbxOpenMode::eCreateReadWrite));
    // Six bytes are out after the two calls; stepping back 3 puts the position at 3, so the read
    // returns "def" and ends at 6 again.
    EXPECT_EQ(file.WriteGathered("ab", 2, "cd", 2), 4u);
    EXPECT_EQ(file.WriteGathered("ef", 2, nullptr, 0), 2u);
    EXPECT_EQ(file.Seek(-3, FbxSeekOrigin::eCurrent), 0);
    char read[4] = {};
    EXPECT_EQ(file.Read(read, 3), 3u);
    EXPECT_EQ(std::string(read, 3), "def");
    EXPECT_EQ(file.WriteGathered("gh", 2, "ij", 2), 4u);
    EXPECT_EQ(file.Tell(), 10);
    // Cuts off the "j" but leaves the position at 10, one past the new end.
    EXPECT_TRUE(file.Truncate(9));
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.WriteGathered("k", 1, nullptr, 0), 1u);
    EXPECT_EQ(file.Write("l", 1), 1u);
    EXPECT_TRUE(file.Close());
    // Writing at 10 leaves a zero at index 9. The explicit length of 12 is needed because that
    // zero would otherwise end the string early.
    EXPECT_EQ(ReadBytes(path), std::string("abcdefghi\0kl", 12));
}

// A long formatted text is written whole.
TEST(FbxDiskFile, PrintfWritesTextsOfAnyLength) {
    TempFolder folder;
    const std::string path = folder.File("long.txt");
    const std::string longText(40000, 'q');
    for (bool cached : {false, true}) {
        std::unique_ptr<FbxDiskFile> file(cached ? new FbxCachedFile(1024) : new FbxDiskFile);
        ASSERT_TRUE(file->Open(path.c_str(), FbxOpenMode::eCreate));
        // The angle brackets show that neither end of the 40002 characters was cut off.
        EXPECT_TRUE(file->Printf("<%s>", longText.c_str()));
        EXPECT_TRUE(file->Close());
        EXPECT_EQ(ReadBytes(path), "<" + longText + ">");
    }
}

// A caller's stream held in a string, with one position shared by reading and writing. Opening
// rewinds it and keeps the bytes, so a test can fill it beforehand and inspect it after closing.
class MemoryStream : public FbxUserStream {
public:
    explicit MemoryStream(std::string bytes) : mBytes(std::move(bytes)) {}
    int32_t GetState() override { return mState; }
    bool Open(void*) override {
        mState = kStateOpen;
        mPosition = 0;
        return true;
    }
    bool Close() override {
        mState = kStateClosed;
        return true;
    }
    bool Discard() override {
        mBytes.clear();
        return Close();
    }
    // Overwrites from the position on and grows the string when the data reaches past its end:
    // over "abcd", one byte at 1 changes only the b, while one at 4 is appended.
    uint64_t Write(const void* data, uint64_t count) override {
        mBytes.replace(mPosition, count, static_cast<const char*>(data), count);
        mPosition += count;
        return count;
    }
    uint64_t Read(void* buffer, uint64_t count) override {
        // Cut to what is left, so a read at the end returns 0.
        uint64_t n = std::min<uint64_t>(count, mBytes.size() - mPosition);
        mBytes.copy(static_cast<char*>(buffer), n, mPosition);
        mPosition += n;
        return n;
    }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t offset, FbxSeekOrigin origin) override {
        int64_t base = origin == FbxSeekOrigin::eCurrent ? static_cast<int64_t>(mPosition)
                       : origin == FbxSeekOrigin::eEnd   ? static_cast<int64_t>(mBytes.size())
                                                         : 0;
        // Refuses positions beyond the end, where replace and copy would throw, and leaves the old
        // position in place.
        if (base + offset < 0 || base + offset > static_cast<int64_t>(mBytes.size())) return false;
        mPosition = static_cast<size_t>(base + offset);
        return true;
    }
    int64_t Tell() override { return static_cast<int64_t>(mPosition); }
    bool SetPosition(int64_t position) override { return Seek(position, FbxSeekOrigin::eBegin); }
    int32_t GetError() override { return 0; }
    void ClearError() override {}
    const std::string& Bytes() const { return mBytes; }

private:
    std::string mBytes;
    size_t mPosition = 0;
    int32_t mState = kStateClosed;
};

TEST(FbxDiskFile, WorksOverACallerStream) {
    MemoryStream stream("ab\r\ncd e\tf");
    FbxDiskFile file;
    EXPECT_FALSE(file.OpenStream(nullptr, nullptr));
    ASSERT_TRUE(file.OpenStream(&stream, nullptr));
    EXPECT_TRUE(file.UsesStream());
    // Counts the preloaded text: eight printable characters and white space besides the carriage
    // return and line feed make 10.
    EXPECT_EQ(file.GetSize(), 10);
    char buffer[16];
    // The stream's own line rule: a carriage return ends the line alone.
    std::vector<std::string> lines;
    while (const char* line = file.ReadLine(buffer, sizeof buffer)) lines.emplace_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"ab\r", "\n", "cd e\tf"}));
    // Moves to the line feed at index 3. Over a stream it ends an empty word instead of being
    // skipped, hence the empty first entry.
    ASSERT_EQ(file.Seek(3), 0);
    std::vector<std::string> words;
    while (const char* word = file.ReadLine(buffer, sizeof buffer, true)) words.emplace_back(word);
    EXPECT_EQ(words, (std::vector<std::string>{"", "cd", "e", "f"}));
    // Over a stream AtEnd answers false even after all ten bytes were read, so reading loops
    // should go by the null from ReadLine.
    EXPECT_FALSE(file.AtEnd());
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(stream.GetState(), FbxUserStream::kStateClosed);
    // Closing the file closes the stream but does not turn the object back into a disk file.
    EXPECT_TRUE(file.UsesStream());
}

// A write at an offset lands there and leaves the position where it was, whether the
// bytes it covers reached the file, wait in the stream's buffer or a cache, or belong to
// a caller's stream.
TEST(FbxDiskFile, WriteAtOverwritesInPlaceAndKeepsThePosition) {
    TempFolder folder;
    const std::string path = folder.File("at.bin");
    const std::string big = Pattern(70000);
    for (bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        std::unique_ptr<FbxDiskFile> file =
            cached ? std::make_unique<FbxCachedFile>(4096) : std::make_unique<FbxDiskFile>();
        ASSERT_TRUE(file->Open(path.c_str(), FbxOpenMode::eCreate));
        // Puts 70002 bytes out, so "cdef" starts at 70002 and the position after it is 70006.
        EXPECT_EQ(file->WriteGathered("ab", 2, big.data(), big.size()), big.size() + 2);
        EXPECT_EQ(file->Write("cdef", 4), 4u);
        EXPECT_EQ(file->WriteAt(1, "B", 1), 1u);
        // Offset 70003 is the "d" written just before, which may still be waiting in a buffer.
        EXPECT_EQ(file->WriteAt(int64_t(big.size()) + 3, "D", 1), 1u);
        EXPECT_EQ(file->Tell(), int64_t(big.size() + 6));
        // These must follow the "f" at 70006; a position left at either patched offset would
        // overwrite data.
        EXPECT_EQ(file->WriteGathered("g", 1, "h", 1), 2u);
        EXPECT_EQ(file->Write("i", 1), 1u);
        EXPECT_TRUE(file->Close());
        EXPECT_EQ(ReadBytes(path), "aB" + big + "cDefghi");
    }
    // Appending puts every write at the end: a write at an offset is refused.
    FbxDiskFile appending;
    ASSERT_TRUE(appending.Open(path.c_str(), FbxOpenMode::eAppend));
    EXPECT_EQ(appending.WriteAt(0, "x", 1), 0u);
    EXPECT_TRUE(appending.Close());
    EXPECT_EQ(ReadBytes(path), "aB" + big + "cDefghi");
    MemoryStream stream("");
    FbxDiskFile file;
    ASSERT_TRUE(file.OpenStream(&stream, nullptr));
    EXPECT_EQ(file.Write("abcd", 4), 4u);
    // Has to move the stream back to 1 and then return it to 4, or the "e" would land on the "c".
    EXPECT_EQ(file.WriteAt(1, "B", 1), 1u);
    EXPECT_EQ(file.Tell(), 4);
    EXPECT_EQ(file.Write("e", 1), 1u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(stream.Bytes(), "aBcde");
}

TEST(FbxFileFunctions, CopyTimeAndSize) {
    TempFolder folder;
    const std::string source = folder.File("a.bin");
    const std::string target = folder.File("b.bin");
    // Three times 1048576 and 17 more, so a copy working in blocks meets a short last piece.
    const std::string bytes = Pattern(3 * 1048576 + 17);
    WriteBytes(source, bytes);
    EXPECT_TRUE(FbxFileExists(source.c_str()));
    // A folder counts as existing too.
    EXPECT_TRUE(FbxFileExists(folder.Path().c_str()));
    EXPECT_EQ(FbxFileSizeOnDisk(source.c_str()), static_cast<int64_t>(bytes.size()));
    // The target comes first and the source second.
    ASSERT_TRUE(FbxCopyFile(target.c_str(), source.c_str()));
    EXPECT_EQ(ReadBytes(target), bytes);
    // Copying a file onto itself would empty it.
    EXPECT_FALSE(FbxCopyFile(source.c_str(), source.c_str()));
    EXPECT_EQ(FbxFileSizeOnDisk(source.c_str()), static_cast<int64_t>(bytes.size()));
    EXPECT_FALSE(FbxCopyFile(target.c_str(), folder.File("missing").c_str()));
    // Folders missing on the way to the target are not created.
    EXPECT_FALSE(FbxCopyFile(folder.File("no/such/dir").c_str(), source.c_str()));

    EXPECT_TRUE(FbxSetFileModifiedTime(source.c_str(), 1234567890));
    EXPECT_EQ(FbxFileModifiedTime(source.c_str()), 1234567890u);
    EXPECT_TRUE(FbxSetFileTimes(source.c_str(), 1000, 2000));
    // The last argument, 2000, is the modified time.
    EXPECT_EQ(FbxFileModifiedTime(source.c_str()), 2000u);
    // A missing file answers 0 for its time and its size, so a 0 size alone does not tell it from
    // an empty file.
    EXPECT_EQ(FbxFileModifiedTime(folder.File("missing").c_str()), 0u);
    EXPECT_EQ(FbxFileSizeOnDisk(folder.File("missing").c_str()), 0);

    EXPECT_TRUE(FbxDeleteFile(target.c_str()));
    EXPECT_FALSE(FbxFileExists(target.c_str()));
    // Deleting what is already gone reports failure.
    EXPECT_FALSE(FbxDeleteFile(target.c_str()));
}

}  // namespace
}  // namespace vuvuvu
