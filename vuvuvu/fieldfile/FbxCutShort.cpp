#include "vuvuvu/fieldfile/internal/FbxCutShort.h"

#include <cstdio>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

void FbxDescribeCutShort(const FbxCutShort& cut, char* out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    using Where = FbxCutShort::Where;
    const long long end = cut.fileEnd;
    const long long at = cut.at;
    // A name holds at most 255 bytes; 64 of them say which record it is.
    const bool named = cut.name[0] != '\0';
    switch (cut.where) {
        case Where::eNowhere:
            return;
        case Where::eInsideHeader:
            std::snprintf(out, size, "the file ends at byte %lld, inside its 27-byte header", end);
            return;
        case Where::eInsideRecord:
            if (named) {
                std::snprintf(out, size,
                              "the file ends at byte %lld, inside the record \"%.64s\" at byte %lld", end,
                              cut.name, at);
            } else {
                std::snprintf(out, size, "the file ends at byte %lld, inside the record at byte %lld", end,
                              at);
            }
            return;
        case Where::eAfterRecord:
            std::snprintf(
                out, size,
                "the file ends at byte %lld, right after the record \"%.64s\" at byte %lld, without "
                "the null record that ends its list",
                end, cut.name, at);
            return;
        case Where::eBeforeRecords:
            std::snprintf(out, size, "the file ends at byte %lld, before its first record", end);
            return;
        case Where::eInsideQuote:
            std::snprintf(out, size, "the file ends at byte %lld, inside a quoted text", end);
            return;
        case Where::eInsideBlock:
            std::snprintf(out, size, "the file ends at byte %lld, inside the block opened at byte %lld", end,
                          at);
            return;
        case Where::eInsideLine:
            std::snprintf(out, size, "the file ends at byte %lld, inside a record whose values go on", end);
            return;
    }
}

namespace {

// The braces and quotes of a text as its gathering takes them: a comment is a line
// whose first character past blanks is ';', a quoted text ends with its line, and a
// brace inside either opens or closes nothing.
class TextNesting {
public:
    TextNesting(int64_t start, int32_t depth) : mLineStart(depth == 0) {
        if (depth > 0) Open(start - 1);
    }

    void Take(char c, int64_t offset) {
        if (c == '\n' || c == '\r') {
            mQuoted = mComment = false;
            mLineStart = true;
            return;
        }
        if (mComment || (mLineStart && (c == ' ' || c == '\t'))) return;
        if (mLineStart && c == ';') {
            mComment = true;
            return;
        }
        mLineStart = false;
        if (c == '"') {
            mQuoted = !mQuoted;
        } else if (!mQuoted && c == '{') {
            Open(offset);
        } else if (!mQuoted && c == '}') {
            Close();
        }
    }

    FbxCutShort CutAt(int64_t end) const {
        using Where = FbxCutShort::Where;
        FbxCutShort cut;
        cut.fileEnd = end;
        if (mQuoted) {
            cut.where = Where::eInsideQuote;
        } else if (mCount > 0) {
            // Past the depth a read enters, the deepest block a read can name.
            cut.where = Where::eInsideBlock;
            cut.at = mOpen[mCount - 1];
        } else {
            cut.where = Where::eInsideLine;
        }
        return cut;
    }

private:
    void Open(int64_t brace) {
        if (mCount < kMost) {
            mOpen[mCount++] = brace;
        } else {
            ++mDeeper;  // counted only: past any depth a read enters
        }
    }
    void Close() {
        if (mDeeper > 0) {
            --mDeeper;
        } else if (mCount > 0) {
            --mCount;
        }
    }

    static constexpr int32_t kMost = kFbxAsciiMaxBlockDepth + 1;
    int64_t mOpen[kMost];
    int32_t mCount = 0;
    int64_t mDeeper = 0;
    bool mLineStart;
    bool mQuoted = false;
    bool mComment = false;
};

}  // namespace

FbxCutShort FbxFindTextCut(FbxFileChannel* channel, int64_t start, int32_t depth) {
    TextNesting nesting(start, depth);
    int64_t offset = start;
    if (!channel || channel->Seek(start) != 0) return FbxCutShort();
    char chunk[16384];
    for (uint64_t got; (got = channel->Read(chunk, sizeof chunk)) > 0; offset += int64_t(got)) {
        for (uint64_t k = 0; k < got; ++k) nesting.Take(chunk[k], offset + int64_t(k));
    }
    return nesting.CutAt(offset);
}

bool FbxNoteCutShort(FbxErrorState& status, const FbxCutShort& cut) {
    char note[FbxCutShort::kNoteBytes];
    FbxDescribeCutShort(cut, note, sizeof note);
    if (note[0]) status.AddWarning("%s", note);
    return false;
}

}  // namespace vuvuvu
