/*
 * Answers questions about time modes from one table indexed by mode number, and maps rates, texts
 * and legacy ids back to modes by scanning it in order, so the first match wins. Mode 14 is the
 * exception: its rate and name live in two process-wide variables that FbxTimeModeFromText
 * rewrites. That call therefore changes what later rate, tick and name lookups return for mode 14.
 */
#include "vuvuvu/base/time/FbxTimeMode.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vuvuvu {

namespace {

// One row per mode, at the index equal to its number. Rows 0 and 7 have null names and zeros
// throughout.
struct FbxTimeModeEntry {
    double rate;
    const char* shortName;
    int32_t modeId;
    // 0 for modes that have no legacy id of their own.
    int32_t legacyId;
    const char* displayName;
    int64_t ticksPerFrame;
};

// The custom mode's rate and name are the only parts of the table that change;
// both are constant-initialised, so no static constructor runs for them.
constinit double gCustomRate = 12.5;
// The row of mode 14 points at this buffer, so rewriting it also changes the text behind pointers
// FbxTimeModeName returned earlier.
constinit char gCustomName[20] = "";

// Ticks per frame of the 1001-based rates are exact integers; deriving them from
// the double rates would round.
constexpr FbxTimeModeEntry kTimeModes[kFbxTimeModeCount] = {
    {0.0, nullptr, 0, 0, nullptr, 0},
    {120.0, "120", 1, 8, "120 fps", 1176000},
    {100.0, "100", 2, 7, "100 fps", 1411200},
    {60.0, "60", 3, 6, "60 fps", 2352000},
    {50.0, "50", 4, 5, "50 fps", 2822400},
    {48.0, "48", 5, 0, "48 fps", 2940000},
    {30.0, "30", 6, 3, "30 fps", 4704000},
    {0.0, nullptr, 0, 0, nullptr, 0},
    {30000.0 / 1001.0, "29.97 drop", 8, 4, "NTSC Drop", 4708704},
    {30000.0 / 1001.0, "29.97 full", 9, 9, "NTSC Full", 4708704},
    {25.0, "25", 10, 2, "PAL", 5644800},
    {24.0, "24", 11, 1, "24 fps", 5880000},
    {1000.0, "1000", 12, 11, "1000 fps", 141120},
    {24000.0 / 1001.0, "23.976", 13, 0, "23.976 fps", 5885880},
    {0.0, gCustomName, 14, 0, "Custom", 0},  // rate and ticks come from gCustomRate
    {96.0, "96", 15, 0, "96 fps", 1470000},
    {72.0, "72", 16, 0, "72 fps", 1960000},
    {60000.0 / 1001.0, "59.94", 17, 0, "59.94 fps", 2354352},
    {120000.0 / 1001.0, "119.88", 18, 0, "119.88 fps", 1177176},
};

// The same tick rate as FbxTimeValue::kTicksPerSecond; the two must agree, as must the table:
// 141120000 / 30 = 4704000.
constexpr int64_t kTicksPerSecond = 141120000;

bool InTable(int32_t mode) {
    return mode >= 0 && mode < kFbxTimeModeCount;
}

// Indexes without a check, so the mode must already be in the table.
double EntryRate(int32_t mode) {
    return mode == kFbxTimeModeCustom ? gCustomRate : kTimeModes[mode].rate;
}

}  // namespace

int32_t FbxGetDefaultTimeMode() {
    return kFbxTimeMode30;
}
int32_t FbxDefaultTimeProtocol() {
    return kFbxTimeProtocolFrameCount;
}
int32_t FbxResolveTimeMode(int32_t mode) {
    return mode == kFbxTimeModeDefault ? FbxGetDefaultTimeMode() : mode;
}

double FbxTimeModeFrameRate(int32_t mode) {
    mode = FbxResolveTimeMode(mode);
    return InTable(mode) ? EntryRate(mode) : 30.0;
}

int64_t FbxTimeModeTicksPerFrame(int32_t mode) {
    mode = FbxResolveTimeMode(mode);
    if (!InTable(mode)) return 0;
    // The table holds 0 ticks for this mode, so they are computed: a rate of 12.5 gives 11289600.
    if (mode == kFbxTimeModeCustom)
        return static_cast<int64_t>(static_cast<double>(kTicksPerSecond) / gCustomRate);
    return kTimeModes[mode].ticksPerFrame;
}

// Mode 0 is not resolved to the default here, unlike in the rate and tick lookups.
const char* FbxTimeModeName(int32_t mode) {
    return InTable(mode) ? kTimeModes[mode].shortName : "";
}

int32_t FbxTimeModeToLegacyId(int32_t mode) {
    return InTable(mode) ? kTimeModes[mode].legacyId : 3;
}

// Not a full inverse of FbxTimeModeToLegacyId: mode 5 has legacy id 0, which leads back to mode 0.
int32_t FbxTimeModeFromLegacyId(int32_t legacyId) {
    for (const FbxTimeModeEntry& entry : kTimeModes) {
        if (entry.legacyId == legacyId) return entry.modeId;
    }
    return kFbxTimeMode30;
}

int32_t FbxTimeModeFromRate(double rate, double tolerance) {
    for (int32_t mode = 1; mode < kFbxTimeModeCount; ++mode) {
        const double entryRate = EntryRate(mode);
        // Both ends are inclusive, and table order beats closeness: 29.97 with tolerance 0.05
        // gives mode 6, since 30 is below 30.02 and comes before mode 8. The empty slot's rate of
        // 0 can match too, and returns 0.
        if (entryRate >= rate - tolerance && entryRate <= rate + tolerance) return kTimeModes[mode].modeId;
    }
    return 0;
}

int32_t FbxTimeModeFromText(const char* text) {
    if (!text) return kFbxTimeModeCustom;
    for (const FbxTimeModeEntry& entry : kTimeModes) {
        // These rows have null names, which strcmp must not be given.
        if (entry.modeId == 0) continue;
        if (std::strcmp(text, entry.shortName) == 0 || std::strcmp(text, entry.displayName) == 0) {
            return entry.modeId;
        }
    }
    // atof reads a leading number and ignores the rest, so "8 fps" sets the custom rate to 8. Text
    // without a number reads as 0, which is refused, and the old custom rate stays.
    const double rate = std::atof(text);
    if (FbxCustomRateIsExact(rate)) {
        gCustomRate = rate;
        std::snprintf(gCustomName, sizeof gCustomName, "%g", rate);
    }
    return kFbxTimeModeCustom;
}

bool FbxCustomRateIsExact(double rate) {
    // Infinity would pass the whole-number test with a frame of 0 ticks.
    if (!std::isfinite(rate) || rate < 1.0) return false;
    // Milliseconds per frame times ticks per millisecond: 8 gives 125 x 141120 = 17640000 and
    // passes, 11 gives about 12829090.9 and fails.
    const double ticksPerFrame = 1000.0 / rate * 141120.0;
    return ticksPerFrame == std::trunc(ticksPerFrame);
}

bool FbxTimeModeIsDropFrame(int32_t mode) {
    return FbxResolveTimeMode(mode) == kFbxTimeModeNtscDrop;
}

char FbxTimecodeSeparator(int32_t mode) {
    return FbxTimeModeIsDropFrame(mode) ? ';' : ':';
}

}  // namespace vuvuvu
