/*
 * Tests a list of texts, each paired with a 64-bit value, that can be joined into one text with
 * '~' and split back. Splitting replaces the list, while joining appends to the string it is
 * given. Adding, assigning and splitting all go through the virtual InsertAt, which one test
 * counts by overriding it. The last test covers the static helper that frees an array of heap
 * strings.
 */
#include "vuvuvu/base/text/FbxTextList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vuvuvu {
namespace {

// The index stays below Count because TextAt gives null outside the list, and a std::string cannot
// be built from null.
std::vector<std::string> Texts(const FbxTextList& list) {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < list.Count(); ++i) texts.emplace_back(list.TextAt(i));
    return texts;
}

// A '~' ends a part, so one at the very end opens no further part: "~" is one empty part and "~~"
// is two. The returned last index is 0 for an empty list as well as for one part, so it cannot
// tell them apart.
TEST(FbxTextListTest, SplitAndJoinKeepEmptyPartsButNotATrailingOne) {
    const struct {
        const char* text;
        std::vector<std::string> parts;
        int32_t lastIndex;
        const char* joined;
    } cases[] = {
        {"a~~b~", {"a", "", "b"}, 2, "a~~b"},
        {"~a", {"", "a"}, 1, "~a"},
        {"", {}, 0, ""},
        {nullptr, {}, 0, ""},
        {"solo", {"solo"}, 0, "solo"},
        {"~", {""}, 0, ""},
        {"~~", {"", ""}, 1, "~"},
        {"a~b~~", {"a", "b", ""}, 2, "a~b~"},
    };
    for (const auto& c : cases) {
        FbxTextList list;
        // The old entry must go, and its value 5 must not show up in the new entries, which all
        // start at 0.
        list.Add("stale", 5);
        EXPECT_EQ(list.SetFromJoinedText(c.text), c.lastIndex) << (c.text ? c.text : "null");
        EXPECT_EQ(Texts(list), c.parts) << (c.text ? c.text : "null");
        for (int32_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.ValueAt(i), 0u);
        FbxCharString joined("prefix:");
        list.JoinedText(joined);
        EXPECT_EQ(std::string(joined.Text()), std::string("prefix:") + c.joined);
    }
}

TEST(FbxTextListTest, LongListsJoinWholeAfterTheExistingText) {
    FbxTextList list;
    std::string expected = "head";
    for (int32_t i = 0; i < 20000; ++i) {
        // Every seventh text is empty, the first included, so the result begins "head~item1".
        const std::string text = i % 7 == 0 ? "" : "item" + std::to_string(i);
        list.Add(text.c_str(), uint64_t(i));
        expected += (i > 0 ? "~" : "") + text;
    }
    FbxCharString joined("head");
    list.JoinedText(joined);
    EXPECT_EQ(std::string(joined.Text()), expected);

    FbxTextList empties;
    empties.Add("", 0);
    FbxCharString nothing;
    empties.JoinedText(nothing);
    EXPECT_STREQ(nothing.Text(), "");
    empties.Add("", 0);
    empties.JoinedText(nothing);
    EXPECT_STREQ(nothing.Text(), "~");
}

// An insert index past the end is clamped to the count, so 9 in a list of two lands at 2. A
// negative one is refused with -1 and changes nothing.
TEST(FbxTextListTest, IndicesAreCheckedAndInsertionsClamped) {
    FbxTextList list;
    EXPECT_EQ(list.Add("b", 2), 0);
    EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
    EXPECT_EQ(list.InsertAt(9, "c", 3), 2);
    EXPECT_EQ(list.InsertAt(-1, "x", 0), -1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(list.ValueAt(2), 3u);

    for (int32_t index : {-1, 3}) {
        EXPECT_FALSE(list.SetTextAt(index, "z"));
        EXPECT_FALSE(list.RemoveAt(index));
        EXPECT_EQ(list.TextAt(index), nullptr);
    }
    EXPECT_TRUE(list.SetTextAt(2, "C"));
    EXPECT_TRUE(list.RemoveAt(0));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "C"}));
    EXPECT_EQ(list.ValueAt(0), 2u);
}

TEST(FbxTextListTest, AssignCopiesPairsThroughTheOverridableInsert) {
    struct CountingList : FbxTextList {
        int32_t InsertAt(int32_t index, const char* text, uint64_t value) override {
            ++inserts;
            return FbxTextList::InsertAt(index, text, value);
        }
        int inserts = 0;
    };
    FbxTextList source;
    source.Add("x", 10);
    source.Add("", 20);
    CountingList copy;
    copy.Add("old", 1);
    copy.Assign(source);
    // Assigning a list to itself must keep its contents and insert nothing.
    copy.Assign(copy);
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(copy.ValueAt(1), 20u);
    // One insert comes from Add and two from the first Assign; splitting "p~q" later adds two
    // more.
    EXPECT_EQ(copy.inserts, 3);
    copy.SetFromJoinedText("p~q");
    EXPECT_EQ(copy.inserts, 5);
}

TEST(FbxTextListTest, FreeItemArrayReleasesHeapStrings) {
    FbxDynArray<FbxCharString*> strings;
    strings.Append(FbxCharString::NewFromText("one"));
    strings.Append(FbxCharString::NewFromText("two"));
    FbxTextList::FreeItemArray(strings);
    EXPECT_TRUE(strings.IsNull());
}

}  // namespace
}  // namespace vuvuvu
