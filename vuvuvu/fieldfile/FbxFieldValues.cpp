#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

#include "vuvuvu/base/files/FbxByteOrder.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/text/FbxBase64.h"
#include "vuvuvu/fieldfile/internal/FbxArrayDecodeAhead.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

const char kEmptyText[] = "";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c) {
    return IsDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

// The blanks strto* skip before a number, as the C locale has them.
bool IsLeadingSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The texts below are read as strtol, strtoul and strtod read them, but over exactly
// [text, end): a text handed over with its length may have anything after it (the
// next value of a list, the rest of a scratch buffer), and strto* would read on into
// it while it finds digits.

// The leading decimal integer: blanks, an optional sign, digits; the magnitude held at
// its largest once it passes it.
struct LeadingWhole {
    bool negative = false;
    bool past = false;  // beyond what unsigned long long holds
    unsigned long long magnitude = 0;

    LeadingWhole(const char* at, const char* end) {
        while (at < end && IsLeadingSpace(*at)) ++at;
        if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
        for (; at < end && IsDigit(*at); ++at) {
            const unsigned digit = unsigned(*at - '0');
            if (magnitude > (ULLONG_MAX - digit) / 10) past = true;
            magnitude = past ? ULLONG_MAX : magnitude * 10 + digit;
        }
    }

    // strtol's answer: out of range holds at the nearer end of T.
    template <typename T>
    T Signed() const {
        using U = std::make_unsigned_t<T>;
        const U largest = U(std::numeric_limits<T>::max());
        if (!negative) return past || magnitude > largest ? std::numeric_limits<T>::max() : T(magnitude);
        if (past || magnitude > largest + 1u) return std::numeric_limits<T>::min();
        return magnitude == largest + 1u ? std::numeric_limits<T>::min() : -T(magnitude);
    }

    // strtoul's answer: out of range holds at T's largest; a minus sign negates in T.
    template <typename T>
    T Unsigned() const {
        if (past || magnitude > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
        return negative ? T(0) - T(magnitude) : T(magnitude);
    }
};

// Whether a number from_chars found past a double's range (its mantissa in [at, end),
// in base 16 for hex, with its exponent) lies above it rather than below: the place of
// its first non-zero digit and its exponent say which, since either bound is far from 1.
bool AboveDoubleRange(const char* at, const char* end, bool hex) {
    const auto isDigit = [hex](char c) { return hex ? IsHexDigit(c) : IsDigit(c); };
    int64_t place = 0;  // of the first non-zero digit, in digits from the point
    bool seen = false;
    for (; at < end && isDigit(*at); ++at) {
        if (*at != '0') seen = true;
        if (seen && place < INT32_MAX) ++place;
    }
    if (at < end && *at == '.') {
        for (++at; at < end && isDigit(*at); ++at) {
            if (*at != '0') seen = true;
            if (!seen && place > INT32_MIN) --place;
        }
    }
    int64_t exponent = 0;
    if (at < end && (*at | 0x20) == (hex ? 'p' : 'e')) {
        ++at;
        const bool negative = at < end && *at == '-';
        if (at < end && (*at == '-' || *at == '+')) ++at;
        for (; at < end && IsDigit(*at); ++at)
            exponent = std::min<int64_t>(exponent * 10 + (*at - '0'), INT32_MAX);
        if (negative) exponent = -exponent;
    }
    return (hex ? 4 * place : place) + exponent > 0;
}

// The Windows runtime's spellings of infinity and NaN ("1.#INF", "-1.#IND", "1.#QNAN",
// "1.#SNAN"), which strtod reads as 1 or -1; the length of the spelling, 0 for none.
int64_t WindowsSpecialLength(const char* text, const char* end, double& value) {
    const char* at = text;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    if (end - at < 3 || std::memcmp(at, "1.#", 3) != 0) return 0;
    at += 3;
    static const struct {
        const char* word;
        size_t length;
        bool infinite;
    } kWords[] = {{"INF", 3, true}, {"IND", 3, false}, {"QNAN", 4, false}, {"SNAN", 4, false}};
    for (const auto& w : kWords) {
        if (size_t(end - at) < w.length || std::memcmp(at, w.word, w.length) != 0) continue;
        at += w.length;
        while (at < end && *at == '0') ++at;
        value = w.infinite ? HUGE_VAL : std::nan("");
        value = negative ? -value : value;
        return at - text;
    }
    return 0;
}

// The end of the hex number strtod takes at `at`, after its "0x": digits around a point,
// then an exponent only with its digits. from_chars' hex form is given no more, as it
// takes an exponent with two signs ("p+-3").
const char* HexNumberEnd(const char* at, const char* end) {
    while (at < end && IsHexDigit(*at)) ++at;
    if (at < end && *at == '.') {
        for (++at; at < end && IsHexDigit(*at);) ++at;
    }
    if (at < end && (*at | 0x20) == 'p') {
        const char* exponent = at + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (exponent < end && IsDigit(*exponent)) {
            while (exponent < end && IsDigit(*exponent)) ++exponent;
            at = exponent;
        }
    }
    return at;
}

// strtod's reading in the C locale, hex, inf and nan included, and the Windows
// spellings as infinity and NaN: out of range reads as infinity or zero with its sign,
// no number as 0. A NaN keeps its sign but no payload from "nan(...)".
double LeadingReal(const char* text, const char* end) {
    double value = 0.0;
    if (WindowsSpecialLength(text, end, value) > 0) return value;
    const char* at = text;
    while (at < end && IsLeadingSpace(*at)) ++at;
    const bool negative = at < end && *at == '-';
    if (at < end && (*at == '-' || *at == '+')) ++at;
    const bool hex = end - at >= 2 && at[0] == '0' && (at[1] | 0x20) == 'x';
    const char* digits = hex ? at + 2 : at;
    // from_chars takes a sign of its own, which strtod takes only once, and after "0x"
    // inf and nan, where strtod stops at the "0".
    const bool starts =
        digits < end && (hex ? IsHexDigit(*digits) || *digits == '.' : *digits != '-' && *digits != '+');
    std::errc error = std::errc::invalid_argument;
    if (starts && hex) {
        end = HexNumberEnd(digits, end);
        error = std::from_chars(digits, end, value, std::chars_format::hex).ec;
    } else if (starts) {
        error = std::from_chars(digits, end, value).ec;
    }
    if (error == std::errc::invalid_argument) {
        // "0x" with no hex digit after it is the number 0.
        if (!hex) return 0.0;
        value = 0.0;
    } else if (error == std::errc::result_out_of_range) {
        value = AboveDoubleRange(digits, end, hex) ? HUGE_VAL : 0.0;
    }
    return negative ? -value : value;
}

// from_chars takes the common case, a text that is one plain number, several times
// faster; anything else (leading blanks or '+', hex, inf, nan, out of range, trailing
// characters) goes to the slow reading, so results never differ. A length below 0
// stands for the terminated text's own.
template <typename T, typename Slow>
T ParsePlainNumber(const char* text, int64_t length, Slow slow) {
    const char* end = text + (length >= 0 ? size_t(length) : std::strlen(text));
    const char* first = text < end && *text == '-' ? text + 1 : text;
    if (first < end && (IsDigit(*first) || (std::is_floating_point_v<T> && *first == '.'))) {
        T value;
        auto [stop, error] = std::from_chars(text, end, value);
        if (error == std::errc() && stop == end) return value;
    }
    return slow(text, end);
}

long TextToLong(const char* text, int64_t length) {
    return ParsePlainNumber<long>(
        text, length, [](const char* t, const char* e) { return LeadingWhole(t, e).Signed<long>(); });
}

long long TextToLongLong(const char* text, int64_t length) {
    return ParsePlainNumber<long long>(
        text, length, [](const char* t, const char* e) { return LeadingWhole(t, e).Signed<long long>(); });
}

double TextToDouble(const char* text, int64_t length) {
    return ParsePlainNumber<double>(text, length, LeadingReal);
}

bool IsWordAt(const char* at, const char* end, const char* word) {
    const size_t length = std::strlen(word);
    if (size_t(end - at) < length) return false;
    for (size_t k = 0; k < length; ++k)
        if ((at[k] | 0x20) != word[k]) return false;
    return true;
}

using binary_layout::ArrayHeader;
using binary_layout::FixedValueStep;
using binary_layout::IsArrayCode;
using binary_layout::kArrayHeaderBytes;
using binary_layout::LoadArrayHeader;
using binary_layout::ValueStep;

}  // namespace

const char* FbxNumberTextEnd(const char* text, const char* end) {
    double special = 0.0;
    if (const int64_t length = WindowsSpecialLength(text, end, special)) return text + length;
    const char* at = text;
    if (at < end && (*at == '-' || *at == '+')) ++at;
    const char* digits = at;
    while (at < end && IsDigit(*at)) ++at;
    int64_t count = at - digits;
    if (at < end && *at == '.') {
        const char* fraction = ++at;
        while (at < end && IsDigit(*at)) ++at;
        count += at - fraction;
    }
    if (count > 0) {
        // An exponent counts only with its digits, as strtod takes it.
        if (at < end && (*at == 'e' || *at == 'E')) {
            const char* exponent = at + 1;
            if (exponent < end && (*exponent == '-' || *exponent == '+')) ++exponent;
            if (exponent < end && IsDigit(*exponent)) {
                while (exponent < end && IsDigit(*exponent)) ++exponent;
                at = exponent;
            }
        }
        return at;
    }
    at = digits;
    if (IsWordAt(at, end, "infinity")) return at + 8;
    if (IsWordAt(at, end, "inf") || IsWordAt(at, end, "nan")) return at + 3;
    return nullptr;
}

const char* FbxWholeTextEnd(const char* text, const char* end) {
    const char* at = text;
    if (at < end && (*at == '-' || *at == '+')) ++at;
    const char* digits = at;
    while (at < end && IsDigit(*at)) ++at;
    return at > digits ? at : nullptr;
}

FbxFieldValues::~FbxFieldValues() {
    ReleaseScratch();
}

bool FbxFieldValues::Parse(int32_t count, int32_t valueBytes, const char* data, bool byteSwapped,
                           bool ownsData, int64_t* taken) {
    if (ownsData) mOwnedData.reset(data);
    mData = data;
    mCount = count;
    mValueBytes = valueBytes;
    mByteSwapped = byteSwapped;
    int64_t end = 0;
    const bool indexed = IndexValues(end);
    if (taken) *taken = end;
    if (indexed) return true;
    // Nothing of a record that failed to index is ever read.
    mCount = 0;
    return false;
}

bool FbxFieldValues::IndexValues(int64_t& taken) {
    mStride = 0;
    if (mCount < 0 || mValueBytes < 0 || (mCount > 0 && !mData)) return false;
    // Each value takes at least two bytes, so a larger count is a lie; checked before
    // the offset table is sized by it.
    if (int64_t(mCount) * 2 > mValueBytes) return false;
    // Value 0 always starts at 1; the others fit the inline bytes while the record is
    // short. A single array, the common large record, needs no table, and neither do
    // long lists of plain numbers of one type, as older writers store arrays.
    if (mCount > 8 || (mCount > 1 && mValueBytes > 255)) {
        if (IndexUniformValues()) {
            taken = mValueBytes;
            return true;
        }
        mOffsets.reset(
            static_cast<int32_t*>(FbxAllocMemory(FbxCheckedSize(uint64_t(mCount), sizeof(int32_t)))));
    }
    int64_t pos = 0;
    for (int32_t i = 0; i < mCount; ++i) {
        if (pos < 0 || pos >= mValueBytes) return false;
        if (i >= 1) {
            if (mOffsets) {
                mOffsets.get()[i] = int32_t(pos + 1);
            } else {
                mInlineOffsets[i] = uint8_t(pos + 1);
            }
        }
        int64_t step = ValueStep(mData, pos, mValueBytes, mByteSwapped);
        if (step < 0) return false;
        pos += step;
    }
    taken = pos;
    return true;
}

bool FbxFieldValues::IndexUniformValues() {
    const char code = mData[0];
    const int64_t step = FixedValueStep(code);
    if (step == 0 || int64_t(mCount) * step != mValueBytes) return false;
    for (int64_t pos = step; pos < mValueBytes; pos += step)
        if (mData[pos] != code) return false;
    mStride = int32_t(step);
    return true;
}

template <typename TextOf>
void FbxFieldValues::AppendTexts(int32_t count, TextOf textOf, const int32_t* quoted, int32_t quotedCount) {
    if (mData || count <= 0) return;
    if (count > INT32_MAX - mCount) throw std::bad_alloc();
    const int64_t held = TextBytes();
    uint64_t bytes = uint64_t(held);
    for (int32_t k = 0; k < count; ++k) bytes += textOf(k).size() + 1;
    // Room for the notes first, so that a refusal leaves no text unnoted.
    if (quotedCount > mQuotedWithMore.Capacity() - mQuotedWithMore.Count())
        mQuotedWithMore.Reserve(mQuotedWithMore.Count() + quotedCount);
    const int32_t total = mCount + count;
    // One start per text and the end of them all after the last: a text's length is
    // where the next one starts, whatever bytes it holds.
    const uint64_t places = uint64_t(total) + 1;
    const bool wide = bytes > UINT32_MAX;
    if (wide && !mWideTextStarts && mCount > 0) {
        auto* widened = static_cast<int64_t*>(FbxAllocMemory(FbxCheckedSize(places, sizeof(int64_t))));
        for (int32_t i = 0; i < mCount; ++i) widened[i] = TextStart(i);
        mOffsets.reset(reinterpret_cast<int32_t*>(widened));
    } else {
        void* grown = FbxReallocMemoryToFill(
            mOffsets.get(), size_t(FbxCheckedSize(places, wide ? sizeof(int64_t) : sizeof(uint32_t))));
        (void)mOffsets.release();
        mOffsets.reset(static_cast<int32_t*>(grown));
    }
    mWideTextStarts = wide;
    auto* out =
        static_cast<char*>(FbxReallocMemoryToFill(const_cast<char*>(mOwnedData.get()), size_t(bytes)));
    (void)mOwnedData.release();
    mOwnedData.reset(out);
    int64_t at = held;
    for (int32_t k = 0; k < count; ++k) {
        const std::string_view text = textOf(k);
        const size_t length = text.size();
        std::memcpy(out + at, text.data(), length);
        out[at + int64_t(length)] = '\0';
        if (wide) {
            reinterpret_cast<int64_t*>(mOffsets.get())[mCount + k] = at;
        } else {
            reinterpret_cast<uint32_t*>(mOffsets.get())[mCount + k] = uint32_t(at);
        }
        at += int64_t(length) + 1;
    }
    if (wide) {
        reinterpret_cast<int64_t*>(mOffsets.get())[total] = at;
    } else {
        reinterpret_cast<uint32_t*>(mOffsets.get())[total] = uint32_t(at);
    }
    for (int32_t q = 0; q < quotedCount; ++q) mQuotedWithMore.Append(mCount + quoted[q]);
    mCount = total;
}

void FbxFieldValues::AddText(const char* text, bool quotedWithMore, int64_t length) {
    if (!text) text = "";
    const std::string_view whole(text, length < 0 ? std::strlen(text) : size_t(length));
    const int32_t first = 0;
    AppendTexts(
        1, [whole](int32_t) { return whole; }, &first, quotedWithMore ? 1 : 0);
}

void FbxFieldValues::AddTexts(const char* base, const TextPlace* places, int32_t count, const int32_t* quoted,
                              int32_t quotedCount) {
    AppendTexts(
        count,
        [base, places](int32_t k) { return std::string_view(base + places[k].start, places[k].length); },
        quoted, quotedCount);
}

int64_t FbxFieldValues::TextBytes() const {
    return mData || mCount == 0 ? 0 : TextStart(mCount);
}

int64_t FbxFieldValues::TextLengthAt(int32_t i) const {
    // The texts lie back to back, each followed by its NUL.
    return TextStart(i + 1) - 1 - TextStart(i);
}

std::string_view FbxFieldValues::WholeTextAt(int32_t i) const {
    const char* text = TextAt(i);
    return text ? std::string_view(text, size_t(TextLengthAt(i))) : std::string_view();
}

int32_t FbxFieldValues::Count() const {
    return mCount;
}

int64_t FbxFieldValues::OffsetOf(int32_t i) const {
    if (mStride) return 1 + int64_t(i) * mStride;
    if (i == 0) return 1;
    return mOffsets ? mOffsets.get()[i] : mInlineOffsets[i];
}

bool FbxFieldValues::Span(int32_t i, int64_t& begin, int64_t& end) const {
    if (!mData || i < 0 || i >= mCount) return false;
    begin = OffsetOf(i);
    end = begin - 1 + ValueStep(mData, begin - 1, mValueBytes, mByteSwapped);
    return end >= begin;
}

const char* FbxFieldValues::TextAt(int32_t i) const {
    if (mData || i < 0 || i >= mCount) return nullptr;
    return mOwnedData.get() + TextStart(i);
}

char FbxFieldValues::TypeCodeAt(int32_t i) const {
    if (mData) return i >= 0 && i < mCount ? mData[OffsetOf(i) - 1] : 'S';
    const char* text = TextAt(i);
    return text && text[0] == '*' ? 'a' : 'S';
}

template <typename T>
T FbxFieldValues::ReadNumber(int32_t i, bool byteSwapped) const {
    int64_t begin, end;
    if (!Span(i, begin, end)) return T(0);
    if (begin + int64_t(sizeof(T)) <= end) return FbxLoadFileOrder<T>(mData + begin, byteSwapped);
    // Never read past the value's own bytes: a narrower integer is widened, anything
    // else answers 0.
    if constexpr (std::is_integral_v<T>) {
        switch (mData[begin - 1]) {
            case 'C':
            case 'Z':
                return T(uint8_t(mData[begin]));
            case 'Y':
                return T(FbxLoadFileOrder<int16_t>(mData + begin, byteSwapped));
            case 'I':
                return T(FbxLoadFileOrder<int32_t>(mData + begin, byteSwapped));
            default:
                break;
        }
    }
    return T(0);
}

// A whole number in the signed or the unsigned range of its width reads as its bits,
// written either way: what a writer wrote comes back. The reads refuse one beyond both
// (FbxWholeFits); the conversions alone hold it at a bound.

uint8_t FbxFieldValues::ByteFromText(const char* text, int64_t length) {
    // strtol, not atoi: atoi has no defined result for text beyond an int.
    return uint8_t(TextToLong(text, length));
}

int16_t FbxFieldValues::ShortFromText(const char* text, int64_t length) {
    long value = TextToLong(text, length);
    return value < INT16_MIN || value > UINT16_MAX ? int16_t(INT16_MAX) : int16_t(uint16_t(value));
}

uint16_t FbxFieldValues::UShortFromText(const char* text, int64_t length) {
    long value = TextToLong(text, length);
    return value < INT16_MIN || value > UINT16_MAX ? uint16_t(UINT16_MAX) : uint16_t(value);
}

int32_t FbxFieldValues::IntFromText(const char* text, int64_t length) {
    return FbxIntOfText(TextToLongLong(text, length));
}

uint32_t FbxFieldValues::UIntFromText(const char* text, int64_t length) {
    return uint32_t(ParsePlainNumber<unsigned long>(text, length, [](const char* t, const char* e) {
        return LeadingWhole(t, e).Unsigned<unsigned long>();
    }));
}

int64_t FbxFieldValues::Int64FromText(const char* text, int64_t length) {
    long long value = TextToLongLong(text, length);
    if (value != LLONG_MIN && value != LLONG_MAX) return int64_t(value);
    // The bound itself, an unsigned spelling or a text beyond both ranges held there.
    const char* end = text + (length >= 0 ? size_t(length) : std::strlen(text));
    const LeadingWhole whole(text, end);
    if (whole.past || (whole.negative && whole.magnitude > uint64_t(INT64_MAX) + 1)) return INT64_MAX;
    return int64_t(whole.negative ? 0 - whole.magnitude : whole.magnitude);
}

uint64_t FbxFieldValues::UInt64FromText(const char* text, int64_t length) {
    return uint64_t(ParsePlainNumber<unsigned long long>(text, length, [](const char* t, const char* e) {
        return LeadingWhole(t, e).Unsigned<unsigned long long>();
    }));
}

float FbxFieldValues::FloatFromText(const char* text, int64_t length) {
    // Through double, as before: parsing straight to float could round differently.
    return FbxFlushTiny(float(TextToDouble(text, length)));
}

double FbxFieldValues::DoubleFromText(const char* text, int64_t length) {
    return FbxFlushTiny(TextToDouble(text, length));
}

char FbxFieldValues::CharAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? text[0] : '\0';
    }
    return TypeCodeAt(i) == 'C' ? ReadNumber<char>(i, byteSwapped) : '\0';
}

uint8_t FbxFieldValues::ByteAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? ByteFromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<uint8_t>(i, byteSwapped);
}

int16_t FbxFieldValues::ShortAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? ShortFromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<int16_t>(i, byteSwapped);
}

uint16_t FbxFieldValues::UShortAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? UShortFromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<uint16_t>(i, byteSwapped);
}

int32_t FbxFieldValues::IntAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? IntFromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<int32_t>(i, byteSwapped);
}

uint32_t FbxFieldValues::UIntAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? UIntFromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<uint32_t>(i, byteSwapped);
}

int64_t FbxFieldValues::Int64At(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? Int64FromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<int64_t>(i, byteSwapped);
}

uint64_t FbxFieldValues::UInt64At(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? UInt64FromText(text, TextLengthAt(i)) : 0;
    }
    return ReadNumber<uint64_t>(i, byteSwapped);
}

float FbxFieldValues::FloatAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? FloatFromText(text, TextLengthAt(i)) : 0.0f;
    }
    float value = 0.0f;
    if (TypeCodeAt(i) == 'F') {
        value = ReadNumber<float>(i, byteSwapped);
    } else if (TypeCodeAt(i) == 'D') {
        value = float(ReadNumber<double>(i, byteSwapped));
    }
    return FbxFlushTiny(value);
}

double FbxFieldValues::DoubleAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? DoubleFromText(text, TextLengthAt(i)) : 0.0;
    }
    return FbxFlushTiny(StoredRealAt(i, byteSwapped));
}

double FbxFieldValues::StoredRealAt(int32_t i, bool byteSwapped) const {
    if (!mData) return 0.0;
    if (TypeCodeAt(i) == 'D') return ReadNumber<double>(i, byteSwapped);
    if (TypeCodeAt(i) == 'F') return ReadNumber<float>(i, byteSwapped);
    return 0.0;
}

namespace {

// A whole number or a real kept as the caller's type: as itself in a double, or in
// an int32 saturated (a real first truncated, NaN as 0).
template <typename T>
T KeptWhole(int64_t value) {
    if constexpr (std::is_same_v<T, double>) {
        return double(value);
    } else {
        return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : int32_t(value);
    }
}

template <typename T>
T KeptReal(double value) {
    if constexpr (std::is_same_v<T, double>) {
        return value;
    } else {
        if (std::isnan(value)) return 0;
        return value <= double(INT32_MIN)   ? INT32_MIN
               : value >= double(INT32_MAX) ? INT32_MAX
                                            : int32_t(value);
    }
}

// One typed loop over values `stride` bytes apart, each loaded as a Stored.
template <typename Stored, typename T, typename Keep>
void CopyRun(const char* data, int32_t stride, int32_t count, bool byteSwapped, T* out, Keep keep) {
    for (int32_t k = 0; k < count; ++k)
        out[k] = keep(FbxLoadFileOrder<Stored>(data + int64_t(k) * stride, byteSwapped));
}

}  // namespace

template <typename T>
int32_t FbxFieldValues::CopyUniform(int32_t first, T* out, int32_t count) const {
    if (!mData || mStride == 0 || first < 0 || first > mCount || count < 0) return -1;
    const int32_t n = std::min(count, mCount - first);
    if (n == 0) return 0;
    const char* data = mData + OffsetOf(first);
    const bool swapped = mByteSwapped;
    const auto whole = [](auto value) { return KeptWhole<T>(int64_t(value)); };
    // As DoubleAt and FloatAt read them: denormals read as 0.
    const auto real = [](double value) { return KeptReal<T>(FbxFlushTiny(value)); };
    const auto single = [](float value) { return KeptReal<T>(double(FbxFlushTiny(value))); };
    switch (mData[0]) {
        case 'C':
        case 'Z':
            CopyRun<uint8_t>(data, mStride, n, swapped, out, whole);
            break;
        case 'Y':
            CopyRun<int16_t>(data, mStride, n, swapped, out, whole);
            break;
        case 'I':
            CopyRun<int32_t>(data, mStride, n, swapped, out, whole);
            break;
        case 'L':
            CopyRun<int64_t>(data, mStride, n, swapped, out, whole);
            break;
        case 'F':
            CopyRun<float>(data, mStride, n, swapped, out, single);
            break;
        case 'D':
            CopyRun<double>(data, mStride, n, swapped, out, real);
            break;
        default:
            return -1;
    }
    return n;
}

int32_t FbxFieldValues::CopyUniformNumbers(int32_t first, double* out, int32_t count) const {
    return CopyUniform(first, out, count);
}

int32_t FbxFieldValues::CopyUniformNumbers(int32_t first, int32_t* out, int32_t count) const {
    return CopyUniform(first, out, count);
}

template <typename T>
int32_t FbxFieldValues::CopyTexts(int32_t first, T* out, int32_t count, int32_t& notNumbers) const {
    notNumbers = 0;
    if (mData || first < 0 || first > mCount || count < 0) return -1;
    const int32_t n = std::min(count, mCount - first);
    // The texts quoted with more beside them, in order, are no numbers whatever they read as.
    const int32_t* quotedEnd = mQuotedWithMore.end();
    const int32_t* quoted = std::lower_bound(mQuotedWithMore.begin(), quotedEnd, first);
    for (int32_t k = 0; k < n; ++k) {
        bool number = quoted == quotedEnd || *quoted != first + k;
        if (!number) ++quoted;
        const char* text = TextAt(first + k);
        const int64_t length = TextLengthAt(first + k);
        if constexpr (std::is_same_v<T, double>) {
            number = number && FbxReadWholeTextNumber<double, DoubleFromText>(text, length, out[k]);
            if (!number) out[k] = 0.0;
        } else {
            int64_t value = 0;
            number = number && FbxReadWholeTextNumber<int64_t, Int64FromText>(text, length, value);
            out[k] = number ? KeptWhole<T>(value) : T(0);
        }
        if (!number) ++notNumbers;
    }
    return n;
}

int32_t FbxFieldValues::CopyTextNumbers(int32_t first, double* out, int32_t count,
                                        int32_t& notNumbers) const {
    return CopyTexts(first, out, count, notNumbers);
}

int32_t FbxFieldValues::CopyTextNumbers(int32_t first, int32_t* out, int32_t count,
                                        int32_t& notNumbers) const {
    return CopyTexts(first, out, count, notNumbers);
}

bool FbxFieldValues::IsQuotedWithMore(int32_t i) const {
    return std::binary_search(mQuotedWithMore.begin(), mQuotedWithMore.end(), i);
}

void FbxFieldValues::ReleaseScratch() {
    // The buffer is counted freed first: the pool keeps what fits beside the buffers
    // still in use.
    if (mShared->account) mShared->account->BufferFreed(mBufferBytes);
    mBufferBytes = 0;
    if (mShared->pool) {
        mShared->pool->Give(mScratch, mScratchCapacity);
    } else {
        FbxFreeIfSet(mScratch);
    }
    mScratch = nullptr;
    mScratchCapacity = 0;
}

char* FbxFieldValues::NewScratch(uint64_t bytes) {
    ReleaseScratch();
    return AllocScratch(bytes);
}

char* FbxFieldValues::AllocScratch(uint64_t bytes) {
    if (mShared->pool) {
        mScratch = static_cast<char*>(mShared->pool->Take(bytes, mScratchCapacity));
    } else {
        mScratch = static_cast<char*>(FbxAllocBytes(bytes ? bytes : 1));
        mScratchCapacity = bytes;
    }
    return mScratch;
}

const char* FbxFieldValues::StringAt(int32_t i, bool byteSwapped) {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? text : kEmptyText;
    }
    const FbxStoredText stored = StoredTextAt(i, byteSwapped);
    if (!stored.twoParts && stored.text.empty()) return kEmptyText;
    // "name\0\x01class" reads as "class::name".
    const size_t prefix = stored.twoParts ? stored.className.size() + 2 : 0;
    char* out = NewScratch(uint64_t(prefix + stored.text.size() + 1));
    if (stored.twoParts) {
        if (!stored.className.empty()) std::memcpy(out, stored.className.data(), stored.className.size());
        std::memcpy(out + stored.className.size(), "::", 2);
    }
    if (!stored.text.empty()) std::memcpy(out + prefix, stored.text.data(), stored.text.size());
    out[prefix + stored.text.size()] = '\0';
    return out;
}

std::string_view FbxFieldValues::StringViewAt(int32_t i, bool byteSwapped) {
    const FbxStoredText stored = StoredTextAt(i, byteSwapped);
    return stored.twoParts ? std::string_view(StringAt(i, byteSwapped)) : stored.text;
}

FbxStoredText FbxFieldValues::StoredTextAt(int32_t i, bool byteSwapped) const {
    FbxStoredText stored;
    if (!mData) {
        if (const char* text = TextAt(i)) stored.text = text;
        return stored;
    }
    int64_t begin, end;
    if (TypeCodeAt(i) != 'S' || !Span(i, begin, end) || begin + 4 > end) return stored;
    int64_t length = FbxLoadFileOrder<int32_t>(mData + begin, byteSwapped);
    const char* text = mData + begin + 4;
    length = std::min<int64_t>(length, end - (begin + 4));
    if (length <= 0) return stored;
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', size_t(length)));
    if (nul && nul + 1 < text + length && nul[1] == '\x01') {
        // The class ends at its own first NUL.
        const char* className = nul + 2;
        int64_t classLength = text + length - className;
        if (const void* classEnd = std::memchr(className, '\0', size_t(classLength))) {
            classLength = static_cast<const char*>(classEnd) - className;
        }
        stored.text = std::string_view(text, size_t(nul - text));
        stored.className = std::string_view(className, size_t(classLength));
        stored.twoParts = true;
        return stored;
    }
    stored.text = std::string_view(text, size_t(nul ? nul - text : length));
    return stored;
}

const char* FbxFieldValues::StoredBinaryAt(int32_t i, int32_t& length, bool& complete,
                                           bool byteSwapped) const {
    length = 0;
    complete = true;
    int64_t begin, end;
    if (!Span(i, begin, end) || begin + 4 > mValueBytes) return nullptr;
    int64_t stored = FbxLoadFileOrder<int32_t>(mData + begin, byteSwapped);
    if (stored <= 0) return nullptr;
    int64_t available = mValueBytes - (begin + 4);
    if (stored > available) {
        stored = available;
        complete = false;
    }
    length = int32_t(stored);
    return mData + begin + 4;
}

namespace {

// The most bytes base64 text of that length decodes to; 0 for a length no base64 has.
int64_t DecodedBound(int64_t textLength) {
    return textLength % 4 == 0 ? textLength / 4 * 3 : 0;
}

// The base64 text decoded into `out`, which has room for DecodedBound(textLength):
// the bytes' length, 0 for text that is no value.
int32_t DecodeText(const char* text, int64_t textLength, char* out) {
    if (DecodedBound(textLength) == 0) return 0;
    const int64_t decoded = Base64Decode(text, textLength, out, DecodedBound(textLength));
    // A value's length is an int32_t: text that decodes past it is no value.
    return decoded > 0 && decoded <= INT32_MAX ? int32_t(decoded) : 0;
}

}  // namespace

const void* FbxFieldValues::BinaryAt(int32_t i, int32_t& length, bool& complete, bool byteSwapped) {
    if (mData) return StoredBinaryAt(i, length, complete, byteSwapped);
    complete = true;
    // The text is measured once, for the room and the decoding both.
    const char* text = TextAt(i);
    const int64_t textLength = text ? TextLengthAt(i) : 0;
    const int64_t bound = DecodedBound(textLength);
    char* out = bound > 0 ? NewScratch(uint64_t(bound)) : nullptr;
    length = out ? DecodeText(text, textLength, out) : 0;
    return length > 0 ? out : nullptr;
}

int64_t FbxFieldValues::BinaryBoundAt(int32_t i, bool byteSwapped) const {
    if (!mData) {
        const char* text = TextAt(i);
        return text ? DecodedBound(TextLengthAt(i)) : 0;
    }
    int32_t length = 0;
    bool complete = true;
    StoredBinaryAt(i, length, complete, byteSwapped);
    return length;
}

FbxFieldValues::ChunkFault FbxFieldValues::TextChunkLengthFault(int64_t length, int32_t padding) {
    if (length <= 0) return ChunkFault::eEmpty;
    if (DecodedBound(length) == 0) return ChunkFault::eLength;
    return DecodedBound(length) - padding > INT32_MAX ? ChunkFault::eTooLong : ChunkFault::eNone;
}

int32_t FbxFieldValues::CopyChunkAt(int32_t i, char* out, ChunkFault& fault, bool byteSwapped) const {
    fault = ChunkFault::eNone;
    if (mData) {
        int32_t length = 0;
        bool complete = true;
        const char* bytes = StoredBinaryAt(i, length, complete, byteSwapped);
        if (!complete) {
            fault = ChunkFault::eCut;
            return -1;
        }
        if (!bytes) {
            fault = ChunkFault::eEmpty;
            return 0;
        }
        std::memcpy(out, bytes, size_t(length));
        return length;
    }
    const char* text = TextAt(i);
    const int64_t length = text ? TextLengthAt(i) : 0;
    // The decoder stops at the first "=": only the last one or two characters may be
    // padding, and then every group before them decoded whole.
    const int32_t padding = length < 2 || text[length - 1] != '=' ? 0 : text[length - 2] != '=' ? 1 : 2;
    fault = TextChunkLengthFault(length, padding);
    if (fault == ChunkFault::eEmpty) return 0;
    if (fault != ChunkFault::eNone) return -1;
    const int64_t decoded = Base64Decode(text, length, out, DecodedBound(length));
    if (decoded < 0) {
        fault = ChunkFault::eNotBase64;
        return -1;
    }
    if (decoded != DecodedBound(length) - padding) {
        fault = ChunkFault::ePadding;
        return -1;
    }
    return int32_t(decoded);
}

struct FbxFieldValues::StoredArray {
    const char* data;
    int64_t length;
    int64_t decodedBytes;
    uint8_t encoding;
    int32_t count;
};

bool FbxFieldValues::StoredArrayAt(int32_t i, int32_t elementSize, bool byteSwapped,
                                   StoredArray& stored) const {
    stored.count = -1;
    int64_t begin, end;
    if (!mData || !IsArrayCode(TypeCodeAt(i)) || !Span(i, begin, end)) return false;
    if (begin + kArrayHeaderBytes > end) return false;
    ArrayHeader header = LoadArrayHeader(mData + begin, byteSwapped);
    if (header.encoding >= 2 || header.count > uint32_t(INT32_MAX)) return false;
    if (header.length > uint64_t(end - (begin + kArrayHeaderBytes))) return false;
    if (header.count == 0) {
        // An array of nothing, as written; raw bytes beside a count of 0 are no array.
        if (header.encoding == 1 || header.length == 0) stored.count = 0;
        return false;
    }
    stored.data = mData + begin + kArrayHeaderBytes;
    stored.length = int64_t(header.length);
    stored.decodedBytes = int64_t(header.count) * elementSize;
    stored.encoding = header.encoding;
    stored.count = int32_t(header.count);
    // Bounded by what the stored bytes can inflate to, before anything is allocated.
    const bool holds = header.encoding == 1 ? stored.decodedBytes <= stored.length * kMaxInflateRatio
                                            : stored.length == stored.decodedBytes;
    if (!holds) stored.count = -1;
    return holds;
}

bool FbxFieldValues::DecodeStored(const StoredArray& stored, int32_t elementSize, char* out,
                                  bool byteSwapped) const {
    if (stored.encoding == 1) {
        const int64_t fileOffset = mFileOffset + (stored.data - mData);
        FbxArrayDecodeAhead* ahead = mShared->ahead;
        if (!(ahead && ahead->Take(fileOffset, stored.length, stored.decodedBytes, out)) &&
            !FbxFieldFileCodec::InflateWhole(stored.data, stored.length, out, stored.decodedBytes))
            return false;
    } else {
        std::memcpy(out, stored.data, size_t(stored.length));
    }
    if (byteSwapped && elementSize > 1) {
        for (int64_t k = 0; k < stored.decodedBytes; k += elementSize) {
            for (int32_t a = 0, b = elementSize - 1; a < b; ++a, --b) std::swap(out[k + a], out[k + b]);
        }
    }
    return true;
}

int32_t FbxFieldValues::ArrayCountAt(int32_t i, int32_t elementSize, bool byteSwapped) const {
    StoredArray stored;
    StoredArrayAt(i, elementSize, byteSwapped, stored);
    return stored.count;
}

int32_t FbxFieldValues::DecodeArrayInto(int32_t i, int32_t elementSize, void* out, int32_t capacity,
                                        bool byteSwapped) const {
    StoredArray stored;
    if (!out || !StoredArrayAt(i, elementSize, byteSwapped, stored) || stored.count > capacity) return -1;
    return DecodeStored(stored, elementSize, static_cast<char*>(out), byteSwapped) ? stored.count : -1;
}

void* FbxFieldValues::DecodeBinaryArray(int32_t i, int32_t elementSize, int32_t& count, bool byteSwapped) {
    count = 0;
    StoredArray stored;
    if (!StoredArrayAt(i, elementSize, byteSwapped, stored)) return nullptr;
    // The occurrence's earlier decode is released before this one is spent.
    ReleaseScratch();
    if (mShared->account) {
        if (!mShared->account->SpendForBuffer(stored.decodedBytes)) return nullptr;
        mBufferBytes = stored.decodedBytes;
    }
    char* out = AllocScratch(uint64_t(stored.decodedBytes));
    if (reinterpret_cast<uintptr_t>(out) % 16 != 0) return nullptr;
    if (!DecodeStored(stored, elementSize, out, byteSwapped)) return nullptr;
    count = stored.count;
    return out;
}

const uint8_t* FbxFieldValues::ByteArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const uint8_t*>(DecodeBinaryArray(i, 1, count, byteSwapped));
}

const bool* FbxFieldValues::BoolArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    auto* bytes = static_cast<uint8_t*>(DecodeBinaryArray(i, 1, count, byteSwapped));
    // Any non-zero byte is true; stored as 0 or 1 so the bools are valid.
    for (int32_t k = 0; k < count; ++k) bytes[k] = bytes[k] != 0;
    return reinterpret_cast<const bool*>(bytes);
}

const int32_t* FbxFieldValues::IntArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const int32_t*>(DecodeBinaryArray(i, 4, count, byteSwapped));
}

const uint32_t* FbxFieldValues::UIntArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const uint32_t*>(DecodeBinaryArray(i, 4, count, byteSwapped));
}

const float* FbxFieldValues::FloatArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const float*>(DecodeBinaryArray(i, 4, count, byteSwapped));
}

const double* FbxFieldValues::DoubleArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const double*>(DecodeBinaryArray(i, 8, count, byteSwapped));
}

const int64_t* FbxFieldValues::Int64ArrayAt(int32_t i, int32_t& count, bool byteSwapped) {
    return static_cast<const int64_t*>(DecodeBinaryArray(i, 8, count, byteSwapped));
}

}  // namespace vuvuvu
