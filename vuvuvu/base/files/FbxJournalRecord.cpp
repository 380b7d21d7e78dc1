/*
 * Writes names and file identities as space-separated fields of a text record, and reads such a
 * record back, strictly. ReadRecord checks the header, then the state line, then gives each
 * further line to ReadLine, which splits it, decodes its names and matches them against what
 * Allowed permits. The Append functions put a space before each field, so their caller writes the
 * line's kind letter first and its newline last. Whatever they escape or format, Unescaped, Number
 * and Birth must accept, so the two halves change together.
 */
#include "vuvuvu/base/files/internal/FbxJournalRecord.h"

#include <cstring>

#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/files/internal/FbxSetAside.h"

namespace vuvuvu::journal {

namespace {

constexpr std::string_view kFirstFormHeader = "vuvuvu commit journal 1\n";
// The array's size counts its closing NUL, which is no part of a name.
constexpr size_t kEndingLength = sizeof kFbxNameBesideEnding - 1;

void AppendNumber(std::string& text, uint64_t number) {
    text += ' ';
    text += std::to_string(number);
}

}  // namespace

bool IsPlainPart(std::string_view part) {
    return platform::IsPlainName(part.data(), part.size());
}

// Walks the parts between slashes, each of which must be plain, and counts them. With `first`
// "media" and `fewest` 2, "media/a.png" passes with two parts, while "media" alone is too short
// and "other/a.png" fails at its first part. An empty `first` lets any plain part lead.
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
    // The length is tested first, or the subtraction would wrap for a short name. Only the shape
    // is checked, a dot and then ASCII letters or digits, as the characters after the dot differ
    // from name to name.
    if (name.size() < kEndingLength || name[name.size() - kEndingLength] != '.') return false;
    for (char c : name.substr(name.size() - kEndingLength + 1)) {
        const bool alphanumeric = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!alphanumeric) return false;
    }
    return true;
}

bool IsNameBeside(std::string_view beside, std::string_view leaf) {
    const std::string leafText(leaf);
    // A set-aside name may keep just the start of the leaf, so the expected length comes from the
    // same function that cuts it when such a name is built.
    const size_t kept = FbxNameBesideKept(leafText.c_str());
    return beside.size() == kept + kEndingLength && beside.compare(0, kept, leaf.substr(0, kept)) == 0 &&
           EndsAsSetAside(beside);
}

void AppendName(std::string& text, std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    text += ' ';
    for (char c : name) {
        // Unsigned, or a byte of 0x80 and above could be negative, pass for a control character
        // and index kHex below zero. Escaping spaces and newlines keeps a name to one field of one
        // line, and escaping '%' keeps decoding unambiguous: "a b%" becomes "a%20b%25".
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

Identity IdentityFrom(const platform::FileStatus& status) {
    Identity identity;
    identity.present = true;
    identity.folder = status.isFolder;
    identity.device = status.device;
    identity.inode = status.inode;
    identity.hasBirth = status.hasBirth;
    // Zero where the system gives no birth time, so that nothing left in the status is taken for
    // one.
    identity.birthSeconds = status.hasBirth ? status.birthSeconds : 0;
    identity.birthNanoseconds = status.hasBirth ? status.birthNanoseconds : 0;
    return identity;
}

Identity IdentityOf(const std::string& path) {
    platform::FileStatus status;
    // A link is described itself, not what it points to. Any failure, not just a missing file,
    // gives the default Identity.
    if (!platform::StatPathNoFollow(path.c_str(), status)) return Identity();
    return IdentityFrom(status);
}

void AppendIdentity(std::string& text, const Identity& identity) {
    AppendNumber(text, identity.device);
    AppendNumber(text, identity.inode);
    if (!identity.hasBirth) {
        text += " -";
        return;
    }
    text += ' ';
    text += std::to_string(identity.birthSeconds);
    text += '.';
    // A plain count without leading zeros, not a decimal fraction: "5.7" is five seconds and 7
    // nanoseconds, and Birth reads it so.
    text += std::to_string(identity.birthNanoseconds);
}

bool Allowed::IsOutput(std::string_view name) const {
    // The list ends at a null pointer and may itself be null, which allows no output. A listed
    // name still has to be a plain part.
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
        // Both digits must be there: in "%41" the last index is 2 and passes, "%4" is refused.
        // Lowercase hex is refused too, as AppendName writes uppercase.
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
        // Tested before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 just
        // reaches UINT64_MAX, while a 6 is refused.
        if (number > (UINT64_MAX - digit) / 10) return false;
        number = number * 10 + digit;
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
    // The bound on the magnitude keeps both the cast and the negation below in range. "-3.250"
    // gives -3 seconds and 250 nanoseconds.
    if (!Number(seconds, magnitude) || magnitude > uint64_t(INT64_MAX) ||
        !Number(token.substr(dot + 1), nanoseconds) || nanoseconds >= 1000000000)
        return false;
    identity.birthSeconds = negative ? -int64_t(magnitude) : int64_t(magnitude);
    identity.birthNanoseconds = uint32_t(nanoseconds);
    return true;
}

std::vector<std::string_view> Tokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    size_t start = 0;
    // Runs at `start == size` too, so an empty line gives one empty token, which lets ReadLine
    // look at the first unasked, and a trailing space gives an empty last one, which upsets the
    // count.
    while (start <= line.size()) {
        const size_t space = line.find(' ', start);
        tokens.push_back(line.substr(start, space == std::string_view::npos ? space : space - start));
        if (space == std::string_view::npos) break;
        start = space + 1;
    }
    return tokens;
}

// One line of the record's body, checked whole.
bool ReadLine(std::string_view text, const Allowed& allowed, Line& line) {
    const std::vector<std::string_view> tokens = Tokens(text);
    if (tokens[0].size() != 1) return false;
    line.kind = tokens[0][0];
    size_t names = 1;
    bool identity = true;
    switch (line.kind) {
        case 'O':
        case 'A':
            names = 2;
            break;
        case 'T':
            names = 2;
            identity = false;
            break;
        case 'E':
        case 'M':
            break;
        case 'F':
            identity = false;
            break;
        default:
            return false;
    }
    // An identity takes three fields: device, inode and birth. So 'O' and 'A' need 6 tokens, 'E'
    // and 'M' 5, 'T' 3 and 'F' 2; the indexing below relies on this count.
    if (tokens.size() != 1 + names + (identity ? 3 : 0)) return false;
    if (!Unescaped(tokens[1], line.name) || (names == 2 && !Unescaped(tokens[2], line.other))) return false;
    if (identity) {
        line.identity.present = true;
        if (!Number(tokens[1 + names], line.identity.device) ||
            !Number(tokens[2 + names], line.identity.inode) || !Birth(tokens[3 + names], line.identity))
            return false;
    }
    // Only what a run of the set makes: an output and its new file, or below the media
    // folder a file (the folder's own name is a folder's only).
    bool named = false;
    // A 'T' line serves both places, and the slash tells them apart: without one the name must be
    // an output, with one it must lie below the media folder. With no media name set, every line
    // of the second sort is refused.
    if (line.kind == 'O' || line.kind == 'E' ||
        (line.kind == 'T' && line.name.find('/') == std::string::npos)) {
        named = allowed.IsOutput(line.name);
    } else if (!allowed.mediaName.empty()) {
        named = IsPlainRelative(line.name, allowed.mediaName, line.kind == 'F' ? 1 : 2);
    }
    // The second name is a bare leaf in the first one's folder. Matching it against the decoded
    // leaf also rules out a slash, so it cannot lead to another folder.
    return named && (names == 1 || IsNameBeside(line.other, FbxLeafOf(line.name)));
}

bool IsZeros(std::string_view text) {
    return text.find_first_not_of('\0') == std::string_view::npos;
}

// A record cut short as it was made: the start of the header, or bytes a power cut
// left unwritten (zeros).
bool IsTorn(std::string_view text) {
    // Empty text counts as torn, being a start of the header of length zero.
    return (text.size() < kHeader.size() && kHeader.substr(0, text.size()) == text) || IsZeros(text);
}

}  // namespace

// Fills `record` as it goes, so after eDamaged it may hold the lines before the bad one: go by the
// result first. A header with no complete line after it is eWhole, with no lines and `committed`
// as the caller left it.
Parsed ReadRecord(std::string_view text, const Allowed& allowed, RecordRead& record) {
    if (IsTorn(text) || text.substr(0, kFirstFormHeader.size()) == kFirstFormHeader) return Parsed::eDamaged;
    if (text.substr(0, kHeader.size()) != kHeader) return Parsed::eForeign;
    text.remove_prefix(kHeader.size());
    bool stateRead = false;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view body = text.substr(0, end);
        // A torn tail (a line without its end, or bytes a power cut left as zeros):
        // the append it began was not on the disk, so its step was never taken.
        if (end == std::string_view::npos || body.find('\0') != std::string_view::npos) break;
        text.remove_prefix(end + 1);
        if (!stateRead) {
            // The state line is fixed but for its last character, the one before the newline in
            // kStateBefore. The length is tested before `back()`, which an empty body must not
            // reach.
            if (body.substr(0, kStateBefore.size() - 2) != kStateBefore.substr(0, kStateBefore.size() - 2) ||
                body.size() != kStateBefore.size() - 1 || (body.back() != '0' && body.back() != kCommitted))
                return Parsed::eDamaged;
            record.committed = body.back() == kCommitted;
            stateRead = true;
            continue;
        }
        // Only zeros, or nothing, may follow the end line; `text` has already moved past it.
        if (body == kEnd.substr(0, kEnd.size() - 1)) return IsZeros(text) ? Parsed::eWhole : Parsed::eDamaged;
        Line line;
        if (!ReadLine(body, allowed, line)) return Parsed::eDamaged;
        record.lines.push_back(std::move(line));
    }
    // Also reached without an end line, when the text runs out or its tail is torn: the lines read
    // up to there stand.
    return Parsed::eWhole;
}

}  // namespace vuvuvu::journal
