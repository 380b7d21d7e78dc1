#include "vuvuvu/objects/internal/FbxLinkList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

namespace vuvuvu {
namespace {

using Entries = std::vector<std::pair<FbxLinkPoint*, int32_t>>;

// Peers are never dereferenced by a list, so fake addresses serve as points.
FbxLinkPoint* Peer(int n) {
    return reinterpret_cast<FbxLinkPoint*>(static_cast<uintptr_t>(0x10000 + 16 * n));
}

void ExpectSame(const FbxLinkList& list, const Entries& expected, int peerCount) {
    ASSERT_EQ(list.Count(), static_cast<int32_t>(expected.size()));
    for (int32_t i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list.PointAt(i), expected[i].first) << "at " << i;
        ASSERT_EQ(list.TypeAt(i), expected[i].second) << "at " << i;
    }
    EXPECT_EQ(list.PointAt(-1), nullptr);
    EXPECT_EQ(list.PointAt(list.Count()), nullptr);
    EXPECT_EQ(list.TypeAt(list.Count()), 0);
    for (int n = 0; n < peerCount; ++n) {
        auto it =
            std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == Peer(n); });
        const int32_t first = it == expected.end() ? -1 : static_cast<int32_t>(it - expected.begin());
        ASSERT_EQ(list.Find(Peer(n)), first) << "peer " << n;
        ASSERT_EQ(list.Contains(Peer(n)), first >= 0) << "peer " << n;
    }
}

int32_t RemoveFirstExpected(Entries& expected, FbxLinkPoint* point) {
    auto it = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == point; });
    if (it == expected.end()) return -1;
    const auto index = static_cast<int32_t>(it - expected.begin());
    expected.erase(it);
    return index;
}

// Every way entries leave a list (front, back, middle, duplicates first) against a
// plain vector, through the short form, the indexed form, compaction and back.
struct Pattern {
    const char* name;
    int peers;          // distinct peers drawn from
    int appendPercent;  // the rest are removals
    int removeFrom;     // 0 random entry, 1 front, 2 back
};

TEST(FbxLinkList, MatchesAPlainVectorUnderEveryRemovalPattern) {
    const Pattern patterns[] = {
        {"random peers, many duplicates", 12, 55, 0}, {"random peers, few duplicates", 400, 60, 0},
        {"drain from the front", 300, 50, 1},         {"drain from the back", 300, 50, 2},
        {"growing then shrinking", 1000, 70, 0},
    };
    for (const Pattern& pattern : patterns) {
        SCOPED_TRACE(pattern.name);
        std::mt19937 random(7);
        FbxLinkList list;
        Entries expected;
        for (int step = 0; step < 6000; ++step) {
            const bool append = expected.empty() || static_cast<int>(random() % 100) < pattern.appendPercent;
            if (append) {
                FbxLinkPoint* point = Peer(static_cast<int>(random() % pattern.peers));
                const auto type = static_cast<int32_t>(random() % 5);
                ASSERT_EQ(list.Append(point, type), static_cast<int32_t>(expected.size()));
                expected.emplace_back(point, type);
            } else {
                size_t at = random() % expected.size();
                if (pattern.removeFrom == 1) at = 0;
                if (pattern.removeFrom == 2) at = expected.size() - 1;
                FbxLinkPoint* point = expected[at].first;
                const int32_t index = RemoveFirstExpected(expected, point);
                ASSERT_EQ(list.RemoveFirst(point), index);
            }
            if (step % 97 == 0 || expected.size() < 20) ExpectSame(list, expected, pattern.peers);
        }
        ExpectSame(list, expected, pattern.peers);
        // Emptying through removals leaves an empty list that fills again.
        while (!expected.empty()) {
            FbxLinkPoint* point = expected[random() % expected.size()].first;
            ASSERT_EQ(list.RemoveFirst(point), RemoveFirstExpected(expected, point));
        }
        ExpectSame(list, expected, pattern.peers);
        EXPECT_EQ(list.Append(Peer(1), 9), 0);
    }
}

// A long list drained to a few entries keeps its large peer table; each
// squeeze on the way renumbers the peers' runs, with duplicates among them.
TEST(FbxLinkList, ALongListDrainedKeepsEveryRunInStep) {
    for (int removeFrom : {0, 1}) {  // random entries, the front
        SCOPED_TRACE(removeFrom);
        std::mt19937 random(5);
        FbxLinkList list;
        Entries expected;
        for (int n = 0; n < 1200; ++n) {
            FbxLinkPoint* point = Peer(n % 960);  // the first 240 peers twice
            ASSERT_EQ(list.Append(point, n % 4), n);
            expected.emplace_back(point, n % 4);
        }
        while (!expected.empty()) {
            const size_t at = removeFrom == 1 ? 0 : random() % expected.size();
            FbxLinkPoint* point = expected[at].first;
            ASSERT_EQ(list.RemoveFirst(point), RemoveFirstExpected(expected, point));
            if (expected.size() % 101 == 0 || expected.size() < 20) ExpectSame(list, expected, 960);
        }
    }
}

TEST(FbxLinkList, ADuplicatedPeerStaysUntilItsLastEntryGoes) {
    for (int filler : {0, 40}) {  // a short list and an indexed one
        SCOPED_TRACE(filler);
        FbxLinkList list;
        for (int n = 0; n < filler; ++n) list.Append(Peer(100 + n), 0);
        list.Append(Peer(1), 1);
        list.Append(Peer(2), 0);
        list.Append(Peer(1), 2);
        EXPECT_EQ(list.Find(Peer(1)), filler);
        EXPECT_EQ(list.RemoveFirst(Peer(1)), filler);
        EXPECT_TRUE(list.Contains(Peer(1)));
        EXPECT_EQ(list.Find(Peer(1)), filler + 1);
        EXPECT_EQ(list.TypeAt(filler + 1), 2);
        EXPECT_EQ(list.RemoveFirst(Peer(1)), filler + 1);
        EXPECT_FALSE(list.Contains(Peer(1)));
        EXPECT_EQ(list.RemoveFirst(Peer(1)), -1);
        EXPECT_EQ(list.RemoveFirst(nullptr), -1);
        EXPECT_FALSE(list.Contains(nullptr));
    }
}

// Room reserved ahead (on an empty list, a short one it turns indexed, an indexed
// one with empty slots counted or at its front) shows in no entry, find or removal.
TEST(FbxLinkList, ReservedRoomShowsInNoEntry) {
    struct Start {
        const char* name;
        int entries;
        int removed;  // from the middle, so that empty slots are counted
    };
    const Start starts[] = {
        {"empty", 0, 0}, {"short", 10, 0}, {"indexed", 60, 0}, {"with empty slots", 60, 5}};
    for (const Start& start : starts) {
        for (int32_t more : {-3, 0, 7, 100, 3000}) {
            SCOPED_TRACE(std::string(start.name) + ", more " + std::to_string(more));
            std::mt19937 random(11);
            FbxLinkList list;
            Entries expected;
            for (int n = 0; n < start.entries; ++n) {
                list.Append(Peer(n), n % 3);
                expected.emplace_back(Peer(n), n % 3);
            }
            for (int n = 0; n < start.removed; ++n) {
                FbxLinkPoint* point = Peer(20 + 3 * n);
                ASSERT_EQ(list.RemoveFirst(point), RemoveFirstExpected(expected, point));
            }
            list.Reserve(more);
            ExpectSame(list, expected, 200);
            for (int step = 0; step < 400; ++step) {
                if (expected.empty() || random() % 100 < 80) {
                    FbxLinkPoint* point = Peer(static_cast<int>(random() % 200));
                    ASSERT_EQ(list.Append(point, 4), static_cast<int32_t>(expected.size()));
                    expected.emplace_back(point, 4);
                } else {
                    FbxLinkPoint* point = expected[random() % expected.size()].first;
                    ASSERT_EQ(list.RemoveFirst(point), RemoveFirstExpected(expected, point));
                }
            }
            ExpectSame(list, expected, 200);
        }
    }
}

int gLinkListBlocks = 0;
FbxMemoryHandlers gLinkListBefore;

// Counts the blocks the library asks for while it lives.
class CountingBlocks {
public:
    CountingBlocks() {
        gLinkListBlocks = 0;
        FbxMemoryHandlers counting = FbxGetMemoryHandlers();
        counting.malloc = [](size_t size) {
            ++gLinkListBlocks;
            return gLinkListBefore.malloc(size);
        };
        counting.calloc = [](size_t count, size_t size) {
            ++gLinkListBlocks;
            return gLinkListBefore.calloc(count, size);
        };
        counting.realloc = [](void* block, size_t size) {
            ++gLinkListBlocks;
            return gLinkListBefore.realloc(block, size);
        };
        gLinkListBefore = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers(counting);
    }
    ~CountingBlocks() { FbxSetMemoryHandlers(gLinkListBefore); }
    CountingBlocks(const CountingBlocks&) = delete;
    CountingBlocks& operator=(const CountingBlocks&) = delete;
};

// A list of one entry (an object's single destination) takes no block, and an
// append after ReserveAppend takes none at any length, through the move of the
// one entry into a block and the start of the index.
TEST(FbxLinkList, OneEntryTakesNoBlockAndAReservedAppendNone) {
    FbxLinkList list;
    Entries expected;
    {
        const CountingBlocks counting;
        list.ReserveAppend();
        list.Reserve(1);  // room for the one entry is the list itself
        EXPECT_EQ(list.Append(Peer(1), 3), 0);
        EXPECT_EQ(gLinkListBlocks, 0);
    }
    expected.emplace_back(Peer(1), 3);
    ExpectSame(list, expected, 40);
    for (int n = 2; n < 40; ++n) {
        SCOPED_TRACE(n);
        list.ReserveAppend();
        {
            const CountingBlocks counting;
            ASSERT_EQ(list.Append(Peer(n), n), n - 1);
            EXPECT_EQ(gLinkListBlocks, 0);
        }
        expected.emplace_back(Peer(n), n);
        ExpectSame(list, expected, 40);
    }
    // Back to one entry and none, then one again, without a block.
    for (int n = 2; n < 40; ++n) ASSERT_EQ(list.RemoveFirst(Peer(n)), 1);
    expected.resize(1);
    ExpectSame(list, expected, 40);
    EXPECT_EQ(list.RemoveFirst(Peer(1)), 0);
    ExpectSame(list, {}, 40);
    {
        const CountingBlocks counting;
        EXPECT_EQ(list.Append(Peer(7), 1), 0);
        EXPECT_EQ(gLinkListBlocks, 0);
    }
    ExpectSame(list, {{Peer(7), 1}}, 40);
    // Room for more moves the one entry along, in its place.
    list.Reserve(30);
    ExpectSame(list, {{Peer(7), 1}}, 40);
    list.Clear();
    ExpectSame(list, {}, 40);
}

// An indexed list enters its appended slots when first searched: a removal or a
// search as the first question after appends (never searched, searched part way,
// after a removal) finds the same entries as a plain vector, and a removal takes
// no block even when it fills the index.
TEST(FbxLinkList, AppendsEnterTheIndexWithTheFirstSearch) {
    struct Question {
        const char* name;
        int peer;  // of the 60 appended: peer n at n, and 0 and 7 once more at the end
        bool remove;
    };
    const Question questions[] = {
        {"remove the first", 0, true},      {"remove the last", 59, true},
        {"remove a middle one", 31, true},  {"remove a duplicate", 7, true},
        {"remove an absent one", 99, true}, {"find the first", 0, false},
        {"find a duplicate", 7, false},     {"find the last", 59, false},
        {"find an absent one", 99, false},
    };
    struct Before {
        const char* name;
        int searchedAt;  // entries appended before a first search, -1 for none
        int removedAt;   // entries appended before a removal of peer 3, -1 for none
    };
    const Before befores[] = {
        {"never searched", -1, -1},
        {"searched while short", 10, -1},
        {"searched once indexed", 30, -1},
        {"searched at the end", 62, -1},
        {"removed from once indexed", -1, 40},
    };
    for (const Before& before : befores) {
        for (const Question& question : questions) {
            SCOPED_TRACE(std::string(before.name) + ", " + question.name);
            FbxLinkList list;
            Entries expected;
            for (int n = 0; n < 62; ++n) {
                if (n == before.searchedAt) {
                    ASSERT_EQ(list.Find(Peer(5)), 5);
                }
                if (n == before.removedAt) {
                    ASSERT_EQ(list.RemoveFirst(Peer(3)), RemoveFirstExpected(expected, Peer(3)));
                }
                FbxLinkPoint* point = Peer(n < 60 ? n : n == 60 ? 0 : 7);
                list.ReserveAppend();
                ASSERT_EQ(list.Append(point, n % 4), static_cast<int32_t>(expected.size()));
                expected.emplace_back(point, n % 4);
            }
            if (before.searchedAt == 62) {
                ASSERT_EQ(list.Find(Peer(5)), 5);
            }
            if (question.remove) {
                const CountingBlocks counting;
                ASSERT_EQ(list.RemoveFirst(Peer(question.peer)),
                          RemoveFirstExpected(expected, Peer(question.peer)));
                EXPECT_EQ(gLinkListBlocks, 0);
            } else {
                const FbxLinkList& asConst = list;
                const auto it = std::find_if(expected.begin(), expected.end(),
                                             [&](const auto& e) { return e.first == Peer(question.peer); });
                const int32_t first = it == expected.end() ? -1 : static_cast<int32_t>(it - expected.begin());
                ASSERT_EQ(asConst.Find(Peer(question.peer)), first);
            }
            ExpectSame(list, expected, 100);
            // Appends after the index is filled wait for the next question again.
            for (int n = 0; n < 5; ++n) {
                list.Append(Peer(n), 1);
                expected.emplace_back(Peer(n), 1);
            }
            ASSERT_EQ(list.RemoveFirst(Peer(0)), RemoveFirstExpected(expected, Peer(0)));
            ASSERT_EQ(list.RemoveFirst(Peer(0)), RemoveFirstExpected(expected, Peer(0)));
            ExpectSame(list, expected, 100);
        }
    }
}

// Removing by slot number asks the index nothing: a list searched part way and
// then drained in the order it was filled, across the slots still waiting to
// enter the index and through its squeezes, answers as a plain vector after.
TEST(FbxLinkList, RemovalsBySlotKeepTheIndexAndTheWaitingSlotsInStep) {
    for (const int searchedAt : {-1, 40, 150}) {  // entries before the one search
        for (const int kept : {0, 10}) {          // entries at the front that stay
            SCOPED_TRACE(std::to_string(searchedAt) + " " + std::to_string(kept));
            FbxLinkList list;
            Entries expected;
            std::vector<int32_t> slots;
            for (int n = 0; n < 200; ++n) {
                if (n == searchedAt) {
                    ASSERT_EQ(list.Find(Peer(3)), 3);
                }
                FbxLinkPoint* point = Peer(n % 170);  // the first 30 peers twice
                list.Append(point, n);
                slots.push_back(list.LastSlot());
                expected.emplace_back(point, n);
            }
            // First entries only: the second ones (peers 0 to 29) stay.
            for (int n = kept; n < 170; ++n) {
                ASSERT_EQ(list.PointInSlot(slots[n]), Peer(n));
                ASSERT_EQ(list.IndexOfSlotNumber(slots[n]), RemoveFirstExpected(expected, Peer(n)));
                ASSERT_TRUE(list.RemoveSlot(slots[n], nullptr, nullptr));
            }
            ExpectSame(list, expected, 170);
            EXPECT_FALSE(list.RemoveSlot(-1, nullptr, nullptr));
        }
    }
}

// A short list keeps its entries without a block: a removal, by peer or by slot,
// of either of its two entries leaves the slots past the live ones naming nothing
// (no point, no twin, nothing to remove), and the removed peer found nowhere.
TEST(FbxLinkList, ASlotAShortListVacatedNamesNothing) {
    const struct {
        const char* name;
        int removed;  // 0 the first entry, 1 the second
        bool bySlot;
    } cases[] = {
        {"first by peer", 0, false},
        {"second by peer", 1, false},
        {"first by slot", 0, true},
        {"second by slot", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FbxLinkList list;
        for (int n = 0; n < 2; ++n) {
            list.ReserveAppend();
            ASSERT_EQ(list.AppendReserved(Peer(n), n + 1, 40 + n), n);
        }
        FbxLinkPoint* gone = Peer(c.removed);
        FbxLinkPoint* stays = Peer(1 - c.removed);
        if (c.bySlot) {
            ASSERT_TRUE(list.RemoveSlot(c.removed, nullptr, nullptr));
        } else {
            ASSERT_EQ(list.RemoveFirst(gone), c.removed);
        }
        ExpectSame(list, {{stays, 2 - c.removed}}, 2);
        EXPECT_EQ(list.FirstSlotOf(gone), -1);
        EXPECT_EQ(list.FirstSlotOf(stays), 0);
        EXPECT_EQ(list.TwinInSlot(0), 41 - c.removed);
        EXPECT_EQ(list.LastSlot(), 0);
        EXPECT_EQ(list.SlotNumberAt(1), -1);
        EXPECT_EQ(list.PointInSlot(1), nullptr);
        EXPECT_EQ(list.TwinInSlot(1), -1);
        EXPECT_EQ(list.IndexOfSlotNumber(1), -1);
        EXPECT_FALSE(list.RemoveSlot(1, nullptr, nullptr));

        // Emptied, no slot names anything; an append fills the first again.
        ASSERT_TRUE(list.RemoveSlot(0, nullptr, nullptr));
        ExpectSame(list, {}, 2);
        for (int32_t slot : {0, 1}) {
            EXPECT_EQ(list.PointInSlot(slot), nullptr);
            EXPECT_EQ(list.TwinInSlot(slot), -1);
            EXPECT_FALSE(list.RemoveSlot(slot, nullptr, nullptr));
        }
        EXPECT_EQ(list.LastSlot(), -1);
        EXPECT_EQ(list.Append(Peer(7), 5), 0);
        ExpectSame(list, {{Peer(7), 5}}, 8);
        EXPECT_EQ(list.TwinInSlot(0), -1);
        EXPECT_EQ(list.PointInSlot(1), nullptr);
    }
}

}  // namespace
}  // namespace vuvuvu
