/*
 * Converts between UTF-8 and UTF-16 and offers ASCII-only case, space and comparison helpers, a
 * tokeniser and bounded formatting. Both converters decode one code point at a time and pass the
 * units to a UnitSink, so a call with a null destination measures and a second call writes.
 * Ill-formed input does not stop them: it becomes U+FFFD. They add no terminator, and a result of
 * 0 means either an empty source or a destination that was too small. The ASCII helpers ignore the
 * locale, and Tokenize keeps its place in the caller's context.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

#include <cstdio>
#include <cstring>

namespace vuvuvu::platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Collects output units; once the destination is full it only counts, and
// Result reports the overflow as 0.
template <typename Unit>
class UnitSink {
public:
    UnitSink(Unit* destination, size_t capacity) : mDestination(destination), mCapacity(capacity) {}

    void Put(Unit unit) {
        // With no destination the capacity is ignored and nothing can overflow, so Result is the
        // size needed.
        if (mDestination) {
            if (mCount < mCapacity) {
                mDestination[mCount] = unit;
            } else {
                // Stays set for good. With room for 3 units and 4 put, the first 3 remain stored
                // but Result is 0, so the destination must not be used then.
                mOverflow = true;
            }
        }
        ++mCount;
    }
    size_t Result() const { return mOverflow ? 0 : mCount; }

private:
    Unit* mDestination;
    size_t mCapacity;
    size_t mCount = 0;
    bool mOverflow = false;
};

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

size_t Utf8ToUtf16(const char* source, size_t sourceBytes, char16_t* destination, size_t destinationUnits) {
    UnitSink<char16_t> sink(destination, destinationUnits);
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    size_t i = 0;
    while (i < sourceBytes) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            sink.Put(lead);
            ++i;
            continue;
        }
        // Length of the sequence and the range its second byte must fall in;
        // the narrowed ranges exclude overlongs, surrogates and values above U+10FFFF.
        int length = 0;
        // For example, ED A0 80 would decode to the surrogate U+D800, so ED's second byte ends at
        // 9F; F4 90 would begin at U+110000, so F4's ends at 8F.
        unsigned char low = 0x80, high = 0xBF;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        size_t consumed = 1;
        // A stray continuation byte, C0, C1 or F5 and above leaves length at 0: that one byte is
        // consumed and replaced.
        bool complete = length != 0;
        if (complete) {
            for (int k = 1; k < length; ++k) {
                const size_t at = i + k;
                const bool inRange = at < sourceBytes && (k == 1 ? bytes[at] >= low && bytes[at] <= high
                                                                 : IsContinuation(bytes[at]));
                // The refused byte is not consumed and is read afresh as a lead: E2 82 41 gives
                // one U+FFFD for E2 82 and then 'A'. A sequence cut off by the end of the source
                // ends here as well.
                if (!inRange) {
                    complete = false;
                    break;
                }
                // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
                code = (code << 6) | (bytes[at] & 0x3F);
                ++consumed;
            }
        }
        // An ill-formed sequence is replaced as one maximal subpart: the lead and
        // the continuation bytes that were still acceptable.
        i += consumed;
        if (!complete) {
            sink.Put(static_cast<char16_t>(kReplacement));
        } else if (code >= 0x10000) {
            // The 20 bits left are split in two halves of ten: U+1F600 becomes 0xF600, which gives
            // D83D and DE00.
            code -= 0x10000;
            sink.Put(static_cast<char16_t>(0xD800 + (code >> 10)));
            sink.Put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            sink.Put(static_cast<char16_t>(code));
        }
    }
    return sink.Result();
}

size_t Utf16ToUtf8(const char16_t* source, size_t sourceUnits, char* destination, size_t destinationBytes) {
    UnitSink<char> sink(destination, destinationBytes);
    for (size_t i = 0; i < sourceUnits; ++i) {
        char32_t code = source[i];
        if (code >= 0xD800 && code <= 0xDFFF) {
            // A high surrogate needs a low one right after it. Otherwise only this unit is
            // replaced, and the next one is judged by itself in the next round.
            const bool pairs =
                code <= 0xDBFF && i + 1 < sourceUnits && source[i + 1] >= 0xDC00 && source[i + 1] <= 0xDFFF;
            if (pairs) {
                code = 0x10000 + ((code - 0xD800) << 10) + (source[i + 1] - 0xDC00);
                ++i;
            } else {
                code = kReplacement;
            }
        }
        // The shortest form is chosen by value: up to 0x7F one byte, 0x7FF two, 0xFFFF three,
        // above that four. U+20AC takes three: E2 82 AC.
        if (code < 0x80) {
            sink.Put(static_cast<char>(code));
        } else if (code < 0x800) {
            sink.Put(static_cast<char>(0xC0 | (code >> 6)));
            sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            sink.Put(static_cast<char>(0xE0 | (code >> 12)));
            sink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            sink.Put(static_cast<char>(0xF0 | (code >> 18)));
            sink.Put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            sink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return sink.Result();
}

// Counts units, not characters, so a surrogate pair counts as 2. The text must not be null and
// must end in a zero unit.
size_t Utf16Length(const char16_t* text) {
    size_t length = 0;
    while (text[length] != 0) ++length;
    return length;
}

char AsciiToLower(char ch) {
    return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
}

char AsciiToUpper(char ch) {
    return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

bool IsAsciiSpace(char ch) {
    // The range from '\t' to '\r' also takes in newline, vertical tab and form feed.
    return ch == ' ' || (ch >= '\t' && ch <= '\r');
}

// A null string compares as an empty one. Bytes are compared unsigned, so those from 0x80 up sort
// after ASCII, and letters compare in lower case: "Z" comes after "_", as 0x7A is above 0x5F.
int CompareIgnoringCase(const char* a, const char* b) {
    if (!a) a = "";
    if (!b) b = "";
    for (;; ++a, ++b) {
        const int left = static_cast<unsigned char>(AsciiToLower(*a));
        const int right = static_cast<unsigned char>(AsciiToLower(*b));
        if (left != right || left == 0) return left - right;
    }
}

// Pass the text on the first call and null on later ones. The text is changed in place, and a run
// of delimiters yields no empty token: ",a,,b" split at "," gives "a", "b" and then null.
char* Tokenize(char* text, const char* delimiters, char** context) {
    if (!context) return nullptr;
    if (!delimiters) delimiters = "";
    char* start = text ? text : *context;
    if (!start) return nullptr;
    start += std::strspn(start, delimiters);
    if (*start == '\0') {
        *context = start;
        return nullptr;
    }
    char* end = start + std::strcspn(start, delimiters);
    if (*end != '\0') {
        *end = '\0';
        *context = end + 1;
    } else {
        *context = end;
    }
    return start;
}

int FormatV(char* buffer, size_t bufferSize, const char* format, va_list args) {
    // Returns the length of the full text without its terminator, so a result of bufferSize or
    // more means that the text was cut short.
    const int length = std::vsnprintf(buffer, bufferSize, format, args);
    // After a failure the buffer's contents cannot be relied on, so it is made an empty string.
    if (length < 0 && buffer && bufferSize > 0) buffer[0] = '\0';
    return length;
}

int Format(char* buffer, size_t bufferSize, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = FormatV(buffer, bufferSize, format, args);
    va_end(args);
    return length;
}

}  // namespace vuvuvu::platform
