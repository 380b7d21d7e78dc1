// The switches every reader generation takes from the import options: each follows
// an option the settings tree declares, and only its own.

#include <gtest/gtest.h>

#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/records/internal/FbxReadSwitches.h"
#include "vuvuvu/objects/FbxOwnedManager.h"

namespace vuvuvu::read_switches_test {

// A path the tree does not declare reads as its fallback, on: the switch could never
// be turned off.
TEST(FbxReadSwitchesTest, EachSwitchFollowsItsOwnDeclaredOption) {
    const FbxOwnedManager manager(FbxObjectManager::Create());
    FbxIOSettings* settings = FbxIOSettings::Create(manager.get(), "IOSRoot");
    FbxBuiltInFormats::FillFbxImportOptions(*settings);
    for (int32_t which = 0; which < FbxReadSwitches::kSwitchCount; ++which) {
        const auto off = FbxReadSwitches::Switch(which);
        const char* path = FbxReadSwitches::PathOf(off);
        SCOPED_TRACE(path);
        ASSERT_TRUE(settings->FindOption(path).IsValid());
        ASSERT_TRUE(settings->SetBoolOption(path, false));
        const FbxReadSwitches switches = FbxReadSwitches::FromSettings(settings);
        for (int32_t other = 0; other < FbxReadSwitches::kSwitchCount; ++other)
            EXPECT_EQ(switches[FbxReadSwitches::Switch(other)], other != which) << "switch " << other;
        ASSERT_TRUE(settings->SetBoolOption(path, true));
    }
    const FbxReadSwitches unset = FbxReadSwitches::FromSettings(nullptr);
    for (const bool on : unset.on) EXPECT_TRUE(on);
}

}  // namespace vuvuvu::read_switches_test
