#pragma once
// Reading the text form of FBX field files. A block's own-level text is gathered
// once, with every nested block cut out and remembered as a child offset, then
// split into names and value texts that a sink receives in file order.
//
// Child offsets never travel inside the text: they are kept beside it, so nothing a
// file writes (an '@' after a number, say) can pose as one. An '@' in the file is an
// ordinary separator between values.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/internal/FbxCutShort.h"

namespace vuvuvu {

class FbxFileChannel;

// Deepest block that can be entered below a section's root block (the root is 0), in
// text and binary files alike.
constexpr int32_t kFbxAsciiMaxBlockDepth = 256;

// Version of a first line such as "; FBX 7.4.0 project file" or "; Filmbox 4.5 project
// file"; false when the line is no FBX version line. Only the first 63 characters count.
bool FbxParseAsciiVersionLine(const char* line, int32_t& version);

// Reads the first line at the channel's position, returns there, and parses it.
bool FbxCheckAsciiHeader(FbxFileChannel* channel, int32_t& version);

// Where the blocks of one file end, learnt while scanning, so that a block scanned once
// is stepped over by every later scan: deep files then cost time linear in their size.
// Only blocks of some size are remembered, at most a number in proportion to the file.
class FbxAsciiBlockExtents {
public:
    static constexpr int64_t kMinimumSpan = 256;
    // The end noted for a block that the file ends inside.
    static constexpr int64_t kUnclosed = INT64_MAX;

    explicit FbxAsciiBlockExtents(int64_t fileSize = 0);
    FbxAsciiBlockExtents(const FbxAsciiBlockExtents&) = delete;
    FbxAsciiBlockExtents& operator=(const FbxAsciiBlockExtents&) = delete;

    // The offset just past the closing brace of the block whose text starts at
    // `contentStart`, kUnclosed when the file ends inside it, or -1 when unknown.
    int64_t EndOf(int64_t contentStart) const;
    void Note(int64_t contentStart, int64_t end);
    // Makes the notes of the last scan visible to EndOf.
    void Commit();
    void Clear();
    int32_t Count() const { return mKnown.Count(); }

private:
    struct Extent {
        int64_t contentStart;
        int64_t end;
    };

    FbxDynArray<Extent> mKnown;  // sorted by contentStart
    FbxDynArray<Extent> mPending;
    int64_t mLimit;
};

// The own-level text of one block and the child offsets cut out of it.
class FbxAsciiStatement {
public:
    struct Marker {
        int64_t textPosition;  // where the nested block stood in the text
        int64_t childOffset;   // file offset of the character after its opening brace
    };

    static constexpr int64_t kInitialCapacity = 10240;
    // Room a statement keeps across blocks whatever they hold; room up to
    // kArrayRoomCapacity stays for the next large array too, through small blocks.
    // ReleaseLargeRoom gives back the rest.
    static constexpr int64_t kKeptCapacity = int64_t{4} << 20;
    static constexpr int64_t kArrayRoomCapacity = int64_t{16} << 20;

    FbxAsciiStatement() = default;
    ~FbxAsciiStatement();
    FbxAsciiStatement(const FbxAsciiStatement&) = delete;
    FbxAsciiStatement& operator=(const FbxAsciiStatement&) = delete;

    // Gathers the text of the block starting at `start` up to its closing brace or the
    // end of the file. `depth` is the block's nesting depth: 0 for a section's root,
    // which starts a line; deeper blocks start right after their opening brace. `extents`
    // may be null.
    // With stopAtFirstMarker the gathering ends at the first nested block.
    void Read(FbxFileChannel* channel, int64_t start, int32_t depth, FbxAsciiBlockExtents* extents,
              bool stopAtFirstMarker = false);
    void Clear();
    // Empties a statement whose room passed kKeptCapacity and gives that room back,
    // where its text passed half of it (text already copied out, a large embedded
    // file's, is then not held twice) or the room passed kArrayRoomCapacity.
    void ReleaseLargeRoom();

    char* Text() { return mText.get(); }
    const char* Text() const { return mText.get(); }
    int64_t Length() const { return mLength; }
    // The block's own closing brace was met.
    bool Ended() const { return mEnded; }
    // The file did not end inside the block: its closing brace was met or, for a
    // section's root, which the end of the file closes, every nested block was closed
    // and the last statement ended (with its block's closing brace or its line end).
    // A file cut short fails here wherever the cut falls, but right after a top-level
    // closing brace or line end.
    bool Whole() const { return mWhole; }
    // Where the file ended inside the block, as the gathering saw it there: inside a
    // quoted text, else inside the innermost block open (the deepest one a read enters),
    // else inside the block's last record. eNowhere when the gathering ended before the
    // file did, or stopped at a nested block an earlier gathering knew to run into the
    // end, whose inside it did not see.
    const FbxCutShort& Cut() const { return mCut; }
    const FbxDynArray<Marker>& Markers() const { return mMarkers; }
    // The text is what Read last gathered for the block at `start` of `channel` at
    // `depth`, unchanged since: a text array's block gathered to count its values is
    // not gathered again to read them.
    bool Holds(const FbxFileChannel* channel, int64_t start, int32_t depth) const {
        return mReadChannel && mReadChannel == channel && mReadStart == start && mReadDepth == depth;
    }
    // The text is being changed in place (a parse unescapes values there).
    void NoteChanged() {
        mReadChannel = nullptr;
        mBareCount = kCountUnknown;
    }

private:
    friend bool FbxCountBareArrayValues(FbxAsciiStatement& statement, int64_t& count);
    static constexpr int64_t kCountUnknown = -2;

    void Append(const char* bytes, int64_t n);
    void Reserve(int64_t n);
    bool LastStatementEnded() const;
    // The text ended, trimmed of an end-of-text mark, and whether it stands whole.
    void EndRead(bool atEnd, bool endsWithTheFile, FbxFileChannel* readChannel, int64_t start, int32_t depth);

    // Bytes the memory line counts of the text's room ahead of what is written.
    static constexpr int64_t kCountedAhead = int64_t{64} << 10;

    FbxOwnedBlock<char> mText;
    int64_t mLength = 0;
    int64_t mCapacity = 0;
    int64_t mCounted = 0;  // of the room, what the memory line counts (FbxUseMemory)
    bool mEnded = false;
    bool mWhole = true;
    FbxCutShort mCut;
    FbxDynArray<Marker> mMarkers;
    const FbxFileChannel* mReadChannel = nullptr;  // null: the text holds no block as read
    int64_t mReadStart = 0;
    int32_t mReadDepth = 0;
    // FbxCountBareArrayValues' answer for the text as read, -1 for text that is not bare.
    int64_t mBareCount = kCountUnknown;
};

// Receives the content of one block. Texts are terminated during the call; their
// bytes stay where they are in the gathered text, unterminated, until Finish returns.
class FbxAsciiBlockSink {
public:
    virtual ~FbxAsciiBlockSink();
    // The parse reached the end of the block's text.
    virtual void Finish() {}
    // A new occurrence of a field.
    virtual void StartOccurrence(const char* name, int64_t length) = 0;
    // `quotedWithMore`: the value is the quoted part of a token with more beside its
    // quotes (`"1"x`, `x"1"`), which the text keeps nothing of, or the rest of its line
    // after a quote that nothing closes (`"1` at a line's end); no number, whatever the
    // text reads as.
    virtual void AppendValue(const char* text, int64_t length, bool quotedWithMore) = 0;
    virtual void SetChildOffset(int64_t offset) = 0;
};

struct FbxAsciiToken {
    int64_t start = 0;
    int64_t end = 0;
    // ':' ',' ' ' (blank or line break), '@' (a nested block follows), '\0' (text used up).
    char separator = '\0';
    bool quotedEmpty = false;
    bool escaped = false;  // holds an '&', which may start an escape
    // A quoted span with other characters before its opening quote or between its
    // closing quote and the separator, or with no closing quote on its line; the token
    // is the span alone.
    bool quotedWithMore = false;
};

// Splits gathered text into names and values.
class FbxAsciiParser {
public:
    // Scans one token at `position`, stopping at `limit` (the next nested block or the
    // end of the text). Returns the characters consumed, separator included; a limit
    // separator ('@' or '\0') is not consumed.
    int64_t ScanAsciiToken(const char* text, int64_t position, int64_t limit, bool limitIsMarker,
                           FbxAsciiToken& token);
    // Position of a ':' ending a name that continues past white space at `position`,
    // or -1. Repeated lookups over the same stretch cost nothing.
    int64_t FindNameColon(const char* text, int64_t position, int64_t limit);
    // Replaces "&quot;", "&lf;" and "&cr;" in place; returns the new length.
    static int64_t UnescapeAscii(char* text, int64_t length);

    // Hands the block's fields to the sink in order.
    void Parse(FbxAsciiStatement& statement, FbxAsciiBlockSink& sink);

private:
    int64_t mColonFrom = -1;
    int64_t mColonStop = -1;
    int64_t mColonLimit = -1;
    bool mColonFound = false;
};

// Parses the block at `start` into the sink; false when the file ends inside the block
// (the sink has seen what was there; `cut`, when given, where it ended). A statement
// given is the gathering buffer, kept by the caller across blocks so that its room is
// made once (a large block's room goes back once it is parsed: ReleaseLargeRoom); null
// gathers into one of the call's own.
bool FbxLoadAsciiBlock(FbxFileChannel* channel, int64_t start, int32_t depth, FbxAsciiBlockExtents* extents,
                       FbxAsciiBlockSink& sink, FbxAsciiStatement* statement = nullptr,
                       FbxCutShort* cut = nullptr);

// Counts the values of gathered text that is one field named "a" over bare numbers,
// the form writers give an array's block, without a parse: there every run of number
// characters is one value to the parser too. False for any other text, which only a
// parse counts. The answer is kept with the text until it changes.
bool FbxCountBareArrayValues(FbxAsciiStatement& statement, int64_t& count);
// Where the values of text that FbxCountBareArrayValues counted start: past "a:".
int64_t FbxBareArrayValuesStart(const FbxAsciiStatement& statement);

// Looks at the first top-level record of the block at `start`: when its name is `name`
// exactly and it has children, `childOffset` is where they start and the result is true.
bool FbxFindAsciiSection(FbxFileChannel* channel, int64_t start, const char* name,
                         FbxAsciiBlockExtents* extents, int64_t& childOffset);

}  // namespace vuvuvu
