/*
 * Exercises a store of entries keyed by integer id, the detail lines added to them, and the list
 * of references that records each accepted AddDetail call. An entry has to exist before details
 * can be added to its id, and Shutdown empties the store, which can then be filled again. The last
 * test swaps the memory handlers for counting ones and repeats a call with a growing allowance
 * until it succeeds, checking after each failure that nothing in the store changed.
 */
#include "vuvuvu/base/logs/FbxUserMessages.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

using testing::CountedMalloc;
using testing::CountedRealloc;
using testing::gAllocationsLeft;

// Copies the lines into strings so that whole lists compare by content; DetailList yields
// pointers, which would compare by address.
std::vector<std::string> Details(const FbxUserMessageEntry& entry) {
    std::vector<std::string> lines;
    for (const FbxCharString* line : entry.DetailList()) lines.emplace_back(line->Text());
    return lines;
}

TEST(FbxUserMessagesTest, EntriesAreKeptByIdInCreationOrderAndTheFirstOfAnIdWins) {
    FbxUserMessages store;
    // Ids out of order and at both ends of the range, so that the index must sort
    // negative ids apart from positive ones.
    const int32_t ids[] = {7, 0, -1, INT32_MAX, INT32_MIN, 3, 42};
    for (int32_t id : ids) {
        const std::string title = "title " + std::to_string(id);
        // Id 7 alone gets level 2, so the later level check can tell the kept entry from the
        // duplicate, which asks for 5.
        EXPECT_EQ(store.AddEntry(id, title.c_str(), "text", id == 7 ? 2 : 1), id);
    }
    // A duplicate id is no error: the id is returned as for a new entry, but title, text and level
    // are ignored, null pointers included.
    EXPECT_EQ(store.AddEntry(7, "Another title", "another text", 5), 7);
    EXPECT_EQ(store.AddEntry(42, nullptr, nullptr, 0), 42);

    ASSERT_EQ(store.EntryCount(), 7);
    for (int32_t i = 0; i < store.EntryCount(); ++i) {
        const FbxUserMessageEntry* entry = store.FindEntry(ids[i]);
        ASSERT_NE(entry, nullptr) << ids[i];
        // Access by position follows creation order and yields the same object as the lookup by
        // id, not a copy.
        EXPECT_EQ(store.EntryAt(i), entry);
        EXPECT_EQ(std::string(entry->Title().Text()), "title " + std::to_string(ids[i]));
        EXPECT_STREQ(entry->Text().Text(), "text");
        EXPECT_TRUE(entry->IsFresh());
        EXPECT_EQ(entry->DetailCount(), 0);
    }
    EXPECT_EQ(store.FindEntry(7)->Level(), 2);
    EXPECT_EQ(store.FindEntry(8), nullptr);
    EXPECT_EQ(store.EntryAt(-1), nullptr);
    EXPECT_EQ(store.EntryAt(7), nullptr);

    // A null title or text of a new entry is empty.
    store.AddEntry(9, nullptr, nullptr, 0);
    EXPECT_STREQ(store.FindEntry(9)->Title().Text(), "");
    EXPECT_STREQ(store.FindEntry(9)->Text().Text(), "");
}

TEST(FbxUserMessagesTest, DetailsAreDistinctLinesWhileEveryCallIsRecorded) {
    FbxUserMessages store;
    store.AddEntry(7, "Missing FBX Plug-in Extension", "", 2);
    store.AddEntry(8, "Other", "", 1);
    // This entry exists so that the later refusal of -4 can only come from its sign, not from a
    // missing entry.
    store.AddEntry(-4, "Negative", "", 1);

    const struct {
        int32_t id;
        const char* text;
        int32_t result;       // the record's position, or -1
        int32_t detailIndex;  // of the recorded call
    } steps[] = {
        // clang-format off
        {7, "ext-a", 0, 0},
        {7, "ext-b", 1, 1},
        {7, "ext-a", 2, -1},  // repeated
        {7, "", 3, -1},       // empty
        {8, "ext-a", 4, 0},   // lines are per entry
        {7, "EXT-A", 5, 2},   // compared exactly
        {9, "ext-c", -1, 0},  // no entry
        {-4, "ext-d", -1, 0},
        {INT32_MIN, "ext-e", -1, 0},
        // clang-format on
    };
    for (const auto& step : steps) {
        const int32_t result = store.AddDetail(step.id, step.text);
        EXPECT_EQ(result, step.result) << step.id << " " << step.text;
        // A refused call has no record to look at, so the detailIndex given in its row is not
        // compared.
        if (step.result < 0) continue;
        const FbxUserMessageReference* reference = store.ReferenceAt(result);
        ASSERT_NE(reference, nullptr);
        EXPECT_EQ(reference->entry, store.FindEntry(step.id));
        EXPECT_EQ(reference->detailIndex, step.detailIndex) << step.id << " " << step.text;
    }
    // Six of the nine steps were accepted; the three refused ones left no record.
    EXPECT_EQ(store.ReferenceCount(), 6);
    EXPECT_EQ(store.ReferenceAt(6), nullptr);
    EXPECT_EQ(store.ReferenceAt(-1), nullptr);

    const FbxUserMessageEntry& seven = *store.FindEntry(7);
    EXPECT_EQ(Details(seven), (std::vector<std::string>{"ext-a", "ext-b", "EXT-A"}));
    EXPECT_EQ(Details(*store.FindEntry(8)), (std::vector<std::string>{"ext-a"}));
    EXPECT_STREQ(seven.DetailAt(1)->Text(), "ext-b");
    EXPECT_EQ(seven.DetailAt(3), nullptr);
    EXPECT_EQ(seven.DetailAt(-1), nullptr);
    // The refused calls touched no entry: the negative id's entry is still fresh.
    EXPECT_FALSE(seven.IsFresh());
    EXPECT_TRUE(store.FindEntry(-4)->IsFresh());
    EXPECT_EQ(store.FindEntry(-4)->DetailCount(), 0);
}

TEST(FbxUserMessagesTest, AnEmptyFirstDetailAddsNoLineButEndsTheFreshState) {
    FbxUserMessages store;
    store.AddEntry(1, "t", "x", 0);
    // The call is recorded although no line is added, so a detail count of 0 does not mean that an
    // entry is still fresh.
    EXPECT_EQ(store.AddDetail(1, FbxCharString()), 0);
    EXPECT_FALSE(store.FindEntry(1)->IsFresh());
    EXPECT_EQ(store.FindEntry(1)->DetailCount(), 0);
    EXPECT_EQ(store.ReferenceAt(0)->detailIndex, -1);
}

TEST(FbxUserMessagesTest, ShutdownFreesEverythingOnceAndLeavesTheStoreInactive) {
    FbxUserMessages store;
    // Two details for each of 100 entries make 200 references. "shared" is a new line each time,
    // because repeats are recognised within one entry only.
    for (int32_t id = 0; id < 100; ++id) {
        store.AddEntry(id, "t", "x", 0);
        store.AddDetail(id, FbxCharString::ConcatInt("line ", id));
        store.AddDetail(id, "shared");
    }
    ASSERT_EQ(store.ReferenceCount(), 200);
    EXPECT_TRUE(store.IsActive());

    store.Shutdown();
    EXPECT_FALSE(store.IsActive());
    EXPECT_EQ(store.EntryCount(), 0);
    EXPECT_EQ(store.ReferenceCount(), 0);
    EXPECT_EQ(store.FindEntry(5), nullptr);
    // The entry is gone after the shutdown, so its id is refused like an unknown one.
    EXPECT_EQ(store.AddDetail(5, "late"), -1);
    // A second shutdown finds an empty store and must not free the old contents again.
    store.Shutdown();
    EXPECT_FALSE(store.IsActive());

    // What is added after the shutdown is freed with the store (the leak checker
    // watches this).
    store.AddEntry(5, "again", "x", 0);
    // Reference positions start again at 0, since the shutdown dropped the earlier 200.
    EXPECT_EQ(store.AddDetail(5, "late"), 0);
}

TEST(FbxUserMessagesTest, DestroyShutsDownAndFreesTheHeldStoreThroughItsOwnDestructor) {
    // A manager without a store is passed over.
    FbxOwned<FbxUserMessages> none;
    FbxUserMessages::Destroy(none);
    EXPECT_EQ(none, nullptr);

    // Records the state of the store at the moment of destruction. A derived destructor runs
    // before the base one, so IsActive and EntryCount still answer here; "inactive" with 0 entries
    // shows that the shutdown came first, and the log entries themselves show that the derived
    // destructor was reached.
    struct WatchedStore : FbxUserMessages {
        explicit WatchedStore(std::vector<std::string>& log) : log(log) {}
        ~WatchedStore() override {
            log.push_back(IsActive() ? "destroyed active" : "destroyed inactive");
            log.push_back("entries " + std::to_string(EntryCount()));
        }
        std::vector<std::string>& log;
    };
    // Declared before the store, so the log outlives the destructor that writes to it.
    std::vector<std::string> log;
    FbxOwned<FbxUserMessages> store(FbxNew<WatchedStore>(log));
    store->AddEntry(7, "Missing FBX Plug-in Extension", "", 2);
    store->AddDetail(7, "ext");
    FbxUserMessages::Destroy(store);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"destroyed inactive", "entries 0"}));
}

// Runs the call with 0, 1, 2 and more allocations allowed until it no longer throws, and returns
// the allowance that was enough. Each allocation inside the call is thus the failing one in some
// round.
template <typename Call>
int RunUntilItSucceeds(Call call, const std::function<void()>& checkUnchanged) {
    for (int allowed = 0;; ++allowed) {
        gAllocationsLeft = allowed;
        // Starts from the current handlers and replaces just malloc and realloc, so the remaining
        // handlers stay in use.
        FbxMemoryHandlers counted = FbxGetMemoryHandlers();
        counted.malloc = &CountedMalloc;
        counted.realloc = &CountedRealloc;
        const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers(counted);
        bool threw = false;
        try {
            call();
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        // The handlers go back before checkUnchanged runs, so that its own allocations are neither
        // counted nor made to fail.
        FbxSetMemoryHandlers(previous);
        if (!threw) return allowed;
        checkUnchanged();
    }
}

TEST(FbxUserMessagesTest, AFailedAllocationLeavesTheStoreAsItWas) {
    // 1, 2 and 20 entries: the entry array, then the index, are full.
    for (int32_t existing : {1, 2, 20}) {
        FbxUserMessages store;
        for (int32_t id = 0; id < existing; ++id) store.AddEntry(id, "t", "x", 0);
        const int allowed = RunUntilItSucceeds([&] { store.AddEntry(100, "new title", "new text", 1); },
                                               [&] {
                                                   EXPECT_EQ(store.EntryCount(), existing);
                                                   EXPECT_EQ(store.FindEntry(100), nullptr);
                                               });
        // A result above 0 proves that the call does allocate and that at least one failing round
        // was checked.
        EXPECT_GT(allowed, 0);
        // The failed rounds added nothing and the last one added exactly one entry, at the
        // position after the existing ones.
        EXPECT_EQ(store.EntryCount(), existing + 1);
        EXPECT_EQ(store.EntryAt(existing), store.FindEntry(100));
        EXPECT_STREQ(store.FindEntry(100)->Title().Text(), "new title");
    }

    FbxUserMessages store;
    store.AddEntry(1, "t", "x", 0);
    store.AddDetail(1, "first");
    // A new detail needs both a line and a reference. A failure between the two must not leave one
    // without the other, so both counts are checked after each failed round.
    RunUntilItSucceeds([&] { store.AddDetail(1, "second"); },
                       [&] {
                           EXPECT_EQ(store.ReferenceCount(), 1);
                           EXPECT_EQ(store.FindEntry(1)->DetailCount(), 1);
                       });
    EXPECT_EQ(Details(*store.FindEntry(1)), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(store.ReferenceAt(1)->detailIndex, 1);
}

}  // namespace
}  // namespace vuvuvu
