/*
 * Checks a table that records weighted relations between source and destination indexes in two
 * sets of lists, one per side, which must agree after each change. The tests add relations, read
 * the lists back as plain pairs, and normalise one side to see that the new weights also reach the
 * other. Further tests cover indexes and sides outside the table, relations recorded twice, deep
 * copies and re-initialising. Most weights are chosen so that the results are exact in binary,
 * which allows plain equality.
 */
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace vuvuvu {
namespace {

using Table = FbxWeightedMappingTable;
using WeightPairs = std::vector<std::pair<int32_t, double>>;

// Copies one list in stored order, so comparing the result checks order, indexes and exact weights
// together. For an index or side outside the table PairCount is 0 and the result is empty, with
// Pair never called.
WeightPairs ListOf(const Table& table, Table::Side side, int32_t index) {
    WeightPairs pairs;
    for (int32_t k = 0; k < table.PairCount(side, index); ++k) {
        const Table::IndexWeight* pair = table.Pair(side, index, k);
        pairs.emplace_back(pair->index, pair->weight);
    }
    return pairs;
}

// Every relation appears once on each side, with the same weight.
void ExpectMirrored(const Table& table) {
    for (int32_t s = 0; s < table.ListCount(Table::eSource); ++s) {
        for (const auto& [d, weight] : ListOf(table, Table::eSource, s)) {
            // One position is found per relation, so this suits tables without repeats: a relation
            // recorded twice with different weights could not match both. A failed assertion here
            // leaves only this helper, and the calling test goes on.
            const int32_t k = table.FindPair(Table::eDestination, d, s);
            ASSERT_GE(k, 0) << s << " -> " << d;
            EXPECT_EQ(table.Pair(Table::eDestination, d, k)->weight, weight) << s << " -> " << d;
        }
    }
}

TEST(FbxWeightedMappingTableTest, AddRecordsBothDirectionsAndNothingElse) {
    Table table(3, 6);
    EXPECT_EQ(table.ListCount(Table::eSource), 3);
    EXPECT_EQ(table.ListCount(Table::eDestination), 6);
    ASSERT_TRUE(table.Add(2, 5, 0.25));

    EXPECT_EQ(ListOf(table, Table::eSource, 2), (WeightPairs{{5, 0.25}}));
    EXPECT_EQ(ListOf(table, Table::eDestination, 5), (WeightPairs{{2, 0.25}}));
    for (int32_t s = 0; s < 2; ++s) EXPECT_EQ(table.PairCount(Table::eSource, s), 0) << s;
    for (int32_t d = 0; d < 5; ++d) EXPECT_EQ(table.PairCount(Table::eDestination, d), 0) << d;
    // FindPair answers a position within the list, so 0 is a hit and only a negative result means
    // there is no such pair.
    EXPECT_EQ(table.FindPair(Table::eSource, 2, 4), -1);
    EXPECT_EQ(table.FindPair(Table::eSource, 2, 5), 0);
}

// Indexes outside a side are refused or answered empty, never read or written.
TEST(FbxWeightedMappingTableTest, IndexesOutsideTheTable) {
    Table table(2, 3);
    table.Add(1, 2, 0.5);
    // With 2 sources and 3 destinations the first index past the end is 2 or 3. The rows {0, -1}
    // and {0, 3} pair a good source with a bad destination: both must be checked before either
    // list is written, or source 0 would keep half a relation.
    const struct {
        int32_t source, destination;
    } refused[] = {{-1, 0}, {2, 0}, {0, -1}, {0, 3}, {INT32_MIN, INT32_MAX}};
    for (const auto& c : refused) {
        EXPECT_FALSE(table.Add(c.source, c.destination, 1.0)) << c.source << ", " << c.destination;
    }
    EXPECT_EQ(ListOf(table, Table::eSource, 1), (WeightPairs{{2, 0.5}}));
    EXPECT_EQ(table.PairCount(Table::eSource, 0), 0);

    // The sides are numbered 0 and 1, so 2 names neither.
    const auto badSide = static_cast<Table::Side>(2);
    EXPECT_EQ(table.ListCount(badSide), 0);
    EXPECT_EQ(table.PairCount(badSide, 0), 0);
    EXPECT_EQ(table.PairCount(Table::eSource, 2), 0);
    EXPECT_EQ(table.PairCount(Table::eDestination, -1), 0);
    EXPECT_EQ(table.Pair(Table::eSource, 1, 1), nullptr);
    EXPECT_EQ(table.Pair(Table::eSource, 1, -1), nullptr);
    EXPECT_EQ(table.Pair(Table::eSource, 5, 0), nullptr);
    EXPECT_EQ(table.FindPair(Table::eDestination, 3, 1), -1);
    EXPECT_EQ(table.WeightSum(Table::eDestination, 7, false), 0.0);
    // Had either side been normalised, the single weight 0.5 would have become 1.0.
    table.Normalize(badSide, false);
    EXPECT_EQ(ListOf(table, Table::eSource, 1), (WeightPairs{{2, 0.5}}));

    // A negative count leaves a table without lists.
    EXPECT_FALSE(table.Init(-1, 4));
    EXPECT_EQ(table.ListCount(Table::eSource), 0);
    EXPECT_EQ(table.ListCount(Table::eDestination), 0);
    EXPECT_FALSE(table.Add(0, 0, 1.0));
}

TEST(FbxWeightedMappingTableTest, NormalizeUpdatesBothSides) {
    struct Case {
        const char* name;
        Table::Side side;
        bool absolute;
        WeightPairs list;      // the pairs of list 0 on the normalised side, added in order
        WeightPairs expected;  // list 0 afterwards
        double sum;            // WeightSum before normalising
    };
    // Each weight is divided by the sum of its list: 1 and 3 give 4, hence 0.25 and 0.75. In
    // absolute mode magnitudes are both summed and stored, so -1 and 3 also give 4 and the -1
    // becomes +0.25. Signed, they sum to 2 and become -0.5 and 1.5. A sum of zero, as from -2 and
    // 2, sets the weights to 0 instead of dividing.
    const Case cases[] = {
        {"plain", Table::eDestination, false, {{0, 1.0}, {1, 3.0}}, {{0, 0.25}, {1, 0.75}}, 4.0},
        {"absolute", Table::eDestination, true, {{0, -1.0}, {1, 3.0}}, {{0, 0.25}, {1, 0.75}}, 4.0},
        {"signed sum", Table::eSource, false, {{0, -1.0}, {1, 3.0}}, {{0, -0.5}, {1, 1.5}}, 2.0},
        {"zero sum",
         Table::eSource,
         false,
         {{0, -2.0}, {1, 2.0}, {2, 0.0}},
         {{0, 0.0}, {1, 0.0}, {2, 0.0}},
         0.0},
        {"all zero, absolute", Table::eDestination, true, {{1, 0.0}, {2, -0.0}}, {{1, 0.0}, {2, 0.0}}, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Table table(3, 3);
        for (const auto& [other, weight] : c.list) {
            // Add takes the source first, so the side under test decides which argument is the
            // fixed list 0.
            if (c.side == Table::eSource) {
                table.Add(0, other, weight);
            } else {
                table.Add(other, 0, weight);
            }
        }
        // List 2 of either side, normalised on its own.
        table.Add(2, 2, 5.0);
        EXPECT_EQ(table.WeightSum(c.side, 0, c.absolute), c.sum);

        table.Normalize(c.side, c.absolute);
        EXPECT_EQ(ListOf(table, c.side, 0), c.expected);
        EXPECT_EQ(ListOf(table, c.side, 2), (WeightPairs{{2, 1.0}}));
        ExpectMirrored(table);
    }
}

// The same relation recorded twice stays matched pair for pair on both sides.
TEST(FbxWeightedMappingTableTest, NormalizeKeepsRepeatedRelationsMatched) {
    Table table(2, 2);
    table.Add(0, 1, 1.0);
    table.Add(0, 0, 2.0);
    table.Add(0, 1, 5.0);
    table.Add(1, 1, 2.0);

    // Source 0 sums to 1 + 2 + 5 = 8, giving 0.125, 0.25 and 0.625. In destination list 1 the
    // first entry for source 0 must take 0.125 and the second 0.625; updating the first match
    // twice would leave the second at 5.
    table.Normalize(Table::eSource, false);
    EXPECT_EQ(ListOf(table, Table::eSource, 0), (WeightPairs{{1, 0.125}, {0, 0.25}, {1, 0.625}}));
    EXPECT_EQ(ListOf(table, Table::eDestination, 1), (WeightPairs{{0, 0.125}, {0, 0.625}, {1, 1.0}}));
    EXPECT_EQ(ListOf(table, Table::eDestination, 0), (WeightPairs{{0, 0.25}}));

    // A pair whose index was rewritten has no mirror: only its own list changes.
    table.Pair(Table::eDestination, 0, 0)->index = 1;
    // Destination 0 becomes 0.25 / 0.25 = 1, but source 1 has no pair for destination 0, so source
    // 0 keeps its 0.25. Destination 1 sums to 0.125 + 0.625 + 1 = 1.75, and its three pairs do
    // reach the source lists.
    table.Normalize(Table::eDestination, false);
    EXPECT_EQ(ListOf(table, Table::eDestination, 0), (WeightPairs{{1, 1.0}}));
    EXPECT_EQ(ListOf(table, Table::eSource, 0),
              (WeightPairs{{1, 0.125 / 1.75}, {0, 0.25}, {1, 0.625 / 1.75}}));
    EXPECT_EQ(ListOf(table, Table::eSource, 1), (WeightPairs{{1, 1.0 / 1.75}}));
}

TEST(FbxWeightedMappingTableTest, CopyIsExactAndIndependent) {
    Table source(4, 40);
    // Enough pairs on one list to grow it several times.
    for (int32_t d = 0; d < 40; ++d) source.Add(3, d, d * 0.5);
    source.Add(0, 7, -1.0);

    // Has other counts and a pair of its own, so the copy must replace the old contents and not
    // merge with them.
    Table copy(1, 1);
    copy.Add(0, 0, 9.0);
    copy.CopyFrom(source);
    EXPECT_EQ(copy.ListCount(Table::eSource), 4);
    EXPECT_EQ(copy.ListCount(Table::eDestination), 40);
    for (int32_t side = 0; side < 2; ++side) {
        const auto s = static_cast<Table::Side>(side);
        for (int32_t index = 0; index < source.ListCount(s); ++index) {
            EXPECT_EQ(ListOf(copy, s, index), ListOf(source, s, index)) << side << ", " << index;
        }
    }

    // Pair gives access to the stored entry itself, so writing through it would show in the source
    // if the two tables shared a list. The source's first weight is 0 * 0.5 = 0.
    copy.Pair(Table::eSource, 3, 0)->weight = 100.0;
    copy.Add(1, 1, 1.0);
    EXPECT_EQ(source.Pair(Table::eSource, 3, 0)->weight, 0.0);
    EXPECT_EQ(source.PairCount(Table::eSource, 1), 0);

    // Copying a table onto itself must not empty the lists before they are read.
    source.CopyFrom(source);
    EXPECT_EQ(source.PairCount(Table::eSource, 3), 40);

    // Copying an empty table empties this one.
    copy.CopyFrom(Table(0, 0));
    EXPECT_EQ(copy.ListCount(Table::eSource), 0);
    EXPECT_EQ(copy.ListCount(Table::eDestination), 0);
}

TEST(FbxWeightedMappingTableTest, InitEmptiesEveryList) {
    Table table(2, 2);
    table.Add(0, 1, 1.0);
    table.Add(1, 1, 1.0);
    // One side grows from 2 lists to 3 while the other shrinks from 2 to 1. Source lists 0 and 1
    // each held a pair, so a resize that kept the surviving lists would fail here.
    ASSERT_TRUE(table.Init(3, 1));
    EXPECT_EQ(table.ListCount(Table::eSource), 3);
    EXPECT_EQ(table.ListCount(Table::eDestination), 1);
    for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(table.PairCount(Table::eSource, s), 0);
    EXPECT_EQ(table.PairCount(Table::eDestination, 0), 0);
    table.Clear();
    EXPECT_EQ(table.ListCount(Table::eSource), 0);
}

}  // namespace
}  // namespace vuvuvu
