#include "vuvuvu/objects/FbxPropertyTableRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/objects/FbxPropertyTableSupport.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/internal/FbxPropertyTableSlots.h"

namespace vuvuvu {
namespace {

class PropertyTableRegistryTest : public test::PropertyTableTest {};

// Sets the generation a free slot gives its next table, so that a test reaches
// the slot's last generations without making them all.
void SetRegistrySlotGeneration(uint32_t slot, uint64_t generation) {
    FbxPropertyTableSlots::At(slot).generation.store(generation);
}

TEST_F(PropertyTableRegistryTest, HandlesNameTheirTableByKey) {
    MakeClassTemplate();
    auto instance = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_NE(classTemplate->Key().slot, 0u);
    EXPECT_FALSE(instance->Key() == classTemplate->Key());
    EXPECT_EQ(FbxPropertyTableSlots::Find(instance->Key()), instance.get());
    EXPECT_EQ(FbxPropertyTableSlots::Find(FbxPropertyTableKey()), nullptr);

    const FbxPropertyRef property(instance.get(), visibility);
    EXPECT_EQ(property.GetTable(), instance.get());
    EXPECT_TRUE(property.IsValid());
    EXPECT_TRUE(property.IsSameAs(FbxPropertyRef(instance.get(), visibility)));
    EXPECT_FALSE(property.IsSameAs(FbxPropertyRef(classTemplate.get(), visibility)));
    EXPECT_FALSE(FbxPropertyRef(nullptr, visibility).IsValid());
    EXPECT_FALSE(FbxPropertyRef(instance.get(), -1).IsValid());
    EXPECT_EQ(FbxPropertyRef().GetTable(), nullptr);
}

// The entries move when the table grows; the handle holds no pointer into them.
TEST_F(PropertyTableRegistryTest, HandleSurvivesItsTablesGrowth) {
    MakeClassTemplate();
    auto instance = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const FbxPropertyRef property(instance.get(), count);
    const int32_t value = 42;
    ASSERT_TRUE(property.SetValueTyped(&value, FbxValueType::Integer, false));
    for (int i = 0; i < 200; ++i) {
        const std::string name = "Extra" + std::to_string(i);
        const int32_t id = instance->AddCodedChild(0, name.c_str(), FbxValueType::Number);
        ASSERT_NE(id, -1);
        ASSERT_TRUE(SetDouble(*instance, id, i, false));
    }
    EXPECT_GT(instance->GetEntryCount(), 200);
    int32_t read = 0;
    EXPECT_TRUE(property.GetValueTyped(&read, FbxValueType::Integer));
    EXPECT_EQ(read, 42);
    EXPECT_EQ(property.GetTable(), instance.get());
}

// Tables made and destroyed in rounds, a few alive at a time, many more times
// than a slot once served: the slots of the first round serve every later one,
// every table has a key never seen before, and no handle of an earlier round
// reaches a table.
TEST_F(PropertyTableRegistryTest, SlotsServeTableAfterTable) {
    MakeClassTemplate();
    constexpr int kRounds = 130;
    for (const int alive : {1, 100}) {
        SCOPED_TRACE(alive);
        std::set<uint32_t> firstSlots;
        std::set<std::pair<uint32_t, uint64_t>> keys;
        std::vector<FbxPropertyRef> earlier;
        uint32_t freshAfterFirstRound = 0;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<FbxOwned<FbxPropertyTable>> tables;
            for (int i = 0; i < alive; ++i)
                tables.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
            if (round == 0) freshAfterFirstRound = FbxPropertyTableSlots::FreshSlotsTaken();
            for (const auto& table : tables) {
                const FbxPropertyTableKey key = table->Key();
                if (round == 0) firstSlots.insert(key.slot);
                ASSERT_EQ(firstSlots.count(key.slot), 1u) << round;
                ASSERT_TRUE(keys.emplace(key.slot, key.generation).second) << round;
            }
            for (const FbxPropertyRef& stale : earlier) ASSERT_FALSE(stale.IsValid()) << round;
            earlier.clear();
            for (const auto& table : tables) earlier.emplace_back(table.get(), visibility);
        }
        EXPECT_EQ(FbxPropertyTableSlots::FreshSlotsTaken(), freshAfterFirstRound);
    }
}

// A slot whose generation would come round is not given again: no handle of its
// tables ever names a later one.
TEST_F(PropertyTableRegistryTest, ASlotIsRetiredBeforeItsGenerationComesRound) {
    MakeClassTemplate();
    constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();
    auto first = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const uint32_t slot = first->Key().slot;
    std::vector<FbxPropertyRef> stale{FbxPropertyRef(first.get(), visibility)};
    first.reset();
    // The freed slot is the next one this thread hands out.
    SetRegistrySlotGeneration(slot, kLast - 1);
    for (const uint64_t generation : {kLast - 1, kLast}) {
        auto table = FbxPropertyTable::CreateInstanceTable(*classTemplate);
        ASSERT_EQ(table->Key().slot, slot);
        const uint64_t taken = table->Key().generation;
        EXPECT_EQ(taken, generation);
        const FbxPropertyRef live(table.get(), visibility);
        EXPECT_TRUE(live.IsValid());
        for (const FbxPropertyRef& old : stale) {
            EXPECT_FALSE(old.IsValid()) << generation;
            EXPECT_FALSE(old.IsSameAs(live)) << generation;
        }
        stale.push_back(live);
    }
    for (int i = 0; i < 3; ++i) {
        auto next = FbxPropertyTable::CreateInstanceTable(*classTemplate);
        EXPECT_NE(next->Key().slot, slot);
        for (const FbxPropertyRef& old : stale) EXPECT_FALSE(old.IsValid()) << i;
    }
}

// A handle that outlived its table answers invalid, also once the table's slot
// holds another table.
TEST_F(PropertyTableRegistryTest, SlotReusedAfterATableDiesIsNotReachedByOldHandles) {
    MakeClassTemplate();
    auto first = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const FbxPropertyTableKey oldKey = first->Key();
    const FbxPropertyRef stale(first.get(), visibility);
    first.reset();
    EXPECT_EQ(FbxPropertyTableSlots::Find(oldKey), nullptr);
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(stale.GetTable(), nullptr);
    EXPECT_EQ(stale.GetDouble(), 0.0);
    const double written = 5.0;
    EXPECT_FALSE(stale.SetValueTyped(&written, FbxValueType::Number, false));

    // A slot freed on this thread is the next one it hands out.
    auto second = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    ASSERT_EQ(second->Key().slot, oldKey.slot);
    EXPECT_FALSE(second->Key() == oldKey);
    EXPECT_FALSE(stale.IsValid());
    EXPECT_EQ(stale.GetTable(), nullptr);
    EXPECT_FALSE(stale.IsSameAs(FbxPropertyRef(second.get(), visibility)));
    EXPECT_TRUE(FbxPropertyRef(second.get(), visibility).IsValid());
    EXPECT_DOUBLE_EQ(FbxPropertyRef(second.get(), visibility).GetDouble(), 1.0);
}

TEST_F(PropertyTableRegistryTest, EveryLiveTableHasItsOwnKey) {
    MakeClassTemplate();
    std::vector<FbxOwned<FbxPropertyTable>> tables;
    std::set<std::pair<uint32_t, uint64_t>> keys;
    // Past one page of slots, with some freed and taken again on the way.
    for (int i = 0; i < 5000; ++i) {
        tables.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
        if (i % 7 == 0) tables.erase(tables.begin() + i / 2);
    }
    for (const auto& table : tables) {
        EXPECT_TRUE(keys.emplace(table->Key().slot, table->Key().generation).second);
        EXPECT_EQ(FbxPropertyTableSlots::Find(table->Key()), table.get());
    }
}

// Tables made and destroyed on another thread: their handles work everywhere
// while they live and answer invalid afterwards.
TEST_F(PropertyTableRegistryTest, TablesOfAnotherThread) {
    MakeClassTemplate();
    FbxOwned<FbxPropertyTable> made;
    std::thread([&] { made = FbxPropertyTable::CreateInstanceTable(*classTemplate); }).join();
    const FbxPropertyRef property(made.get(), visibility);
    EXPECT_DOUBLE_EQ(property.GetDouble(), 1.0);
    std::thread([&] { made.reset(); }).join();
    EXPECT_FALSE(property.IsValid());
    auto next = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_FALSE(property.IsValid());
    EXPECT_TRUE(FbxPropertyRef(next.get(), visibility).IsValid());
}

// A loader thread makes the tables and the main thread destroys them: the slots
// the main thread frees must come back to the loaders, or every table takes a
// fresh slot until there are none.
TEST_F(PropertyTableRegistryTest, SlotsFreedOnAnotherThreadAreTakenAgain) {
    MakeClassTemplate();
    constexpr int kTablesPerRound = 10000;
    constexpr int kRounds = 12;
    const auto loadAndDestroy = [&] {
        std::vector<FbxOwned<FbxPropertyTable>> tables;
        std::thread([&] {
            for (int i = 0; i < kTablesPerRound; ++i)
                tables.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
        }).join();
        const FbxPropertyRef first(tables.front().get(), visibility);
        EXPECT_DOUBLE_EQ(first.GetDouble(), 1.0);
        tables.clear();
        EXPECT_FALSE(first.IsValid());
    };
    loadAndDestroy();
    const uint32_t freshBefore = FbxPropertyTableSlots::FreshSlotsTaken();
    for (int round = 1; round < kRounds; ++round) loadAndDestroy();
    // Only what the main thread keeps for itself may be taken fresh once more.
    EXPECT_LT(FbxPropertyTableSlots::FreshSlotsTaken() - freshBefore, uint32_t{kTablesPerRound});
}

// A thread that frees slots and ends hands them all over, to the front of the
// shared list: a new thread's tables take those very slots.
TEST_F(PropertyTableRegistryTest, SlotsKeptByAnEndedThreadAreTakenAgain) {
    MakeClassTemplate();
    const auto makeOnAThread = [&](std::vector<FbxOwned<FbxPropertyTable>>& tables) {
        std::set<uint32_t> slots;
        std::thread([&] {
            for (int i = 0; i < 100; ++i)
                tables.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
        }).join();
        for (const auto& table : tables) slots.insert(table->Key().slot);
        return slots;
    };
    std::vector<FbxOwned<FbxPropertyTable>> tables;
    const std::set<uint32_t> freed = makeOnAThread(tables);
    std::thread([&] { tables.clear(); }).join();
    EXPECT_EQ(makeOnAThread(tables), freed);
    tables.clear();
}

}  // namespace
}  // namespace vuvuvu
