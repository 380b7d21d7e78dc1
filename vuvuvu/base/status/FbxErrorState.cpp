#include "vuvuvu/base/status/FbxErrorState.h"

#include <limits>
#include <new>

#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

namespace vuvuvu {

FbxErrorState::FbxErrorState(const FbxErrorState& other)
    : mCode(other.mCode), mMessage(other.mMessage), mKeepHistory(other.mKeepHistory) {
    AppendHistoryCopies(other);
}

void FbxErrorState::Assign(const FbxErrorState& other) {
    if (this == &other) return;
    mCode = other.mCode;
    mMessage.Assign(other.mMessage);
    mKeepHistory = other.mKeepHistory;
    mHistory.Clear();
    AppendHistoryCopies(other);
}

void FbxErrorState::Clear() {
    mCode = eFbxSuccess;
    mMessage.Clear();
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
    if (code < eFbxUnknownError || code > eFbxMalformedScene) return nullptr;
    return kTexts[code - 1];
}

void FbxErrorState::SetCodeDefault(int32_t code) {
    if (!mKeepHistory) Clear();
    if (const char* text = DefaultText(code)) SetCodeAndMessage(code, "%s", text);
}

void FbxErrorState::SetInsufficientMemory() noexcept {
    try {
        SetCodeDefault(eFbxInsufficientMemory);
    } catch (const std::bad_alloc&) {
        mCode = eFbxInsufficientMemory;
        mMessage.Clear();  // an earlier text would tell of something else
    }
}

void FbxErrorState::SetCodeAndMessage(int32_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    SetCodeAndMessageV(code, format, args);
    va_end(args);
}

void FbxErrorState::AddWarning(const char* format, ...) {
    FbxErrorState warning;
    warning.SetKeepHistory(true);
    va_list args;
    va_start(args, format);
    warning.SetCodeAndMessageV(eFbxSuccess, format, args);
    va_end(args);
    Merge(warning);
}

void FbxErrorState::SetCodeAndMessageV(int32_t code, const char* format, va_list args) {
    if (!format || format[0] == '\0') {
        SetCodeDefault(code);
        return;
    }
    char buffer[kMaxMessageLength + 1];
    platform::FormatV(buffer, sizeof(buffer), format, args);
    mCode = code;
    mMessage.AssignText(buffer);
    if (!mKeepHistory) return;
    for (const FbxCharString* entry : mHistory) {
        if (entry->Compare(buffer) == 0) return;
    }
    mHistory.Append(FbxMakeOwned<FbxCharString>(buffer));
}

void FbxErrorState::Merge(const FbxErrorState& other) {
    if (mCode == eFbxSuccess) {
        mCode = other.mCode;
        if (this != &other) mMessage.Assign(other.mMessage);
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
    for (int32_t i = 0; i < count && mHistory.Count() < std::numeric_limits<int32_t>::max(); ++i) {
        mHistory.Append(FbxMakeOwned<FbxCharString>(other.mHistory[i]->Text()));
    }
}

}  // namespace vuvuvu
