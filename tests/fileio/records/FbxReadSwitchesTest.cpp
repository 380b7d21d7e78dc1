// The switches every reader generation takes from the import options: each follows
// an option the settings tree declares, and only its own.

#include <gtest/gtest.h>

#include <span>
#include <utility>
#include <vector>

#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"
#include "vuvuvu/objects/FbxOwnedManager.h"

namespace vuvuvu::read_switches_test {

using Row = FbxReadSwitches::Row;

// The readers' rows, and the same rows with two of them swapped: a row names its
// switch, so where it stands changes nothing.
std::vector<Row> SwappedRows() {
    std::vector<Row> rows(FbxReadSwitches::Rows().begin(), FbxReadSwitches::Rows().end());
    std::swap(rows[0], rows[1]);
    return rows;
}

// A path the tree does not declare reads as its fallback, on: the switch could never
// be turned off.
TEST(FbxReadSwitchesTest, EachSwitchFollowsItsOwnDeclaredOption) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxBuiltInFormats::FillFbxImportOptions(*settings);
    const std::vector<Row> swapped = SwappedRows();
    ASSERT_TRUE(FbxReadSwitches::NamesEachSwitchOnce(swapped));
    const struct {
        const char* name;
        std::span<const Row> rows;
    } tables[] = {{"as written", FbxReadSwitches::Rows()}, {"two rows swapped", swapped}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.name);
        for (int32_t which = 0; which < FbxReadSwitches::kSwitchCount; ++which) {
            const auto off = FbxReadSwitches::Switch(which);
            const char* path = FbxReadSwitches::PathOf(off);
            SCOPED_TRACE(path);
            ASSERT_TRUE(settings->FindOption(path).IsValid());
            ASSERT_TRUE(settings->SetBoolOption(path, false));
            const FbxReadSwitches switches = FbxReadSwitches::FromSettings(settings, table.rows);
            for (int32_t other = 0; other < FbxReadSwitches::kSwitchCount; ++other)
                EXPECT_EQ(switches[FbxReadSwitches::Switch(other)], other != which) << "switch " << other;
            ASSERT_TRUE(settings->SetBoolOption(path, true));
        }
    }
    const FbxReadSwitches unset = FbxReadSwitches::FromSettings(nullptr);
    for (const bool on : unset.on) EXPECT_TRUE(on);
}

// A table that names one switch twice, or leaves one out, leaves a switch without
// its option.
TEST(FbxReadSwitchesTest, ATableMissingASwitchIsRefused) {
    std::vector<Row> twice = SwappedRows();
    twice[0].which = twice[1].which;
    std::vector<Row> leftOut = SwappedRows();
    leftOut.pop_back();
    EXPECT_FALSE(FbxReadSwitches::NamesEachSwitchOnce(twice));
    EXPECT_FALSE(FbxReadSwitches::NamesEachSwitchOnce(leftOut));
}

}  // namespace vuvuvu::read_switches_test
