#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define VUVUVU_ASCII_SSE2 1
#endif

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

// ---------------------------------------------------------------- version line

// A cursor that reads the line the way the scanf conversions %c, %s and %d do.
struct LineScanner {
    const char* at;
    const char* end;

    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    void SkipSpace() {
        while (at < end && IsSpace(*at)) ++at;
    }
    bool Char(char& c) {
        if (at >= end) return false;
        c = *at++;
        return true;
    }
    bool Word(const char*& start, int64_t& length) {
        SkipSpace();
        start = at;
        while (at < end && !IsSpace(*at)) ++at;
        length = at - start;
        return length > 0;
    }
    // Numbers that do not fit an int32 do not match.
    bool Int(int32_t& value) {
        SkipSpace();
        bool negative = false;
        if (at < end && (*at == '+' || *at == '-')) negative = *at++ == '-';
        if (at >= end || *at < '0' || *at > '9') return false;
        int64_t magnitude = 0;
        while (at < end && *at >= '0' && *at <= '9') {
            magnitude = magnitude * 10 + (*at++ - '0');
            if (magnitude > int64_t(INT32_MAX) + 1) return false;
        }
        int64_t signedValue = negative ? -magnitude : magnitude;
        if (signedValue > INT32_MAX || signedValue < INT32_MIN) return false;
        value = int32_t(signedValue);
        return true;
    }
};

bool WordIs(const char* start, int64_t length, const char* word, bool ignoreCase) {
    if (int64_t(std::strlen(word)) != length) return false;
    for (int64_t i = 0; i < length; ++i) {
        char a = start[i], b = word[i];
        if (ignoreCase) {
            a = FbxAsciiToLower(a);
            b = FbxAsciiToLower(b);
        }
        if (a != b) return false;
    }
    return true;
}

struct VersionParts {
    char lead = 0;
    const char* word = nullptr;
    int64_t wordLength = 0;
    int32_t major = 0, minor = 0, revision = 0;
    char separator1 = 0, separator2 = 0;
    const char* project = nullptr;
    int64_t projectLength = 0;
    const char* file = nullptr;
    int64_t fileLength = 0;
};

// "%c %s %d%c%d%c%d %s %s" (three numbers) or "%c %s %d%c%d %s %s".
bool ScanVersionLine(const char* line, int64_t length, bool threeNumbers, VersionParts& parts) {
    LineScanner s{line, line + length};
    if (!s.Char(parts.lead)) return false;
    if (!s.Word(parts.word, parts.wordLength)) return false;
    if (!s.Int(parts.major) || !s.Char(parts.separator1) || !s.Int(parts.minor)) return false;
    parts.separator2 = '.';
    parts.revision = 0;
    if (threeNumbers && (!s.Char(parts.separator2) || !s.Int(parts.revision))) return false;
    return s.Word(parts.project, parts.projectLength) && s.Word(parts.file, parts.fileLength);
}

int32_t FilmboxVersion(int32_t major, int32_t minor) {
    static const struct {
        int32_t major, minor, version;
    } kFilmbox[] = {{1, 5, 1000}, {2, 7, 2001}, {3, 0, 3000}, {4, 0, 4000}, {4, 1, 4001}, {4, 5, 4050}};
    for (const auto& entry : kFilmbox) {
        if (entry.major == major && entry.minor == minor) return entry.version;
    }
    return -1;
}

// ---------------------------------------------------------------- characters

enum CharClass : unsigned char {
    kPlain = 0,
    kQuote = 1,
    kOpen = 2,
    kClose = 3,
    kLineEnd = 4,
};

struct CharTable {
    unsigned char classes[256] = {};
    constexpr CharTable() {
        classes[unsigned('"')] = kQuote;
        classes[unsigned('{')] = kOpen;
        classes[unsigned('}')] = kClose;
        classes[unsigned('\n')] = kLineEnd;
        classes[unsigned('\r')] = kLineEnd;
    }
};
constexpr CharTable kStatementChars;

// The end of the run of plain characters from i: the first quote, brace or line end, or
// size. Sixteen at a time where the processor allows; most of a large block is one run
// per line.
inline int64_t PlainRunEnd(const char* data, int64_t i, int64_t size) {
#ifdef VUVUVU_ASCII_SSE2
    const __m128i quote = _mm_set1_epi8('"'), open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}');
    const __m128i lineFeed = _mm_set1_epi8('\n'), carriageReturn = _mm_set1_epi8('\r');
    for (; i + 16 <= size; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(v, open), _mm_cmpeq_epi8(v, close));
        const __m128i lines = _mm_or_si128(_mm_cmpeq_epi8(v, lineFeed), _mm_cmpeq_epi8(v, carriageReturn));
        const unsigned mask =
            unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(braces, lines), _mm_cmpeq_epi8(v, quote))));
        if (mask != 0) return i + std::countr_zero(mask);
    }
#endif
    while (i < size && kStatementChars.classes[static_cast<unsigned char>(data[i])] == kPlain) ++i;
    return i;
}

// Characters a token's scan stops at; every other one is part of the token.
struct TokenStops {
    bool stops[256] = {};
    constexpr TokenStops() {
        for (char c : {'"', '\n', '\r', ',', ':', '@', ' ', '\t', '\0', '&'})
            stops[static_cast<unsigned char>(c)] = true;
    }
};
constexpr TokenStops kTokenStops;

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}
inline bool IsBlankOrBreak(char c) {
    return IsBlank(c) || c == '\n' || c == '\r';
}

int64_t LastLineStart(const char* text, int64_t from, int64_t length) {
    int64_t lineStart = length;
    while (lineStart > from && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
    return lineStart;
}

// Where a comment starts on the last line of text[from, length): a ';' outside quotes
// that starts a token; length when the line has none.
int64_t TrailingCommentStart(const char* text, int64_t from, int64_t length) {
    const int64_t lineStart = LastLineStart(text, from, length);
    bool quoted = false;
    for (int64_t i = lineStart; i < length; ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (!quoted && text[i] == ';' && (i == lineStart || IsBlank(text[i - 1]))) return i;
    }
    return length;
}

// Whether the last character of text[from, length) lies inside a quoted text, one that
// a quote closes after it or one that its line's end closes.
bool EndsQuoted(const char* text, int64_t from, int64_t length) {
    bool quoted = false;
    for (int64_t i = LastLineStart(text, from, length); i < length - 1; ++i) quoted ^= text[i] == '"';
    return quoted;
}

constexpr char kEndOfTextMark = '\x1A';

// Reads start small, as most blocks are short, and double up to the largest chunk.
constexpr int64_t kFirstReadChunk = 1 << 12;
constexpr int64_t kReadChunk = 1 << 16;

// Reads a channel forward in chunks from a position.
class ChunkReader {
public:
    ChunkReader(FbxFileChannel* channel, int64_t position) : mChannel(channel), mBase(position) {
        Reposition(position);
    }
    ChunkReader(const ChunkReader&) = delete;
    ChunkReader& operator=(const ChunkReader&) = delete;

    // False at the end of the data.
    bool Fill() {
        if (mIndex < mSize) return true;
        if (mExhausted) return false;
        mBase += mSize;
        mIndex = 0;
        // The buffer grows with the reads: a short block never takes the largest.
        if (mChunk > mCapacity) {
            mBuffer.reset(static_cast<char*>(FbxAllocMemory(uint64_t(mChunk))));
            mCapacity = mChunk;
        }
        mSize = int64_t(mChannel->Read(mBuffer.get(), uint64_t(mChunk)));
        mChunk = std::min(mChunk * 2, kReadChunk);
        if (mSize <= 0) {
            mSize = 0;
            mExhausted = true;
            return false;
        }
        return true;
    }
    void Reposition(int64_t position) {
        if (position >= mBase && position <= mBase + mSize && mSize > 0) {
            mIndex = position - mBase;
            return;
        }
        mExhausted = mChannel->Seek(position) != 0;
        mBase = position;
        mSize = 0;
        mIndex = 0;
    }

    const char* Data() const { return mBuffer.get(); }
    int64_t Index() const { return mIndex; }
    int64_t Size() const { return mSize; }
    int64_t Offset() const { return mBase + mIndex; }
    // File offset of a byte of the current chunk.
    int64_t OffsetOf(int64_t index) const { return mBase + index; }
    void Advance(int64_t n) { mIndex += n; }

private:
    FbxFileChannel* mChannel;
    FbxOwnedBlock<char> mBuffer;
    int64_t mBase;
    int64_t mSize = 0;
    int64_t mIndex = 0;
    int64_t mChunk = kFirstReadChunk;
    int64_t mCapacity = 0;
    bool mExhausted = false;
};

// Nested blocks being scanned, innermost last, for noting their extents.
struct OpenBlocks {
    int64_t starts[kFbxAsciiMaxBlockDepth + 1];
    int32_t count = 0;
};

// Blocks still open at the end of the file are cut short: later scans that meet them
// stop there, without reading the rest of the file again.
void NoteUnclosed(const OpenBlocks& open, FbxAsciiBlockExtents& extents) {
    for (int32_t k = 0; k < open.count; ++k) extents.Note(open.starts[k], FbxAsciiBlockExtents::kUnclosed);
}

// Where a gathering that met the end of the file at `end` stopped; `ownBrace` is the
// opening brace of the block gathered, -1 for a section's root.
FbxCutShort CutAt(int64_t end, bool quoted, const OpenBlocks& open, int64_t ownBrace) {
    using Where = FbxCutShort::Where;
    FbxCutShort cut;
    cut.fileEnd = end;
    if (quoted) {
        cut.where = Where::eInsideQuote;
    } else if (open.count > 0 || ownBrace >= 0) {
        cut.where = Where::eInsideBlock;
        cut.at = open.count > 0 ? open.starts[open.count - 1] - 1 : ownBrace;
    } else {
        cut.where = Where::eInsideLine;
    }
    return cut;
}

}  // namespace

// ---------------------------------------------------------------- version line

bool FbxParseAsciiVersionLine(const char* line, int32_t& version) {
    if (!line) return false;
    int64_t length = 0;
    while (length < 63 && line[length] != '\0') ++length;
    VersionParts parts;
    bool threeNumbers = ScanVersionLine(line, length, true, parts);
    if (!threeNumbers && !ScanVersionLine(line, length, false, parts)) return false;
    if (parts.lead != ';' || parts.separator1 != '.' || parts.separator2 != '.') return false;
    if (!WordIs(parts.project, parts.projectLength, "project", true) ||
        !WordIs(parts.file, parts.fileLength, "file", true)) {
        return false;
    }
    if (parts.major < 0 || parts.minor < 0 || parts.minor > 9) return false;
    if (parts.revision < 0 || parts.revision > 99) return false;
    // The version must fit an int32.
    if (parts.major > (INT32_MAX - 999) / 1000) return false;
    if (!threeNumbers && WordIs(parts.word, parts.wordLength, "Filmbox", false)) {
        int32_t mapped = FilmboxVersion(parts.major, parts.minor);
        if (mapped >= 0) {
            version = mapped;
            return true;
        }
    }
    version = parts.major * 1000 + parts.minor * 100 + parts.revision;
    return true;
}

bool FbxCheckAsciiHeader(FbxFileChannel* channel, int32_t& version) {
    if (!channel) return false;
    int64_t start = channel->Tell();
    char line[64] = {};
    bool found = channel->ReadLine(line, int32_t(sizeof line)) != nullptr;
    channel->Seek(start);
    return found && FbxParseAsciiVersionLine(line, version);
}

// ---------------------------------------------------------------- extents

FbxAsciiBlockExtents::FbxAsciiBlockExtents(int64_t fileSize)
    : mLimit(std::clamp<int64_t>(fileSize / 64, 1024, INT32_MAX / 2)) {}

int64_t FbxAsciiBlockExtents::EndOf(int64_t contentStart) const {
    const Extent* first = mKnown.begin();
    const Extent* last = mKnown.end();
    const Extent* found = std::lower_bound(
        first, last, contentStart, [](const Extent& e, int64_t start) { return e.contentStart < start; });
    return found != last && found->contentStart == contentStart ? found->end : -1;
}

void FbxAsciiBlockExtents::Note(int64_t contentStart, int64_t end) {
    if (end - contentStart < kMinimumSpan) return;
    if (int64_t(mKnown.Count()) + mPending.Count() >= mLimit) return;
    mPending.Append(Extent{contentStart, end});
}

void FbxAsciiBlockExtents::Commit() {
    if (mPending.IsEmpty()) return;
    for (const Extent& e : mPending) mKnown.Append(e);
    mPending.Resize(0);
    auto byStart = [](const Extent& a, const Extent& b) { return a.contentStart < b.contentStart; };
    std::sort(mKnown.begin(), mKnown.end(), byStart);
    // A block may be noted by two scans that both met it unknown.
    Extent* kept = std::unique(mKnown.begin(), mKnown.end(), [](const Extent& a, const Extent& b) {
        return a.contentStart == b.contentStart;
    });
    mKnown.Resize(int32_t(kept - mKnown.begin()), true);
}

void FbxAsciiBlockExtents::Clear() {
    mKnown.Resize(0);
    mPending.Resize(0);
}

// ---------------------------------------------------------------- statement

FbxAsciiStatement::~FbxAsciiStatement() = default;

void FbxAsciiStatement::Clear() {
    NoteChanged();
    mLength = 0;
    mEnded = false;
    mWhole = true;
    mCut = FbxCutShort();
    mMarkers.Resize(0, true);
}

void FbxAsciiStatement::ReleaseLargeRoom() {
    // Room a large array's text made stays through the small blocks between arrays, so
    // that the next array grows nothing; past a bound its pages would weigh more, held
    // while the later arrays are decoded, than making it again.
    if (mCapacity <= kKeptCapacity) return;
    if (mCapacity <= kArrayRoomCapacity && mLength <= kKeptCapacity / 2) return;
    Clear();
    mText.reset();
    mCapacity = 0;
    mCounted = 0;
}

void FbxAsciiStatement::Reserve(int64_t n) {
    if (n <= mCounted) return;
    // Filled from the front: the line counts the room written, a step ahead, not the
    // room doubling gave the block.
    const auto ahead = [n](int64_t capacity) { return std::min(capacity, n + kCountedAhead); };
    if (n <= mCapacity) {
        FbxUseMemory(mText.get(), size_t(ahead(mCapacity)));
        mCounted = ahead(mCapacity);
        return;
    }
    int64_t capacity = mCapacity ? mCapacity : kInitialCapacity;
    while (capacity < n) capacity *= 2;
    FbxOwnedBlock<char> grown(
        static_cast<char*>(FbxAllocMemoryInUse(size_t(capacity), size_t(ahead(capacity)))));
    if (mLength > 0) std::memcpy(grown.get(), mText.get(), size_t(mLength));
    mText = std::move(grown);
    mCapacity = capacity;
    mCounted = ahead(capacity);
}

void FbxAsciiStatement::Append(const char* bytes, int64_t n) {
    if (n <= 0) return;
    Reserve(mLength + n + 1);
    std::memcpy(mText.get() + mLength, bytes, size_t(n));
    mLength += n;
}

void FbxAsciiStatement::Read(FbxFileChannel* channel, int64_t start, int32_t depth,
                             FbxAsciiBlockExtents* extents, bool stopAtFirstMarker) {
    Clear();
    // No room is made from a block's known span: a parent's span takes in all its
    // children, whose text is cut out. A statement kept across blocks grows only while
    // the largest block so far is read.
    Reserve(kInitialCapacity);
    mText.get()[0] = '\0';
    if (!channel || !channel->RootIsOpen() || start < 0) return;

    ChunkReader reader(channel, start);
    OpenBlocks open;
    // Nesting below this block; braces deeper than can ever be entered are counted only.
    int64_t nested = 0;
    // A section's root block starts a line; every deeper block starts right after its
    // opening brace, mid-line, as its parent's scan saw it there. Taken for a line start,
    // a ';' right after the brace would read as a comment hiding the closing brace, and
    // the block would run on into its parent's later records.
    bool lineStart = depth == 0;
    bool leadingBlanks = false;
    bool comment = false;
    bool quoted = false;
    bool done = false;
    // A nested block met here was known to run into the end of the file.
    bool runsOut = false;

    while (!done && reader.Fill()) {
        // Set when a known nested block was stepped over: reading goes on at its end.
        bool jumped = false;
        const char* data = reader.Data();
        int64_t i = reader.Index();
        const int64_t size = reader.Size();
        while (i < size) {
            char c = data[i];
            if (lineStart) {
                if (IsBlankOrBreak(c)) {
                    leadingBlanks = true;
                    ++i;
                    continue;
                }
                lineStart = false;
                if (c == ';') {
                    comment = true;
                    ++i;
                    continue;
                }
                if (nested == 0 && leadingBlanks) Append(" ", 1);
                leadingBlanks = false;
            }
            if (comment) {
                const char* stop = data + i;
                while (stop < data + size && *stop != '\n' && *stop != '\r') ++stop;
                i = stop - data;
                if (i < size) {
                    comment = false;
                    lineStart = true;
                    ++i;
                }
                continue;
            }
            // Runs of plain characters in one go.
            int64_t run = i;
            if (quoted) {
                while (run < size && data[run] != '"' && data[run] != '\n' && data[run] != '\r') ++run;
            } else {
                run = PlainRunEnd(data, run, size);
            }
            if (nested == 0) Append(data + i, run - i);
            i = run;
            if (i >= size) break;
            c = data[i];
            switch (kStatementChars.classes[static_cast<unsigned char>(c)]) {
                case kQuote:
                    quoted = !quoted;
                    if (nested == 0) Append(&c, 1);
                    ++i;
                    break;
                case kLineEnd:
                    // A quoted text never runs past its line.
                    quoted = false;
                    if (nested == 0) Append(&c, 1);
                    lineStart = true;
                    ++i;
                    break;
                case kOpen: {
                    int64_t contentStart = reader.OffsetOf(i + 1);
                    ++i;
                    if (nested == 0) {
                        mMarkers.Append(Marker{mLength, contentStart});
                        if (stopAtFirstMarker) {
                            done = true;
                            break;
                        }
                    }
                    int64_t end = extents ? extents->EndOf(contentStart) : -1;
                    if (end == FbxAsciiBlockExtents::kUnclosed) {
                        runsOut = true;
                        done = true;
                        break;
                    }
                    if (end > contentStart) {
                        reader.Reposition(end);
                        jumped = true;
                        break;
                    }
                    ++nested;
                    if (depth + nested <= kFbxAsciiMaxBlockDepth && open.count < kFbxAsciiMaxBlockDepth + 1) {
                        open.starts[open.count++] = contentStart;
                    }
                    break;
                }
                case kClose: {
                    int64_t end = reader.OffsetOf(i + 1);
                    ++i;
                    if (nested == 0) {
                        mEnded = true;
                        done = true;
                        break;
                    }
                    if (depth + nested <= kFbxAsciiMaxBlockDepth && open.count > 0) {
                        int64_t contentStart = open.starts[--open.count];
                        if (extents) extents->Note(contentStart, end);
                    }
                    --nested;
                    break;
                }
                default:
                    ++i;
                    break;
            }
            if (done || jumped) break;
        }
        if (jumped) {
            lineStart = false;
        } else if (!done) {
            reader.Advance(i - reader.Index());
        }
    }
    const bool atEnd = !done || runsOut;
    if (!done) mCut = CutAt(reader.Offset(), quoted, open, depth > 0 ? start - 1 : -1);
    if (atEnd && extents) NoteUnclosed(open, *extents);
    if (extents) extents->Commit();
    // Only a section's root ends with the file, and only outside its nested blocks and
    // its quoted texts.
    const bool endsWithTheFile = depth == 0 && nested == 0 && !runsOut && !quoted;
    EndRead(atEnd, endsWithTheFile, stopAtFirstMarker ? nullptr : channel, start, depth);
}

void FbxAsciiStatement::EndRead(bool atEnd, bool endsWithTheFile, FbxFileChannel* readChannel, int64_t start,
                                int32_t depth) {
    // Some editors mark the end of a text with a Ctrl-Z: it is no value of the root's.
    if (atEnd && depth == 0 && mLength > 0 && mText.get()[mLength - 1] == kEndOfTextMark &&
        (mMarkers.IsEmpty() || mMarkers[mMarkers.Count() - 1].textPosition < mLength)) {
        --mLength;
    }
    mWhole = !atEnd || (endsWithTheFile && LastStatementEnded());
    mText.get()[mLength] = '\0';
    // Only a whole block's text stands for it; a look at its first record does not.
    mReadChannel = readChannel;
    mReadStart = start;
    mReadDepth = depth;
}

bool FbxAsciiStatement::LastStatementEnded() const {
    // What follows the last closing brace: nothing, or statements whose values end with
    // their line. A name, a value or a colon the file stops at announces more, and so
    // do a comma and a colon right before the last line end: values go on on the next
    // line, and a name's brace may stand there. A name written as writers write an
    // empty record, "Name: " and the line end, is whole. A comment the last line ends
    // in is blank: only one at a line's start is left out while gathering.
    const int64_t afterBlocks = mMarkers.IsEmpty() ? 0 : mMarkers[mMarkers.Count() - 1].textPosition;
    const char* text = mText.get();
    int64_t last = mLength;
    bool lineEnded = false;
    auto trimBlanks = [&] {
        while (last > afterBlocks && IsBlankOrBreak(text[last - 1])) {
            lineEnded |= text[last - 1] == '\n' || text[last - 1] == '\r';
            --last;
        }
    };
    trimBlanks();
    const int64_t comment = TrailingCommentStart(text, afterBlocks, last);
    if (comment < last) {
        last = comment;
        trimBlanks();
    }
    if (last == afterBlocks) return true;
    // A comma or colon inside a quote is the quoted text's own ("a," read to its line's
    // end), as it is before a later line.
    const bool announces =
        !EndsQuoted(text, afterBlocks, last) &&
        (text[last - 1] == ',' || (text[last - 1] == ':' && (last == mLength || !IsBlank(text[last]))));
    return lineEnded && !announces;
}

// ---------------------------------------------------------------- tokens

FbxAsciiBlockSink::~FbxAsciiBlockSink() = default;

int64_t FbxAsciiParser::FindNameColon(const char* text, int64_t position, int64_t limit) {
    // Nothing stops the look between the cached start and stop, so a later look from
    // inside that stretch ends where the cached one did, as long as the limit is the same.
    if (position >= mColonFrom && position <= mColonStop && limit == mColonLimit) {
        return mColonFound ? mColonStop : -1;
    }
    int64_t i = position;
    while (i < limit) {
        char c = text[i];
        if (c == ':' || c == '\0' || c == '\n' || c == '\r' || c == '"' || c == ',' || c == '@') break;
        ++i;
    }
    mColonFrom = position;
    mColonStop = i;
    mColonLimit = limit;
    mColonFound = i < limit && text[i] == ':';
    return mColonFound ? i : -1;
}

int64_t FbxAsciiParser::ScanAsciiToken(const char* text, int64_t position, int64_t limit, bool limitIsMarker,
                                       FbxAsciiToken& token) {
    token = FbxAsciiToken{position, position};
    const char limitSeparator = limitIsMarker ? '@' : '\0';
    int64_t i = position;
    while (i < limit) {
        // Runs of plain characters, most of a number, in one go.
        while (i < limit && !kTokenStops.stops[static_cast<unsigned char>(text[i])]) ++i;
        if (i >= limit) break;
        char c = text[i];
        switch (c) {
            case '"': {
                int64_t close = i + 1;
                while (close < limit && text[close] != '"' && text[close] != '\n' && text[close] != '\r') {
                    ++close;
                }
                token.start = i + 1;
                token.end = close;
                token.quotedEmpty = close == i + 1;
                token.escaped = std::memchr(text + token.start, '&', size_t(close - token.start)) != nullptr;
                const bool closed = close < limit && text[close] == '"';
                // A quote nothing closes on its line is no text of its own either.
                token.quotedWithMore = i > position || !closed;
                i = closed ? close + 1 : close;
                // Whatever stands between the closing quote and the separator is ignored.
                while (i < limit) {
                    char after = text[i];
                    if (IsBlankOrBreak(after)) {
                        token.separator = ' ';
                        return i + 1 - position;
                    }
                    if (after == ',' || after == ':' || after == '@') {
                        token.separator = after == '@' ? ',' : after;
                        return i + 1 - position;
                    }
                    token.quotedWithMore = true;
                    ++i;
                }
                token.separator = limitSeparator;
                return i - position;
            }
            case '\n':
            case '\r':
                token.end = i;
                token.separator = ' ';
                return i + 1 - position;
            case ',':
            case ':':
                token.end = i;
                token.separator = c;
                return i + 1 - position;
            case '@':
                // Only the reader marks nested blocks; the file's '@' separates values.
                token.end = i;
                token.separator = ',';
                return i + 1 - position;
            case ' ':
            case '\t':
            case '\0': {
                if (i > position) {
                    int64_t colon = FindNameColon(text, i, limit);
                    if (colon >= 0) {
                        token.end = colon;
                        token.separator = ':';
                        return colon + 1 - position;
                    }
                }
                // Blanks end a value only before its comma, its line's end or a block:
                // blanks between its characters ("2 3") are its own, and make it no
                // number, not two.
                int64_t next = i + 1;
                while (next < limit && IsBlank(text[next])) ++next;
                if (i > position && next < limit && !IsBlankOrBreak(text[next]) && text[next] != ',' &&
                    text[next] != '@') {
                    i = next;
                    break;
                }
                token.end = i;
                token.separator = ' ';
                return i + 1 - position;
            }
            default:
                // '&', which may start an escape.
                token.escaped = true;
                ++i;
                break;
        }
    }
    token.end = i;
    token.separator = limitSeparator;
    return i - position;
}

int64_t FbxAsciiParser::UnescapeAscii(char* text, int64_t length) {
    static const struct {
        const char* escape;
        int64_t length;
        char replacement;
    } kEscapes[] = {{"&quot;", 6, '"'}, {"&lf;", 4, '\n'}, {"&cr;", 4, '\r'}};
    int64_t out = 0;
    for (int64_t i = 0; i < length;) {
        if (text[i] == '&') {
            bool replaced = false;
            for (const auto& e : kEscapes) {
                if (length - i >= e.length && std::memcmp(text + i, e.escape, size_t(e.length)) == 0) {
                    text[out++] = e.replacement;
                    i += e.length;
                    replaced = true;
                    break;
                }
            }
            if (replaced) continue;
        }
        text[out++] = text[i++];
    }
    return out;
}

void FbxAsciiParser::Parse(FbxAsciiStatement& statement, FbxAsciiBlockSink& sink) {
    statement.NoteChanged();
    mColonFrom = mColonStop = -1;
    char* text = statement.Text();
    const int64_t length = statement.Length();
    const FbxDynArray<FbxAsciiStatement::Marker>& markers = statement.Markers();
    int32_t nextMarker = 0;
    char* name = text;
    int64_t nameLength = 0;
    bool haveOccurrence = false;
    int64_t position = 0;
    // What ended the token before: a comma after a comma, blanks and line breaks aside,
    // ends an empty value, which is no value left out. One after a name's colon parts
    // nothing: writers write "Content: ," before the first chunk.
    char before = ' ';

    // Texts are terminated in place for the length of the call: the byte after a token
    // is its separator or a quote, which the parse has already consumed.
    auto startOccurrence = [&]() {
        haveOccurrence = true;
        if (nameLength == 0) {
            sink.StartOccurrence("", 0);
            return;
        }
        char saved = name[nameLength];
        name[nameLength] = '\0';
        sink.StartOccurrence(name, nameLength);
        name[nameLength] = saved;
    };
    auto ensureOccurrence = [&]() {
        if (!haveOccurrence) startOccurrence();
    };

    while (true) {
        bool markerAhead = nextMarker < markers.Count();
        int64_t limit = markerAhead ? std::min(markers[nextMarker].textPosition, length) : length;
        while (position < limit && IsBlankOrBreak(text[position])) ++position;
        if (position >= limit) {
            if (!markerAhead) break;
            ensureOccurrence();
            sink.SetChildOffset(markers[nextMarker].childOffset);
            ++nextMarker;
            before = ' ';
            continue;
        }
        FbxAsciiToken token;
        int64_t consumed = ScanAsciiToken(text, position, limit, markerAhead, token);
        position += consumed;
        int64_t tokenLength = token.end - token.start;
        if (token.separator == ':') {
            name = text + token.start;
            nameLength = tokenLength;
            startOccurrence();
        } else if (tokenLength > 0 || token.quotedEmpty) {
            char* value = text + token.start;
            if (tokenLength > 0 && token.escaped) {
                tokenLength = UnescapeAscii(value, tokenLength);
            }
            ensureOccurrence();
            char saved = value[tokenLength];
            value[tokenLength] = '\0';
            sink.AppendValue(value, tokenLength, token.quotedWithMore);
            value[tokenLength] = saved;
        } else if (token.separator == ',' && before == ',') {
            ensureOccurrence();
            char saved = text[token.start];
            text[token.start] = '\0';
            sink.AppendValue(text + token.start, 0, false);
            text[token.start] = saved;
        }
        before = token.separator;
        if (consumed == 0 && position >= limit && !markerAhead) break;
    }
    sink.Finish();
}

// ---------------------------------------------------------------- blocks

bool FbxLoadAsciiBlock(FbxFileChannel* channel, int64_t start, int32_t depth, FbxAsciiBlockExtents* extents,
                       FbxAsciiBlockSink& sink, FbxAsciiStatement* statement, FbxCutShort* cut) {
    FbxAsciiStatement own;
    FbxAsciiStatement& used = statement ? *statement : own;
    used.Read(channel, start, depth, extents);
    FbxAsciiParser parser;
    parser.Parse(used, sink);
    const bool whole = used.Whole();
    if (!whole && cut) {
        // Gathered again without the blocks known, the inside of one known to run into
        // the end is seen too, by the same rules.
        if (used.Cut().where == FbxCutShort::Where::eNowhere) used.Read(channel, start, depth, nullptr);
        *cut = used.Cut();
    }
    // The sink holds copies of the values now, made as it finished.
    used.ReleaseLargeRoom();
    return whole;
}

namespace {

int64_t BareValuesStart(const char* text, int64_t length) {
    int64_t i = 0;
    while (i < length && FbxIsListSeparator(text[i]) && text[i] != ',') ++i;
    if (length - i < 2 || text[i] != 'a' || text[i + 1] != ':') return -1;
    return i + 2;
}

// The kind of the character before `at` in [first, at), blanks (and line breaks too,
// with `breaks`) aside; eOther at the start.
FbxListChar KindBefore(const char* text, int64_t first, int64_t at, bool breaks) {
    for (int64_t j = at - 1; j >= first; --j) {
        const FbxListChar kind = FbxListCharOf(text[j]);
        if (kind != FbxListChar::eBlank && !(breaks && kind == FbxListChar::eBreak)) return kind;
    }
    return FbxListChar::eOther;
}

// Whether the character at `at`, of `kind`, adds a value: the gap rule of FbxListGap,
// asked from the character back. A number character that blanks alone do not join to
// the number before it starts one, and a comma after a comma, blanks and line breaks
// aside, holds an empty value.
bool AddsValue(const char* text, int64_t first, int64_t at, FbxListChar kind) {
    if (kind == FbxListChar::eNumber) return KindBefore(text, first, at, false) != FbxListChar::eNumber;
    return kind == FbxListChar::eComma && KindBefore(text, first, at, true) == FbxListChar::eComma;
}

// A number's character or a comma, as kFbxListChars sorts them, told by byte ranges
// that take a few vector steps: '+' to '9' but '/' (the signs, the comma, the point and
// the digits), and e in either case.
constexpr bool IsNumberOrCommaByRange(unsigned char c) {
    return (c >= '+' && c <= '9' && c != '/') || (c | 0x20) == 'e';
}

// The ranges and the table must not part ways when either changes.
constexpr bool RangesAreTheTable() {
    for (int c = 0; c < 256; ++c) {
        const FbxListChar kind = kFbxListChars.classes[c];
        if (IsNumberOrCommaByRange(static_cast<unsigned char>(c)) !=
            (kind == FbxListChar::eNumber || kind == FbxListChar::eComma))
            return false;
    }
    return true;
}
static_assert(RangesAreTheTable());

#ifdef VUVUVU_ASCII_SSE2
// IsNumberOrCommaByRange, sixteen at a time: all ones where it holds.
__m128i NumberOrComma(__m128i v) {
    const __m128i fromPlus = _mm_sub_epi8(v, _mm_set1_epi8('+'));
    const __m128i plusToNine = _mm_cmpeq_epi8(_mm_min_epu8(fromPlus, _mm_set1_epi8('9' - '+')), fromPlus);
    const __m128i slash = _mm_cmpeq_epi8(v, _mm_set1_epi8('/'));
    const __m128i e = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(0x20)), _mm_set1_epi8('e'));
    return _mm_or_si128(_mm_andnot_si128(slash, plusToNine), e);
}

// A blank or a line break, sixteen at a time.
__m128i BlankOrBreak(__m128i v) {
    __m128i separator = _mm_setzero_si128();
    for (const char* c = kFbxListBlanks; *c; ++c)
        separator = _mm_or_si128(separator, _mm_cmpeq_epi8(v, _mm_set1_epi8(*c)));
    for (const char* c = kFbxListBreaks; *c; ++c)
        separator = _mm_or_si128(separator, _mm_cmpeq_epi8(v, _mm_set1_epi8(*c)));
    return separator;
}
#endif

// The values of bare text from `first` on, as a parse would give them, or -1 at a
// character that is neither a number's nor a separator.
int64_t CountBareValues(const char* text, int64_t first, int64_t length) {
    int64_t values = 0;
    int64_t i = first;
#ifdef VUVUVU_ASCII_SSE2
    // Sixteen characters at a time, each stretch with the character before it, so the
    // first goes alone. Where a number's character or a comma follows another, AddsValue
    // needs no look back: it adds a value exactly when the one before is a comma (a
    // number after a comma starts one, a comma after a comma holds an empty one). So a
    // writer's "1,2,3" is counted by the commas one character back, and only a stretch
    // with a blank or a line break in it or just before it asks AddsValue, about the
    // characters that follow one. The values are summed per byte lane and folded into
    // the count before a lane can wrap, so no bit count is needed (it is a library call
    // where the processor is not known to have the instruction).
    if (i < length) {
        const FbxListChar kind = FbxListCharOf(text[i]);
        if (kind == FbxListChar::eOther) return -1;
        values += AddsValue(text, first, i, kind);
        ++i;
    }
    const __m128i comma = _mm_set1_epi8(',');
    __m128i lanes = _mm_setzero_si128();
    int32_t pending = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i - 1));
        const __m128i listed = NumberOrComma(here);
        lanes = _mm_sub_epi8(lanes, _mm_and_si128(listed, _mm_cmpeq_epi8(before, comma)));  // +1 per value
        if (_mm_movemask_epi8(listed) != 0xFFFF ||
            !IsNumberOrCommaByRange(static_cast<unsigned char>(text[i - 1]))) {
            // Blanks and line breaks add nothing; any other character sends the text to the parse.
            if (_mm_movemask_epi8(_mm_or_si128(listed, BlankOrBreak(here))) != 0xFFFF) return -1;
            for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_andnot_si128(NumberOrComma(before), listed)));
                 mask != 0; mask &= mask - 1) {
                const int64_t at = i + std::countr_zero(mask);
                values += AddsValue(text, first, at, FbxListCharOf(text[at]));
            }
        }
        if (++pending == 255) {
            const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
            values += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
            lanes = _mm_setzero_si128();
            pending = 0;
        }
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    values += _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
#endif
    for (; i < length; ++i) {
        const FbxListChar kind = FbxListCharOf(text[i]);
        if (kind == FbxListChar::eOther) return -1;
        values += AddsValue(text, first, i, kind);
    }
    return values;
}

}  // namespace

bool FbxCountBareArrayValues(FbxAsciiStatement& statement, int64_t& count) {
    if (statement.mBareCount == FbxAsciiStatement::kCountUnknown) {
        // None of these characters stops a parse's token otherwise than the list's rule
        // says, or starts a name, quote or escape, and no nested block cuts the text.
        const int64_t start = BareValuesStart(statement.Text(), statement.Length());
        const int64_t values = statement.Markers().Count() != 0 || start < 0
                                   ? -1
                                   : CountBareValues(statement.Text(), start, statement.Length());
        // As a sink counting the parse's values stops at the largest int32.
        statement.mBareCount = values < 0 ? -1 : std::min<int64_t>(values, INT32_MAX);
    }
    if (statement.mBareCount < 0) return false;
    count = statement.mBareCount;
    return true;
}

int64_t FbxBareArrayValuesStart(const FbxAsciiStatement& statement) {
    return BareValuesStart(statement.Text(), statement.Length());
}

namespace {

// Remembers the first name and whether anything else came before the first block.
class FirstRecordSink : public FbxAsciiBlockSink {
public:
    void StartOccurrence(const char* name, int64_t length) override {
        if (mNames++ == 0) mFirst.AssignBuffer(int32_t(std::min<int64_t>(length, INT32_MAX)), name);
    }
    void AppendValue(const char*, int64_t, bool) override {}
    void SetChildOffset(int64_t offset) override {
        if (mChildOffset < 0) {
            mChildOffset = offset;
            mNamesBeforeChild = mNames;
        }
    }

    FbxCharString mFirst;
    int32_t mNames = 0;
    int32_t mNamesBeforeChild = 0;
    int64_t mChildOffset = -1;
};

}  // namespace

bool FbxFindAsciiSection(FbxFileChannel* channel, int64_t start, const char* name,
                         FbxAsciiBlockExtents* extents, int64_t& childOffset) {
    FbxAsciiStatement statement;
    statement.Read(channel, start, 0, extents, true);
    FirstRecordSink sink;
    FbxAsciiParser parser;
    parser.Parse(statement, sink);
    if (sink.mChildOffset < 0 || sink.mNamesBeforeChild != 1) return false;
    if (std::strcmp(sink.mFirst.Text(), name ? name : "") != 0) return false;
    childOffset = sink.mChildOffset;
    return true;
}

}  // namespace vuvuvu
