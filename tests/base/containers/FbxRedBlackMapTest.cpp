/*
 * Checks a red-black tree map by comparing it with std::map and by walking its nodes to test the
 * tree rules directly. RunRandomSequence applies the same inserts and removals to both maps and
 * calls IsValidTree after each step, so a broken rebalancing shows at the step that caused it. The
 * remaining tests pin down duplicate keys, text order, removal of a root, clearing, and an insert
 * that runs out of memory. That last one swaps the global memory handlers and must restore them
 * before its checks.
 */
#include "vuvuvu/base/containers/FbxRedBlackMap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"

namespace vuvuvu {
namespace {

using testing::CountedMalloc;
using testing::gAllocationsLeft;

// Checks every red-black rule and the key order below a node; returns the black
// height, or -1 after reporting a broken rule.
template <typename Map>
int CheckSubtree(const FbxRedBlackLinks* node, const FbxRedBlackLinks* parent, int32_t& count) {
    // An empty subtree counts as one black level, so a black leaf yields 2 and a red leaf 1.
    if (!node) return 1;
    ++count;
    // A wrong parent link is reported as a failure, but the walk goes on and the returned height
    // does not show it.
    EXPECT_EQ(node->parent, parent);
    if (node->IsRed() && parent && parent->IsRed()) {
        ADD_FAILURE() << "red node with a red child";
        return -1;
    }
    using Node = typename Map::Node;
    if (node->left && !(static_cast<const Node*>(node->left)->key < static_cast<const Node*>(node)->key)) {
        ADD_FAILURE() << "left key not smaller";
        return -1;
    }
    if (node->right && !(static_cast<const Node*>(node)->key < static_cast<const Node*>(node->right)->key)) {
        ADD_FAILURE() << "right key not greater";
        return -1;
    }
    // Both sides add to the same count, which ends up as the number of nodes reached from the
    // root.
    const int left = CheckSubtree<Map>(node->left, node, count);
    const int right = CheckSubtree<Map>(node->right, node, count);
    if (left < 0 || right < 0) return -1;
    if (left != right) {
        ADD_FAILURE() << "black heights differ";
        return -1;
    }
    // Red nodes add nothing, which is why the heights of both sides can be compared whatever the
    // mix of colours.
    return left + (node->IsRed() ? 0 : 1);
}

template <typename Map>
bool IsValidTree(const Map& map) {
    if (map.Root() && map.Root()->IsRed()) return false;
    int32_t count = 0;
    if (CheckSubtree<Map>(map.Root(), nullptr, count) < 0) return false;
    // Catches nodes that were lost from the tree, or linked in, without the map's own count
    // following.
    return count == map.Count();
}

template <typename Map, typename Key, typename Value>
void ExpectSameContents(const Map& map, const std::map<Key, Value>& expected) {
    // Equal sizes are settled first, so the forward and backward walks below can step through both
    // maps together.
    ASSERT_EQ(map.Count(), static_cast<int32_t>(expected.size()));
    auto it = expected.begin();
    for (const auto& node : map) {
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(node.key, it->first);
        EXPECT_EQ(node.value, it->second);
        ++it;
    }
    // And backwards, through the predecessor walk.
    auto back = expected.rbegin();
    for (auto* node = map.Last(); node; node = Map::Previous(node), ++back) EXPECT_EQ(node->key, back->first);
}

template <typename Map>
void RunRandomSequence(uint32_t seed, int operations, int keyRange) {
    Map map;
    std::map<int64_t, int32_t> expected;
    std::mt19937 random(seed);
    for (int step = 0; step < operations; ++step) {
        // A quarter of the range is negative: with a keyRange of 400 the keys run from -100 to
        // 299.
        const int64_t key = static_cast<int64_t>(random() % keyRange) - keyRange / 4;
        const int32_t value = static_cast<int32_t>(random() % 1000);
        // Two of three draws insert, so the map tends to grow while removals still hit keys that
        // are present.
        switch (random() % 3) {
            case 0:
            case 1: {
                auto result = map.Insert(key, value);
                // Like the map under test, emplace keeps the old value when the key exists, so
                // both must agree on inserted and on the stored value.
                auto [it, inserted] = expected.emplace(key, value);
                ASSERT_EQ(result.inserted, inserted);
                ASSERT_EQ(result.node->value, it->second);
                break;
            }
            default:
                ASSERT_EQ(map.Remove(key), expected.erase(key) == 1);
                break;
        }
        // Looks up the key just touched: present after either kind of insert, absent after a
        // removal.
        const auto* found = map.Find(key);
        ASSERT_EQ(found != nullptr, expected.count(key) == 1);
        ASSERT_TRUE(IsValidTree(map)) << "after step " << step;
    }
    ExpectSameContents(map, expected);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.Root(), nullptr);
}

TEST(FbxRedBlackMapTest, RandomSequencesMatchStdMap) {
    using PlainMap = FbxRedBlackMap<int64_t, int32_t>;
    using ArenaMap = FbxRedBlackMap<int64_t, int32_t, FbxRedBlackCompare<int64_t>, FbxNodeSource::eArena>;
    // With 400 possible keys, 3000 steps repeat keys often and exercise duplicates and removals;
    // the last run spreads 6000 steps over 6000 keys for a larger tree.
    for (uint32_t seed : {1u, 2u, 3u}) {
        RunRandomSequence<PlainMap>(seed, 3000, 400);
        RunRandomSequence<ArenaMap>(seed, 3000, 400);
    }
    RunRandomSequence<PlainMap>(7u, 6000, 6000);
}

TEST(FbxRedBlackMapTest, RisingInsertsThenRemovingEveryOtherKeepsTheRules) {
    FbxRedBlackMap<int32_t, int32_t> map;
    // Rising keys each land at the right edge, the order that would turn an unbalanced tree into a
    // list.
    for (int32_t key = 1; key <= 1000; ++key) {
        map.Insert(key, key * 2);
        ASSERT_TRUE(IsValidTree(map));
    }
    for (int32_t key = 2; key <= 1000; key += 2) {
        ASSERT_TRUE(map.Remove(key));
        ASSERT_TRUE(IsValidTree(map));
    }
    std::vector<int32_t> keys;
    for (const auto& node : map) keys.push_back(node.key);
    std::vector<int32_t> expected;
    for (int32_t key = 1; key <= 1000; key += 2) expected.push_back(key);
    EXPECT_EQ(keys, expected);
}

TEST(FbxRedBlackMapTest, InsertOfAnExistingKeyKeepsNodeAndValue) {
    FbxRedBlackMap<FbxCharString, int32_t> map;
    auto first = map.Insert("Visibility", 1);
    // The first insert passes a plain C string and the second a string object; both must reach the
    // same node.
    auto second = map.Insert(FbxCharString("Visibility"), 2);
    EXPECT_TRUE(first.inserted);
    EXPECT_FALSE(second.inserted);
    EXPECT_EQ(first.node, second.node);
    EXPECT_EQ(second.node->value, 1);
    EXPECT_EQ(map.Count(), 1);
}

TEST(FbxRedBlackMapTest, TextKeysOrderByUnsignedBytes) {
    FbxRedBlackMap<FbxCharString, FbxNoValue> set;
    // The byte \xE9 is 233 unsigned and sorts after z, which is 122. Read as a signed char it
    // would be -23 and come before even the empty text.
    for (const char* key : {"z", "\xE9", "a", "Z", "", "ab"}) set.Insert(key);
    std::vector<std::string> keys;
    for (const auto& node : set) keys.emplace_back(node.key.Text());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "Z", "a", "ab", "z", "\xE9"}));
    EXPECT_NE(set.Find("ab"), nullptr);
    EXPECT_EQ(set.Find("AB"), nullptr);
}

TEST(FbxRedBlackMapTest, RemovalCases) {
    FbxRedBlackMap<int32_t*, int32_t> pointers;
    int32_t items[3] = {};
    pointers.Insert(&items[1], 1);
    // Neither a null key nor an absent address may disturb the single entry, which is removed just
    // below.
    EXPECT_FALSE(pointers.Remove(static_cast<int32_t*>(nullptr)));
    EXPECT_FALSE(pointers.Remove(&items[0]));
    EXPECT_TRUE(pointers.Remove(&items[1]));
    EXPECT_EQ(pointers.Root(), nullptr);
    EXPECT_EQ(pointers.Count(), 0);

    // A root with two children gives way to its successor, which keeps the root's colour.
    FbxRedBlackMap<int32_t, int32_t> map;
    // Inserting 25 recolours 10 and 30 black, so 25 and 35 hang red under 30 and 20 stays the
    // root. Its successor is the leftmost key on its right, 25.
    for (int32_t key : {20, 10, 30, 25, 35}) map.Insert(key, 0);
    ASSERT_EQ(map.Root()->key, 20);
    // Only the low two bits of flags are compared, so other bits may differ between the two nodes.
    const uint32_t rootColour = map.Root()->flags & 3u;
    EXPECT_TRUE(map.Remove(20));
    EXPECT_EQ(map.Root()->key, 25);
    EXPECT_EQ(map.Root()->flags & 3u, rootColour);
    EXPECT_TRUE(IsValidTree(map));
}

TEST(FbxRedBlackMapTest, ArenaMapReleasesOwnedTextsOnClear) {
    // Under the leak checker a missed release of a text key or value fails the run.
    FbxRedBlackMap<FbxCharString, FbxCharString, FbxRedBlackCompare<FbxCharString>, FbxNodeSource::eArena>
        map(4);
    for (int i = 0; i < 100; ++i) {
        const std::string key = "key" + std::to_string(i);
        map.Insert(key.c_str(), FbxCharString("value"));
    }
    EXPECT_TRUE(map.Remove("key50"));
    EXPECT_EQ(map.Count(), 99);
    map.Clear();
    // Clearing an already empty map must do no harm, and the insert after it shows the map can be
    // used again.
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
    map.Insert("again", FbxCharString("x"));
    EXPECT_STREQ(map.Find("again")->value.Text(), "x");
}

TEST(FbxRedBlackMapTest, FailedInsertLeavesTheMapAsItWas) {
    FbxRedBlackMap<FbxCharString, int32_t> map;
    map.Insert("kept", 1);
    // Fails at the node, then at the copy of the key.
    for (int allowed : {0, 1}) {
        // The budget is set before the counting handler goes in, and afresh for each round, since
        // the round before has used it up.
        gAllocationsLeft = allowed;
        FbxMemoryHandlers counted = FbxGetMemoryHandlers();
        counted.malloc = &CountedMalloc;
        const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers(counted);
        EXPECT_THROW(map.Insert("a rather long new key", 2), std::bad_alloc);
        // Restored before the checks, so that nothing they allocate is charged to the budget.
        FbxSetMemoryHandlers(previous);
        EXPECT_EQ(map.Count(), 1);
        EXPECT_EQ(map.Find("a rather long new key"), nullptr);
        EXPECT_TRUE(IsValidTree(map));
    }
}

}  // namespace
}  // namespace vuvuvu
