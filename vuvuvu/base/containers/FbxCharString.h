#pragma once
// The library's string: one pointer, either to an exact-size heap block holding
// the characters and a NUL, or to one shared read-only empty text. No length or
// capacity is stored; copies copy the characters.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxCharString {
public:
    // Construction and release.
    FbxCharString() noexcept;
    FbxCharString(const char* text);  // NOLINT: implicit, like a text literal
    FbxCharString(const FbxCharString& other);
    FbxCharString(FbxCharString&& other) noexcept;
    ~FbxCharString();
    FbxCharString& operator=(const FbxCharString& other);
    FbxCharString& operator=(FbxCharString&& other) noexcept;
    FbxCharString& operator=(const char* text);

    static FbxCharString FromText(const char* text);
    // n bytes; an embedded NUL ends the text early.
    static FbxCharString FromBuffer(const char* bytes, int32_t n);
    static FbxCharString FromTwoBuffers(int32_t firstLength, const char* first, int32_t secondLength,
                                        const char* second);
    static FbxCharString Copy(const FbxCharString& other);
    static FbxCharString FromRepeatedChar(char ch, int32_t n);
    static FbxCharString FromInt(int32_t value);
    static FbxCharString FromFloat(float value);
    static FbxCharString FromDouble(double value);

    void InitEmpty() noexcept;     // points at the shared empty text without freeing
    void PointToEmpty() noexcept;  // same; used after the block was handed out
    void Release();
    FbxCharString& Destroy();
    void Clear();

    // Assignment; each returns true.
    bool AssignBuffer(int32_t n, const char* bytes);
    bool Assign(const FbxCharString& other);
    bool AssignText(const char* text);
    bool AssignChar(char ch);
    bool AssignInt(int32_t value);
    bool AssignFloat(float value);    // "%f"
    bool AssignDouble(double value);  // "%f"

    // Appending in place.
    bool AppendBuffer(int32_t n, const char* bytes);
    bool AppendString(const FbxCharString& other);
    bool AppendText(const char* text);
    bool AppendChar(char ch);
    bool AppendInt(int32_t value);
    // Sets the string to at most the first n characters of text (callers use it on
    // an empty string); a null text or n == 0 clears it.
    bool AppendBounded(const char* text, int32_t n);

    // Concatenation into a new string.
    static FbxCharString Concat(const FbxCharString& a, const FbxCharString& b);
    static FbxCharString ConcatChar(const FbxCharString& a, char ch);
    static FbxCharString ConcatInt(const FbxCharString& a, int32_t value);
    static FbxCharString ConcatText(const FbxCharString& a, const char* text);
    static FbxCharString ConcatTextString(const char* text, const FbxCharString& b);

    // Comparison over unsigned bytes; null compares as empty. Compare gives -1, 0 or 1.
    int Compare(const char* text) const;
    int CompareIgnoringCase(const char* text) const;
    bool Equals(const FbxCharString& other) const;
    bool EqualsText(const char* text) const;
    bool NotEquals(const FbxCharString& other) const;
    bool NotEqualsText(const char* text) const;
    bool LessThan(const FbxCharString& other) const;
    bool GreaterThan(const FbxCharString& other) const;

    // Access. Data and Text are never null.
    char* Data() { return mText; }
    const char* Data() const { return mText; }
    const char* Text() const { return mText; }
    uint64_t Length() const;
    bool IsEmpty() const { return !mText || mText[0] == '\0'; }
    char CharAt(int32_t i) const;
    const char* CharPointerAt(int32_t i) const;

    // Searching; -1 when absent. Starts beyond the length are clamped to it.
    int32_t IndexOfChar(char ch, int32_t start = 0) const;
    int32_t IndexOfText(const char* pattern, int32_t start = 0) const;
    int32_t IndexOfAnyChar(const char* set, int32_t start = 0) const;
    int32_t LastIndexOfChar(char ch) const;

    // Substrings.
    static bool CopySlice(const FbxCharString& source, FbxCharString& result, int32_t count, int32_t start);
    FbxCharString HeadChars(int32_t n) const;
    FbxCharString TailChars(int32_t n) const;
    FbxCharString SliceAt(int32_t start, int32_t n) const;
    FbxCharString SliceFrom(int32_t start) const;

    // Replacing in place. Pattern and replacement are non-null.
    bool ReplaceNext(const char* pattern, const char* replacement, int32_t& position);
    bool ReplaceFirstFrom(const char* pattern, const char* replacement, int32_t start);
    bool ReplaceEvery(const char* pattern, const char* replacement);

    // Tokens: maximal runs of characters not in the set.
    static bool IsDelimiter(char ch, const char* set);
    int32_t CountTokens(const char* set) const;
    FbxCharString TokenAt(int32_t i, const char* set) const;

    // Case and trimming. ch == '\0' strips white space.
    enum class StripSide : int32_t { eEnd = 0, eStart = 1, eBoth = 2 };
    FbxCharString LowerCaseCopy() const;
    FbxCharString UpperCaseCopy() const;
    FbxCharString StripChars(StripSide side, char ch) const;

    // Buffer management. Reserve replaces the text by n uninitialised characters;
    // it refuses (empties, returns false) a count whose low 32 bits are negative or 2^31 - 1.
    bool Reserve(int64_t n);
    // As Reserve, but hands the old block (null for the shared empty text) to the caller.
    bool AllocDetached(int64_t n, char*& oldBlock);
    void DetachBuffer(char*& oldBlock);
    void FreeBuffer();

    // Heap strings: one-pointer blocks holding a string.
    static FbxCharString* NewCopy(const FbxCharString& other);
    static FbxCharString* NewFromText(const char* text);
    static void DeleteHeapString(FbxCharString* heapString);

    struct Block {
        FbxCharString* items;
        uint64_t count;
    };
    static void DestroyArray(Block& block);

    friend void FbxSwapPointers(FbxCharString& a, FbxCharString& b) noexcept;

    FbxCharString& operator+=(const FbxCharString& other) {
        AppendString(other);
        return *this;
    }
    FbxCharString& operator+=(const char* text) {
        AppendText(text);
        return *this;
    }
    FbxCharString& operator+=(char ch) {
        AppendChar(ch);
        return *this;
    }
    friend bool operator==(const FbxCharString& a, const FbxCharString& b) { return a.Equals(b); }
    friend bool operator==(const FbxCharString& a, const char* b) { return a.EqualsText(b); }
    friend bool operator<(const FbxCharString& a, const FbxCharString& b) { return a.LessThan(b); }
    friend FbxCharString operator+(const FbxCharString& a, const FbxCharString& b) { return Concat(a, b); }
    friend FbxCharString operator+(const FbxCharString& a, const char* b) { return ConcatText(a, b); }

private:
    // Size-exact cores of the int32 entry points, so that texts longer than
    // 2^31 - 1 bytes are never cut by a narrowing count.
    bool AssignBytes(const char* bytes, size_t n);
    bool AppendBytes(const char* bytes, size_t n);
    static FbxCharString Join(const char* first, size_t firstLength, const char* second, size_t secondLength);

    char* mText;
};

void FbxSwapPointers(FbxCharString& a, FbxCharString& b) noexcept;

// UTF-8 <-> UTF-16. The results are allocated through FbxAllocMemory and freed
// by the caller with FbxFreeMemory. Null in gives null out (counts unwritten).
// countOut receives length + 1 (units including the terminator); sizeOut the
// byte size of the allocated block.
void FbxUtf8ToWide(const char* text, char16_t*& wideOut, uint64_t* countOut = nullptr);
void FbxWideToUtf8(const char16_t* wide, char*& textOut, uint64_t* sizeOut = nullptr);

// printf-style formatting into a block sized to the whole text. lengthOut, when
// given, receives the text's length. Throws std::bad_alloc when out of memory; an
// encoding error gives an empty text.
FbxOwnedBlock<char> FbxFormatAllocatedV(uint64_t* lengthOut, const char* format, va_list args)
    __attribute__((format(printf, 2, 0)));
FbxOwnedBlock<char> FbxFormatAllocated(uint64_t* lengthOut, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// The C locale's lower case, whatever locale the process runs in; bytes above 0x7F
// are left alone.
char FbxAsciiToLower(char ch);

// Fields within the first length bytes of text (stopping at a NUL) divided by
// runs of the separator; leading and trailing runs make no empty field.
int32_t FbxCountSeparatedFields(const char* text, int32_t length, char separator);

}  // namespace vuvuvu
