/*
 * Tests the shared bisection and the two sorted tables beside it, one keyed by names and one by
 * addresses. Small integers dressed as pointers serve as values, so a lookup shows which entry it
 * reached. The name table is also run against OneBlockTable, a plain sorted vector that uses the
 * same bisection, and must agree with it on each index, including those among equal names. Where
 * stored values are null, tests read the index that Find writes, because the returned value cannot
 * tell a hit from a miss.
 */
#include <gtest/gtest.h>

#include <strings.h>
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "vuvuvu/base/containers/FbxSortedPointerMap.h"
#include "vuvuvu/base/containers/internal/FbxSortedTableSupport.h"
#include "vuvuvu/base/text/FbxNameTable.h"

namespace vuvuvu {
namespace {

// The item comes first and the key second, and the sign says on which side of the key the item
// lies. Comparing instead of subtracting avoids overflow for values far apart.
int CompareInt(const void* item, const void* key) {
    const int a = *static_cast<const int*>(item);
    const int b = *static_cast<const int*>(key);
    return a < b ? -1 : (a > b ? 1 : 0);
}

TEST(FbxBinarySearchPositionTest, FindsEqualItemOrInsertionPlace) {
    const int items[] = {10, 20, 20, 30};
    // For a miss, position is where the key would have to go to keep the order: 25 belongs at 3,
    // before 30, and 35 at 4, past the last item. With a count of 1 only the 10 is seen, so 20
    // belongs at 1.
    const struct {
        int key;
        int32_t count;
        bool found;
        int32_t position;
    } cases[] = {{20, 4, true, 1}, {25, 4, false, 3}, {5, 4, false, 0},  {35, 4, false, 4},
                 {10, 4, true, 0}, {30, 4, true, 3},  {20, 0, false, 0}, {20, 1, false, 1}};
    for (const auto& c : cases) {
        // The argument works both ways: it goes in as the number of items and comes back as the
        // found or insertion index.
        int32_t position = c.count;
        EXPECT_EQ(FbxBinarySearchPosition(&c.key, items, position, sizeof(int), &CompareInt), c.found)
            << c.key;
        EXPECT_EQ(position, c.position) << c.key;
    }
}

std::vector<std::string> Names(const FbxNameTable& table) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < table.Count(); ++i) {
        const char* name = nullptr;
        table.ItemAt(i, &name);
        names.emplace_back(name);
    }
    return names;
}

// Makes a recognisable pointer out of a number. It is compared and stored but not dereferenced;
// Value(0) would look like a miss.
void* Value(intptr_t v) {
    return reinterpret_cast<void*>(v);
}

TEST(FbxNameTableTest, CaseRulesAndDuplicates) {
    const struct {
        bool caseSensitive;
        const char* lookup;
        void* expectedValue;
    } cases[] = {
        {false, "MODEL", Value(1)},    {true, "MODEL", nullptr},    {true, "Model", Value(1)},
        {false, "geometry", Value(2)}, {true, "geometry", nullptr}, {false, "Texture", nullptr},
        {false, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        FbxNameTable table;
        table.SetCaseSensitive(c.caseSensitive);
        table.Add("Model", Value(1));
        table.Add("Geometry", Value(2));
        // A start value of 99 shows that a miss really writes a negative index, and does not leave
        // the variable alone.
        int32_t index = 99;
        EXPECT_EQ(table.Find(c.lookup, &index), c.expectedValue) << (c.lookup ? c.lookup : "null");
        EXPECT_EQ(index >= 0, c.expectedValue != nullptr);
    }

    FbxNameTable table;
    table.Add("Model", Value(1));
    table.Add("MODEL", Value(2));
    table.Add("Model", Value(3));
    EXPECT_EQ(table.Count(), 3);
    // All three names are equal under the default rule, so any of their values is a right answer.
    void* found = table.Find("model");
    EXPECT_TRUE(found == Value(1) || found == Value(2) || found == Value(3));
}

TEST(FbxNameTableTest, KeepsNameOrderAndGrowsInSteps) {
    FbxNameTable table;
    for (const char* name : {"b", "a", "c"}) table.Add(name, nullptr);
    EXPECT_EQ(Names(table), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(table.Capacity(), 20);

    // Adds 17 names to the three above, which fills the 20 places exactly; the next add must grow
    // the table by another 20.
    for (int i = 3; i < 20; ++i) table.Add(std::string("n").append(std::to_string(i)).c_str(), nullptr);
    EXPECT_EQ(table.Capacity(), 20);
    table.Add("twenty-first", nullptr);
    EXPECT_EQ(table.Capacity(), 40);

    // A step of 0 must still make room for one item.
    FbxNameTable single(0);
    single.Add("x", nullptr);
    EXPECT_EQ(single.Capacity(), 1);
}

TEST(FbxNameTableTest, RandomNamesComeOutSortedUnderEitherRule) {
    std::mt19937 random(11);
    std::vector<std::string> names;
    for (int i = 0; i < 500; ++i) {
        std::string name;
        // Names of one to six characters from eight choices collide often. The underscore lies
        // between the upper and lower case letters in ASCII, so folding to the wrong case would
        // show up in the order.
        for (int length = 1 + random() % 6; length > 0; --length) name += "aBcDeF_z"[random() % 8];
        names.push_back(name);
    }
    for (bool caseSensitive : {false, true}) {
        FbxNameTable table;
        table.SetCaseSensitive(caseSensitive);
        for (const std::string& name : names) table.Add(name.c_str(), nullptr);
        // Folds to lower case, which puts the underscore (95) before a (97); folded to upper case
        // it would come after A (65).
        auto lower = [](std::string s) {
            for (char& ch : s) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
            return s;
        };
        std::vector<std::string> got = Names(table);
        for (size_t i = 1; i < got.size(); ++i) {
            if (caseSensitive) {
                EXPECT_LE(got[i - 1], got[i]);
            } else {
                EXPECT_LE(lower(got[i - 1]), lower(got[i]));
            }
        }
        // Sorting both lists by the same rule removes the effect of the table's order, leaving a
        // check that no name was lost, altered or doubled.
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected);
        for (const std::string& name : names) {
            int32_t index = -1;
            table.Find(name.c_str(), &index);
            ASSERT_GE(index, 0);
        }
    }
}

// The table as one sorted block: each name goes where the bisection over the
// whole block puts it, duplicates included.
struct OneBlockTable {
    struct Item {
        std::string name;
        intptr_t value;
    };
    // Ignores case, matching the table's default rule, since the test leaves that setting alone.
    static int CompareLower(const void* item, const void* key) {
        return strcasecmp(static_cast<const Item*>(item)->name.c_str(), static_cast<const char*>(key));
    }
    // When an equal name is found, the new item is inserted at its index and so ends up just ahead
    // of it. The returned index is what the real table must report too.
    int32_t Add(const std::string& name, intptr_t value) {
        int32_t position = static_cast<int32_t>(items.size());
        FbxBinarySearchPosition(name.c_str(), items.data(), position, sizeof(Item), &CompareLower);
        items.insert(items.begin() + position, Item{name, value});
        return position;
    }
    std::vector<Item> items;
};

TEST(FbxNameTableTest, ManyAddsAndRemovalsMatchOneSortedBlock) {
    std::mt19937 random(3);
    FbxNameTable table;
    OneBlockTable reference;
    for (intptr_t step = 1; step <= 6000; ++step) {
        // About a quarter of the steps remove, so roughly 3000 items remain at the end, some four
        // for each of the 700 names.
        if (random() % 4 == 0 && !reference.items.empty()) {
            const int32_t index = static_cast<int32_t>(random() % reference.items.size());
            ASSERT_TRUE(table.RemoveAt(index));
            reference.items.erase(reference.items.begin() + index);
            continue;
        }
        // Few distinct names in mixed case, so duplicates are common.
        std::string name = std::string("n").append(std::to_string(random() % 700));
        if (random() % 2) name[0] = 'N';
        // The step number is a unique value, so the final comparison can tell equal names apart
        // and check their exact order.
        ASSERT_EQ(table.Add(name.c_str(), Value(step)), reference.Add(name, step)) << name;
    }
    ASSERT_EQ(table.Count(), static_cast<int32_t>(reference.items.size()));
    for (int32_t i = 0; i < table.Count(); ++i) {
        const char* name = nullptr;
        ASSERT_EQ(table.ItemAt(i, &name), Value(reference.items[i].value)) << i;
        EXPECT_STREQ(name, reference.items[i].name.c_str());
    }
    // The last two probes were not added by any step, and the others may have been removed, so the
    // expected answer comes from the reference.
    for (const char* probe : {"n1", "N350", "n699", "n7000", ""}) {
        int32_t expected = static_cast<int32_t>(reference.items.size());
        const bool found = FbxBinarySearchPosition(probe, reference.items.data(), expected,
                                                   sizeof(OneBlockTable::Item), &OneBlockTable::CompareLower);
        int32_t index = -2;
        table.Find(probe, &index);
        EXPECT_EQ(index, found ? expected : -1) << probe;
    }
    while (table.Count() > 0) ASSERT_TRUE(table.RemoveAt(table.Count() / 2));
    // Emptying the table from the middle must leave it usable, with the next item at index 0.
    EXPECT_EQ(table.Add("again", nullptr), 0);
}

TEST(FbxNameTableTest, IndicesOutsideTheTableAreRefused) {
    FbxNameTable table;
    table.Add("a", Value(1));
    table.Add("b", Value(2));
    // With two items, 2 is the first index past the end.
    for (int32_t i : {-1, 2, 1000}) {
        const char* name = "unwritten";
        EXPECT_EQ(table.ItemAt(i, &name), nullptr);
        // A refused index must leave the caller's pointer untouched.
        EXPECT_STREQ(name, "unwritten");
        EXPECT_EQ(table.ValueAt(i), nullptr);
        EXPECT_FALSE(table.RemoveAt(i));
    }
    *table.ValueAt(1) = Value(5);
    // ValueAt gives the address of the stored value, so writing through it changes what Find
    // returns.
    EXPECT_EQ(table.Find("b"), Value(5));
    EXPECT_TRUE(table.RemoveAt(0));
    EXPECT_EQ(Names(table), (std::vector<std::string>{"b"}));
    table.Clear();
    EXPECT_EQ(table.Count(), 0);
    // Clear gives the room back as well as the items.
    EXPECT_EQ(table.Capacity(), 0);
}

TEST(FbxNameTableTest, ChangingTheCaseRuleReordersTheItems) {
    FbxNameTable table;
    for (const char* name : {"b", "B", "a", "C"}) table.Add(name, nullptr);
    table.SetCaseSensitive(true);
    // Ignoring case the order was a, the two b names, C. By bytes B is 66, C 67, a 97 and b 98, so
    // the items must be sorted anew or the bisection would miss some.
    EXPECT_EQ(Names(table), (std::vector<std::string>{"B", "C", "a", "b"}));
    EXPECT_EQ(table.Find("C"), nullptr);  // found, with a null value
    int32_t index = -1;
    table.Find("C", &index);
    EXPECT_EQ(index, 1);
}

TEST(FbxSortedPointerMapTest, RisingAndRandomKeysAreAllFound) {
    std::vector<int> objects(300);
    FbxSortedPointerMap rising;
    // Elements of one vector have rising addresses, so object i belongs at index i and carries the
    // value i + 1.
    for (size_t i = 0; i < objects.size(); ++i) {
        EXPECT_TRUE(rising.Insert(&objects[i], Value(static_cast<intptr_t>(i + 1))));
        // Lookups interleaved with appends see every key so far.
        EXPECT_EQ(rising.Find(&objects[i]), Value(static_cast<intptr_t>(i + 1)));
        EXPECT_EQ(rising.Find(&objects[0]), Value(1));
    }
    std::vector<size_t> order(objects.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // The fixed seed gives the same order on each run of the same library.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    FbxSortedPointerMap shuffled;
    for (size_t i : order) shuffled.Insert(&objects[i], Value(static_cast<intptr_t>(i + 1)));
    for (const FbxSortedPointerMap* map : {&rising, &shuffled}) {
        ASSERT_EQ(map->Count(), 300);
        for (int32_t i = 0; i < map->Count(); ++i) {
            const void* key = nullptr;
            EXPECT_EQ(map->ItemAt(i, &key), Value(i + 1));
            EXPECT_EQ(key, &objects[i]);
        }
        int32_t index = -1;
        EXPECT_EQ(map->Find(&objects[42], &index), Value(43));
        EXPECT_EQ(index, 42);
    }
}

TEST(FbxSortedPointerMapTest, EdgesOfTheTable) {
    FbxSortedPointerMap map(0);
    int objects[3];
    EXPECT_EQ(map.FindItem(&objects[0]), nullptr);
    int32_t index = 7;
    EXPECT_EQ(map.Find(&objects[0], &index), nullptr);
    EXPECT_EQ(index, -1);
    map.Insert(&objects[1], Value(1));
    EXPECT_EQ(map.Capacity(), 1);
    map.Insert(&objects[1], Value(2));
    EXPECT_EQ(map.Count(), 2);
    // Both entries share the key and either may be returned, so only the key is checked.
    EXPECT_EQ(map.FindItem(&objects[1])->key, &objects[1]);
    for (int32_t i : {-1, 2}) {
        const void* key = &objects[2];
        EXPECT_EQ(map.ItemAt(i, &key), nullptr);
        EXPECT_EQ(key, &objects[2]);
    }
    EXPECT_EQ(FbxSortedPointerMap::CompareKeys(&objects[0], &objects[1]), -1);
    EXPECT_EQ(FbxSortedPointerMap::CompareKeys(&objects[1], &objects[1]), 0);
    // The highest address must compare as greater. Treated as a signed number it would be -1 and
    // come out as smaller.
    EXPECT_EQ(FbxSortedPointerMap::CompareKeys(reinterpret_cast<void*>(UINT64_MAX), &objects[1]), 1);
    map.Clear();
    EXPECT_EQ(map.Count(), 0);
}

}  // namespace
}  // namespace vuvuvu
