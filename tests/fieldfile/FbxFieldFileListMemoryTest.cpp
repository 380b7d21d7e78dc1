// What the memory line counts of a long list of plain numbers, as older writers store
// arrays: the list's bytes while it is held, and nothing of them once a reader has
// copied it whole and the process holds them no more.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <vector>

#include "FbxFieldFileTestSupport.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {
namespace {

using namespace fieldfiletest;

// plain_lists_6100.fbx's "Points": 30,000 doubles, each after its type code.
constexpr int32_t kListPoints = 30000;
constexpr int64_t kListPointBytes = int64_t{kListPoints} * 9;

// Opens the list file's "Points" field, inside "Objects" and "Geometry".
bool OpenListPoints(FbxFieldFile& f) {
    return f.OpenReadField("Objects") && f.EnterReadBlock() && f.OpenReadField("Geometry") &&
           f.EnterReadBlock() && f.OpenReadField("Points");
}

// Copied whole, the list leaves the line's count as it leaves the process; read again,
// it is counted again for as long as it is held, and leaves again once copied whole.
TEST(FbxFieldFileListMemory, AListCopiedWholeLeavesTheLine) {
    FixtureFolder::Get();
    for (const char* name : {"plain_lists_6100.fbx", "plain_lists_swapped_6100.fbx"}) {
        SCOPED_TRACE(name);
        std::vector<double> points(kListPoints), again(kListPoints);
        FbxMemoryLine line(int64_t{256} << 20);
        ASSERT_TRUE(line.IsOpen());
        Opened opened(name);
        ASSERT_TRUE(opened.ok) << opened.status.MessageText();
        FbxFieldFile& f = opened.file;
        ASSERT_TRUE(OpenListPoints(f));
        const int64_t loaded = line.Live();
        ASSERT_EQ(f.ReadUniformNumbers(points.data(), kListPoints), kListPoints);
        const int64_t copied = line.Live();
        EXPECT_GE(loaded - copied, kListPointBytes);

        ASSERT_TRUE(f.OpenReadFieldAt("Points", 0));
        EXPECT_EQ(f.ReadDoubleValue(), points[0]);
        EXPECT_GE(line.Live() - copied, kListPointBytes);
        again[0] = points[0];
        ASSERT_EQ(f.ReadUniformNumbers(again.data() + 1, kListPoints), kListPoints - 1);
        EXPECT_EQ(again, points);
        EXPECT_LT(line.Live() - copied, kListPointBytes);
        EXPECT_EQ(opened.status.Code(), 0);
    }
}

// A list the line has no room to read again fails as memory does, and is not lost:
// given room, the same read answers what the first copy did.
TEST(FbxFieldFileListMemory, AListTheLineRefusesToReadAgainStaysToBeRead) {
    std::vector<double> points(kListPoints), again(kListPoints, -1.0);
    Opened opened("plain_lists_6100.fbx");
    ASSERT_TRUE(opened.ok) << opened.status.MessageText();
    FbxFieldFile& f = opened.file;
    ASSERT_TRUE(OpenListPoints(f));
    ASSERT_EQ(f.ReadUniformNumbers(points.data(), kListPoints), kListPoints);
    {
        FbxMemoryLine line(kListPointBytes / 2);
        ASSERT_TRUE(line.IsOpen());
        ASSERT_TRUE(f.OpenReadFieldAt("Points", 0));
        EXPECT_THROW(f.ReadUniformNumbers(again.data(), kListPoints), std::bad_alloc);
    }
    EXPECT_EQ(opened.status.Code(), 0);
    ASSERT_TRUE(f.OpenReadFieldAt("Points", 0));
    ASSERT_EQ(f.ReadUniformNumbers(again.data(), kListPoints), kListPoints);
    EXPECT_EQ(again, points);
    EXPECT_EQ(opened.status.Code(), 0);
}

}  // namespace
}  // namespace vuvuvu
