#pragma once
// A time as a signed 64-bit count of ticks, 141,120,000 ticks per second: a
// rate every supported frame rate divides. 2^63 - 1 is positive infinity and
// -(2^63 - 1) negative infinity; arithmetic does not treat them specially.

#include <cstddef>
#include <cstdint>

namespace vuvuvu {

struct FbxTimecodeParts;
struct FbxTimeSpan;

class FbxTimeValue {
public:
    static constexpr int64_t kTicksPerSecond = 141120000;
    // FBX files may store times in this finer base.
    static constexpr int64_t kFileTicksPerSecond = 46186158000;
    static constexpr int64_t kInfinite = INT64_MAX;
    static constexpr int64_t kMinusInfinite = -INT64_MAX;

    constexpr FbxTimeValue() noexcept : mTicks(0) {}
    constexpr explicit FbxTimeValue(int64_t ticks) noexcept : mTicks(ticks) {}

    int64_t Ticks() const { return mTicks; }
    void SetTicks(int64_t ticks) { mTicks = ticks; }
    bool IsInfinite() const { return mTicks == kInfinite || mTicks == kMinusInfinite; }

    // Plain 64-bit arithmetic; an overflow wraps around as two's complement.
    FbxTimeValue Add(FbxTimeValue other) const;
    FbxTimeValue Subtract(FbxTimeValue other) const;
    FbxTimeValue Multiply(FbxTimeValue other) const;
    FbxTimeValue MultiplyInt(int32_t factor) const;
    // Quotient truncated toward zero. A zero divisor, and the one quotient that
    // does not fit (-2^63 / -1), are refused: false, quotient untouched.
    bool Divide(FbxTimeValue divisor, int64_t& quotient) const;
    // -2^63 gives 2^63 - 1.
    FbxTimeValue AbsoluteTicks() const;

    double Seconds() const;
    // seconds x ticks per second, moved 0.005 tick away from zero, then truncated
    // toward zero. Beyond the 64-bit range the result is the infinity of that
    // sign; NaN gives 0.
    void SetSeconds(double seconds);

    // Mode 1 widens span to the union of both, any other mode narrows it to the
    // intersection.
    static void CombineSpans(FbxTimeSpan& span, const FbxTimeSpan& other, int32_t mode);

    // Frames of the mode in the time, truncated toward zero; 0 for a mode
    // without a frame length. Mode 0 is the default mode.
    int64_t WholeFrames(int32_t mode = 0) const;

    // Conversions with the file tick base. 0 and both infinities pass unchanged.
    // Every 64-bit input converts in from the file base; going out, a time too
    // large for the file base (about 6.3 years) becomes the infinity of its sign.
    // Inline: file readers convert every key time of a curve through it.
    static FbxTimeValue FromFileTicks(int64_t fileTicks) {
        if (fileTicks == 0 || fileTicks == kInfinite || fileTicks == kMinusInfinite)
            return FbxTimeValue(fileTicks);
        // Whole seconds are taken apart from the sub-second rest, so the rest is the
        // only part scaled by the rate ratio and no count is rounded. Floor division
        // keeps the rest non-negative for negative times.
        int64_t wholeSeconds = fileTicks / kFileTicksPerSecond;
        int64_t rest = fileTicks % kFileTicksPerSecond;
        if (rest < 0) {
            rest += kFileTicksPerSecond;
            --wholeSeconds;
        }
        // At most about 2^63 / 46e9 seconds, so the product stays far inside 64 bits.
        // Adding 164 rounds the rest to the nearest tick.
        return FbxTimeValue(wholeSeconds * kTicksPerSecond + (rest + 164) * 141120 / 46186158);
    }
    int64_t ToFileTicks() const;

    // Timecode. Mode 0 is the default mode, protocol 2 the default protocol.
    // Hours come from floor division, so a negative time gives negative hours
    // and non-negative minutes, seconds and frames. False, with all parts 0, for
    // a mode without frames.
    bool SplitIntoParts(FbxTimecodeParts& parts, int32_t mode = 0) const;
    // Sets this time from its parts; false, leaving it unchanged, for a mode
    // without frames or a time that does not fit in 64 bits.
    bool ComposeFromParts(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames, int32_t field,
                          int32_t mode = 0);
    // As ComposeFromParts, then adds hundredths of a frame, rounded up.
    bool ComposeWithResidual(int32_t hours, int32_t minutes, int32_t seconds, int64_t frames, int32_t field,
                             int32_t hundredths, int32_t mode = 0);
    bool FromFrameNumber(int64_t frame, int32_t mode = 0);
    // The sub-frame remainder in hundredths of a frame.
    int32_t SubFramePart(int32_t mode = 0) const;

    // Display kinds 1..6 (hours; hours and minutes; ... ; with frames; with a '*'
    // for a partial frame; with the hundredths in parentheses). The text is
    // written whole or not at all: false, with an empty buffer, when it would
    // not fit. Other kinds give an empty text.
    bool ToText(char* buffer, size_t bufferSize, int32_t kind, int32_t mode = 0, int32_t protocol = 2) const;
    // Reads what ToText writes. Texts that are empty, longer than 18
    // characters, malformed or out of range are refused: false, time unchanged.
    bool FromText(const char* text, int32_t mode = 0, int32_t protocol = 2);

private:
    int64_t mTicks;
};

struct FbxTimeSpan {
    FbxTimeValue start;
    FbxTimeValue stop;
};

// "TCDefinition" given to every new FBX field file: 127 when stored times use
// the file tick base, 0 when they use the library's own.
int32_t FbxGetFieldFileDefaultMode();
// 0 stays 0, anything else becomes 127.
void FbxSetFieldFileDefaultMode(int32_t value);

}  // namespace vuvuvu
