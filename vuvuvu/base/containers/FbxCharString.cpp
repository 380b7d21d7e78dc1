/*
 * Holds NUL-terminated text through a single pointer, with no stored length, so each length is
 * found again by strlen. An empty string points at one shared constant NUL, while other text lives
 * in a heap block that its string frees through Release. The assigning and appending calls funnel
 * into AssignBytes and AppendBytes, and the concatenations into Join; these turn to a fresh block
 * when the source may lie in the text being changed. Slices go through CopySlice and replacements
 * through ReplaceNext, which also copy out before the old block is freed. The free functions at
 * the end convert between UTF-8 and UTF-16, format into owned blocks and count fields.
 */
#include "vuvuvu/base/containers/FbxCharString.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformText.h"

namespace vuvuvu {
namespace {

// Every empty string points here. Constant-initialised, so strings built by other
// static initialisers already see it; const, so a stray write faults instead of
// silently changing every empty string.
constinit const char kEmptyText = '\0';

// The const is cast away only so that the pointer fits mText. Nothing may write through it, so
// code that writes in place must first have a block of its own.
char* EmptyText() {
    return const_cast<char*>(&kEmptyText);
}

// Null counts as shared too, so neither it nor the constant NUL is ever handed to FbxFreeMemory or
// FbxReallocMemory.
bool IsShared(const char* text) {
    return text == &kEmptyText || text == nullptr;
}

void FreeBlock(char* text) {
    if (!IsShared(text)) FbxFreeMemory(text);
}

// Whether bytes start inside a text of the given length (its NUL included). Such a
// source must be read before the text's block is reallocated or freed.
bool PointsInto(const char* bytes, const char* text, size_t length) {
    // Compared as integers, since ordering pointers to unrelated objects is unspecified in C++.
    // The end is inclusive: for a text of length 3 at address 100, the addresses 100 to 103 count
    // as inside, 103 being its NUL.
    const auto source = reinterpret_cast<uintptr_t>(bytes);
    const auto start = reinterpret_cast<uintptr_t>(text);
    return source >= start && source <= start + length;
}

// A block for `characters` characters and their NUL.
char* AllocText(size_t characters) {
    // One more would wrap to 0 and yield a block too short for its NUL.
    if (characters == SIZE_MAX) throw std::bad_alloc();
    return static_cast<char*>(FbxAllocMemory(characters + 1));
}

// Frees a detached block when the scope ends, also when an allocation throws.
class DetachedBlock {
public:
    // Takes ownership of the block. A null or shared text may be given, as FreeBlock passes over
    // both.
    explicit DetachedBlock(char* block) : mBlock(block) {}
    ~DetachedBlock() { FreeBlock(mBlock); }
    DetachedBlock(const DetachedBlock&) = delete;
    DetachedBlock& operator=(const DetachedBlock&) = delete;

private:
    char* mBlock;
};

// The text of a number. "%d" always fits the local buffer; "%f" of a double above
// about 1e55 does not (1e308 prints 309 digits), and is then formatted into a
// block of its own.
class NumberText {
public:
    explicit NumberText(int32_t value) { Store(platform::Format(mLocal, sizeof mLocal, "%d", value)); }
    explicit NumberText(double value) {
        const int length = platform::Format(mLocal, sizeof mLocal, "%f", value);
        // A length equal to the buffer's size is already too long, as the NUL needs a byte. 1e55
        // prints 56 digits, a point and 6 decimals, 63 characters that just fit; 1e56 prints 64
        // and goes to the heap.
        if (length >= static_cast<int>(sizeof mLocal)) {
            uint64_t heapLength = 0;
            mHeap = FbxFormatAllocated(&heapLength, "%f", value);
            mText = mHeap.get();
            mLength = heapLength;
        } else {
            Store(length);
        }
    }
    NumberText(const NumberText&) = delete;
    NumberText& operator=(const NumberText&) = delete;

    const char* Text() const { return mText; }
    size_t Length() const { return mLength; }

private:
    // A negative length, a failed format, becomes 0, so the string assigned from it ends up empty
    // instead of reading a garbled buffer.
    void Store(int length) { mLength = length < 0 ? 0 : static_cast<size_t>(length); }

    char mLocal[64];
    FbxOwnedBlock<char> mHeap;
    const char* mText = mLocal;
    size_t mLength = 0;
};

// Where a search starts: a start beyond the length, read as unsigned (so negative
// starts too), is the length itself.
size_t ClampStart(int32_t start, size_t length) {
    // With length 5, a start of -1 reads as 4294967295 and gives 5, so the search begins at the
    // NUL and finds no ordinary character.
    const auto unsignedStart = static_cast<uint32_t>(start);
    return unsignedStart > length ? length : unsignedStart;
}

int32_t IndexIn(const char* text, const char* hit) {
    return hit ? static_cast<int32_t>(hit - text) : -1;
}

}  // namespace

FbxCharString::FbxCharString() noexcept : mText(EmptyText()) {}

// The pointer is set before AssignText runs, because AssignBytes reads mText to decide whether
// there is a block to reuse or free. The other constructors that copy do the same.
FbxCharString::FbxCharString(const char* text) : mText(EmptyText()) {
    AssignText(text);
}

FbxCharString::FbxCharString(const FbxCharString& other) : mText(EmptyText()) {
    AssignBytes(other.mText, other.Length());
}

// The source is left on the shared NUL, so its destructor does not free the block that moved here.
FbxCharString::FbxCharString(FbxCharString&& other) noexcept : mText(other.mText) {
    other.mText = EmptyText();
}

FbxCharString::~FbxCharString() {
    Release();
}

FbxCharString& FbxCharString::operator=(const FbxCharString& other) {
    Assign(other);
    return *this;
}

FbxCharString& FbxCharString::operator=(FbxCharString&& other) noexcept {
    // Without this check, moving a string onto itself would free its text and then take back the
    // empty pointer.
    if (this != &other) {
        Release();
        mText = other.mText;
        other.mText = EmptyText();
    }
    return *this;
}

FbxCharString& FbxCharString::operator=(const char* text) {
    AssignText(text);
    return *this;
}

FbxCharString FbxCharString::FromText(const char* text) {
    return FbxCharString(text);
}

// Copies exactly n bytes, NULs among them, but a length is found by strlen: the 3 bytes 'a', NUL,
// 'b' make a string of length 1.
FbxCharString FbxCharString::FromBuffer(const char* bytes, int32_t n) {
    FbxCharString result;
    if (!bytes || n <= 0) return result;
    result.mText = AllocText(static_cast<size_t>(n));
    std::memcpy(result.mText, bytes, static_cast<size_t>(n));
    result.mText[n] = '\0';
    return result;
}

// Builds the joined text in a block of its own and leaves both sources alone, so either may belong
// to any string. Lengths come from the caller, and neither part needs a NUL at its end.
FbxCharString FbxCharString::Join(const char* first, size_t firstLength, const char* second,
                                  size_t secondLength) {
    FbxCharString result;
    const size_t total = firstLength + secondLength;
    if (total == 0) return result;
    if (total < firstLength) throw std::bad_alloc();
    char* block = AllocText(total);
    // memcpy may not be given a null pointer even for zero bytes, and a part of length 0 may be
    // null here, as the second one from StripChars is.
    if (firstLength) std::memcpy(block, first, firstLength);
    if (secondLength) std::memcpy(block + firstLength, second, secondLength);
    block[total] = '\0';
    result.mText = block;
    return result;
}

FbxCharString FbxCharString::FromTwoBuffers(int32_t firstLength, const char* first, int32_t secondLength,
                                            const char* second) {
    // A missing buffer or a negative length contributes nothing.
    const size_t firstBytes = first && firstLength > 0 ? static_cast<size_t>(firstLength) : 0;
    const size_t secondBytes = second && secondLength > 0 ? static_cast<size_t>(secondLength) : 0;
    return Join(first, firstBytes, second, secondBytes);
}

FbxCharString FbxCharString::Copy(const FbxCharString& other) {
    return FbxCharString(other);
}

// Reserve writes only the NUL at n, so the characters before it are filled here. A count of 0, a
// negative one or one that Reserve refuses gives an empty string.
FbxCharString FbxCharString::FromRepeatedChar(char ch, int32_t n) {
    FbxCharString result;
    if (result.Reserve(n) && n > 0) std::memset(result.mText, ch, static_cast<size_t>(n));
    return result;
}

FbxCharString FbxCharString::FromInt(int32_t value) {
    FbxCharString result;
    result.AssignInt(value);
    return result;
}

FbxCharString FbxCharString::FromFloat(float value) {
    FbxCharString result;
    result.AssignFloat(value);
    return result;
}

FbxCharString FbxCharString::FromDouble(double value) {
    FbxCharString result;
    result.AssignDouble(value);
    return result;
}

// Overwrites the pointer without reading or freeing it, so it suits memory that holds no string
// yet. Called on a string that owns a block, it would lose that block.
void FbxCharString::InitEmpty() noexcept {
    mText = EmptyText();
}

// Forgets the block without freeing it: whoever else holds the pointer must free it. Release is
// the call that frees.
void FbxCharString::PointToEmpty() noexcept {
    mText = EmptyText();
}

// Pointing back at the shared NUL is what lets this run twice, or before the destructor, without a
// double free.
void FbxCharString::Release() {
    FreeBlock(mText);
    mText = EmptyText();
}

FbxCharString& FbxCharString::Destroy() {
    Release();
    return *this;
}

void FbxCharString::Clear() {
    Release();
}

// Picks among four ways: empty, overwrite in place, new block, or reallocate. The caller passes
// the byte count, and bytes may be null only when n is 0. Failure to get memory is thrown by
// AllocText for the largest size, not reported by the result, which is true on every return.
bool FbxCharString::AssignBytes(const char* bytes, size_t n) {
    if (n == 0) {
        Release();
        return true;
    }
    const size_t length = Length();
    // Equal lengths mean the block already has room for n characters and the NUL. This is also the
    // path of a non-empty string assigned to itself.
    if (!IsShared(mText) && length == n) {
        std::memmove(mText, bytes, n);  // the source may be this very text
    } else if (IsShared(mText) || PointsInto(bytes, mText, length)) {
        // The new block is filled before Release, since bytes may lie in the old one: assigning
        // "cd" from inside "abcd" reads it there. If the allocation throws, the old text is still
        // in place.
        char* block = AllocText(n);
        std::memcpy(block, bytes, n);
        Release();
        mText = block;
    } else {
        // Only reached when the string owns its block and the source lies outside it, so a block
        // that moves cannot leave bytes dangling.
        mText = static_cast<char*>(FbxReallocMemory(mText, n + 1));
        std::memcpy(mText, bytes, n);
    }
    mText[n] = '\0';
    return true;
}

// A null buffer with a count of 0 or more empties the string and still returns true; only a
// negative count is refused, and then the text stays as it was.
bool FbxCharString::AssignBuffer(int32_t n, const char* bytes) {
    if (n < 0) return false;
    return AssignBytes(bytes, bytes ? static_cast<size_t>(n) : 0);
}

bool FbxCharString::Assign(const FbxCharString& other) {
    return AssignBytes(other.mText, other.Length());
}

bool FbxCharString::AssignText(const char* text) {
    return AssignBytes(text, text ? std::strlen(text) : 0);
}

bool FbxCharString::AssignChar(char ch) {
    // Allocated before Release, so a throw leaves the old text. Given '\0', the string owns a
    // block and yet has length 0, so an empty text is not proof of the shared pointer.
    char* block = AllocText(1);
    block[0] = ch;
    block[1] = '\0';
    Release();
    mText = block;
    return true;
}

bool FbxCharString::AssignInt(int32_t value) {
    const NumberText number(value);
    return AssignBytes(number.Text(), number.Length());
}

bool FbxCharString::AssignFloat(float value) {
    // Printed with "%f" like a double, so 0.1f becomes "0.100000".
    return AssignDouble(static_cast<double>(value));
}

bool FbxCharString::AssignDouble(double value) {
    const NumberText number(value);
    return AssignBytes(number.Text(), number.Length());
}

// Unlike AssignBytes, a count of 0 changes nothing. The old length is measured before the block
// moves, as it is where the new bytes go.
bool FbxCharString::AppendBytes(const char* bytes, size_t n) {
    if (n == 0) return true;
    const size_t length = Length();
    const size_t total = length + n;
    // An unsigned sum that wraps comes out smaller than either part, and would otherwise lead to a
    // block shorter than the copies below.
    if (total < length) throw std::bad_alloc();
    if (IsShared(mText) || PointsInto(bytes, mText, length)) {
        // Appending part of this very text: the old block stays readable until
        // both parts are copied.
        char* block = AllocText(total);
        std::memcpy(block, mText, length);
        std::memcpy(block + length, bytes, n);
        Release();
        mText = block;
    } else {
        // The reallocation keeps the first `length` characters, so only the added bytes and the
        // closing NUL are written.
        mText = static_cast<char*>(FbxReallocMemory(mText, total + 1));
        std::memcpy(mText + length, bytes, n);
    }
    mText[total] = '\0';
    return true;
}

bool FbxCharString::AppendBuffer(int32_t n, const char* bytes) {
    if (n < 0) return false;
    return AppendBytes(bytes, bytes ? static_cast<size_t>(n) : 0);
}

bool FbxCharString::AppendString(const FbxCharString& other) {
    return AppendBytes(other.mText, other.Length());
}

bool FbxCharString::AppendText(const char* text) {
    return AppendBytes(text, text ? std::strlen(text) : 0);
}

// Appending '\0' grows the block by a byte but not the length, which still ends at the first NUL.
bool FbxCharString::AppendChar(char ch) {
    return AppendBytes(&ch, 1);
}

bool FbxCharString::AppendInt(int32_t value) {
    const NumberText number(value);
    return AppendBytes(number.Text(), number.Length());
}

bool FbxCharString::AppendBounded(const char* text, int32_t n) {
    if (!text || n <= 0) {
        Release();
        return n == 0 || !text;
    }
    // Counts up to n characters or the first NUL, so a text with no NUL within its first n is not
    // read past them: "abcdef" with 3 appends "abc".
    size_t count = 0;
    while (count < static_cast<size_t>(n) && text[count] != '\0') ++count;
    return AppendBytes(text, count);
}

FbxCharString FbxCharString::Concat(const FbxCharString& a, const FbxCharString& b) {
    return Join(a.mText, a.Length(), b.mText, b.Length());
}

FbxCharString FbxCharString::ConcatChar(const FbxCharString& a, char ch) {
    return Join(a.mText, a.Length(), &ch, 1);
}

FbxCharString FbxCharString::ConcatInt(const FbxCharString& a, int32_t value) {
    const NumberText number(value);
    return Join(a.mText, a.Length(), number.Text(), number.Length());
}

FbxCharString FbxCharString::ConcatText(const FbxCharString& a, const char* text) {
    return Join(a.mText, a.Length(), text, text ? std::strlen(text) : 0);
}

FbxCharString FbxCharString::ConcatTextString(const char* text, const FbxCharString& b) {
    return Join(text, text ? std::strlen(text) : 0, b.mText, b.Length());
}

// Orders by unsigned bytes, so bytes from 0x80 up sort after ASCII whatever the sign of char. Null
// counts as empty on both sides. "ab" against "abc" stops at the NUL against 'c' and gives -1. The
// equality and ordering methods below rest on this.
int FbxCharString::Compare(const char* text) const {
    const auto* left = reinterpret_cast<const unsigned char*>(mText ? mText : "");
    const auto* right = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*left != 0 && *left == *right) {
        ++left;
        ++right;
    }
    return *left < *right ? -1 : (*left > *right ? 1 : 0);
}

int FbxCharString::CompareIgnoringCase(const char* text) const {
    return platform::CompareIgnoringCase(mText, text);
}

bool FbxCharString::Equals(const FbxCharString& other) const {
    return Compare(other.mText) == 0;
}
bool FbxCharString::EqualsText(const char* text) const {
    return Compare(text) == 0;
}
bool FbxCharString::NotEquals(const FbxCharString& other) const {
    return Compare(other.mText) != 0;
}
bool FbxCharString::NotEqualsText(const char* text) const {
    return Compare(text) != 0;
}
bool FbxCharString::LessThan(const FbxCharString& other) const {
    return Compare(other.mText) < 0;
}
bool FbxCharString::GreaterThan(const FbxCharString& other) const {
    return Compare(other.mText) > 0;
}

uint64_t FbxCharString::Length() const {
    return mText ? std::strlen(mText) : 0;
}

// Measures the whole text at each call, so a loop over every index costs the square of the length.
char FbxCharString::CharAt(int32_t i) const {
    return i >= 0 && static_cast<uint64_t>(i) < Length() ? mText[i] : '\0';
}

// The pointer is into this string's block and goes stale once the text is changed or freed. An
// index out of range gives the shared NUL, not null.
const char* FbxCharString::CharPointerAt(int32_t i) const {
    return i >= 0 && static_cast<uint64_t>(i) < Length() ? mText + i : &kEmptyText;
}

// Indexes count from the start of the text, not from where the search began. Searching for '\0'
// finds the terminator and so gives the length.
int32_t FbxCharString::IndexOfChar(char ch, int32_t start) const {
    const size_t from = ClampStart(start, Length());
    return IndexIn(mText, std::strchr(mText + from, ch));
}

int32_t FbxCharString::IndexOfText(const char* pattern, int32_t start) const {
    // A null pattern is reported at 0, while a pattern not found gives -1. An empty pattern
    // matches where the search starts: from 2 in "abc" it gives 2.
    if (!pattern) return 0;
    const size_t from = ClampStart(start, Length());
    return IndexIn(mText, std::strstr(mText + from, pattern));
}

int32_t FbxCharString::IndexOfAnyChar(const char* set, int32_t start) const {
    if (!set) return -1;
    const size_t from = ClampStart(start, Length());
    return IndexIn(mText, std::strpbrk(mText + from, set));
}

int32_t FbxCharString::LastIndexOfChar(char ch) const {
    return IndexIn(mText, std::strrchr(mText, ch));
}

// Sets `result` to at most `count` characters of `source` from `start`. On false the result is
// empty, not left with its former text.
bool FbxCharString::CopySlice(const FbxCharString& source, FbxCharString& result, int32_t count,
                              int32_t start) {
    const size_t length = source.Length();
    // The source may be the result itself: its block is detached here and freed
    // only after the slice was copied out of it.
    DetachedBlock old(result.mText);
    // Source's pointer and length are both taken before the next line, which would empty the
    // source too when it is the result.
    const char* sourceText = source.mText;
    result.mText = EmptyText();
    // A start equal to the length is allowed and gives an empty slice with true.
    if (count < 0 || start < 0 || static_cast<size_t>(start) > length) return false;
    const size_t available = length - static_cast<size_t>(start);
    // For length 5, start 3 and count 10, 2 characters are available and 2 are copied.
    const size_t n = static_cast<size_t>(count) < available ? static_cast<size_t>(count) : available;
    if (n == 0) return true;
    char* block = AllocText(n);
    std::memcpy(block, sourceText + start, n);
    block[n] = '\0';
    result.mText = block;
    return true;
}

FbxCharString FbxCharString::HeadChars(int32_t n) const {
    FbxCharString result;
    CopySlice(*this, result, n, 0);
    return result;
}

FbxCharString FbxCharString::TailChars(int32_t n) const {
    FbxCharString result;
    const uint64_t length = Length();
    if (n < 0) return result;
    // With length 5, n = 3 starts at 2, and n = 9 starts at 0, where CopySlice cuts the count to
    // 5.
    const uint64_t start = static_cast<uint64_t>(n) >= length ? 0 : length - static_cast<uint64_t>(n);
    CopySlice(*this, result, n, static_cast<int32_t>(start));
    return result;
}

FbxCharString FbxCharString::SliceAt(int32_t start, int32_t n) const {
    FbxCharString result;
    CopySlice(*this, result, n, start);
    return result;
}

FbxCharString FbxCharString::SliceFrom(int32_t start) const {
    FbxCharString result;
    const uint64_t length = Length();
    if (start < 0 || static_cast<uint64_t>(start) > length) return result;
    const uint64_t rest = length - static_cast<uint64_t>(start);
    // CopySlice takes a 32-bit count, so a longer rest is cut to INT32_MAX characters.
    CopySlice(*this, result, rest > INT32_MAX ? INT32_MAX : static_cast<int32_t>(rest), start);
    return result;
}

// Replaces the first match at or after `position` and moves `position` just past the inserted
// text, so a following call does not search it again. When nothing matches, both text and position
// are unchanged.
bool FbxCharString::ReplaceNext(const char* pattern, const char* replacement, int32_t& position) {
    if (!pattern || !replacement) return false;
    const int32_t index = IndexOfText(pattern, position);
    if (index < 0) return false;
    const size_t length = Length();
    const size_t patternLength = std::strlen(pattern);
    const size_t replacementLength = std::strlen(replacement);
    const size_t head = static_cast<size_t>(index);
    // Cannot go below zero, as the match lies wholly inside the text. Replacing "b" in "abcd" by
    // "XY" gives head 1, tail 2 and total 5, with the position then at 3.
    const size_t tail = length - head - patternLength;
    const size_t total = head + replacementLength + tail;
    // The new text is built in a block of its own before the old one is freed,
    // so a pattern or replacement taken from this very text is still readable.
    char* block = nullptr;
    if (total > 0) {
        block = AllocText(total);
        std::memcpy(block, mText, head);
        std::memcpy(block + head, replacement, replacementLength);
        std::memcpy(block + head + replacementLength, mText + head + patternLength, tail);
        block[total] = '\0';
    }
    Release();
    // No block means everything was removed, and Release has already left the string empty.
    if (block) mText = block;
    position = index + static_cast<int32_t>(replacementLength);
    return true;
}

bool FbxCharString::ReplaceFirstFrom(const char* pattern, const char* replacement, int32_t start) {
    // `start` is this call's own copy, so the position that ReplaceNext writes back goes no
    // further.
    return ReplaceNext(pattern, replacement, start);
}

bool FbxCharString::ReplaceEvery(const char* pattern, const char* replacement) {
    // An empty pattern would match at every position, the end included, so the loop below would
    // never finish.
    if (!pattern || *pattern == '\0' || !replacement) return false;
    // Each replacement moves this text to a new block, so operands taken from it
    // are copied first.
    FbxCharString patternCopy, replacementCopy;
    // The range is measured once, before the first replacement, while the operands can still point
    // into the present block.
    const size_t length = Length();
    if (PointsInto(pattern, mText, length)) {
        patternCopy.AssignText(pattern);
        pattern = patternCopy.Text();
    }
    if (PointsInto(replacement, mText, length)) {
        replacementCopy.AssignText(replacement);
        replacement = replacementCopy.Text();
    }
    bool replaced = false;
    // Carrying the position forward keeps the loop finite when the replacement holds the pattern:
    // "a" to "aa" turns "aba" into "aabaa".
    int32_t position = 0;
    while (ReplaceNext(pattern, replacement, position)) replaced = true;
    return replaced;
}

bool FbxCharString::IsDelimiter(char ch, const char* set) {
    return ch == '\0' || (set && std::strchr(set, ch) != nullptr);
}

// Counts runs of characters outside the set, so neighbouring, leading and trailing delimiters make
// no empty tokens: ",a,,b," with "," has 2. A null set makes a non-empty text one token.
int32_t FbxCharString::CountTokens(const char* set) const {
    int32_t count = 0;
    bool inToken = false;
    for (const char* p = mText; *p != '\0'; ++p) {
        if (IsDelimiter(*p, set)) {
            inToken = false;
        } else if (!inToken) {
            inToken = true;
            ++count;
        }
    }
    return count;
}

FbxCharString FbxCharString::TokenAt(int32_t i, const char* set) const {
    if (i < 0 || i >= CountTokens(set)) return FbxCharString();
    // Tokenizing runs on a copy, so this const string's own text is not touched.
    char* copy = FbxStrDup(mText);
    DetachedBlock release(copy);
    char* context = nullptr;
    const char* token = platform::Tokenize(copy, set, &context);
    for (int32_t k = 0; k < i && token; ++k) token = platform::Tokenize(nullptr, set, &context);
    // The token points into the copy; the returned string takes its own text before `release`
    // frees that copy.
    return FbxCharString(token);
}

FbxCharString FbxCharString::LowerCaseCopy() const {
    FbxCharString result(*this);
    if (!IsShared(result.mText)) {
        for (char* p = result.mText; *p != '\0'; ++p) *p = platform::AsciiToLower(*p);
    }
    return result;
}

FbxCharString FbxCharString::UpperCaseCopy() const {
    FbxCharString result(*this);
    if (!IsShared(result.mText)) {
        for (char* p = result.mText; *p != '\0'; ++p) *p = platform::AsciiToUpper(*p);
    }
    return result;
}

// A `ch` of '\0' stands for white space instead of one character. The end is trimmed first and the
// start stops at it, so a text made only of stripped characters gives an empty string.
FbxCharString FbxCharString::StripChars(StripSide side, char ch) const {
    const auto strips = [ch](char c) { return ch == '\0' ? platform::IsAsciiSpace(c) : c == ch; };
    size_t begin = 0;
    size_t end = Length();
    if (side != StripSide::eStart) {
        while (end > begin && strips(mText[end - 1])) --end;
    }
    if (side != StripSide::eEnd) {
        while (begin < end && strips(mText[begin])) ++begin;
    }
    return Join(mText + begin, end - begin, nullptr, 0);
}

// Discards the present text, also when it returns false: this makes a new block for the caller to
// fill, not extra room behind the old text.
bool FbxCharString::Reserve(int64_t n) {
    char* oldBlock = nullptr;
    const bool reserved = AllocDetached(n, oldBlock);
    FreeBlock(oldBlock);
    return reserved;
}

// Hands the old block to the caller, who must free it; null means there was none. The string is
// emptied before the count is checked, so a refusal still detaches. After success only the NUL at
// n is written, and the characters before it are the caller's to fill.
bool FbxCharString::AllocDetached(int64_t n, char*& oldBlock) {
    oldBlock = IsShared(mText) ? nullptr : mText;
    mText = EmptyText();
    // Counts of 2^31 - 1 and more are refused whole, not by their low 32 bits, so
    // a large count never yields a block shorter than the caller asked for.
    if (n < 0 || n >= INT32_MAX) return false;
    if (n == 0) return true;
    char* block = AllocText(static_cast<size_t>(n));
    block[n] = '\0';
    mText = block;
    return true;
}

// Ownership of the block passes to the caller, with null for a shared empty text, so the constant
// NUL never leaves as something to free.
void FbxCharString::DetachBuffer(char*& oldBlock) {
    oldBlock = IsShared(mText) ? nullptr : mText;
    mText = EmptyText();
}

void FbxCharString::FreeBuffer() {
    Release();
}

// Made with FbxNew, so it is to be given back through DeleteHeapString, which uses the matching
// FbxDelete.
FbxCharString* FbxCharString::NewCopy(const FbxCharString& other) {
    return FbxNew<FbxCharString>(other);
}

FbxCharString* FbxCharString::NewFromText(const char* text) {
    return FbxNew<FbxCharString>(text);
}

void FbxCharString::DeleteHeapString(FbxCharString* heapString) {
    FbxDelete(heapString);
}

void FbxCharString::DestroyArray(Block& block) {
    // Each string gives up its own block before the memory holding the strings goes. Clearing the
    // count afterwards leaves a second call no items to walk.
    for (uint64_t i = 0; i < block.count; ++i) block.items[i].Release();
    FbxFreeMemory(block.items);
    block.items = nullptr;
    block.count = 0;
}

// The blocks themselves stay where they are, so a pointer taken earlier from one string now reads
// the text of the other.
void FbxSwapPointers(FbxCharString& a, FbxCharString& b) noexcept {
    std::swap(a.mText, b.mText);
}

void FbxUtf8ToWide(const char* text, char16_t*& wideOut, uint64_t* countOut) {
    if (!text) {
        wideOut = nullptr;
        return;
    }
    const size_t units = std::strlen(text) + 1;
    // UTF-8 never needs more UTF-16 units than it has bytes, so the whole text
    // and its NUL always fit.
    auto* wide = static_cast<char16_t*>(FbxAllocZeroed(units, sizeof(char16_t)));
    platform::Utf8ToUtf16(text, units, wide, units);
    // The count is the block's size in units, not the converted length: a two-byte "é" reports 3,
    // though it and its NUL take 2 units. For a null text it is not written at all.
    if (countOut) *countOut = units;
    wideOut = wide;
}

void FbxWideToUtf8(const char16_t* wide, char*& textOut, uint64_t* sizeOut) {
    if (!wide) {
        textOut = nullptr;
        return;
    }
    const size_t units = platform::Utf16Length(wide) + 1;
    // At most 3 bytes per unit, so 8 per unit is always enough.
    const uint64_t size = FbxCheckedSize(units, 8);
    char* text = static_cast<char*>(FbxAllocMemory(size));
    platform::Utf16ToUtf8(wide, units, text, size);
    // Reports the block's size in bytes, not the text's length: 3 units and a NUL give 32. As
    // above, a null input leaves it unwritten.
    if (sizeOut) *sizeOut = size;
    textOut = text;
}

// Formats twice: once without a buffer to learn the length, then into a block of exactly that size
// and a NUL, so 42 with "%d" measures 2 and allocates 3. When either pass fails, the caller still
// gets an owned, empty text and length 0.
FbxOwnedBlock<char> FbxFormatAllocatedV(uint64_t* lengthOut, const char* format, va_list args) {
    va_list measure;
    // The measuring pass uses up the list it is given, so it gets a copy and `args` stays fresh
    // for the second.
    va_copy(measure, args);
    const int length = platform::FormatV(nullptr, 0, format, measure);
    va_end(measure);
    const size_t size = length < 0 ? 1 : static_cast<size_t>(length) + 1;
    FbxOwnedBlock<char> text(static_cast<char*>(FbxAllocMemory(size)));
    text.get()[0] = '\0';
    const bool written = length >= 0 && platform::FormatV(text.get(), size, format, args) == length;
    if (!written) text.get()[0] = '\0';
    if (lengthOut) *lengthOut = written ? static_cast<uint64_t>(length) : 0;
    return text;
}

FbxOwnedBlock<char> FbxFormatAllocated(uint64_t* lengthOut, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FbxOwnedBlock<char> text = FbxFormatAllocatedV(lengthOut, format, args);
    va_end(args);
    return text;
}

char FbxAsciiToLower(char ch) {
    return platform::AsciiToLower(ch);
}

// Counts non-empty fields, so "a;;b" has 2. It stops at `length` or at a NUL, whichever comes
// first, so the text needs no NUL within that length; a length of 0 or less gives 0.
int32_t FbxCountSeparatedFields(const char* text, int32_t length, char separator) {
    if (!text) return 0;
    int32_t fields = 0;
    bool inField = false;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        if (text[i] == separator) {
            inField = false;
        } else if (!inField) {
            inField = true;
            ++fields;
        }
    }
    return fields;
}

}  // namespace vuvuvu
