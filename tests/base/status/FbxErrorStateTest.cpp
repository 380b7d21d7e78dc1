/*
 * Exercises an error record that holds one code with one text and, when switched on, a history of
 * the texts set so far. The tests drive it through its setters and read back code, text and
 * history separately, because the three can differ: a warning may reach the history while code and
 * text stay as they were. Two tests cut off allocation for a block, so whatever needs memory must
 * be made before that block and compared after it. The rest cover merging, copying and clearing,
 * where the history flag follows rules of its own.
 */
#include "vuvuvu/base/status/FbxErrorState.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"

namespace vuvuvu {
namespace {

// Copies the entries into strings so that EXPECT_EQ compares contents rather than pointers. A
// record that keeps no history reports a count of 0, which gives an empty vector.
std::vector<std::string> History(const FbxErrorState& state) {
    std::vector<std::string> entries;
    for (int32_t i = 0; i < state.HistoryCount(); ++i) entries.emplace_back(state.HistoryAt(i));
    return entries;
}

// Passes a format held in a variable (here empty or null), which the literal
// format check would reject at a direct call.
void SetMessage(FbxErrorState& state, int32_t code, const char* format, ...) {
    // Variable arguments cannot be handed on directly, hence the call that takes a va_list. format
    // is the last named parameter, as va_start requires.
    va_list args;
    va_start(args, format);
    state.SetCodeAndMessageV(code, format, args);
    va_end(args);
}

TEST(FbxErrorStateTest, FormatsMessagesAndFallsBackToDefaultTexts) {
    FbxErrorState state;
    state.SetCodeAndMessage(7, "File is corrupted: '%s'", "a.fbx");
    EXPECT_EQ(state.Code(), 7);
    EXPECT_STREQ(state.MessageText(), "File is corrupted: 'a.fbx'");

    // An empty and a null format both select the default text of the code, the same text that
    // SetCodeDefault sets.
    const struct {
        int32_t code;
        const char* expectedText;
    } defaults[] = {{1, "Unknown error"},      {2, "Insufficient memory"}, {3, "Invalid parameter"},
                    {4, "Index out of range"}, {5, "Invalid password"},    {6, "Unsupported file version"},
                    {7, "Invalid file"},       {8, "Malformed scene"}};
    for (const auto& d : defaults) {
        // The cast is needed: the braced list must deduce one element type, and a bare nullptr
        // next to a string literal would not compile.
        for (const char* format : {"", static_cast<const char*>(nullptr)}) {
            SetMessage(state, d.code, format);
            EXPECT_EQ(state.Code(), d.code);
            EXPECT_STREQ(state.MessageText(), d.expectedText);
        }
        // The loop above leaves the same code and text behind. Without Clear the next checks would
        // pass even if SetCodeDefault did nothing.
        state.Clear();
        state.SetCodeDefault(d.code);
        EXPECT_EQ(state.Code(), d.code);
        EXPECT_STREQ(state.MessageText(), d.expectedText);
    }
}

TEST(FbxErrorStateTest, FileTextPassedAsArgumentIsNeverInterpreted) {
    FbxErrorState state;
    // The argument must be copied as plain characters. If the finished text went through
    // formatting a second time, its %s and %n would read and write through arguments that were
    // never passed.
    state.SetCodeAndMessage(7, "Bad name '%s'", "%s%n%x");
    EXPECT_STREQ(state.MessageText(), "Bad name '%s%n%x'");
}

TEST(FbxErrorStateTest, LongMessagesAreCutAt4096Characters) {
    // The limit counts characters without the terminator: 4096 are kept whole, while 4097 lose one
    // and 5000 lose 904.
    const struct {
        size_t length;
        size_t expected;
    } cases[] = {{4095, 4095}, {4096, 4096}, {4097, 4096}, {5000, 4096}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        FbxErrorState state;
        state.SetCodeAndMessage(3, "%s", text.c_str());
        EXPECT_EQ(state.Message().Length(), c.expected) << c.length;
    }
}

TEST(FbxErrorStateTest, SetCodeDefaultClearsOnlyWithoutHistory) {
    // Codes 9, 0 and -1 have no default text. Without history they reset the record to code 0 and
    // an empty text; with history they leave code 3 and "earlier" alone. Code 4 has a text, so it
    // replaces both in either mode.
    const struct {
        bool keepHistory;
        int32_t code;
        int32_t expectedCode;
        const char* expectedMessage;
    } cases[] = {
        {false, 9, 0, ""},
        {false, 0, 0, ""},
        {false, -1, 0, ""},
        {true, 9, 3, "earlier"},
        {true, 0, 3, "earlier"},
        {false, 4, 4, "Index out of range"},
        {true, 4, 4, "Index out of range"},
    };
    for (const auto& c : cases) {
        FbxErrorState state;
        // The flag goes first, so that "earlier" is already in the history when SetCodeDefault
        // runs.
        state.SetKeepHistory(c.keepHistory);
        state.SetCodeAndMessage(3, "earlier");
        state.SetCodeDefault(c.code);
        EXPECT_EQ(state.Code(), c.expectedCode) << "code " << c.code << " history " << c.keepHistory;
        EXPECT_STREQ(state.MessageText(), c.expectedMessage);
    }
}

// The handlers of std::bad_alloc set code 2 without throwing again, its text with it
// though not a byte is left for it: the record made its room when it was made. Copies
// of the record, made with memory, carry the text too.
TEST(FbxErrorStateTest, InsufficientMemoryCarriesItsTextWithoutRoomLeft) {
    for (const bool room : {true, false}) {
        for (const bool keepHistory : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "room " << room << " history " << keepHistory);
            FbxErrorState state;
            state.SetKeepHistory(keepHistory);
            state.SetCodeAndMessage(eFbxInvalidFile, "earlier");
            {
                // The limit applies only inside this block. The checks below build strings and
                // vectors, which need memory again.
                const testing::FbxAllocationLimit limit(room ? testing::FbxAllocationLimit::kUnlimited : 0);
                state.SetInsufficientMemory();
            }
            EXPECT_EQ(state.Code(), eFbxInsufficientMemory);
            EXPECT_STREQ(state.MessageText(), "Insufficient memory");
            EXPECT_STREQ(state.Message().Text(), "Insufficient memory");
            // Noting a text in the history takes memory, so with no room the list stays at
            // "earlier" although code and message have changed. With the flag off it is empty in
            // both cases.
            const std::vector<std::string> history =
                !keepHistory ? std::vector<std::string>{}
                : room       ? std::vector<std::string>{"earlier", "Insufficient memory"}
                             : std::vector<std::string>{"earlier"};
            EXPECT_EQ(History(state), history);

            FbxErrorState copy(state);
            FbxErrorState assigned;
            assigned = state;
            FbxErrorState merged;
            // The target is a fresh success, so Merge takes over the code and text; a record that
            // had already failed would keep its own.
            merged.Merge(state);
            for (const FbxErrorState* other : {&copy, &assigned, &merged}) {
                EXPECT_EQ(other->Code(), eFbxInsufficientMemory);
                EXPECT_STREQ(other->MessageText(), "Insufficient memory");
            }
            // A later text replaces it.
            state.SetCodeAndMessage(eFbxInvalidFile, "later");
            EXPECT_STREQ(state.MessageText(), "later");
            // Sets the text again because "later" has replaced it; Clear must also remove the text
            // that was set without allocating.
            state.SetInsufficientMemory();
            state.Clear();
            EXPECT_STREQ(state.MessageText(), "");
        }
    }
}

// What a room set aside says takes no memory, as the record's own calls would say it:
// a warning goes to the history, and becomes the message of a success only; a code
// and message are set, the history noting the text once. One call says it, the room
// is gone after; a text past kMaxMessageLength is cut.
TEST(FbxErrorStateTest, ARoomSetAsideSaysItsMessageWithoutMemory) {
    const std::string longText(FbxErrorState::kMaxMessageLength + 10, 'x');
    const std::string cut(FbxErrorState::kMaxMessageLength, 'x');
    // The first three fields choose the starting state and the call; code, message and history are
    // what the record must hold afterwards.
    const struct {
        const char* label;
        bool failedBefore;
        bool warning;
        const char* text;
        int32_t code;
        const char* message;
        std::vector<std::string> history;
    } cases[] = {
        {"a warning on a success", false, true, "kept aside", 0, "kept aside", {"earlier", "kept aside"}},
        {"a warning on a failure", true, true, "kept aside", 7, "earlier", {"earlier", "kept aside"}},
        {"a failure", false, false, "not named", 1, "not named", {"earlier", "not named"}},
        {"a failure noted before", false, false, "earlier", 1, "earlier", {"earlier"}},
        {"a long warning", false, true, longText.c_str(), 0, cut.c_str(), {"earlier", cut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        FbxErrorState state;
        state.SetKeepHistory(true);
        // With eFbxSuccess the record has code 0 but still holds the text "earlier" and one
        // history entry. That is why a warning can replace the message there, while after a
        // failure it only joins the history.
        state.SetCodeAndMessage(c.failedBefore ? eFbxInvalidFile : eFbxSuccess, "earlier");
        // The room has to be made while memory can still be had, thus before the limit of 0
        // starts.
        FbxErrorState::Room room(state);
        {
            const testing::FbxAllocationLimit limit(0);
            if (c.warning) {
                room.AddWarning(c.text);
                // The first call used up the room, so "once only" must appear in neither the
                // message nor the expected history.
                room.AddWarning("once only");
            } else {
                room.SetCodeAndMessage(eFbxUnknownError, "%s", c.text);
                room.SetCodeAndMessage(eFbxInvalidFile, "once only");
            }
            // With a limit of 0 a single attempt to allocate would be refused, so this shows that
            // none was made. It is read inside the block, while the limit still exists.
            EXPECT_FALSE(limit.Refused());
        }
        EXPECT_EQ(state.Code(), c.code);
        EXPECT_EQ(state.MessageText(), std::string(c.message));
        EXPECT_EQ(History(state), c.history);
    }
}

TEST(FbxErrorStateTest, HistoryKeepsDistinctMessagesInOrder) {
    FbxErrorState state;
    // The return value is the previous setting: false on a new record, and true when the flag is
    // switched off further down.
    EXPECT_FALSE(state.SetKeepHistory(true));
    // The second "A" is dropped although "B" lies between, so the duplicate test looks at the
    // whole list and not just the last entry.
    for (const char* message : {"A", "B", "A"}) state.SetCodeAndMessage(1, "%s", message);
    state.SetCodeDefault(2);
    EXPECT_EQ(History(state), (std::vector<std::string>{"A", "B", "Insufficient memory"}));
    EXPECT_STREQ(state.MessageText(), "Insufficient memory");
    // Valid indexes run from 0 to 2 here; the positions just outside on either side give null.
    EXPECT_EQ(state.HistoryAt(-1), nullptr);
    EXPECT_EQ(state.HistoryAt(3), nullptr);

    // Off and on again starts an empty history; Clear keeps the flag.
    EXPECT_TRUE(state.SetKeepHistory(false));
    EXPECT_EQ(state.HistoryCount(), 0);
    state.SetKeepHistory(true);
    state.SetCodeAndMessage(1, "C");
    EXPECT_EQ(History(state), (std::vector<std::string>{"C"}));
    state.Clear();
    EXPECT_TRUE(state.KeepsHistory());
    EXPECT_EQ(state.HistoryCount(), 0);
    EXPECT_EQ(state.Code(), 0);
}

TEST(FbxErrorStateTest, MergeTakesCodeOnlyIntoSuccessAndAppendsHistory) {
    FbxErrorState other;
    other.SetKeepHistory(true);
    other.SetCodeAndMessage(7, "X");
    other.SetCodeAndMessage(7, "Y");

    FbxErrorState failed;
    // Set while history is off, so "mine" is never noted. After the merge the history holds only
    // "X" and "Y", although code and text remain those of this record, and the flag has been taken
    // over from other.
    failed.SetCodeAndMessage(3, "mine");
    failed.Merge(other);
    EXPECT_EQ(failed.Code(), 3);
    EXPECT_STREQ(failed.MessageText(), "mine");
    EXPECT_TRUE(failed.KeepsHistory());
    EXPECT_EQ(History(failed), (std::vector<std::string>{"X", "Y"}));

    FbxErrorState succeeded;
    succeeded.Merge(other);
    EXPECT_EQ(succeeded.Code(), 7);
    EXPECT_STREQ(succeeded.MessageText(), "Y");

    // No duplicate test on merge, and merging a record into itself doubles it once.
    succeeded.Merge(other);
    // The list grows from 2 to 4 entries with the second merge and to 8 with this one. The number
    // of entries to append must be fixed beforehand: a loop that reread the growing count would
    // never end.
    succeeded.Merge(succeeded);
    EXPECT_EQ(History(succeeded), (std::vector<std::string>{"X", "Y", "X", "Y", "X", "Y", "X", "Y"}));

    FbxErrorState quiet;
    FbxErrorState noHistory;
    noHistory.SetCodeAndMessage(2, "Z");
    // A source without history passes on its code but does not switch the flag on.
    quiet.Merge(noHistory);
    EXPECT_EQ(quiet.Code(), 2);
    EXPECT_FALSE(quiet.KeepsHistory());
}

TEST(FbxErrorStateTest, CopyAndAssignTakeEverything) {
    FbxErrorState source;
    source.SetKeepHistory(true);
    source.SetCodeAndMessage(6, "v%d", 8);
    source.SetCodeAndMessage(6, "v%d", 9);

    FbxErrorState copy(source);
    FbxErrorState assigned;
    // Gives the target a code and text of its own, so the assignment has to replace old contents
    // rather than fill an empty record.
    assigned.SetCodeAndMessage(1, "old");
    assigned = source;
    for (const FbxErrorState* state : {&copy, &assigned}) {
        EXPECT_EQ(state->Code(), 6);
        EXPECT_STREQ(state->MessageText(), "v9");
        EXPECT_TRUE(state->KeepsHistory());
        EXPECT_EQ(History(*state), (std::vector<std::string>{"v8", "v9"}));
    }
    // Self-assignment must keep the entries; emptying the target before copying would lose them.
    assigned = assigned;
    EXPECT_EQ(History(assigned), (std::vector<std::string>{"v8", "v9"}));
}

}  // namespace
}  // namespace vuvuvu
