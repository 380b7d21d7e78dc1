/*
 * Tests the table of frame rate modes: each mode number gives a rate, a name, a legacy id and a
 * count of ticks per frame, and lookups go back from id, rate or text to a mode. Mode 14 is the
 * custom one, and its rate is global state that FbxTimeModeFromText can change. Tests that parse
 * texts therefore hold a guard that restores the rate, since others expect the start value.
 */
#include "vuvuvu/base/time/FbxTimeMode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vuvuvu {
namespace {

// Puts the custom rate back to its start value of 12.5 even when a check fails.
struct CustomRateGuard {
    // No fixed mode is called "12.5", so parsing that text sets the custom rate.
    ~CustomRateGuard() { FbxTimeModeFromText("12.5"); }
};

// Ticks per frame are 141,120,000 / rate, worked out exactly with rationals.
struct ModeFacts {
    int32_t mode;
    double rate;
    const char* name;
    int32_t legacyId;
    int64_t ticksPerFrame;
};

// Modes 0, 7 and 14 behave differently and are checked apart. The 29.97 rates are 30000/1001,
// which still gives whole ticks: 141,120,000 * 1001 / 30000 = 4,708,704.
const ModeFacts kModes[] = {
    {1, 120.0, "120", 8, 1176000},
    {2, 100.0, "100", 7, 1411200},
    {3, 60.0, "60", 6, 2352000},
    {4, 50.0, "50", 5, 2822400},
    {5, 48.0, "48", 0, 2940000},
    {6, 30.0, "30", 3, 4704000},
    {8, 29.97002997002997, "29.97 drop", 4, 4708704},
    {9, 29.97002997002997, "29.97 full", 9, 4708704},
    {10, 25.0, "25", 2, 5644800},
    {11, 24.0, "24", 1, 5880000},
    {12, 1000.0, "1000", 11, 141120},
    {13, 23.976023976023978, "23.976", 0, 5885880},
    {15, 96.0, "96", 0, 1470000},
    {16, 72.0, "72", 0, 1960000},
    {17, 59.94005994005994, "59.94", 0, 2354352},
    {18, 119.88011988011988, "119.88", 0, 1177176},
};

TEST(FbxTimeMode, TableFacts) {
    for (const ModeFacts& m : kModes) {
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(FbxTimeModeFrameRate(m.mode), m.rate);
        EXPECT_STREQ(FbxTimeModeName(m.mode), m.name);
        EXPECT_EQ(FbxTimeModeToLegacyId(m.mode), m.legacyId);
        EXPECT_EQ(FbxTimeModeTicksPerFrame(m.mode), m.ticksPerFrame);
    }
    // The custom mode starts at 12.5 frames per second with no name.
    EXPECT_EQ(FbxTimeModeFrameRate(14), 12.5);
    EXPECT_EQ(FbxTimeModeTicksPerFrame(14), 11289600);
    EXPECT_STREQ(FbxTimeModeName(14), "");
}

// A number outside the table still gives the default rate of 30 and its legacy id 3, but 0 ticks
// per frame and an empty name.
TEST(FbxTimeMode, DefaultEmptyAndInvalidModes) {
    EXPECT_EQ(FbxGetDefaultTimeMode(), 6);
    EXPECT_EQ(FbxDefaultTimeProtocol(), 1);
    // Mode 0 is the default mode where a mode is taken, but has no name or id.
    EXPECT_EQ(FbxTimeModeFrameRate(0), 30.0);
    EXPECT_EQ(FbxTimeModeTicksPerFrame(0), 4704000);
    EXPECT_EQ(FbxTimeModeName(0), nullptr);
    EXPECT_EQ(FbxTimeModeToLegacyId(0), 0);

    // Mode 7 lies inside the table but has no rate, and its name is null where outside numbers
    // give "". Code that divides by the ticks per frame must check for 0 first.
    EXPECT_EQ(FbxTimeModeFrameRate(7), 0.0);
    EXPECT_EQ(FbxTimeModeTicksPerFrame(7), 0);
    EXPECT_EQ(FbxTimeModeName(7), nullptr);

    const int32_t outside[] = {-1, 19, 1000};
    for (int32_t mode : outside) {
        EXPECT_EQ(FbxTimeModeFrameRate(mode), 30.0) << mode;
        EXPECT_EQ(FbxTimeModeTicksPerFrame(mode), 0) << mode;
        EXPECT_STREQ(FbxTimeModeName(mode), "") << mode;
        EXPECT_EQ(FbxTimeModeToLegacyId(mode), 3) << mode;
    }
}

TEST(FbxTimeMode, LookupsTakeTheFirstMatchInTableOrder) {
    const struct {
        // Several modes carry legacy id 0, yet looking up 0 gives mode 0. Unknown ids fall back to
        // mode 6.
        int32_t legacyId, mode;
    } legacy[] = {{0, 0}, {4, 8}, {9, 9}, {3, 6}, {11, 12}, {1, 11}, {99, 6}, {-1, 6}};
    for (const auto& c : legacy) EXPECT_EQ(FbxTimeModeFromLegacyId(c.legacyId), c.mode) << c.legacyId;

    const struct {
        // 29.97 fits both mode 8 and mode 9, and 24.0 with tolerance 0.1 also covers 23.976 in
        // mode 13; the earlier mode wins. With no rate in reach, as for 31.0, the result is 0.
        double rate, tolerance;
        int32_t mode;
    } rates[] = {{29.97, 0.01, 8},    {31.0, 0.5, 0},  {30.0, 0.0, 6},    {24.0, 0.1, 11},
                 {23.976, 0.001, 13}, {12.5, 0.0, 14}, {59.94, 0.01, 17}, {1000.0, 0.0, 12}};
    for (const auto& c : rates) EXPECT_EQ(FbxTimeModeFromRate(c.rate, c.tolerance), c.mode) << c.rate;

    const struct {
        // Case counts: "PAL" is mode 10, but "pal" matches no name and falls to the custom mode.
        const char* text;
        int32_t mode;
    } names[] = {{"PAL", 10},    {"25", 10},     {"NTSC Drop", 8}, {"29.97 full", 9},
                 {"100 fps", 2}, {"119.88", 18}, {"Custom", 14},   {"pal", 14}};
    CustomRateGuard guard;
    for (const auto& c : names) EXPECT_EQ(FbxTimeModeFromText(c.text), c.mode) << c.text;
    EXPECT_EQ(FbxTimeModeFrameRate(14), 12.5) << "no name match above was a usable rate";
}

// Text that names no mode gives 14 whether or not its rate was accepted, so a caller can only tell
// by reading the custom rate. 7 is accepted because 141,120,000 / 7 is exactly 20,160,000.
TEST(FbxTimeMode, UnnamedRateTextSetsTheCustomRateOnlyWhenFramesAreWholeTicks) {
    CustomRateGuard guard;
    EXPECT_EQ(FbxTimeModeFromText("7"), 14);
    EXPECT_EQ(FbxTimeModeFrameRate(14), 7.0);
    EXPECT_EQ(FbxTimeModeTicksPerFrame(14), 20160000);
    EXPECT_STREQ(FbxTimeModeName(14), "7");

    // 141,120,000 / 13 is not whole; infinity and rates below 1 are no rates.
    const char* refused[] = {"13", "inf", "0.5", "-25", "abc", ""};
    for (const char* text : refused) {
        EXPECT_EQ(FbxTimeModeFromText(text), 14) << text;
        EXPECT_EQ(FbxTimeModeFrameRate(14), 7.0) << text;
    }
    EXPECT_EQ(FbxTimeModeFromText("12.5"), 14);
    EXPECT_EQ(FbxTimeModeFrameRate(14), 12.5);
    EXPECT_STREQ(FbxTimeModeName(14), "12.5");

    EXPECT_TRUE(FbxCustomRateIsExact(1.0));
    // At this rate a frame is a single tick.
    EXPECT_TRUE(FbxCustomRateIsExact(141120000.0));
    EXPECT_FALSE(FbxCustomRateIsExact(0.999));
}

// Modes 8 and 9 share one rate, so drop-frame counting depends on the mode number and cannot be
// worked out from the rate.
TEST(FbxTimeMode, DropFrameAndSeparator) {
    EXPECT_TRUE(FbxTimeModeIsDropFrame(8));
    EXPECT_FALSE(FbxTimeModeIsDropFrame(9));
    EXPECT_FALSE(FbxTimeModeIsDropFrame(0));
    EXPECT_EQ(FbxTimecodeSeparator(8), ';');
    EXPECT_EQ(FbxTimecodeSeparator(6), ':');
}

}  // namespace
}  // namespace vuvuvu
