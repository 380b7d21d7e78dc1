#pragma once
// Checks an option of a settings tree against one row of the table it comes
// from: label, data type, default, the three switches, extra flags and limits;
// and a fixture holding a new settings object.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOptionUiRecord.h"

namespace vuvuvu::option_table_expect {

enum class OptionKind { eGroup, eBool, eInteger, eNumber, eEnum, eText, eTime };

struct OptionRowExpectation {
    const char* path;
    const char* label;
    OptionKind kind;
    const char* dataType;  // null for a group
    double number;         // bool, integer, enum, number and time (ticks) defaults
    const char* text;      // text default
    bool shown, saved, enabled;
    uint32_t extraFlags = 0;  // of 0x200000, 0x20000 and the hidden flag beyond the switches
    double minimum = NAN;     // NaN: no limit
    double maximum = NAN;
};

inline constexpr uint32_t kCheckedExtraFlags = 0x200000 | eFbxOptionBoolGroup;

inline void ExpectOptionRow(const FbxIOSettings& settings, const OptionRowExpectation& row) {
    SCOPED_TRACE(row.path);
    const FbxPropertyRef option = settings.FindOption(row.path);
    ASSERT_TRUE(option.IsValid());
    EXPECT_STREQ(option.GetLabel(false).Text(), row.label);
    ASSERT_NE(FbxIOSettings::GetOptionUi(option), nullptr);
    EXPECT_STREQ(FbxIOSettings::GetOptionUi(option)->GetLabel(0), row.label);
    EXPECT_EQ(option.TestFlag(eFbxOptionHidden), !row.shown || (row.extraFlags & eFbxOptionHidden) != 0);
    EXPECT_EQ(option.TestFlag(eFbxOptionNotSaved), !row.saved);
    EXPECT_EQ(option.TestFlag(eFbxOptionDisabled),
              !row.enabled || (row.extraFlags & eFbxOptionDisabled) != 0);
    EXPECT_EQ(option.GetFlags() & kCheckedExtraFlags, row.extraFlags & kCheckedExtraFlags);
    EXPECT_EQ(option.HasLimitLow(), !std::isnan(row.minimum));
    EXPECT_EQ(option.HasLimitHigh(), !std::isnan(row.maximum));
    if (!std::isnan(row.minimum)) {
        EXPECT_DOUBLE_EQ(option.GetLimitLow(), row.minimum);
    }
    if (!std::isnan(row.maximum)) {
        EXPECT_DOUBLE_EQ(option.GetLimitHigh(), row.maximum);
    }
    if (row.kind == OptionKind::eGroup) {
        EXPECT_TRUE(option.TestFlag(eFbxOptionGroup));
        return;
    }
    EXPECT_FALSE(option.TestFlag(eFbxOptionGroup));
    EXPECT_STREQ(option.GetDataType().GetNameText(), row.dataType);
    switch (row.kind) {
        case OptionKind::eBool:
            EXPECT_EQ(settings.GetBoolOption(row.path, row.number == 0), row.number != 0);
            break;
        case OptionKind::eInteger:
        case OptionKind::eEnum:
            EXPECT_EQ(settings.GetIntOption(row.path, 12345), static_cast<int32_t>(row.number));
            break;
        case OptionKind::eNumber:
            EXPECT_DOUBLE_EQ(settings.GetDoubleOption(row.path, -1.0), row.number);
            break;
        case OptionKind::eText:
            EXPECT_STREQ(settings.GetStringOption(row.path, "absent").Text(), row.text);
            break;
        case OptionKind::eTime:
            EXPECT_EQ(settings.GetTimeOption(row.path, FbxTimeValue(-1)).Ticks(),
                      static_cast<int64_t>(row.number));
            break;
        case OptionKind::eGroup:
            break;
    }
}

// A manager with one settings object "IOSRoot", as every program makes it.
class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mSettings = FbxIOSettings::Create(mManager, "IOSRoot");
        ASSERT_NE(mSettings, nullptr);
    }
    void TearDown() override { mManager->Destroy(); }

    FbxObjectManager* mManager = nullptr;
    FbxIOSettings* mSettings = nullptr;
};

}  // namespace vuvuvu::option_table_expect
