#pragma once
// Time modes: the frame rates a scene can be timed in, numbered 0..18. Mode 0
// stands for the default mode wherever a mode is taken; mode 7 is an empty slot;
// mode 14 is the custom rate, which reading a file may change.

#include <cstdint>

namespace vuvuvu {

inline constexpr int32_t kFbxTimeModeDefault = 0;
inline constexpr int32_t kFbxTimeMode30 = 6;
inline constexpr int32_t kFbxTimeModeNtscDrop = 8;
inline constexpr int32_t kFbxTimeModeNtscFull = 9;
inline constexpr int32_t kFbxTimeModeCustom = 14;
inline constexpr int32_t kFbxTimeModeCount = 19;

// Display notations of a time.
inline constexpr int32_t kFbxTimeProtocolTimecode = 0;
inline constexpr int32_t kFbxTimeProtocolFrameCount = 1;
inline constexpr int32_t kFbxTimeProtocolDefault = 2;

// 30 frames per second; nothing changes it.
int32_t FbxGetDefaultTimeMode();
// Frame count; nothing changes it.
int32_t FbxDefaultTimeProtocol();
// Mode 0 becomes the default mode; every other number is returned as it is.
int32_t FbxResolveTimeMode(int32_t mode);

// Frames per second; 30 for a mode outside the table, 0 for the empty slot.
double FbxTimeModeFrameRate(int32_t mode);
// Ticks of one frame; 0 for the empty slot and for modes outside the table.
int64_t FbxTimeModeTicksPerFrame(int32_t mode);
// The short name ("30", "29.97 drop", ...); null for modes 0 and 7, the empty
// text for modes outside the table.
const char* FbxTimeModeName(int32_t mode);
// Legacy ids as older files store them; 3 for a mode outside the table.
int32_t FbxTimeModeToLegacyId(int32_t mode);
// The first mode in table order with that legacy id (so 0 gives 0); 6 when none.
int32_t FbxTimeModeFromLegacyId(int32_t legacyId);
// The first of modes 1..18 whose rate lies within the tolerance (so 29.97 gives
// the drop-frame mode 8, not 9); 0 when none does.
int32_t FbxTimeModeFromRate(double rate, double tolerance);
// The first mode whose short or display name equals the text exactly. Any other
// text gives the custom mode 14; when the text reads as a rate with a whole number
// of ticks per frame, that rate becomes the custom rate and its "%g" text the
// custom mode's name.
int32_t FbxTimeModeFromText(const char* text);
// True for a finite rate of at least 1 whose frame is a whole number of ticks.
bool FbxCustomRateIsExact(double rate);
bool FbxTimeModeIsDropFrame(int32_t mode);
// ';' between seconds and frames of a drop-frame timecode, ':' otherwise.
char FbxTimecodeSeparator(int32_t mode);

}  // namespace vuvuvu
