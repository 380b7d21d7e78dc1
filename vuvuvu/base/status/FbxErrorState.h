#pragma once
// The status record through which the library reports failure: an operation
// returns false or null and the caller's record holds a code and a message.
// Optionally it keeps the distinct messages set on it, in order.
//
// How the library reports failure, one rule for all of it:
// - Where the caller needs to know why (a file, a reader, an import, a write), the
//   operation returns false or null and sets a code and message on the status
//   record it was given or owns; texts from a file go in as arguments, never as
//   the format.
// - Where failure has one meaning (not found, out of range, refused), the answer is
//   false, null or -1 alone, documented at the declaration. A constructor refused so
//   leaves its object closed, which it tells (FbxMemoryLine::IsOpen); a call made in
//   the wrong state of the process (a second memory line, handlers replaced under
//   one) is refused so too, never thrown.
// - The one exception: where the caller takes a different way for each cause (tries
//   another place, names a held lock), the answer is a named enum of the outcomes,
//   success among them (FbxMadeFiles::WriteFileBelow, FbxReplacingFileSet::Commit),
//   with any detail read right after (FailedPath). A record's codes are the import's
//   and its texts are for people: a caller branching on them would lean on a table
//   that does not name these causes.
// - Sizes from outside are checked against what is there before anything is
//   allocated. Memory running out otherwise throws std::bad_alloc, which is
//   caught where a public operation on outside data begins (a read, a decode, an
//   import) and turned into eFbxInsufficientMemory; inner code lets it pass. Nothing
//   else is thrown.
// - Inner invariants, which no input can break, are asserted, not reported.

#include <cstdarg>
#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"

namespace vuvuvu {

enum FbxErrorCode : int32_t {
    eFbxSuccess = 0,
    eFbxUnknownError = 1,
    eFbxInsufficientMemory = 2,
    eFbxInvalidParameter = 3,
    eFbxIndexOutOfRange = 4,
    eFbxInvalidPassword = 5,
    eFbxUnsupportedFileVersion = 6,
    eFbxInvalidFile = 7,
    eFbxMalformedScene = 8,
};

class FbxErrorState {
public:
    // Formatted messages are cut to this many characters.
    static constexpr int32_t kMaxMessageLength = 4096;

    FbxErrorState() = default;
    FbxErrorState(const FbxErrorState& other);
    FbxErrorState& operator=(const FbxErrorState& other) {
        Assign(other);
        return *this;
    }
    ~FbxErrorState() = default;

    // Code, message, keep-history flag and a copy of the history; self-assignment
    // changes nothing.
    void Assign(const FbxErrorState& other);

    // Success with an empty message and an empty history; the keep-history flag stays.
    void Clear();

    // Returns the previous flag; turning history off drops it.
    bool SetKeepHistory(bool keep);

    // Without history the record is cleared first. Codes 1 to 8 then get their
    // default text; any other code sets nothing more.
    void SetCodeDefault(int32_t code);
    // SetCodeDefault(eFbxInsufficientMemory), for the handlers of std::bad_alloc: it
    // never throws, and its text takes no memory (one the library made before main,
    // shared by every record); the history notes it where memory allows.
    void SetInsufficientMemory() noexcept;

    // The format is a printf format written in the code: texts read from a file
    // are passed as arguments, never as the format. A null or empty format means
    // SetCodeDefault(code).
    void SetCodeAndMessage(int32_t code, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void SetCodeAndMessageV(int32_t code, const char* format, va_list args)
        __attribute__((format(printf, 3, 0)));

    // Takes the other's code and message only when this record holds success; the
    // other's history, when it has one, is appended to this one's (turning it on).
    void Merge(const FbxErrorState& other);

    // Notes a message in the history (turning it on) as a merged success would: a
    // failure's code and message stay as they are, a success takes the message. For
    // findings that must not fail a read.
    void AddWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Room for one message, set aside before a step past which nothing may take memory
    // (a commit's point), so that what the step has to say is said all the same. A
    // record cleared meanwhile is told nothing.
    class Room {
    public:
        // Throws std::bad_alloc.
        explicit Room(FbxErrorState& status);
        Room(const Room&) = delete;
        Room& operator=(const Room&) = delete;

        // As the record's own, without taking memory; the first call only, a later one
        // says nothing. The text is cut to kMaxMessageLength characters.
        void AddWarning(const char* text) noexcept;
        void SetCodeAndMessage(int32_t code, const char* format, ...) noexcept
            __attribute__((format(printf, 3, 4)));

    private:
        bool HasRoom() const;

        FbxErrorState& mStatus;
        FbxOwned<FbxCharString> mEntry;
        FbxCharString mMessage;
    };

    int32_t Code() const { return mCode; }
    bool IsError() const { return mCode != eFbxSuccess; }
    const FbxCharString& Message() const { return mShowsMemoryText ? MemoryText() : mMessage; }
    const char* MessageText() const { return Message().Text(); }
    bool KeepsHistory() const { return mKeepHistory; }
    int32_t HistoryCount() const { return mHistory.Count(); }
    // Null for an index outside the history.
    const char* HistoryAt(int32_t i) const;

    // The default text of codes 1 to 8, null for any other code.
    static const char* DefaultText(int32_t code);

private:
    // "Insufficient memory", made before main and never freed: a record shows it in
    // place of a message of its own once memory ran out.
    static const FbxCharString& MemoryText() noexcept;
    void AppendHistoryCopies(const FbxErrorState& other);
    // The warning's history entry, and its message where the record holds success, taken
    // in without memory: the history has room for one more.
    void TakeWarning(FbxOwned<FbxCharString> entry, FbxCharString& message) noexcept;
    bool HistoryHolds(const char* text) const;

    int32_t mCode = eFbxSuccess;
    FbxCharString mMessage;
    bool mKeepHistory = false;
    FbxOwningArray<FbxCharString> mHistory;
    bool mShowsMemoryText = false;
};

}  // namespace vuvuvu
