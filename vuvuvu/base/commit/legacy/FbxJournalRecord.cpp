#include "vuvuvu/base/commit/legacy/internal/FbxJournalRecord.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <set>
#include <utility>

#include "vuvuvu/base/commit/internal/FbxNameBeside.h"
#include "vuvuvu/base/files/FbxByteOrder.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"

namespace vuvuvu::journal {

namespace {

constexpr std::string_view kFirstFormHeader = "vuvuvu commit journal 1\n";
constexpr std::string_view kSecondFormHeader = "vuvuvu commit journal 2\n";
// Both earlier forms are read past a header of the one length.
static_assert(kFirstFormHeader.size() == kSecondFormHeader.size());
constexpr size_t kEndingLength = sizeof kFbxNameBesideEnding - 1;
constexpr char kHexDigits[] = "0123456789abcdef";

constexpr std::string_view kThirdFormStart = "vuvuvu commit journal 3 ";
static_assert(kThirdFormStart.size() == kHeaderStart.size());
// A digest's first word: no line's place, so no digest is a line's check.
constexpr uint64_t kDigestDomain = ~uint64_t(0);

// SipHash-2-4 of the line's place (eight bytes, least significant first) and its text.
uint64_t CheckOf(const RecordKey& key, uint64_t offset, std::string_view text) {
    BytesDigest check(key, offset);
    check.Add(text.data(), text.size());
    return check.Value();
}

// Sixteen lowercase hex digits into `out`, as a check or a digest is written.
void PutHex(uint64_t number, char* out) {
    for (int i = 15; i >= 0; --i, number >>= 4) out[i] = kHexDigits[number & 15];
}

// A lowercase hex digit's value; -1 for any other byte.
int HexDigit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// " <check>\n" into `out` (kCheckLength + 1 bytes).
void PutCheck(uint64_t check, char* out) {
    out[0] = ' ';
    PutHex(check, out + 1);
    out[kCheckLength] = '\n';
}

// The line (without its '\n') at `offset`, its check cut off when it holds.
bool Verified(const RecordKey& key, uint64_t offset, std::string_view line, std::string_view& text) {
    if (line.size() < kCheckLength || line[line.size() - kCheckLength] != ' ') return false;
    text = line.substr(0, line.size() - kCheckLength);
    char expected[kCheckLength + 1];
    PutCheck(CheckOf(key, offset, text), expected);
    return line.substr(text.size()) == std::string_view(expected, kCheckLength);
}

}  // namespace

BytesDigest::BytesDigest(const RecordKey& key) {
    const uint64_t k0 = FbxLoadUnsigned(key.bytes, 8, false);
    const uint64_t k1 = FbxLoadUnsigned(key.bytes + 8, 8, false);
    mV[0] = k0 ^ 0x736f6d6570736575ULL;
    mV[1] = k1 ^ 0x646f72616e646f6dULL;
    mV[2] = k0 ^ 0x6c7967656e657261ULL;
    mV[3] = k1 ^ 0x7465646279746573ULL;
}

BytesDigest::BytesDigest(const RecordKey& key, uint64_t first) : BytesDigest(key) {
    Take(first);
    mLength = sizeof first;
}

BytesDigest BytesDigest::OfBytes(const RecordKey& key) {
    return BytesDigest(key, kDigestDomain);
}

namespace {

void SipRound(uint64_t (&v)[4]) {
    v[0] += v[1];
    v[1] = std::rotl(v[1], 13) ^ v[0];
    v[0] = std::rotl(v[0], 32);
    v[2] += v[3];
    v[3] = std::rotl(v[3], 16) ^ v[2];
    v[0] += v[3];
    v[3] = std::rotl(v[3], 21) ^ v[0];
    v[2] += v[1];
    v[1] = std::rotl(v[1], 17) ^ v[2];
    v[2] = std::rotl(v[2], 32);
}

}  // namespace

void BytesDigest::Take(uint64_t word) {
    mV[3] ^= word;
    SipRound(mV);
    SipRound(mV);
    mV[0] ^= word;
}

void BytesDigest::Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    mLength += size;
    while (size > 0 && mPendingCount > 0) {
        mPending[mPendingCount++] = *bytes++;
        --size;
        if (mPendingCount == 8) {
            Take(FbxLoadUnsigned(mPending, 8, false));
            mPendingCount = 0;
        }
    }
    for (; size >= 8; bytes += 8, size -= 8) Take(FbxLoadUnsigned(bytes, 8, false));
    for (; size > 0; --size) mPending[mPendingCount++] = *bytes++;
}

uint64_t BytesDigest::Value() const {
    BytesDigest last = *this;
    last.Take(mLength << 56 | FbxLoadUnsigned(mPending, int(mPendingCount), false));
    last.mV[2] ^= 0xff;
    for (int i = 0; i < 4; ++i) SipRound(last.mV);
    return last.mV[0] ^ last.mV[1] ^ last.mV[2] ^ last.mV[3];
}

void FormatHeader(const RecordKey& key, char (&header)[kHeaderLength], int form) {
    const std::string_view start = form == 3 ? kThirdFormStart : kHeaderStart;
    char* at = std::copy(start.begin(), start.end(), header);
    for (unsigned char byte : key.bytes) {
        *at++ = kHexDigits[byte >> 4];
        *at++ = kHexDigits[byte & 15];
    }
    PutCheck(CheckOf(key, 0, std::string_view(header, size_t(at - header))), at);
}

size_t FormatState(const RecordKey& key, uint64_t offset, bool committed, char (&line)[kLongestStateLine]) {
    const std::string_view text = committed ? "state 1" : "state 0";
    std::copy(text.begin(), text.end(), line);
    PutCheck(CheckOf(key, offset, text), line + text.size());
    return text.size() + kCheckLength + 1;
}

void AppendSealed(std::string& sealed, const RecordKey& key, uint64_t offset, std::string_view bodies) {
    while (!bodies.empty()) {
        const size_t end = bodies.find('\n');
        const std::string_view text = bodies.substr(0, end);
        char check[kCheckLength + 1];
        PutCheck(CheckOf(key, offset, text), check);
        sealed.append(text);
        sealed.append(check, sizeof check);
        offset += text.size() + sizeof check;
        bodies.remove_prefix(end == std::string_view::npos ? bodies.size() : end + 1);
    }
}

bool IsPlainPart(std::string_view part) {
    return platform::IsPlainName(part.data(), part.size());
}

bool IsPlainRelative(std::string_view relative, std::string_view first, int fewest) {
    size_t start = 0;
    for (int parts = 1;; ++parts) {
        const size_t slash = relative.find('/', start);
        const std::string_view part =
            relative.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (!IsPlainPart(part) || (parts == 1 && !first.empty() && part != first)) return false;
        if (slash == std::string_view::npos) return parts >= fewest;
        start = slash + 1;
    }
}

bool EndsAsSetAside(std::string_view name) {
    if (name.size() < kEndingLength || name[name.size() - kEndingLength] != '.') return false;
    for (char c : name.substr(name.size() - kEndingLength + 1)) {
        const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

bool IsNameBeside(std::string_view beside, std::string_view leaf) {
    const std::string leafText(leaf);
    const size_t kept = FbxNameBesideKept(leafText.c_str());
    return beside.size() == kept + kEndingLength && beside.compare(0, kept, leaf.substr(0, kept)) == 0 &&
           EndsAsSetAside(beside);
}

void AppendName(std::string& text, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += ' ';
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == '%' || byte == 0x7f) {
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        } else {
            text += c;
        }
    }
}

void AppendHex(std::string& text, uint64_t number) {
    char digits[16];
    PutHex(number, digits);
    text.append(digits, sizeof digits);
}

Identity IdentityFrom(const platform::FileStatus& status) {
    Identity identity;
    identity.present = true;
    identity.folder = status.isFolder;
    identity.device = status.device;
    identity.inode = status.inode;
    identity.hasBirth = status.hasBirth;
    identity.birthSeconds = status.hasBirth ? status.birthSeconds : 0;
    identity.birthNanoseconds = status.hasBirth ? status.birthNanoseconds : 0;
    return identity;
}

Identity IdentityOf(const std::string& path) {
    platform::FileStatus status;
    if (!platform::StatPathNoFollow(path.c_str(), status)) return Identity();
    return IdentityFrom(status);
}

bool Allowed::IsOutput(std::string_view name) const {
    for (const char* const* output = outputNames; output && *output; ++output)
        if (name == *output) return IsPlainPart(name);
    return false;
}

namespace {

bool Unescaped(std::string_view token, std::string& name) {
    name.clear();
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            name += token[i];
            continue;
        }
        if (i + 2 >= token.size()) return false;
        unsigned value = 0;
        for (size_t k = 1; k <= 2; ++k) {
            const char c = token[i + k];
            const unsigned digit = c >= '0' && c <= '9'   ? unsigned(c - '0')
                                   : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                          : 16;
            if (digit == 16) return false;
            value = value * 16 + digit;
        }
        name += char(value);
        i += 2;
    }
    return true;
}

bool Number(std::string_view token, uint64_t& number) {
    if (token.empty() || token.size() > 20) return false;
    number = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return false;
        const uint64_t digit = uint64_t(c - '0');
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
    }
    return true;
}

// Sixteen lowercase hex digits, as a digest is written.
bool Hex(std::string_view token, uint64_t& number) {
    if (token.size() != 16) return false;
    number = 0;
    for (char c : token) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        number = number << 4 | uint64_t(digit);
    }
    return true;
}

// "<seconds>.<nanoseconds>", the seconds perhaps below zero, or "-" for none.
bool Birth(std::string_view token, Identity& identity) {
    identity.hasBirth = token != "-";
    if (!identity.hasBirth) return true;
    const size_t dot = token.find('.');
    if (dot == std::string_view::npos) return false;
    std::string_view seconds = token.substr(0, dot);
    const bool negative = !seconds.empty() && seconds[0] == '-';
    if (negative) seconds.remove_prefix(1);
    uint64_t magnitude = 0;
    uint64_t nanoseconds = 0;
    if (!Number(seconds, magnitude) || magnitude > uint64_t(INT64_MAX) ||
        !Number(token.substr(dot + 1), nanoseconds) || nanoseconds >= 1000000000)
        return false;
    identity.birthSeconds = negative ? -int64_t(magnitude) : int64_t(magnitude);
    identity.birthNanoseconds = uint32_t(nanoseconds);
    return true;
}

// The parts of a line between its spaces, as many as the longest line has ("A <name>
// <aside> <device> <inode> <birth>"): a line of more is none of the record's, and is
// not split past them, however many spaces it holds.
struct Tokens {
    static constexpr size_t kMost = 6;
    std::string_view at[kMost];
    size_t count = 0;
    const std::string_view& operator[](size_t i) const { return at[i]; }
    size_t size() const { return count; }
};

bool Split(std::string_view line, Tokens& tokens) {
    for (size_t start = 0;;) {
        if (tokens.count == Tokens::kMost) return false;
        const size_t space = line.find(' ', start);
        tokens.at[tokens.count++] =
            line.substr(start, space == std::string_view::npos ? space : space - start);
        if (space == std::string_view::npos) return true;
        start = space + 1;
    }
}

// One line of the record's body, checked whole; a record of the first form gives an
// identity without its birth.
bool ReadLine(std::string_view text, const Allowed& allowed, int form, Line& line) {
    Tokens tokens;
    if (!Split(text, tokens) || tokens[0].size() != 1) return false;
    line.kind = tokens[0][0];
    size_t names = 1;
    bool identity = true;
    size_t more = 0;  // R: the bytes' count and digest
    switch (line.kind) {
        case 'O':
        case 'A':
            names = 2;
            identity = form < 4;
            break;
        case 'T':
            names = 2;
            identity = false;
            break;
        case 'E':
            // Of this form, with the name it is set aside under.
            if (form >= 4) {
                names = 2;
                identity = false;
            }
            break;
        case 'M':
            // A file made unnoted: this form names none.
            if (form >= 4) return false;
            break;
        case 'F':
            identity = false;
            break;
        case 'R':
            if (form < 4) return false;
            names = 2;
            identity = false;
            more = 2;
            break;
        default:
            return false;
    }
    const size_t identityTokens = form == 1 ? 2 : 3;
    if (tokens.size() != 1 + names + (identity ? identityTokens : 0) + more) return false;
    if (!Unescaped(tokens[1], line.name) || (names == 2 && !Unescaped(tokens[2], line.other))) return false;
    if (more != 0 && (!Number(tokens[3], line.size) || !Hex(tokens[4], line.digest))) return false;
    if (identity) {
        line.identity.present = true;
        line.identity.anyBirth = form == 1;
        if (!Number(tokens[1 + names], line.identity.device) ||
            !Number(tokens[2 + names], line.identity.inode) ||
            (form != 1 && !Birth(tokens[3 + names], line.identity)))
            return false;
    }
    // Only what a run of the set makes: an output and its new file, or below the media
    // folder a file (the folder's own name is a folder's only).
    bool named = false;
    if (line.kind == 'O' || line.kind == 'E' ||
        (line.kind == 'T' && line.name.find('/') == std::string::npos)) {
        named = allowed.IsOutput(line.name);
    } else if (!allowed.mediaName.empty()) {
        named = IsPlainRelative(line.name, allowed.mediaName, line.kind == 'F' ? 1 : 2);
    }
    return named && (names == 1 || IsNameBeside(line.other, FbxLeafOf(line.name)));
}

bool IsZeros(std::string_view text) {
    return text.find_first_not_of('\0') == std::string_view::npos;
}

bool ParseKey(std::string_view hex, RecordKey& key) {
    if (hex.size() != 2 * kKeyBytes) return false;
    for (size_t i = 0; i < hex.size(); ++i) {
        const int digit = HexDigit(hex[i]);
        if (digit < 0) return false;
        key.bytes[i / 2] = static_cast<unsigned char>((key.bytes[i / 2] << 4) | digit);
    }
    return true;
}

// An R line names the file of a T line before it: the rename's proof is that name.
bool RenamesNoted(const RecordRead& record) {
    std::set<std::pair<std::string_view, std::string_view>> made;
    for (const Line& line : record.lines) {
        if (line.kind == 'T') made.emplace(line.name, line.other);
        if (line.kind == 'R' && made.count({line.name, line.other}) == 0) return false;
    }
    return true;
}

constexpr uint64_t kNoEnd = ~uint64_t(0);

// The lines from `offset` on that read as lines of the record, for a damaged record's
// message only: each whose check holds, or with `unchecked` (its key in doubt) each
// that has a check's place.
Parsed CollectReadable(RecordFile& file, uint64_t offset, int form, bool unchecked, const Allowed& allowed,
                       RecordRead& record) {
    while (offset != kNoEnd) {
        std::string_view text;
        const RecordFile::Got got = file.LineAt(offset, text);
        if (got == RecordFile::Got::eFailed) return Parsed::eUnreadable;
        if (got == RecordFile::Got::eEnd) break;
        std::string_view line;
        if (got == RecordFile::Got::eLine &&
            (unchecked ? text.size() > kCheckLength && text[text.size() - kCheckLength] == ' '
                       : Verified(record.key, offset, text, line))) {
            if (unchecked) line = text.substr(0, text.size() - kCheckLength);
            Line read;
            if (ReadLine(line, allowed, form, read)) record.lines.push_back(std::move(read));
        }
        const uint64_t end = file.NextEnd(offset);
        if (file.Error() != 0) return Parsed::eUnreadable;
        offset = end == kNoEnd ? kNoEnd : end + 1;
    }
    return Parsed::eDamaged;
}

// What follows the first line at `at` whose check does not hold. A tear leaves no
// line that holds after it (an append goes after the last line, and a failed one is
// cut back): a later line that holds under the record's key is damage, which keeps
// the record, not a tail. The one line written after a failed mark that could not be
// cut off, "state 0" at the place past a whole mark, takes the mark back.
Parsed ReadTail(RecordFile& file, uint64_t at, int form, const Allowed& allowed, RecordRead& record) {
    std::string_view text;
    std::string_view line;
    uint64_t from = at;
    const uint64_t cancelAt = at + kLongestStateLine;
    RecordFile::Got got = file.LineAt(cancelAt, text);
    if (got == RecordFile::Got::eFailed) return Parsed::eUnreadable;
    if (got == RecordFile::Got::eLine && Verified(record.key, cancelAt, text, line) && line == "state 0") {
        record.committed = false;
        from = cancelAt + text.size() + 1;
    }
    for (uint64_t offset = from; offset != kNoEnd;) {
        got = file.LineAt(offset, text);
        if (got == RecordFile::Got::eFailed) return Parsed::eUnreadable;
        if (got == RecordFile::Got::eEnd) break;
        if (offset != at && got == RecordFile::Got::eLine && Verified(record.key, offset, text, line))
            return CollectReadable(file, offset, form, false, allowed, record);
        const uint64_t end = file.NextEnd(offset);
        if (file.Error() != 0) return Parsed::eUnreadable;
        offset = end == kNoEnd ? kNoEnd : end + 1;
    }
    return RenamesNoted(record) ? Parsed::eWhole : Parsed::eDamaged;
}

// The third form and this one, sealed line by line.
Parsed ReadSealedForm(RecordFile& file, int form, const Allowed& allowed, RecordRead& record) {
    record.form = form;
    RecordKey& key = record.key;
    std::string_view header;
    std::string_view body;
    RecordFile::Got got = file.LineAt(0, header);
    if (got == RecordFile::Got::eFailed) return Parsed::eUnreadable;
    const bool formed = got == RecordFile::Got::eLine && header.size() + 1 == kHeaderLength;
    if (!formed || !ParseKey(header.substr(kHeaderStart.size(), 2 * kKeyBytes), key) ||
        !Verified(key, 0, header, body)) {
        // The header is on the disk whole before anything is made, and a whole one holds:
        // one cut short is torn, whatever follows it (zeros, an earlier record's bytes),
        // and its run had moved nothing. One of its whole length that does not hold,
        // with more after it, was changed since: damage.
        if (!formed) return Parsed::eTorn;
        const bool more = !file.ZerosFrom(kHeaderLength);
        if (file.Error() != 0) return Parsed::eUnreadable;
        if (!more) return Parsed::eTorn;
        return CollectReadable(file, kHeaderLength, form, true, allowed, record);
    }
    for (uint64_t offset = kHeaderLength;;) {
        std::string_view text;
        got = file.LineAt(offset, text);
        if (got == RecordFile::Got::eFailed) return Parsed::eUnreadable;
        if (got == RecordFile::Got::eEnd) break;
        std::string_view line;
        if (got == RecordFile::Got::eUnended) {
            // Past the longest line a run writes, yet ended: no tear's, which ends in a
            // line cut short, but damage.
            const bool ended = file.NextEnd(offset) != kNoEnd;
            if (file.Error() != 0) return Parsed::eUnreadable;
            if (ended) return CollectReadable(file, offset, form, false, allowed, record);
            return ReadTail(file, offset, form, allowed, record);
        }
        if (!Verified(key, offset, text, line)) return ReadTail(file, offset, form, allowed, record);
        offset += text.size() + 1;
        if (line == "state 0" || line == "state 1") {
            record.committed = line.back() == '1';
            continue;
        }
        Line read;
        if (!ReadLine(line, allowed, form, read)) {
            CollectReadable(file, offset, form, false, allowed, record);
            return file.Error() != 0 ? Parsed::eUnreadable : Parsed::eDamaged;
        }
        record.lines.push_back(std::move(read));
    }
    return RenamesNoted(record) ? Parsed::eWhole : Parsed::eDamaged;
}

// The first and second forms: the header, "state 0|1", the lines and "end", each
// append written over the "end" line.
Parsed ReadEarlierForm(std::string_view text, int form, const Allowed& allowed, RecordRead& record) {
    record.form = form;
    text.remove_prefix(kFirstFormHeader.size());
    constexpr std::string_view kState = "state ";
    bool stateRead = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view body = text.substr(0, end);
        // A line without its end, or bytes a power cut left as zeros: the append it
        // began was not on the disk, so its step was never taken.
        if (end == std::string_view::npos || body.find('\0') != std::string_view::npos)
            return stateRead ? Parsed::eWhole : Parsed::eTorn;
        text.remove_prefix(end + 1);
        if (!stateRead) {
            if (body.size() != kState.size() + 1 || body.substr(0, kState.size()) != kState ||
                (body.back() != '0' && body.back() != '1'))
                return Parsed::eDamaged;
            record.committed = body.back() == '1';
            stateRead = true;
            continue;
        }
        if (body == "end") return IsZeros(text) ? Parsed::eWhole : Parsed::eDamaged;
        Line line;
        if (ReadLine(body, allowed, form, line)) {
            record.lines.push_back(std::move(line));
            continue;
        }
        // The last line, all but its first bytes the "end" an append began over (one
        // to three of them landed): the append's tail.
        if (IsZeros(text) && body.size() == 3) return Parsed::eWhole;
        return Parsed::eDamaged;
    }
    return stateRead ? Parsed::eWhole : Parsed::eTorn;
}

}  // namespace

RecordFile::Got RecordFile::LineAt(uint64_t offset, std::string_view& line) {
    const bool inWindow = offset >= mStart && offset - mStart <= mWindow.size();
    if ((!inWindow || (!mReachesEnd && mStart + mWindow.size() - offset < kLongestLine)) && !Load(offset))
        return Got::eFailed;
    const size_t from = size_t(offset - mStart);
    if (from == mWindow.size()) return Got::eEnd;
    const size_t end = std::string_view(mWindow).substr(0, from + kLongestLine).find('\n', from);
    if (end == std::string_view::npos) return Got::eUnended;
    line = std::string_view(mWindow).substr(from, end - from);
    return Got::eLine;
}

uint64_t RecordFile::NextEnd(uint64_t offset) {
    for (;;) {
        const bool inWindow = offset >= mStart && offset - mStart < mWindow.size();
        if (!inWindow && !Load(offset)) return kNoEnd;
        const size_t end = mWindow.find('\n', size_t(offset - mStart));
        if (end != std::string::npos) return mStart + end;
        if (mReachesEnd) return kNoEnd;
        offset = mStart + mWindow.size();
    }
}

bool RecordFile::ZerosFrom(uint64_t offset) {
    for (;;) {
        if (!Load(offset)) return false;
        if (!IsZeros(mWindow)) return false;
        if (mReachesEnd) return true;
        offset += mWindow.size();
    }
}

bool RecordFile::ReadAll(std::string& text, size_t most, bool& tooLarge) {
    text.clear();
    tooLarge = false;
    for (uint64_t offset = 0;; offset += mWindow.size()) {
        if (!Load(offset)) return false;
        if (text.size() + mWindow.size() > most) {
            tooLarge = true;
            return true;
        }
        text += mWindow;
        if (mReachesEnd) return true;
    }
}

bool RecordFile::ReadStart(std::string& first, size_t most) {
    if (!Load(0)) return false;
    first.assign(mWindow, 0, std::min(most, mWindow.size()));
    return true;
}

bool RecordFile::Load(uint64_t offset) {
    mWindow.resize(2 * kLongestLine);
    const int64_t got = platform::ReadAt(mDescriptor, offset, mWindow.data(), mWindow.size());
    if (got < 0) {
        mError = platform::LastError() != 0 ? platform::LastError() : EIO;
        mWindow.clear();
        mStart = 0;
        mReachesEnd = false;
        return false;
    }
    mWindow.resize(size_t(got));
    mStart = offset;
    mReachesEnd = uint64_t(got) < 2 * kLongestLine;
    return true;
}

Parsed ReadRecord(RecordFile& file, const Allowed& allowed, RecordRead& record) {
    // The first bytes, which tell the form (the window moves as the file is read on).
    std::string first;
    if (!file.ReadStart(first, 2 * kHeaderLength)) return Parsed::eUnreadable;
    // Cut short as it was made (the start of a header, then nothing or the zeros a power
    // cut left): its run had moved nothing.
    const std::string_view landed = std::string_view(first).substr(0, first.find('\0'));
    if (landed.size() < kHeaderStart.size()) {
        const bool zeros = file.ZerosFrom(landed.size());
        if (file.Error() != 0) return Parsed::eUnreadable;
        for (const std::string_view start :
             {kHeaderStart, kThirdFormStart, kFirstFormHeader, kSecondFormHeader})
            if (zeros && start.substr(0, landed.size()) == landed) return Parsed::eTorn;
    }
    const std::string_view text = first;
    if (text.substr(0, kHeaderStart.size()) == kHeaderStart) return ReadSealedForm(file, 4, allowed, record);
    if (text.substr(0, kThirdFormStart.size()) == kThirdFormStart)
        return ReadSealedForm(file, 3, allowed, record);
    for (const int form : {1, 2}) {
        const std::string_view header = form == 1 ? kFirstFormHeader : kSecondFormHeader;
        if (text.substr(0, header.size()) != header) continue;
        // Builds that wrote these forms never wrote one past 16 MiB: a larger file is none.
        constexpr size_t kLargestEarlierRecord = size_t(16) << 20;
        std::string whole;
        bool tooLarge = false;
        if (!file.ReadAll(whole, kLargestEarlierRecord, tooLarge)) return Parsed::eUnreadable;
        if (tooLarge) return Parsed::eForeign;
        return ReadEarlierForm(whole, form, allowed, record);
    }
    return Parsed::eForeign;
}

}  // namespace vuvuvu::journal
