/*
 * Checks the in-memory files: one opened for reading over given bytes, and one for writing that
 * grows its buffer as it is written. The read tests walk a short literal and follow the position
 * through short reads, seeks and lines. The write tests open on a block from FbxAllocMemory,
 * write, seek back to read, and take the buffer with GetMemoryBuffer. From then on the test must
 * free that buffer with FbxFreeMemory; a buffer never taken stays the file's to free.
 */
#include "vuvuvu/fieldfile/FbxMemoryFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/internal/FbxMemoryFileReads.h"

namespace vuvuvu {
namespace {

TEST(FbxMemoryFile, ReadsSeeksAndStopsAtTheEnd) {
    const char data[] = "0123456789";
    FbxMemoryFile file(data, 10);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.OpenMode(), FbxOpenMode::eRead);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_FALSE(file.AtEnd());
    // Two reads of four leave the position at 8 of 10, so this one comes back short with two
    // bytes.
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_TRUE(file.AtEnd());

    struct SeekCase {
        int64_t offset;
        FbxSeekOrigin origin;
        int64_t position;
    };
    // The order matters, as the eCurrent cases start where the previous seek ended: 4 + 2 gives 6,
    // and 10 - 100 stops at 0. Targets outside 0 to 10 are clamped, and the seek still returns 0.
    const SeekCase seeks[] = {{-3, FbxSeekOrigin::eEnd, 7},       {4, FbxSeekOrigin::eBegin, 4},
                              {2, FbxSeekOrigin::eCurrent, 6},    {100, FbxSeekOrigin::eBegin, 10},
                              {-100, FbxSeekOrigin::eCurrent, 0}, {5, FbxSeekOrigin::eEnd, 10}};
    for (const SeekCase& s : seeks) {
        EXPECT_EQ(file.Seek(s.offset, s.origin), 0);
        EXPECT_EQ(file.Tell(), s.position) << s.offset << " from " << int(s.origin);
    }
    file.Seek(-3, FbxSeekOrigin::eEnd);
    EXPECT_EQ(file.Read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_EQ(file.WriteGathered("x", 1, "y", 1), 0u);
    EXPECT_FALSE(file.Printf("%d", 5));
    // No stdio file stands behind a memory file: neither gathered writes nor the error
    // queries must reach one.
    EXPECT_EQ(file.HasError(), 0);
    file.ClearError();
    // Both opens are refused while the file is still open, and the Close after them must still
    // succeed.
    EXPECT_FALSE(file.Open("/tmp/x", FbxOpenMode::eRead));
    EXPECT_FALSE(file.OpenMemory(nullptr, 3));

    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Tell(), 0);
}

TEST(FbxMemoryFile, ReadLineKeepsTheNewlineAndRespectsTheSize) {
    const char data[] = "ab\ncdefgh\nlast";
    FbxMemoryFile file(data, int64_t(std::strlen(data)));
    char line[8];
    EXPECT_STREQ(file.ReadLine(line, 8), "ab\n");
    // The size counts the terminator: 5 leaves room for four characters, and the next call picks
    // up the rest of the line.
    EXPECT_STREQ(file.ReadLine(line, 5), "cdef");
    EXPECT_STREQ(file.ReadLine(line, 8), "gh\n");
    // A size of 1 has no room for text; the null result consumes nothing, since "last" still
    // follows.
    EXPECT_EQ(file.ReadLine(line, 1), nullptr);
    EXPECT_STREQ(file.ReadLine(line, 8), "last");
    EXPECT_EQ(file.ReadLine(line, 8), nullptr);
}

TEST(FbxMemoryWriteFile, OverwritesExtendsAndHandsOutItsBuffer) {
    FbxMemoryWriteFile file;
    EXPECT_FALSE(file.OpenMemory("abc", 3));
    ASSERT_TRUE(file.OpenForWriting(FbxAllocMemory(1), 0));
    EXPECT_EQ(file.OpenMode(), FbxOpenMode::eCreateReadWrite);
    EXPECT_EQ(file.Write("ABCDE", 5), 5u);
    EXPECT_EQ(file.Seek(2), 0);
    // Writing five bytes at 2 replaces "CDE" and adds two more, so the size is 2 + 5 = 7, not 10.
    EXPECT_EQ(file.Write("fghij", 5), 5u);
    EXPECT_EQ(file.GetSize(), 7);
    EXPECT_TRUE(file.Printf("-%d-", 42));
    EXPECT_EQ(file.GetSize(), 11);

    file.Seek(0);
    // Zeroed, so the eleven bytes read back end in a terminator for the string comparison.
    char back[16] = {};
    EXPECT_EQ(file.Read(back, 16), 11u);
    EXPECT_STREQ(back, "ABfghij-42-");

    void* taken = nullptr;
    uint64_t size = 0;
    // Taken before Close, which then leaves the buffer alone.
    file.GetMemoryBuffer(&taken, &size);
    EXPECT_TRUE(file.Close());
    ASSERT_EQ(size, 11u);
    EXPECT_EQ(std::memcmp(taken, "ABfghij-42-", 11), 0);  // still valid after Close
    FbxFreeMemory(taken);
}

// Once handed out, the buffer is the taker's: later writes never grow or free it.
TEST(FbxMemoryWriteFile, WritesAfterTheHandOverStartANewBuffer) {
    FbxMemoryWriteFile file;
    ASSERT_TRUE(file.OpenForWriting(FbxAllocMemory(1), 0));
    ASSERT_EQ(file.Write("ABCDE", 5), 5u);
    void* first = nullptr;
    uint64_t firstSize = 0;
    file.GetMemoryBuffer(&first, &firstSize);
    ASSERT_EQ(firstSize, 5u);
    EXPECT_EQ(std::memcmp(first, "ABCDE", 5), 0);
    // Freed by its taker at once; the sanitizer catches any later use by the file.
    FbxFreeMemory(first);

    // The file stays open after the hand-over, but starts again empty at position 0.
    EXPECT_EQ(file.GetSize(), 0);
    EXPECT_EQ(file.Tell(), 0);
    char back[8] = {};
    EXPECT_EQ(file.Read(back, sizeof back), 0u);
    ASSERT_EQ(file.Write("xyz0123456", 10), 10u);  // more than the first block held
    file.Seek(0);
    EXPECT_EQ(file.Read(back, 3), 3u);
    EXPECT_EQ(std::string(back, 3), "xyz");

    void* second = nullptr;
    uint64_t secondSize = 0;
    file.GetMemoryBuffer(&second, &secondSize);
    EXPECT_TRUE(file.Close());
    ASSERT_EQ(secondSize, 10u);
    EXPECT_EQ(std::memcmp(second, "xyz0123456", 10), 0);
    FbxFreeMemory(second);

    // Handed out with nothing written since: an empty buffer, and nothing to free.
    ASSERT_TRUE(file.OpenForWriting(FbxAllocMemory(1), 0));
    ASSERT_EQ(file.Write("q", 1), 1u);
    void* third = nullptr;
    uint64_t thirdSize = 0;
    file.GetMemoryBuffer(&third, &thirdSize);
    FbxFreeMemory(third);
    // Starts non-null, so the null below must come from the call.
    void* none = &thirdSize;
    file.GetMemoryBuffer(&none, &thirdSize);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(thirdSize, 0u);
}

TEST(FbxMemoryWriteFile, ManySmallWritesGrowGeometrically) {
    FbxMemoryWriteFile file;
    ASSERT_TRUE(file.OpenForWriting(FbxAllocMemory(1), 0));
    int growths = 0;
    int64_t capacity = FbxMemoryFileReads::Capacity(file);
    for (int i = 0; i < 100000; ++i) {
        ASSERT_EQ(file.Write("0123456789", 10), 10u);
        if (FbxMemoryFileReads::Capacity(file) != capacity) {
            ++growths;
            capacity = FbxMemoryFileReads::Capacity(file);
        }
    }
    EXPECT_EQ(file.GetSize(), 1000000);
    // Doubling from 16 bytes passes 1,000,000 after 16 steps, while growing by a fixed 4096 would
    // take over 240.
    EXPECT_LT(growths, 20);
    // Not taken: the file frees its own buffer (checked by the leak sanitizer).
}

}  // namespace
}  // namespace vuvuvu
