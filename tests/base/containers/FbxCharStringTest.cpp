/*
 * Pins down how FbxCharString builds, compares, searches, edits and converts text, and how the
 * UTF-8/UTF-16, formatting and field-counting functions near it behave, mostly through tables of
 * inputs and expected results. Emptiness is often checked by address, against the one text that a
 * default-built string shows. Some tests install a counting heap whose reallocation moves the
 * block, so that block reuse, stale reads and unbalanced frees show up. That heap keeps its counts
 * in one global, reset on installation, and strings made under it must be gone before it is
 * removed.
 */
#include "vuvuvu/base/containers/FbxCharString.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

// GoogleTest finds this by argument-dependent lookup when an expectation fails, so it has to stay
// in the named namespace; lookup would not reach into the unnamed one below. The quotes make empty
// text and outer spaces visible.
void PrintTo(const FbxCharString& value, std::ostream* out) {
    *out << '"' << value.Text() << '"';
}

namespace {

// The static string keeps the address usable for the whole run. Expectations that compare a Text()
// with this result compare pointers, not characters, so they fail for an empty string that has a
// block of its own.
const char* SharedEmpty() {
    static const FbxCharString empty;
    return empty.Text();
}

// Handlers that put a header before every block, so the test knows each block's
// size, can tell its own blocks from foreign ones, and can make every reallocation
// move the block (filling the old one with garbage before freeing it).
struct TrackedHeader {
    // Set when the block is handed out and cleared just before it is freed; HeaderOf accepts a
    // block only while this matches kMagic.
    uint64_t magic;
    // Bytes the caller asked for, without the header. MovingRealloc needs it to know how much of
    // the old block may be copied and overwritten.
    uint64_t size;
};
constexpr uint64_t kMagic = 0x5452414B45440A1Full;

// The three allocation counters go up on entry to their handler, so they count calls, including
// those that end in null.
struct Tracker {
    int mallocs = 0;
    int callocs = 0;
    int reallocs = 0;
    // Leaves out frees of null and the release inside a moving reallocation, so it can be set
    // against mallocs plus callocs.
    int frees = 0;
    // Blocks handed out and not yet freed. A successful move adds one and takes one away, so it
    // leaves this unchanged.
    int live = 0;
    // Pointers given to free or realloc that carry no valid header, meaning that another allocator
    // made them.
    int foreign = 0;
};
// The handlers receive no context argument, so their counts have to live in a global. The fields
// are plain ints, so use the handlers from one thread at a time.
Tracker gTracker;

// Shared by the malloc, calloc and realloc handlers, which do their own call counting. A request
// for 5 bytes takes 21 from malloc, and the caller gets the address 16 bytes in. On failure
// nothing is counted as live.
void* TrackedBlock(size_t size) {
    auto* header = static_cast<TrackedHeader*>(std::malloc(sizeof(TrackedHeader) + size));
    if (!header) return nullptr;
    header->magic = kMagic;
    header->size = size;
    ++gTracker.live;
    return header + 1;
}

// Steps back one header from the caller's address and reads it, so the block must not be null;
// both callers test for that first. Null as a result means the block is not one of ours.
TrackedHeader* HeaderOf(void* block) {
    auto* header = static_cast<TrackedHeader*>(block) - 1;
    if (header->magic != kMagic) return nullptr;
    return header;
}

void* TrackedMalloc(size_t size) {
    ++gTracker.mallocs;
    return TrackedBlock(size);
}

void* TrackedCalloc(size_t count, size_t size) {
    ++gTracker.callocs;
    void* block = TrackedBlock(count * size);
    // TrackedBlock returns uninitialised memory, so the zeroing that calloc promises is done here,
    // over the caller's bytes and not the header.
    if (block) std::memset(block, 0, count * size);
    return block;
}

void TrackedFree(void* block) {
    // Leaves before counting, because freeing null is legal and has no allocation to balance it.
    if (!block) return;
    ++gTracker.frees;
    TrackedHeader* header = HeaderOf(block);
    if (!header) {
        ++gTracker.foreign;
        return;  // not ours: leaking is safer than freeing with the wrong offset
    }
    header->magic = 0;
    --gTracker.live;
    std::free(header);
}

// Unlike an ordinary realloc it never resizes in place, even for the same size or a smaller one.
// On failure the old block stays valid and counted, as the standard function has it.
void* MovingRealloc(void* block, size_t size) {
    ++gTracker.reallocs;
    // Null acts as malloc but is counted under reallocs alone, so a block born here has no entry
    // in mallocs or callocs.
    if (!block) return TrackedBlock(size);
    TrackedHeader* header = HeaderOf(block);
    if (!header) {
        ++gTracker.foreign;
        return nullptr;
    }
    void* moved = TrackedBlock(size);
    if (!moved) return nullptr;
    // Copies the smaller of the two sizes: growing from 5 to 10 bytes copies 5, shrinking from 10
    // to 4 copies 4. Copying the new size when growing would read past the old block.
    std::memcpy(moved, block, header->size < size ? header->size : size);
    // Has to follow the copy. A caller that still reads through its old pointer then tends to see
    // the fill instead of text that happens to look right.
    std::memset(block, 0xDD, header->size);
    --gTracker.frees;  // the release inside a reallocation is not a separate free
    TrackedFree(block);
    return moved;
}

// Installs the tracking handlers for one scope and restores the previous ones.
class TrackedHeap {
public:
    // The previous handlers are saved in the initialiser list, before the body replaces them; the
    // other order would save the tracking ones and never restore the originals.
    TrackedHeap() : mBefore(FbxGetMemoryHandlers()) {
        FbxSetMemoryHandlers({&TrackedMalloc, &TrackedCalloc, &MovingRealloc, &TrackedFree});
        gTracker = Tracker();
    }
    // Declare strings after the TrackedHeap, or in an inner scope, so that they are destroyed
    // first. A tracked block freed by the restored handlers would be passed on with an address 16
    // bytes past the one malloc returned.
    ~TrackedHeap() { FbxSetMemoryHandlers(mBefore); }

private:
    FbxMemoryHandlers mBefore;
};

TEST(FbxCharString, EmptyFormsShareOneTextAndNullsReadAsEmpty) {
    FbxCharString fresh;
    FbxCharString fromNull(static_cast<const char*>(nullptr));
    FbxCharString assignedNull("x");
    assignedNull.AssignText(nullptr);
    FbxCharString cleared("abc");
    cleared.Clear();
    FbxCharString zeroBuffer("abc");
    zeroBuffer.AssignBuffer(0, "abc");
    FbxCharString reservedZero("abc");
    EXPECT_TRUE(reservedZero.Reserve(0));
    FbxCharString bounded("abc");
    // The earlier "abc" is expected to be gone: the call replaces the content with at most the
    // given number of characters, and null supplies none.
    bounded.AppendBounded(nullptr, 3);
    const FbxCharString built[] = {FbxCharString::FromBuffer(nullptr, 4),
                                   FbxCharString::FromBuffer("abc", 0),
                                   FbxCharString::FromTwoBuffers(0, "a", 0, "b"),
                                   FbxCharString::FromRepeatedChar('x', 0),
                                   FbxCharString::FromRepeatedChar('x', -3),
                                   FbxCharString("abc").HeadChars(0),
                                   FbxCharString::Concat(FbxCharString(), FbxCharString())};
    // Holds pointers so that the original objects are examined; copies would only show what
    // copying does to an empty string.
    std::vector<const FbxCharString*> all = {&fresh,      &fromNull,     &assignedNull, &cleared,
                                             &zeroBuffer, &reservedZero, &bounded};
    for (const auto& s : built) all.push_back(&s);
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->Text(), SharedEmpty()) << "case " << i;
        EXPECT_EQ(all[i]->Length(), 0u) << "case " << i;
        EXPECT_TRUE(all[i]->IsEmpty()) << "case " << i;
        EXPECT_TRUE(all[i]->EqualsText(nullptr)) << "case " << i;
        EXPECT_TRUE(all[i]->EqualsText("")) << "case " << i;
    }

    // A heap block holding only a NUL is empty too, but is its own block.
    FbxCharString nulChar;
    nulChar.AssignChar('\0');
    EXPECT_NE(nulChar.Text(), SharedEmpty());
    EXPECT_TRUE(nulChar.IsEmpty());
    EXPECT_EQ(nulChar.Compare(nullptr), 0);

    // Adding nothing to an empty string must leave it on the shared text instead of giving it a
    // block for a lone NUL.
    FbxCharString appended;
    appended.AppendText(nullptr);
    appended.AppendBuffer(3, nullptr);
    EXPECT_EQ(appended.Text(), SharedEmpty());
    EXPECT_EQ(FbxCharString::ConcatText(FbxCharString("ab"), nullptr), "ab");
    EXPECT_EQ(FbxCharString::ConcatTextString(nullptr, FbxCharString("cd")), "cd");
}

TEST(FbxCharString, AssignReusesTheBlockOnlyForTheSameLength) {
    // Built before the tracking heap is installed and destroyed after it is removed, so s gets and
    // frees its block through the same handlers.
    FbxCharString s("abcd");
    const char* block = s.Text();
    s.AssignText("wxyz");
    EXPECT_EQ(s.Text(), block);
    EXPECT_EQ(s, "wxyz");

    TrackedHeap heap;  // its reallocation always moves, so a new length shows a new block
    FbxCharString t("abcd");
    const char* first = t.Text();
    t.AssignText("abcdefgh");
    EXPECT_NE(t.Text(), first);
    EXPECT_EQ(t, "abcdefgh");
    // A change from 4 to 8 characters goes through one reallocation, not a separate allocation and
    // free.
    EXPECT_EQ(gTracker.reallocs, 1);
}

TEST(FbxCharString, BuildingOperations) {
    // Counts are upper limits and a NUL ends the text earlier: 7 bytes of "abc\0def" give "abc".
    // With two buffers, the counts 2 and 3 leave out the trailing X and Y characters. A null
    // buffer is accepted with a count of 0.
    const struct {
        FbxCharString value;
        const char* expected;
    } cases[] = {
        {FbxCharString::FromText("hello"), "hello"},
        {FbxCharString::FromBuffer("abc\0def", 7), "abc"},
        {FbxCharString::FromBuffer("abcdef", 3), "abc"},
        {FbxCharString::FromTwoBuffers(2, "abXX", 3, "cdeYY"), "abcde"},
        {FbxCharString::FromTwoBuffers(0, nullptr, 2, "xy"), "xy"},
        {FbxCharString::FromRepeatedChar('z', 4), "zzzz"},
        {FbxCharString::Concat("ab", "cd"), "abcd"},
        {FbxCharString::ConcatChar("ab", 'c'), "abc"},
        {FbxCharString::ConcatInt("n", -42), "n-42"},
        {FbxCharString::ConcatText("ab", "cd"), "abcd"},
        {FbxCharString::ConcatTextString("ab", "cd"), "abcd"},
        {FbxCharString("ab") + "cd" + FbxCharString("ef"), "abcdef"},
        {FbxCharString::Copy("copy"), "copy"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(c.value.Text(), c.expected);
        EXPECT_EQ(c.value.Length(), std::strlen(c.expected));
    }

    // The text grows as "ab", "abc", "abc-7", "abc-7d" and then "abc-7def", since the count 2
    // takes just "ef" from "efgh".
    FbxCharString s;
    EXPECT_TRUE(s.AppendText("ab"));
    s.AppendChar('c');
    s.AppendInt(-7);
    s += FbxCharString("d");
    s.AppendBuffer(2, "efgh");
    EXPECT_EQ(s, "abc-7def");
    // A negative count is refused with false and leaves the text as it was, unlike a count of 0,
    // which AssignBuffer takes as a request to empty the string.
    EXPECT_FALSE(s.AppendBuffer(-1, "x"));
    EXPECT_FALSE(s.AssignBuffer(-1, "x"));
    EXPECT_EQ(s, "abc-7def");

    FbxCharString b;
    b.AppendBounded("abcdef", 3);
    EXPECT_EQ(b, "abc");
    b.Clear();
    b.AppendBounded("ab", 10);
    EXPECT_EQ(b, "ab");
    // The limit of 0 leaves nothing, not even the "ab" already there, which shows again that
    // AppendBounded overwrites.
    b.AppendBounded("xyz", 0);
    EXPECT_TRUE(b.IsEmpty());

    FbxCharString moved(std::move(s));
    EXPECT_EQ(moved, "abc-7def");
    EXPECT_EQ(s.Text(), SharedEmpty());  // NOLINT: a moved-from string is empty
    FbxCharString swapped("other");
    FbxSwapPointers(moved, swapped);
    EXPECT_EQ(moved, "other");
    EXPECT_EQ(swapped, "abc-7def");
}

TEST(FbxCharString, CompareIsMinusOneZeroOneOverUnsignedBytes) {
    // Bytes count as 0 to 255, so \xE9 is 233 and sorts after 'z' at 122; read as a signed char it
    // would be -23 and sort before it. When one text begins the other, the shorter is less, and
    // null equals the empty text.
    const struct {
        const char* left;
        const char* right;
        int expected;
    } cases[] = {
        {"a", "b", -1},      {"b", "a", 1},        {"\xE9", "z", 1}, {"z", "\xE9", -1},   {"abc", "abc", 0},
        {"abc", "abcd", -1}, {"abcd", "abc", 1},   {"", nullptr, 0}, {"a", nullptr, 1},   {"", "a", -1},
        {"\x80", "\x7F", 1}, {"aaaa", "aaab", -1}, {"Z", "a", -1},   {"\xFF", "\xFE", 1},
    };
    for (const auto& c : cases) {
        const FbxCharString left(c.left);
        EXPECT_EQ(left.Compare(c.right), c.expected) << c.left << " vs " << (c.right ? c.right : "(null)");
        // The named comparisons must agree with the sign of Compare, row by row, so that sorting
        // and equality tests cannot disagree.
        const FbxCharString right(c.right);
        EXPECT_EQ(left.Equals(right), c.expected == 0);
        EXPECT_EQ(left.NotEquals(right), c.expected != 0);
        EXPECT_EQ(left.LessThan(right), c.expected < 0);
        EXPECT_EQ(left.GreaterThan(right), c.expected > 0);
    }

    // Letters are folded to lower case: '[' is 91, below 'a' at 97 but above 'A' at 65, so folding
    // to upper case would turn the sign round. The row with '_' shows the same from the other
    // side. Bytes above 127 are not folded, so \xC9 and \xE9 stay different.
    const struct {
        const char* left;
        const char* right;
        int sign;
    } ignoringCase[] = {
        {"ABC", "abc", 0}, {"abc", "ABD", -1}, {"Fbx", "fBX", 0},    {"a", nullptr, 1},
        {"", nullptr, 0},  {"[", "a", -1},     {"\xC9", "\xE9", -1}, {"_", "A", -1},
    };
    for (const auto& c : ignoringCase) {
        const int result = FbxCharString(c.left).CompareIgnoringCase(c.right);
        // Only the sign is promised here, unlike Compare, so the result is first reduced to -1, 0
        // or 1: a difference of 5 becomes 1.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.left;
    }
}

TEST(FbxCharString, AccessAndSearching) {
    const FbxCharString s("abcabc");
    EXPECT_EQ(s.CharAt(0), 'a');
    EXPECT_EQ(s.CharAt(5), 'c');
    EXPECT_EQ(s.CharAt(6), '\0');
    EXPECT_EQ(s.CharAt(-1), '\0');
    EXPECT_EQ(s.CharPointerAt(2), s.Text() + 2);
    // At the length and beyond, the shared empty text is returned, not the address of the string's
    // own terminator. Compare such a pointer with SharedEmpty, not with Text() plus the length.
    EXPECT_EQ(s.CharPointerAt(6), SharedEmpty());
    EXPECT_EQ(s.CharPointerAt(-5), SharedEmpty());

    // The terminator counts as a findable character, so '\0' is found at 6, the length. An empty
    // pattern matches at the start position, clamped to the length (50 gives 6), while a null
    // pattern gives 0 whatever the start is.
    const struct {
        int32_t found;
        int32_t expected;
    } cases[] = {
        {s.IndexOfChar('b'), 1},
        {s.IndexOfChar('b', 2), 4},
        {s.IndexOfChar('x'), -1},
        {s.IndexOfChar('\0'), 6},
        {s.IndexOfChar('\0', 100), 6},
        {s.IndexOfChar('a', -1), -1},  // a negative start reads as a huge one: clamped to the end
        {s.IndexOfText("bc"), 1},
        {s.IndexOfText("bc", 2), 4},
        {s.IndexOfText("cab", 0), 2},
        {s.IndexOfText("xyz"), -1},
        {s.IndexOfText(nullptr, 3), 0},
        {s.IndexOfText("", 3), 3},
        {s.IndexOfText("", 50), 6},
        {s.IndexOfAnyChar("xc"), 2},
        {s.IndexOfAnyChar("xc", 3), 5},
        {s.IndexOfAnyChar(nullptr), -1},
        {s.IndexOfAnyChar("xyz"), -1},
        {s.LastIndexOfChar('a'), 3},
        {s.LastIndexOfChar('z'), -1},
        {s.LastIndexOfChar('\0'), 6},
        {FbxCharString().IndexOfText("a"), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
}

TEST(FbxCharString, Substrings) {
    const FbxCharString s("abcdef");
    // HeadChars and TailChars clamp a count that is too large and treat a negative one as 0.
    // SliceAt takes the start first and then the count, which is clamped to what is left: start 4
    // and count 10 of "abcdef" give "ef".
    const struct {
        FbxCharString value;
        const char* expected;
    } cases[] = {
        {s.HeadChars(2), "ab"},      {s.HeadChars(0), ""},   {s.HeadChars(-1), ""},
        {s.HeadChars(99), "abcdef"}, {s.TailChars(2), "ef"}, {s.TailChars(10), "abcdef"},
        {s.TailChars(0), ""},        {s.TailChars(-2), ""},  {s.SliceAt(4, 10), "ef"},
        {s.SliceAt(1, 3), "bcd"},    {s.SliceAt(6, 1), ""},  {s.SliceAt(7, 1), ""},
        {s.SliceAt(-1, 2), ""},      {s.SliceAt(2, -1), ""}, {s.SliceFrom(2), "cdef"},
        {s.SliceFrom(0), "abcdef"},  {s.SliceFrom(6), ""},   {s.SliceFrom(7), ""},
        {s.SliceFrom(-1), ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_STREQ(cases[i].value.Text(), cases[i].expected) << i;

    // CopySlice takes the count before the start, the reverse of SliceAt: here 2 characters from
    // position 7, past the end. A refusal still empties the result, so the old text cannot be
    // mistaken for an answer. A start equal to the length is accepted with count 0.
    FbxCharString result("old");
    EXPECT_FALSE(FbxCharString::CopySlice(s, result, 2, 7));
    EXPECT_EQ(result.Text(), SharedEmpty());
    result = "old";
    EXPECT_FALSE(FbxCharString::CopySlice(s, result, -1, 0));
    EXPECT_TRUE(result.IsEmpty());
    EXPECT_TRUE(FbxCharString::CopySlice(s, result, 0, 6));
    EXPECT_EQ(result.Text(), SharedEmpty());
}

TEST(FbxCharString, ReplaceNextAdvancesPastTheReplacement) {
    FbxCharString s("a.b.c");
    int32_t position = 0;
    // The dot at 1 becomes two characters, so the position moves to 1 + 2 = 3. The next dot is at
    // 4 and is removed, which leaves the position at 4. A failed search changes neither text nor
    // position.
    EXPECT_TRUE(s.ReplaceNext(".", "::", position));
    EXPECT_EQ(s, "a::b.c");
    EXPECT_EQ(position, 3);
    EXPECT_TRUE(s.ReplaceNext(".", "", position));
    EXPECT_EQ(s, "a::bc");
    EXPECT_EQ(position, 4);
    EXPECT_FALSE(s.ReplaceNext(".", "x", position));
    EXPECT_EQ(s, "a::bc");
    EXPECT_EQ(position, 4);

    FbxCharString whole("abc");
    position = 0;
    EXPECT_TRUE(whole.ReplaceNext("abc", "", position));
    EXPECT_EQ(whole.Text(), SharedEmpty());

    FbxCharString first("xaxa");
    // The search begins at 1, so the 'x' at 0 is passed over and the one at 2 is replaced.
    EXPECT_TRUE(first.ReplaceFirstFrom("x", "y", 1));
    EXPECT_EQ(first, "xaya");
    // Null is refused for the pattern and for the replacement alike; deleting a match takes an
    // empty replacement, as above.
    EXPECT_FALSE(first.ReplaceNext(nullptr, "y", position));
    EXPECT_FALSE(first.ReplaceNext("x", nullptr, position));
}

TEST(FbxCharString, ReplaceEvery) {
    // Matches are taken left to right without overlap and the output is not searched again: "aaaa"
    // holds two "aa", each becomes "a", and the resulting "aa" stays. An empty or null pattern
    // matches nothing and gives false.
    const struct {
        const char* text;
        const char* pattern;
        const char* replacement;
        bool replaced;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "a", true, "aa"},
        {"aa", "a", "aa", true, "aaaa"},  // a replacement holding the pattern does not loop
        {"a/b/c", "/", "\\", true, "a\\b\\c"},
        {"abc", "x", "y", false, "abc"},
        {"abc", "", "y", false, "abc"},
        {"abc", nullptr, "y", false, "abc"},
        {"abab", "ab", "", true, ""},
        {"", "a", "b", false, ""},
        {"one two", "two", "three four", true, "one three four"},
    };
    for (const auto& c : cases) {
        FbxCharString s(c.text);
        EXPECT_EQ(s.ReplaceEvery(c.pattern, c.replacement), c.replaced) << c.text;
        EXPECT_STREQ(s.Text(), c.expected) << c.text;
    }
}

// Every reallocation moves the block and spoils the old one, so an operation that
// read its source after the move would produce garbage (or trip the sanitizer).
TEST(FbxCharString, SourcesInsideTheChangedStringSurviveTheBlockMoving) {
    TrackedHeap heap;
    {
        FbxCharString s("abcdef");
        s.AppendString(s);
        EXPECT_EQ(s, "abcdefabcdef");

        s = "abcdef";
        // The source is the tail "cdef" of the very block that has to grow, so its characters or
        // its offset must be secured before the old block is given up.
        s.AppendText(s.Text() + 2);
        EXPECT_EQ(s, "abcdefcdef");

        s = "abcdef";
        s.AppendBuffer(3, s.Data());
        EXPECT_EQ(s, "abcdefabc");

        s = "abcdef";
        s += s;
        EXPECT_EQ(s, "abcdefabcdef");

        s = "abcdef";
        s.AssignText(s.Text() + 2);
        EXPECT_EQ(s, "cdef");

        s = "abcdef";
        s.AssignBuffer(3, s.Data() + 1);
        EXPECT_EQ(s, "bcd");

        s = "abcdef";
        s.Assign(s);
        EXPECT_EQ(s, "abcdef");

        s = "abcdef";
        const FbxCharString& alias = s;
        s = alias;
        EXPECT_EQ(s, "abcdef");

        s = "abcdef";
        int32_t position = 0;
        // Pattern and replacement both lie inside the text being edited, and both must keep their
        // first values while it changes.
        EXPECT_TRUE(s.ReplaceNext(s.Text() + 1, s.Text() + 3, position));  // "bcdef" -> "def"
        EXPECT_EQ(s, "adef");

        s = "xyxy";
        // Both matches must receive the original four characters, giving 8 in all. If the
        // replacement were read again after the first match, it would already have changed.
        EXPECT_TRUE(s.ReplaceEvery(s.Text() + 2, s.Text()));  // "xy" -> "xyxy"
        EXPECT_EQ(s, "xyxyxyxy");

        s = "a,a,";
        EXPECT_TRUE(s.ReplaceEvery(s.Text() + 3, "--"));  // "," -> "--"
        EXPECT_EQ(s, "a--a--");

        s = "abcdef";
        // Source and result are the same string, so the 3 characters from position 2 must be taken
        // before the result is cleared or resized.
        EXPECT_TRUE(FbxCharString::CopySlice(s, s, 3, 2));
        EXPECT_EQ(s, "cde");
    }
    // The inner scope has ended, so s has released its text; read any earlier, the count would
    // still include its block.
    EXPECT_EQ(gTracker.live, 0);
    EXPECT_EQ(gTracker.foreign, 0);
}

TEST(FbxCharString, Tokens) {
    // Runs of delimiters count as one and those at the ends make no empty tokens, so ",a,,b," has
    // two. A null set splits nothing and leaves the whole text as one token.
    const struct {
        const char* text;
        const char* set;
        int32_t count;
        std::vector<std::string> tokens;
    } cases[] = {
        {",a,,b,", ",", 2, {"a", "b"}},
        {"a b\tc", " \t", 3, {"a", "b", "c"}},
        {"abc", ",", 1, {"abc"}},
        {"abc", nullptr, 1, {"abc"}},
        {",,,", ",", 0, {}},
        {"", ",", 0, {}},
        {"a|b;c", "|;", 3, {"a", "b", "c"}},
    };
    for (const auto& c : cases) {
        const FbxCharString s(c.text);
        ASSERT_EQ(s.CountTokens(c.set), c.count) << c.text;
        for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(s.TokenAt(i, c.set), c.tokens[i].c_str()) << c.text;
        // An index just past the last token, or a negative one, gives the shared empty text, so a
        // caller has to use CountTokens to know where to stop.
        EXPECT_EQ(s.TokenAt(c.count, c.set).Text(), SharedEmpty()) << c.text;
        EXPECT_EQ(s.TokenAt(-1, c.set).Text(), SharedEmpty()) << c.text;
        EXPECT_STREQ(s.Text(), c.text);  // the tokenizer worked on a copy
    }
    // NUL is a delimiter whatever the set holds, even when the set is null.
    EXPECT_TRUE(FbxCharString::IsDelimiter('\0', ","));
    EXPECT_TRUE(FbxCharString::IsDelimiter('\0', nullptr));
    EXPECT_TRUE(FbxCharString::IsDelimiter(',', ";,"));
    EXPECT_FALSE(FbxCharString::IsDelimiter('a', ",;"));
    EXPECT_FALSE(FbxCharString::IsDelimiter('a', nullptr));
}

TEST(FbxCharString, CaseAndTrimming) {
    // Only ASCII letters change case; the two bytes above 127 pass through both ways, so
    // multi-byte text is not damaged.
    const FbxCharString mixed("aBc-Z\xC9\xE9");
    EXPECT_STREQ(mixed.LowerCaseCopy().Text(), "abc-z\xC9\xE9");
    EXPECT_STREQ(mixed.UpperCaseCopy().Text(), "ABC-Z\xC9\xE9");
    EXPECT_EQ(FbxCharString().LowerCaseCopy().Text(), SharedEmpty());

    constexpr auto kEnd = FbxCharString::StripSide::eEnd;
    constexpr auto kStart = FbxCharString::StripSide::eStart;
    constexpr auto kBoth = FbxCharString::StripSide::eBoth;
    // The character '\0' stands for whitespace in general: space, tab, line ends, vertical tab and
    // form feed. Another character strips just itself. Stripping stops at the first character that
    // does not match, so inner spaces in "a b" survive.
    const struct {
        const char* text;
        FbxCharString::StripSide side;
        char ch;
        const char* expected;
    } cases[] = {
        {"  ab  ", kEnd, '\0', "  ab"},
        {"  ab  ", kStart, '\0', "ab  "},
        {"  ab  ", kBoth, '\0', "ab"},
        {"xxabxx", kBoth, 'x', "ab"},
        {"xxabxx", kEnd, 'x', "xxab"},
        {"xxabxx", kStart, 'x', "abxx"},
        {"\t\r\n a b\v\f", kBoth, '\0', "a b"},
        {"    ", kBoth, '\0', ""},
        {"xxxx", kEnd, 'x', ""},
        {"ab", kBoth, 'x', "ab"},
        {"", kBoth, '\0', ""},
        {"x ab x", kBoth, ' ', "x ab x"},
    };
    for (const auto& c : cases) {
        const FbxCharString stripped = FbxCharString(c.text).StripChars(c.side, c.ch);
        EXPECT_STREQ(stripped.Text(), c.expected) << '[' << c.text << "] side " << int(c.side);
    }
}

TEST(FbxCharString, NumbersAsText) {
    // 1e300 printed in full, from an independent exact decimal expansion.
    const char* const hugeText =
        "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
        "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
        "5323497079994508111903896764088007465274278014249457925878882005684283811566947219638686545940054016"
        "0.000000";
    const struct {
        FbxCharString value;
        const char* expected;
    } cases[] = {
        {FbxCharString::FromInt(INT32_MIN), "-2147483648"},
        {FbxCharString::FromInt(INT32_MAX), "2147483647"},
        {FbxCharString::FromInt(0), "0"},
        {FbxCharString::FromDouble(0.5), "0.500000"},
        {FbxCharString::FromDouble(-1.25), "-1.250000"},
        {FbxCharString::FromFloat(0.1f), "0.100000"},
        {FbxCharString::FromDouble(1e300), hugeText},
        {FbxCharString::FromDouble(1e55), "10000000000000000102350670204085511496304388135324745728.000000"},
    };
    for (const auto& c : cases) EXPECT_STREQ(c.value.Text(), c.expected);

    // The sign, 309 digits, the point and 6 decimals: 1 + 309 + 1 + 6 = 317.
    EXPECT_EQ(FbxCharString::FromDouble(-DBL_MAX).Length(), 317u);
    FbxCharString s("x");
    // The sign, 56 digits, the point and 6 decimals make 64 characters, so with the NUL the text
    // needs 65 bytes.
    s.AssignDouble(-1e55);  // one past what a 64-byte buffer holds
    EXPECT_EQ(s.Length(), 64u);
    EXPECT_EQ(s.CharAt(0), '-');
    s.AssignInt(-12);
    EXPECT_EQ(s, "-12");
}

TEST(FbxCharString, ReserveLimits) {
    // The count is judged at its full 64-bit width. Cut down to 32 bits, 2^32 + 5 would pass as 5
    // and the caller would write far beyond the block.
    const struct {
        int64_t count;
        bool accepted;
    } cases[] = {
        {0, true},
        {1, true},
        {1000, true},
        {-1, false},
        {INT32_MIN, false},
        {INT32_MAX, false},
        {int64_t{1} << 31, false},        // low 32 bits negative
        {(int64_t{1} << 32) + 5, false},  // refused whole, not read as 5
        {(int64_t{1} << 32), false},
    };
    for (const auto& c : cases) {
        FbxCharString s("previous");
        EXPECT_EQ(s.Reserve(c.count), c.accepted) << c.count;
        if (c.accepted && c.count > 0) {
            // Filling exactly the reserved count and then reading the length proves that a NUL
            // stands right behind it, at index count.
            std::memset(s.Data(), 'r', static_cast<size_t>(c.count));
            EXPECT_EQ(s.Length(), static_cast<uint64_t>(c.count));
        } else {
            // A refused count drops the previous text too, and an accepted 0 ends in the same
            // state, so the return value is what tells them apart.
            EXPECT_EQ(s.Text(), SharedEmpty()) << c.count;
        }
    }

    FbxCharString s("keep");
    const char* original = s.Text();
    char* old = nullptr;
    // The string moves to a new block with room for 3 characters and passes ownership of the old
    // one to the caller, who must free it with FbxFreeMemory.
    EXPECT_TRUE(s.AllocDetached(3, old));
    EXPECT_EQ(old, original);
    EXPECT_STREQ(old, "keep");  // still readable: the caller owns it now
    FbxFreeMemory(old);
    EXPECT_EQ(s.Data()[3], '\0');

    FbxCharString empty;
    // The shared empty text belongs to no single string, so there is no old block to hand over and
    // the caller gets null.
    EXPECT_TRUE(empty.AllocDetached(2, old));
    EXPECT_EQ(old, nullptr);

    FbxCharString detached("abc");
    detached.DetachBuffer(old);
    EXPECT_EQ(detached.Text(), SharedEmpty());
    EXPECT_STREQ(old, "abc");
    FbxFreeMemory(old);
    // The first detach left the string on the shared empty text, so a second one has nothing to
    // give and overwrites the freed pointer with null.
    detached.DetachBuffer(old);
    EXPECT_EQ(old, nullptr);
}

TEST(FbxCharString, HeapStringsAndStringBlocks) {
    FbxCharString* copy = FbxCharString::NewCopy("copied");
    FbxCharString* fromText = FbxCharString::NewFromText("text");
    FbxCharString* fromNull = FbxCharString::NewFromText(nullptr);
    EXPECT_EQ(*copy, "copied");
    EXPECT_EQ(*fromText, "text");
    EXPECT_EQ(fromNull->Text(), SharedEmpty());
    // Strings from NewCopy and NewFromText are paired with DeleteHeapString, which accepts null as
    // well.
    FbxCharString::DeleteHeapString(copy);
    FbxCharString::DeleteHeapString(fromText);
    FbxCharString::DeleteHeapString(fromNull);
    FbxCharString::DeleteHeapString(nullptr);

    // The leak checker confirms that each string's text is released with the block.
    FbxCharString::Block block{static_cast<FbxCharString*>(FbxAllocMemory(3 * sizeof(FbxCharString))), 3};
    // FbxAllocMemory returns raw memory, so each element has to be constructed in place before
    // DestroyArray may run destructors over all 3.
    new (&block.items[0]) FbxCharString("one");
    new (&block.items[1]) FbxCharString();
    new (&block.items[2]) FbxCharString("three");
    FbxCharString::DestroyArray(block);
    EXPECT_EQ(block.items, nullptr);
    EXPECT_EQ(block.count, 0u);
}

TEST(FbxCharString, ReplacedHandlersSeeEveryAllocation) {
    TrackedHeap heap;
    {
        FbxCharString s("start");
        s.AppendText(" more");
        s.AssignDouble(1e300);
        FbxCharString tokens("a,b,c");
        FbxCharString token = tokens.TokenAt(1, ",");
        FbxCharString replaced("a.b.c");
        replaced.ReplaceEvery(".", "::");
        FbxCharString lower = replaced.UpperCaseCopy();
        FbxCharString slice = replaced.SliceAt(1, 3);
        FbxCharString* heapString = FbxCharString::NewCopy(slice);
        FbxCharString::DeleteHeapString(heapString);
        s.Reserve(10);
        char16_t* wide = nullptr;
        FbxUtf8ToWide("wide", wide);
        char* narrow = nullptr;
        FbxWideToUtf8(wide, narrow);
        FbxFreeMemory(wide);
        FbxFreeMemory(narrow);
    }
    // These three show that the scope really used each kind of allocation, so the balance below is
    // not met by zeros.
    EXPECT_GT(gTracker.mallocs, 0);
    EXPECT_GT(gTracker.callocs, 0);
    EXPECT_GT(gTracker.reallocs, 0);
    // Each block should be counted once when made and once when freed, with moves appearing in
    // reallocs alone. A block started by reallocating null would add a free with no matching
    // allocation and break the sum.
    EXPECT_EQ(gTracker.frees, gTracker.mallocs + gTracker.callocs);
    EXPECT_EQ(gTracker.live, 0);
    EXPECT_EQ(gTracker.foreign, 0);  // nothing freed here came from another allocator
}

// Copies the converted text into a std::u16string and frees the block. The text must not be null,
// because the converter then yields null, which the string constructor cannot take.
std::u16string WideOf(const char* text, uint64_t* count = nullptr) {
    char16_t* wide = nullptr;
    FbxUtf8ToWide(text, wide, count);
    std::u16string result(wide);
    FbxFreeMemory(wide);
    return result;
}

// The counterpart of WideOf. Input goes in through c_str(), so conversion ends at the first zero
// unit.
std::string NarrowOf(const std::u16string& wide, uint64_t* size = nullptr) {
    char* text = nullptr;
    FbxWideToUtf8(wide.c_str(), text, size);
    std::string result(text);
    FbxFreeMemory(text);
    return result;
}

// The reported length leaves out the NUL: "key=" is 4 characters and the smallest int takes 11,
// giving 15. The 5002-character case shows that no fixed buffer cuts the text.
TEST(FbxCharString, FormatAllocatedSizesTheBlockToTheWholeText) {
    uint64_t length = 0;
    FbxOwnedBlock<char> text = FbxFormatAllocated(&length, "%s=%d", "key", INT_MIN);
    EXPECT_STREQ(text.get(), "key=-2147483648");
    EXPECT_EQ(length, 15u);

    const std::string wide(5000, 'w');
    text = FbxFormatAllocated(&length, "[%s]", wide.c_str());
    EXPECT_EQ(length, 5002u);
    EXPECT_EQ(std::string(text.get()), "[" + wide + "]");
}

TEST(FbxCharString, Utf16RoundTrips) {
    // Code points above U+FFFF become two units: U+1F600 less 0x10000 is 0xF600, whose upper ten
    // bits 0x3D give 0xD83D and lower ten bits 0x200 give 0xDE00.
    const struct {
        const char* utf8;
        std::u16string utf16;
    } valid[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9", {0x00E9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xEF\xBF\xBF", {0xFFFF}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
        {"a\xF0\x90\x80\x80z", {0x0061, 0xD800, 0xDC00, 0x007A}},
    };
    for (const auto& c : valid) {
        uint64_t count = 0;
        EXPECT_EQ(WideOf(c.utf8, &count), c.utf16) << c.utf8;
        // The count follows the input's bytes, not the units written: the 4-byte character reports
        // 5 although it needs 2 units and a NUL. Do not use it as a text length.
        EXPECT_EQ(count, std::strlen(c.utf8) + 1);
        uint64_t size = 0;
        EXPECT_EQ(NarrowOf(c.utf16, &size), c.utf8);
        // Likewise an upper bound, 8 bytes for each unit and for the terminator: a surrogate pair
        // reports (2 + 1) * 8 = 24, while its text takes 5.
        EXPECT_EQ(size, (c.utf16.size() + 1) * 8);
    }
}

TEST(FbxCharString, InvalidSequencesBecomeReplacementCharacters) {
    const char16_t R = 0xFFFD;
    // A cut-off but so far valid sequence gives one replacement, while bytes that cannot continue
    // a sequence each give their own: ED A0 80 gives three. The literals are split before "A" and
    // "b" because a hex escape would take those letters as further digits.
    const struct {
        const char* utf8;
        std::u16string utf16;
    } invalid[] = {
        {"\xFF", {R}},
        {"\x80", {R}},
        {"\xC3", {R}},
        {"\xC0\x80", {R, R}},  // overlong NUL
        {"\xC1\xBF", {R, R}},
        {"\xE0\x80\xAF", {R, R, R}},  // overlong '/'
        {"\xE2\x82", {R}},            // truncated: one maximal subpart
        {"\xE2\x82"
         "A",
         {R, u'A'}},
        {"\xED\xA0\x80", {R, R, R}},         // encoded surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},  // above U+10FFFF
        {"\xF0\x9F\x98", {R}},
        {"\xF0\x9F\x98"
         "A",
         {R, u'A'}},
        {"a\xF5"
         "b",
         {u'a', R, u'b'}},
    };
    for (const auto& c : invalid) EXPECT_EQ(WideOf(c.utf8), c.utf16);

    const std::string replacement = "\xEF\xBF\xBD";
    // A high surrogate without its partner is replaced alone and the unit after it is kept, so
    // 0xD83D before 'A' does not swallow the letter. A pair in the wrong order gives two
    // replacements.
    const struct {
        std::u16string utf16;
        std::string utf8;
    } unpaired[] = {
        {{0xD800}, replacement},
        {{0xDC00}, replacement},
        {{0xD83D, u'A'}, replacement + "A"},
        {{0xDE00, 0xD83D}, replacement + replacement},
        {{u'x', 0xDBFF}, "x" + replacement},
    };
    for (const auto& c : unpaired) EXPECT_EQ(NarrowOf(c.utf16), c.utf8);

    // The invalid starting pointer, never read through, shows that null input makes the function
    // store null, and the 77 shows that the count is left alone.
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    uint64_t count = 77;
    FbxUtf8ToWide(nullptr, wide, &count);
    EXPECT_EQ(wide, nullptr);
    EXPECT_EQ(count, 77u);
    char* text = reinterpret_cast<char*>(1);
    uint64_t size = 77;
    FbxWideToUtf8(nullptr, text, &size);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(size, 77u);
}

TEST(FbxCharString, CountSeparatedFields) {
    // The scan ends at the length or at a NUL, whichever comes first: "a,b,c" over 3 sees "a,b"
    // and counts 2, and "ab\0cd" over 5 counts 1. Repeated and outer separators make no empty
    // fields, and null text counts 0.
    const struct {
        const char* text;
        int32_t length;
        char separator;
        int32_t expected;
    } cases[] = {
        {"a  b ", 5, ' ', 2}, {nullptr, 4, ' ', 0},  {"", 1, ' ', 0},
        {"   ", 3, ' ', 0},   {"a,b,c", 3, ',', 2},  {"a,b,c", 5, ',', 3},
        {",,a,,", 5, ',', 1}, {"ab\0cd", 5, ' ', 1}, {"one", 3, ',', 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FbxCountSeparatedFields(c.text, c.length, c.separator), c.expected)
            << (c.text ? c.text : "(null)") << " over " << c.length;
    }
}

}  // namespace
}  // namespace vuvuvu
