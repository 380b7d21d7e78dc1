// libFuzzer target: text values against a plain reference. The input is one value text.
// Every number getter reads it from a block of exactly its bytes, so that a byte read
// past it is a read past the block, and answers what the C library's strto* answer on a
// terminated copy, by the getters' rules; every numeric list reads it as the reference's
// list rules say. Then the input split at commas is a text array of each element type,
// in the bare layout writers use and in one only a parse reads, read with the count
// asked first and without, and a plain list of FBX 6 text: every way gives the
// reference's elements, or fails as damage where a value is no number. The process
// stops at the first disagreement.

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "tests/support/FbxMemoryReadStream.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace {

using namespace vuvuvu;

[[noreturn]] void Disagree(const char* what, const std::string& text) {
    std::fprintf(stderr, "text values disagree: %s on \"", what);
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            std::fputc(c, stderr);
        } else {
            std::fprintf(stderr, "\\x%02x", c);
        }
    }
    std::fprintf(stderr, "\"\n");
    std::abort();
}

template <typename T>
bool Same(T a, T b) {
    if constexpr (std::is_floating_point_v<T>) {
        // NaNs agree by their sign; their payload is no value of the file's.
        if (std::isnan(a) || std::isnan(b))
            return std::isnan(a) && std::isnan(b) && std::signbit(a) == std::signbit(b);
        return std::memcmp(&a, &b, sizeof a) == 0;
    } else {
        return a == b;
    }
}

// ---------------------------------------------------------------- the reference

bool IsCSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The Windows runtime's spellings of infinity and NaN at the start of `text`: the
// length they take, 0 for none.
size_t WindowsSpecial(const std::string& text, double& value) {
    size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) ++at;
    if (text.compare(at, 3, "1.#") != 0) return 0;
    at += 3;
    for (const char* word : {"INF", "IND", "QNAN", "SNAN"}) {
        const size_t length = std::strlen(word);
        if (text.compare(at, length, word) != 0) continue;
        at += length;
        while (at < text.size() && text[at] == '0') ++at;
        value = word[2] == 'F' ? HUGE_VAL : std::nan("");
        if (negative) value = -value;
        return at;
    }
    return 0;
}

double Real(const std::string& text) {
    double special = 0.0;
    if (WindowsSpecial(text, special) > 0) return special;
    return std::strtod(text.c_str(), nullptr);
}

double FlushDouble(double d) {
    return d != 0.0 && std::isfinite(d) && std::fabs(d) < 0x1p-1021 ? 0.0 : d;
}

float FlushFloat(float f) {
    return f != 0.0f && std::isfinite(f) && std::fabs(f) < 0x1p-125f ? 0.0f : f;
}

// The getters' readings of a terminated text.
struct Getters {
    uint8_t byte;
    int16_t shortValue;
    uint16_t ushortValue;
    int32_t intValue;
    uint32_t uintValue;
    int64_t int64Value;
    uint64_t uint64Value;
    float floatValue;
    double doubleValue;

    explicit Getters(const std::string& text) {
        const char* c = text.c_str();
        // A whole number in the signed or the unsigned range of the width reads as its
        // bits; one beyond both holds at a bound (the reads refuse it first).
        const long asLong = std::strtol(c, nullptr, 10);
        byte = uint8_t(asLong);
        const bool shortRange = asLong >= INT16_MIN && asLong <= UINT16_MAX;
        shortValue = shortRange ? int16_t(uint16_t(asLong)) : int16_t(INT16_MAX);
        ushortValue = shortRange ? uint16_t(asLong) : uint16_t(UINT16_MAX);
        errno = 0;
        const long long asLongLong = std::strtoll(c, nullptr, 10);
        const bool pastSigned = errno == ERANGE;
        intValue =
            asLongLong < INT32_MIN || asLongLong > UINT32_MAX ? INT32_MAX : int32_t(uint32_t(asLongLong));
        uintValue = uint32_t(std::strtoul(c, nullptr, 10));
        errno = 0;
        const unsigned long long asUnsigned = std::strtoull(c, nullptr, 10);
        const bool pastUnsigned = errno == ERANGE;
        int64Value = asLongLong;
        // Past int64 upwards but within uint64: its bits; below int64 or past both: the bound.
        if (pastSigned)
            int64Value = asLongLong == LLONG_MAX && !pastUnsigned ? int64_t(asUnsigned) : INT64_MAX;
        uint64Value = uint64_t(asUnsigned);
        floatValue = FlushFloat(float(Real(text)));
        doubleValue = FlushDouble(Real(text));
    }
};

// A value of a numeric list, blanks around it aside, as its element type takes it:
// none when it is no number there.
struct ListReading {
    std::optional<double> real;        // a double list's; a float list's is its narrowing
    std::optional<float> single;       // a float list's
    std::optional<std::string> whole;  // the digits an integer list reads, by the getters
};

std::string Trimmed(const std::string& text) {
    size_t first = 0, last = text.size();
    while (first < last && (text[first] == ' ' || text[first] == '\t')) ++first;
    while (last > first && (text[last - 1] == ' ' || text[last - 1] == '\t')) --last;
    return text.substr(first, last - first);
}

ListReading ReadAsListValue(const std::string& text) {
    ListReading reading;
    const std::string t = Trimmed(text);
    if (t.empty() || IsCSpace(t[0]) || t.find('\0') != std::string::npos) return reading;
    const size_t sign = t[0] == '+' || t[0] == '-' ? 1 : 0;
    if (t.size() > sign && t.find_first_not_of("0123456789", sign) == std::string::npos) {
        reading.whole = t;
    }
    // A real's spelling, whole: no hex, no "nan(...)", the Windows spellings whole.
    double special = 0.0;
    if (WindowsSpecial(t, special) == t.size()) {
        reading.real = special;
        reading.single = float(special);
        return reading;
    }
    const bool hex = t.size() >= sign + 2 && t[sign] == '0' && (t[sign + 1] | 0x20) == 'x';
    if (hex || t.find('(') != std::string::npos) return reading;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(t.c_str(), &end);
    const bool underflow = errno == ERANGE && value == 0.0;
    if (end != t.c_str() + t.size()) return reading;
    reading.real = FlushDouble(value);
    reading.single = FlushFloat(float(value));
    // A real's spelling of a whole value: its digits, which "%.0f" writes exactly for a
    // double with no fraction, with its sign (none for -0.0); InRange alone judges them.
    if (!reading.whole && std::isfinite(value) && !underflow && value == std::trunc(value)) {
        char digits[400];
        std::snprintf(digits, sizeof digits, "%.0f", value == 0.0 ? 0.0 : value);
        reading.whole = std::string(digits);
    }
    return reading;
}

// Whether the whole number `digits` (a sign and digits) lies in the signed or the
// unsigned range of `bits` bits.
bool InRange(const std::string& digits, int bits) {
    const bool negative = digits[0] == '-';
    const size_t first = digits[0] == '-' || digits[0] == '+' ? 1 : 0;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits.c_str() + first, nullptr, 10);
    if (errno == ERANGE) return false;
    if (negative) return magnitude <= 1ull << (bits - 1);
    return bits == 64 || magnitude < 1ull << bits;
}

// ---------------------------------------------------------------- the library

// The text in a block of exactly its bytes, nothing after it.
struct Exact {
    explicit Exact(const std::string& text) : bytes(new char[text.size()]), length(int64_t(text.size())) {
        std::memcpy(bytes.get(), text.data(), text.size());
    }
    std::unique_ptr<char[]> bytes;
    int64_t length;
};

void CheckGetters(const std::string& text) {
    const Getters want(text);
    const Exact exact(text);
    const char* given = exact.bytes.get();
    const int64_t n = exact.length;
    if (!Same(FbxFieldValues::ByteFromText(given, n), want.byte)) Disagree("ByteFromText", text);
    if (!Same(FbxFieldValues::ShortFromText(given, n), want.shortValue)) Disagree("ShortFromText", text);
    if (!Same(FbxFieldValues::UShortFromText(given, n), want.ushortValue)) Disagree("UShortFromText", text);
    if (!Same(FbxFieldValues::IntFromText(given, n), want.intValue)) Disagree("IntFromText", text);
    if (!Same(FbxFieldValues::UIntFromText(given, n), want.uintValue)) Disagree("UIntFromText", text);
    if (!Same(FbxFieldValues::Int64FromText(given, n), want.int64Value)) Disagree("Int64FromText", text);
    if (!Same(FbxFieldValues::UInt64FromText(given, n), want.uint64Value)) Disagree("UInt64FromText", text);
    if (!Same(FbxFieldValues::FloatFromText(given, n), want.floatValue)) Disagree("FloatFromText", text);
    if (!Same(FbxFieldValues::DoubleFromText(given, n), want.doubleValue)) Disagree("DoubleFromText", text);
    // A terminated text reads the same, up to its first NUL.
    const std::string terminated(text.c_str());
    if (terminated == text) {
        if (!Same(FbxFieldValues::UIntFromText(text.c_str()), want.uintValue))
            Disagree("UIntFromText alone", text);
        if (!Same(FbxFieldValues::DoubleFromText(text.c_str()), want.doubleValue))
            Disagree("DoubleFromText alone", text);
    }
}

bool BoolFromText(const char* text, int64_t length) {
    return FbxFieldValues::IntFromText(text, length) != 0;
}

template <typename T, T (*FromText)(const char*, int64_t)>
void CheckListValue(const std::string& text, const std::optional<T>& want, const char* what) {
    const Exact exact(text);
    T got{};
    const bool number = FbxReadWholeTextNumber<T, FromText>(exact.bytes.get(), exact.length, got);
    if (number != want.has_value() || (number && !Same(got, *want))) Disagree(what, text);
}

// What a list of element type T reads for `reading`: a whole number in the signed or
// the unsigned range of T's width as the getters read it (its bits); none when it is
// no number there or beyond both ranges.
template <typename T>
std::optional<T> Expected(const ListReading& reading) {
    if constexpr (std::is_same_v<T, double>) {
        return reading.real;
    } else if constexpr (std::is_same_v<T, float>) {
        return reading.single;
    } else {
        constexpr int bits = std::is_same_v<T, bool> ? 32 : int(sizeof(T) * 8);
        if (!reading.whole || !InRange(*reading.whole, bits)) return std::nullopt;
        const Getters digits(*reading.whole);
        if constexpr (std::is_same_v<T, bool>) return digits.intValue != 0;
        if constexpr (std::is_same_v<T, uint8_t>) return digits.byte;
        if constexpr (std::is_same_v<T, int32_t>) return digits.intValue;
        if constexpr (std::is_same_v<T, uint32_t>) return digits.uintValue;
        if constexpr (std::is_same_v<T, int64_t>) return digits.int64Value;
        if constexpr (std::is_same_v<T, uint64_t>) return digits.uint64Value;
    }
}

void CheckListValues(const std::string& text) {
    const ListReading reading = ReadAsListValue(text);
    CheckListValue<double, FbxFieldValues::DoubleFromText>(text, Expected<double>(reading), "double list");
    CheckListValue<float, FbxFieldValues::FloatFromText>(text, Expected<float>(reading), "float list");
    CheckListValue<uint8_t, FbxFieldValues::ByteFromText>(text, Expected<uint8_t>(reading), "byte list");
    CheckListValue<bool, BoolFromText>(text, Expected<bool>(reading), "bool list");
    CheckListValue<int32_t, FbxFieldValues::IntFromText>(text, Expected<int32_t>(reading), "int list");
    CheckListValue<uint32_t, FbxFieldValues::UIntFromText>(text, Expected<uint32_t>(reading),
                                                           "unsigned list");
    CheckListValue<int64_t, FbxFieldValues::Int64FromText>(text, Expected<int64_t>(reading), "int64 list");
    CheckListValue<uint64_t, FbxFieldValues::UInt64FromText>(text, Expected<uint64_t>(reading),
                                                             "unsigned int64 list");
}

// ---------------------------------------------------------------- whole lists

// The input's values, split at commas, each kept to the bytes a list value of a text
// file can hold without being read as something else (no blank, quote, brace, comment,
// escape, separator or byte outside printable ASCII); empty ones dropped, as a parse
// drops them. At most 16.
std::vector<std::string> ListValues(const std::string& text) {
    std::vector<std::string> values(1);
    for (char c : text) {
        if (c == ',') {
            if (!values.back().empty() && values.size() < 16) values.emplace_back();
            continue;
        }
        if (c > ' ' && c < 0x7F && !std::strchr("\"{};:@&", c)) values.back() += c;
    }
    if (values.back().empty()) values.pop_back();
    return values;
}

std::string Joined(const std::vector<std::string>& values, bool quoteFirst) {
    std::string joined;
    for (size_t k = 0; k < values.size(); ++k) {
        if (k) joined += ',';
        joined += k == 0 && quoteFirst ? "\"" + values[k] + "\"" : values[k];
    }
    return joined;
}

// A text file of the two arrays, "Bare" and "Parsed", and the plain list "Plain".
std::string ListFile(const std::vector<std::string>& values) {
    const std::string count = std::to_string(values.size());
    return "; FBX 7.4.0 project file\nBare: *" + count + " {\n\ta: " + Joined(values, false) +
           "\n}\nParsed: *" + count + " {\n\ta: " + Joined(values, true) +
           "\n}\nPlain: " + Joined(values, false) + "\n";
}

struct OpenList {
    explicit OpenList(const std::string& text) : stream(text), file(FbxRecordWidth::eNarrow, status) {
        file.SetVersion7Mode(true);
        opened = file.OpenStream(&stream, nullptr, nullptr, false, true, nullptr);
    }
    testing::FbxMemoryReadStream stream;
    FbxErrorState status;
    FbxFieldFile file;
    bool opened = false;
};

template <typename T>
void CheckArray(const std::string& file, const std::vector<std::string>& values,
                const T* (FbxFieldFile::*readValue)(int32_t&), int32_t (FbxFieldFile::*readInto)(T*, int32_t),
                const char* what) {
    std::vector<T> want;
    bool numbers = true;
    for (const std::string& value : values) {
        const std::optional<T> element = Expected<T>(ReadAsListValue(value));
        numbers = numbers && element.has_value();
        if (element) want.push_back(*element);
    }
    const std::string joined = Joined(values, false);
    for (bool countFirst : {false, true}) {
        // Both layouts in one open: a damaged read leaves the code set for the next.
        OpenList open(file);
        if (!open.opened) Disagree("array file", joined);
        for (const char* name : {"Bare", "Parsed"}) {
            if (!open.file.OpenReadField(name)) Disagree("array file", joined);
            std::vector<T> got;
            if (countFirst) {
                const int32_t count = open.file.ArrayValueCount();
                std::unique_ptr<T[]> into(new T[values.size()]);
                const int32_t read = count > 0 ? (open.file.*readInto)(into.get(), count) : 0;
                got.assign(into.get(), into.get() + read);
            } else {
                int32_t count = 0;
                const T* read = (open.file.*readValue)(count);
                got.assign(read, read + count);
            }
            open.file.CloseReadField();
            const bool damaged = open.status.Code() == 7;
            bool agree = numbers ? !damaged && got.size() == want.size() : damaged && got.empty();
            for (size_t k = 0; agree && numbers && k < got.size(); ++k) agree = Same(got[k], want[k]);
            if (!agree) Disagree(what, joined);
        }
    }
}

// A plain list read as numbers: doubles as a double list reads them, int32s as an
// int64 list does, held to the int32 range; a value that is no number reads as 0 and
// marks the read damaged.
void CheckPlainList(const std::string& file, const std::vector<std::string>& values) {
    const std::string joined = Joined(values, false);
    for (bool asReal : {true, false}) {
        OpenList open(file);
        if (!open.opened || !open.file.OpenReadField("Plain")) Disagree("plain list file", joined);
        const size_t n = values.size();
        std::vector<double> reals(n);
        std::vector<int32_t> wholes(n);
        const int32_t read = asReal ? open.file.ReadUniformNumbers(reals.data(), int32_t(n))
                                    : open.file.ReadUniformNumbers(wholes.data(), int32_t(n));
        bool numbers = true;
        bool agree = read == int32_t(n);
        for (size_t k = 0; agree && k < n; ++k) {
            const ListReading reading = ReadAsListValue(values[k]);
            if (asReal) {
                const double want = reading.real.value_or(0.0);
                numbers = numbers && reading.real.has_value();
                agree = Same(reals[k], want);
            } else {
                const std::optional<int64_t> whole = Expected<int64_t>(reading);
                numbers = numbers && whole.has_value();
                const int64_t w = whole.value_or(0);
                agree = wholes[k] == (w < INT32_MIN ? INT32_MIN : w > INT32_MAX ? INT32_MAX : int32_t(w));
            }
        }
        if (!agree || (open.status.Code() == 7) == numbers)
            Disagree(asReal ? "plain real list" : "plain int list", joined);
    }
}

void CheckLists(const std::string& text) {
    const std::vector<std::string> values = ListValues(text);
    if (values.empty()) return;
    const std::string file = ListFile(values);
    CheckArray<double>(file, values, &FbxFieldFile::ReadDoubleArrayValue, &FbxFieldFile::ReadDoubleArrayInto,
                       "double array");
    CheckArray<float>(file, values, &FbxFieldFile::ReadFloatArrayValue, &FbxFieldFile::ReadFloatArrayInto,
                      "float array");
    CheckArray<uint8_t>(file, values, &FbxFieldFile::ReadByteArrayValue, &FbxFieldFile::ReadByteArrayInto,
                        "byte array");
    CheckArray<bool>(file, values, &FbxFieldFile::ReadBoolArrayValue, &FbxFieldFile::ReadBoolArrayInto,
                     "bool array");
    CheckArray<int32_t>(file, values, &FbxFieldFile::ReadIntArrayValue, &FbxFieldFile::ReadIntArrayInto,
                        "int array");
    CheckArray<uint32_t>(file, values, &FbxFieldFile::ReadUIntArrayValue, &FbxFieldFile::ReadUIntArrayInto,
                         "unsigned array");
    CheckArray<int64_t>(file, values, &FbxFieldFile::ReadInt64ArrayValue, &FbxFieldFile::ReadInt64ArrayInto,
                        "int64 array");
    CheckPlainList(file, values);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckGetters(text);
    CheckListValues(text);
    CheckLists(text);
    return 0;
}
