/*
 * Undoes and creates the suffixes that keep names unique, and undoes those that record letter
 * case. Decoding needs no table: DecodeName works on a copy, strips the clash suffix, then applies
 * the case suffix, and writes back if either step succeeded. Encoding goes through RecordName,
 * which depends on mNames: each name filed there makes a later equal one a clash, so ClearNames
 * decides where counting starts afresh.
 */
#include "vuvuvu/scenegraph/FbxNameCodec.h"

#include <bit>
#include <cctype>
#include <climits>
#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameRecord.h"

namespace vuvuvu {
namespace {

constexpr char kClashMark[] = "_ncl1_";
constexpr char kCaseMark[] = "_ncl2_";

int32_t FindText(const char* text, const char* what) {
    const char* found = std::strstr(text, what);
    return found ? static_cast<int32_t>(found - text) : -1;
}

// The mask written after a case-suffix key: an optional sign and the digits up
// to the first other character, as a decimal read would take them, but held at
// INT32_MAX instead of overflowing. Anything that is no positive number is 0.
uint32_t ReadMask(const char* text) {
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    // Holding the value at each digit keeps the next step near 21 billion at most, well inside 64
    // bits, so a digit run of any length is fine.
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        if (value > INT32_MAX) value = INT32_MAX;
    }
    return negative ? 0 : static_cast<uint32_t>(value);
}

}  // namespace

FbxNameCodec::~FbxNameCodec() {
    // In a destructor this call reaches this class's ClearNames, not a derived override.
    ClearNames();
}

void FbxNameCodec::ClearNames() {
    // The entries are deleted before the table is emptied, as it holds the only pointers to them.
    for (int32_t i = 0; i < mNames.Count(); ++i) FbxDelete(static_cast<Entry*>(mNames.ItemAt(i)));
    mNames.Clear();
}

FbxNameCodec::Entry* FbxNameCodec::FindName(const char* name) const {
    return static_cast<Entry*>(mNames.Find(name));
}

FbxNameCodec::Entry* FbxNameCodec::AddName(const char* name) {
    FbxOwned<Entry> entry(FbxNew<Entry>());
    entry->name = name ? name : "";
    mNames.Add(name, entry.get());
    return entry.release();  // the table's now
}

bool FbxNameCodec::RecordName(FbxNameRecord& name) {
    bool changed = false;
    // The first "Cube" is filed with count 0; the second raises it to 1 and becomes "Cube_ncl1_1",
    // the third "Cube_ncl1_2".
    if (Entry* entry = FindName(name.CurrentNameText())) {
        ++entry->useCount;
        name.SetCurrentName(AppendClashSuffix(entry->name.Text(), entry->useCount).Text());
        changed = true;
    }
    // Read after the rename, so the changed name is the one split and filed. With ':' as
    // separator, "a:b:c" gives the prefix "a:b".
    const char* current = name.CurrentNameText();
    if (const char* last = std::strrchr(current, static_cast<char>(mSeparator))) {
        name.SetNamespace(FbxCharString::FromBuffer(current, static_cast<int32_t>(last - current)).Text());
    }
    AddName(current);
    return changed;
}

bool FbxNameCodec::DecodeName(FbxNameRecord& name) {
    FbxCharString decoded(name.CurrentNameText());
    // Stripping comes first because mask bits count characters of the bare name; with the clash
    // suffix still there, the range test would measure a longer one.
    const bool stripped = StripClashSuffix(decoded);
    const bool cased = ApplyCaseSuffix(decoded);
    if (!stripped && !cased) return false;
    name.SetCurrentName(decoded.Text());
    return true;
}

bool FbxNameCodec::StripClashSuffix(FbxCharString& name) {
    const char* text = name.Text();
    int32_t clash = FindText(text, kClashMark);
    const int32_t caseSuffix = FindText(text, kCaseMark);
    if (clash < 0) {
        const char* close = std::strrchr(text, ')');
        if (close && close - text > 1) {
            const char* open = std::strrchr(text, '(');
            if (open && open < close) {
                for (const char* c = open + 1; c < close; ++c) {
                    if (!std::isdigit(static_cast<unsigned char>(*c))) return false;
                }
                clash = static_cast<int32_t>(open - text);
            }
        }
    }
    if (clash < 0) return false;
    FbxCharString stripped = FbxCharString::FromBuffer(text, clash);
    // "Cube_ncl1_2_ncl2_lu1" becomes "Cube_ncl2_lu1". A case suffix before the clash mark is
    // already in the part kept.
    if (caseSuffix > clash) stripped += text + caseSuffix;
    name = stripped;
    return true;
}

bool FbxNameCodec::ApplyCaseSuffix(FbxCharString& name) {
    const int32_t at = FindText(name.Text(), kCaseMark);
    if (at < 0) return false;
    // Points into name's own buffer, so name is assigned only at the end, once both masks are
    // read.
    const char* suffix = name.Text() + at;
    bool fits = true;
    // A mask that is absent stays 0; one that is written must be a positive
    // number whose bits lie within the name before the suffix.
    const auto readKey = [&](const char* key) -> uint32_t {
        const char* found = std::strstr(suffix, key);
        if (!found) return 0;
        const uint32_t mask = ReadMask(found + 2);
        if (mask < 1 || !IsMaskInRange(mask, at)) {
            fits = false;
            return 0;
        }
        return mask;
    };
    const uint32_t lower = readKey("ul");
    const uint32_t upper = readKey("lu");
    // For "abc_ncl2_lu5" the cut is at 3 and mask 5 has bits 0 and 2, giving "AbC".
    FbxCharString cased = FbxCharString::FromBuffer(name.Text(), at);
    char* characters = cased.Data();
    // Masks hold 31 bits at most; no bit is looked at past the name or the mask.
    const int32_t bits = at < 31 ? at : 31;
    for (int32_t i = 0; i < bits; ++i) {
        const auto c = static_cast<unsigned char>(characters[i]);
        if (lower & (1u << i)) characters[i] = static_cast<char>(std::tolower(c));
    }
    for (int32_t i = 0; i < bits; ++i) {
        const auto c = static_cast<unsigned char>(characters[i]);
        if (upper & (1u << i)) characters[i] = static_cast<char>(std::toupper(c));
    }
    name = cased;
    return fits;
}

bool FbxNameCodec::IsMaskInRange(uint32_t mask, int32_t length) {
    if (mask == 0) return true;
    const int32_t setBits = std::popcount(mask);
    // Position of the top set bit: mask 5 gives 2, so it fits a name of three characters but not
    // one of two.
    const int32_t highest = 31 - std::countl_zero(mask);
    return setBits <= length && highest + 1 <= length;
}

FbxCharString FbxNameCodec::AppendClashSuffix(const char* name, int32_t count) {
    FbxCharString result(name);
    result += kClashMark;
    result += FbxCharString::FromInt(count);
    return result;
}

}  // namespace vuvuvu
