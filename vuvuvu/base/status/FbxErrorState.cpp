/*
 * Keeps a code, a message and an optional history of texts for an operation to report through. The
 * setters format into a stack buffer first, then store code and message, and add the text to the
 * history only when history is kept and does not hold it yet. Running out of memory goes another
 * way: a flag makes the record show one shared text, so whatever stores a message of its own must
 * drop that flag. Warnings and Room set aside all the memory they need first, then hand it over in
 * steps that cannot fail.
 */
#include "vuvuvu/base/status/FbxErrorState.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

namespace vuvuvu {

namespace {

// "Insufficient memory" in a string of its own. Never destroyed, so never freed
// through handlers a program replaced since. Refused its block, it is made at the
// next call.
const FbxCharString& MadeMemoryText() {
    alignas(FbxCharString) static unsigned char storage[sizeof(FbxCharString)];
    // An exception leaving the initialiser of a local static leaves it uninitialised, which is
    // what makes the next call try again. Placement into static storage means no destructor is
    // registered for exit.
    static const FbxCharString* const text =
        new (storage) FbxCharString(FbxErrorState::DefaultText(eFbxInsufficientMemory));
    return *text;
}

// Made before main, while memory is there; where the system gives none from the
// process's first block, nothing leaves the initialiser (the process would end
// before main): the text waits for a call that finds its memory.
bool MakeMemoryTextBeforeMain() noexcept {
    try {
        MadeMemoryText();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

[[maybe_unused]] const bool gMemoryTextBeforeMain = MakeMemoryTextBeforeMain();

}  // namespace

// Reads other.Message(), not other.mMessage, which is empty while the other shows the shared
// memory text. The copy then owns that text as an ordinary message and its own flag stays false.
FbxErrorState::FbxErrorState(const FbxErrorState& other)
    : mCode(other.mCode), mMessage(other.Message()), mKeepHistory(other.mKeepHistory) {
    AppendHistoryCopies(other);
}

const FbxCharString& FbxErrorState::MemoryText() noexcept {
    try {
        return MadeMemoryText();
    } catch (const std::bad_alloc&) {
        // Never given its block: the code says it alone.
        alignas(FbxCharString) static unsigned char storage[sizeof(FbxCharString)];
        static const FbxCharString* const none = new (storage) FbxCharString();
        return *none;
    }
}

void FbxErrorState::Assign(const FbxErrorState& other) {
    // Without this, the history would be cleared before it was copied from itself.
    if (this == &other) return;
    mCode = other.mCode;
    mMessage.Assign(other.Message());
    mShowsMemoryText = false;
    mKeepHistory = other.mKeepHistory;
    mHistory.Clear();
    AppendHistoryCopies(other);
}

void FbxErrorState::Clear() {
    mCode = eFbxSuccess;
    mMessage.Clear();
    mShowsMemoryText = false;
    mHistory.Clear();
}

bool FbxErrorState::SetKeepHistory(bool keep) {
    const bool previous = mKeepHistory;
    mKeepHistory = keep;
    if (!keep) mHistory.Clear();
    return previous;
}

const char* FbxErrorState::DefaultText(int32_t code) {
    static const char* const kTexts[] = {
        "Unknown error",    "Insufficient memory",      "Invalid parameter", "Index out of range",
        "Invalid password", "Unsupported file version", "Invalid file",      "Malformed scene",
    };
    // Success (0) has no text either. The table starts at code 1, so code 2 reads kTexts[1],
    // "Insufficient memory".
    if (code < eFbxUnknownError || code > eFbxMalformedScene) return nullptr;
    return kTexts[code - 1];
}

void FbxErrorState::SetCodeDefault(int32_t code) {
    if (!mKeepHistory) Clear();
    // The default texts are never empty, so SetCodeAndMessageV does not come back here. For a code
    // without a text, such as 9, a record without history ends as success, while one with history
    // keeps its earlier code and message.
    if (const char* text = DefaultText(code)) SetCodeAndMessage(code, "%s", text);
}

void FbxErrorState::SetInsufficientMemory() noexcept {
    if (!mKeepHistory) Clear();
    mCode = eFbxInsufficientMemory;
    mMessage.Clear();
    mShowsMemoryText = true;
    // Code and flag are set by now, so a refused allocation below costs only the history entry.
    if (!mKeepHistory || HistoryHolds(MemoryText().Text())) return;
    try {
        mHistory.Append(FbxMakeOwned<FbxCharString>(MemoryText()));
    } catch (const std::bad_alloc&) {
        // The message says it: the history goes without.
    }
}

void FbxErrorState::SetCodeAndMessage(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    SetCodeAndMessageV(code, format, args);
    va_end(args);
}

void FbxErrorState::AddWarning(const char* format, ...) {
    if (!format || format[0] == '\0') return;
    char buffer[kMaxMessageLength + 1];
    va_list args;
    va_start(args, format);
    platform::FormatV(buffer, sizeof(buffer), format, args);
    va_end(args);
    // What can throw comes before TakeWarning: the entry, the message and the history's slot. A
    // std::bad_alloc here leaves code, message and entries as they were.
    FbxOwned<FbxCharString> entry = FbxMakeOwned<FbxCharString>(buffer);
    FbxCharString message;
    if (mCode == eFbxSuccess) message.AssignText(buffer);
    mHistory.ReserveOneMore();
    TakeWarning(std::move(entry), message);
}

void FbxErrorState::TakeWarning(FbxOwned<FbxCharString> entry, FbxCharString& message) noexcept {
    mKeepHistory = true;
    if (mCode == eFbxSuccess) {
        // The swap takes no memory, and the old message leaves with the caller's string. The entry
        // is appended without asking HistoryHolds, so the same warning given twice is listed
        // twice.
        FbxSwapPointers(mMessage, message);
        mShowsMemoryText = false;
    }
    mHistory.Append(std::move(entry));
}

// Two buffers are needed because the history and the record each own their string. Later writes
// put the terminator at index kMaxMessageLength at the furthest, so Reserve has to leave a place
// for it beyond the characters.
FbxErrorState::Room::Room(FbxErrorState& status) : mStatus(status), mEntry(FbxMakeOwned<FbxCharString>()) {
    for (FbxCharString* room : {mEntry.get(), &mMessage}) {
        room->Reserve(kMaxMessageLength);
        room->Data()[0] = '\0';
    }
    mStatus.mHistory.ReserveOneMore();
}

bool FbxErrorState::Room::HasRoom() const {
    // The entry is gone after the first use. The slot is looked at again because the record stays
    // usable meanwhile, and another append may have filled it.
    return mEntry && mStatus.mHistory.Count() < mStatus.mHistory.Capacity();
}

void FbxErrorState::Room::AddWarning(const char* text) noexcept {
    if (!text || !HasRoom()) return;
    const size_t length = strnlen(text, kMaxMessageLength);
    // Both buffers are filled whatever the code is; TakeWarning uses the second only when the
    // record holds success.
    for (FbxCharString* room : {mEntry.get(), &mMessage}) {
        std::memcpy(room->Data(), text, length);
        room->Data()[length] = '\0';
    }
    mStatus.TakeWarning(std::move(mEntry), mMessage);
}

void FbxErrorState::Room::SetCodeAndMessage(int32_t code, const char* format, ...) noexcept {
    if (!format || !HasRoom()) return;
    // Used once, whether the history takes the entry or not.
    FbxOwned<FbxCharString> entry = std::move(mEntry);
    va_list args;
    va_start(args, format);
    // Formats straight into the reserved buffer, which the swap below then makes the record's
    // message.
    platform::FormatV(mMessage.Data(), kMaxMessageLength + 1, format, args);
    va_end(args);
    mStatus.mCode = code;
    FbxSwapPointers(mStatus.mMessage, mMessage);
    mStatus.mShowsMemoryText = false;
    const char* text = mStatus.mMessage.Text();
    if (!mStatus.mKeepHistory || mStatus.HistoryHolds(text)) return;
    // The text is at most kMaxMessageLength characters, so it fits the entry's reserved buffer
    // with its terminator.
    std::memcpy(entry->Data(), text, std::strlen(text) + 1);
    mStatus.mHistory.Append(std::move(entry));
}

void FbxErrorState::SetCodeAndMessageV(int32_t code, const char* format, va_list args) {
    if (!format || format[0] == '\0') {
        SetCodeDefault(code);
        return;
    }
    char buffer[kMaxMessageLength + 1];
    // Formatting ends before the record changes, so an argument may point into this record's own
    // message.
    platform::FormatV(buffer, sizeof(buffer), format, args);
    mCode = code;
    mMessage.AssignText(buffer);
    mShowsMemoryText = false;
    if (!mKeepHistory || HistoryHolds(buffer)) return;
    mHistory.Append(FbxMakeOwned<FbxCharString>(buffer));
}

bool FbxErrorState::HistoryHolds(const char* text) const {
    for (const FbxCharString* entry : mHistory) {
        if (entry->Compare(text) == 0) return true;
    }
    return false;
}

void FbxErrorState::Merge(const FbxErrorState& other) {
    // A record holding code 3 keeps it when merged with one holding code 7, but still gains the
    // other's history. When both hold success, the other's message is taken.
    if (mCode == eFbxSuccess && this != &other) {
        mCode = other.mCode;
        mMessage.Assign(other.Message());
        mShowsMemoryText = false;
    }
    if (other.mHistory.Count() == 0) return;
    mKeepHistory = true;
    AppendHistoryCopies(other);
}

const char* FbxErrorState::HistoryAt(int32_t i) const {
    if (i < 0 || i >= mHistory.Count()) return nullptr;
    return mHistory[i]->Text();
}

void FbxErrorState::AppendHistoryCopies(const FbxErrorState& other) {
    // Counted up front: merging a record into itself must not chase its own tail.
    const int32_t count = other.mHistory.Count();
    // Entries are reached by index, so growth of the array during a self-merge does no harm: 2
    // entries become 4. Duplicates are kept, and the limit stops the count from overflowing.
    for (int32_t i = 0; i < count && mHistory.Count() < std::numeric_limits<int32_t>::max(); ++i) {
        mHistory.Append(FbxMakeOwned<FbxCharString>(other.mHistory[i]->Text()));
    }
}

}  // namespace vuvuvu
