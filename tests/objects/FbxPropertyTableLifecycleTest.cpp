// Lifecycle of property tables: destroying properties and tables, detaching the
// tables of a destroyed template, filling a class template from its first
// instance, and connections kept per table.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FbxPropertyTableSupport.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxLinkFilter.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {
namespace {

using test::PropertyTableTest;
using Ids = std::vector<int32_t>;
using Depth = FbxPropertyLookupDepth;
using test::kExact;

TEST_F(PropertyTableTest, DestroyEntryRemovesTheFirstEntryAlongTheChain) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto other = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    SetDouble(*object, visibility, 0.5, true);

    // The object's override goes; the class template's property stays.
    EXPECT_TRUE(object->DestroyEntry(visibility));
    EXPECT_EQ(object->GetEntryCount(), 0);
    EXPECT_EQ(GetDouble(*object, visibility), 1.0);

    // Through an object, a property only the template holds goes for every object.
    EXPECT_TRUE(object->DestroyEntry(count));
    EXPECT_EQ(other->FindChild(0, "Count", nullptr, kExact), -1);
    EXPECT_EQ(Children(*other, 0), Ids({visibility, hidden}));
    EXPECT_FALSE(object->DestroyEntry(count));

    // Children stay, and the root goes only with the table.
    const int32_t child = classTemplate->AddCodedChild(hidden, "Child", FbxValueType::Number);
    EXPECT_TRUE(classTemplate->DestroyEntry(hidden));
    EXPECT_EQ(classTemplate->GetParent(child), hidden);
    EXPECT_FALSE(object->DestroyEntry(0));
    EXPECT_FALSE(object->DestroyEntry(-1));
    EXPECT_FALSE(object->DestroyEntry(99));
}

TEST_F(PropertyTableTest, AnOverrideWhoseTemplatePropertyWentStaysVisibleInWalks) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto shared = FbxPropertyTable::CreateInstanceTable(*object);
    SetDouble(*object, visibility, 0.5, true);
    SetDouble(*shared, hidden, 1.0, true);

    EXPECT_TRUE(classTemplate->DestroyEntry(visibility));
    EXPECT_TRUE(classTemplate->DestroyEntry(hidden));
    EXPECT_EQ(Children(*classTemplate, 0), Ids({count}));
    // The overrides still hold their values, so the walks still list them.
    EXPECT_EQ(Children(*object, 0), Ids({visibility, count}));
    EXPECT_EQ(Children(*shared, 0), Ids({visibility, hidden, count}));
    EXPECT_EQ(GetDouble(*shared, visibility), 0.5);
    EXPECT_EQ(object->GetValueType(visibility), FbxValueType{});  // the definition went
}

TEST_F(PropertyTableTest, DestroyingTheRootHandleDestroysTheTable) {
    FbxOwned<FbxPropertyTable> table = FbxPropertyTable::CreateRootTable("T", FbxValueType{});
    const int32_t a = table->AddCodedChild(0, "A", FbxValueType::Number);
    EXPECT_TRUE(FbxPropertyTable::DestroyEntry(table, a));
    EXPECT_NE(table, nullptr);
    EXPECT_TRUE(FbxPropertyTable::DestroyEntry(table, 0));
    EXPECT_EQ(table, nullptr);
    EXPECT_FALSE(FbxPropertyTable::DestroyEntry(table, 0));
}

TEST_F(PropertyTableTest, DestroyingATemplateDetachesItsInstancesWhichKeepReadingTheSame) {
    MakeClassTemplate();
    const int32_t mode = Declare("Mode", FbxValueType::Enum);
    classTemplate->AddEnumItem(mode, "Off");
    classTemplate->AddEnumItem(mode, "On");
    double high = 5.0;
    classTemplate->SetLimit(visibility, FbxPropertyLimitSlot::eHigh, &high, FbxValueType::Number);
    classTemplate->SetLabel(visibility, "Shown");
    classTemplate->SetFlags(visibility, eFbxPropertyAnimatable | eFbxPropertyHidden, true);

    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto shared = FbxPropertyTable::CreateInstanceTable(*a);
    SetDouble(*a, visibility, 0.5, true);
    a->SetFlags(visibility, eFbxPropertyHidden, false);  // a fixes this bit itself
    const int32_t dynamic = a->AddCodedChild(0, "Dynamic", FbxValueType::Number);
    EXPECT_EQ(classTemplate->GetInstanceCount(), 2);

    struct View {
        double visibility;
        int32_t count;
        uint32_t flags;
    };
    auto view = [&](const FbxPropertyTable& table) {
        return View{GetDouble(table, visibility), GetInt(table, count), table.GetFlags(visibility)};
    };
    const View beforeA = view(*a), beforeB = view(*b), beforeShared = view(*shared);

    EXPECT_TRUE(FbxPropertyTable::DestroyEntry(classTemplate, 0));
    EXPECT_EQ(a->GetTemplate(), nullptr);
    EXPECT_EQ(b->GetTemplate(), nullptr);
    EXPECT_EQ(shared->GetTemplate(), a.get());

    for (auto [table, before] :
         {std::pair{a.get(), beforeA}, {b.get(), beforeB}, {shared.get(), beforeShared}}) {
        const View after = view(*table);
        EXPECT_EQ(after.visibility, before.visibility);
        EXPECT_EQ(after.count, before.count);
        EXPECT_EQ(after.flags, before.flags);
        EXPECT_EQ(Children(*table, 0).size(), table == b.get() ? 4u : 5u);
        EXPECT_STREQ(table->GetName(mode), "Mode");
        EXPECT_EQ(table->FindChild(0, "Count", nullptr, kExact), count);
        // What the definition carried stays: it is the same shared definition.
        EXPECT_EQ(table->GetEnumCount(mode), 2);
        EXPECT_STREQ(table->GetLabel(visibility), "Shown");
        EXPECT_TRUE(table->HasLimit(visibility, FbxPropertyLimitSlot::eHigh));
    }
    EXPECT_EQ(a->GetFlags(visibility) & eFbxPropertyHidden, 0u);  // a's own bit kept its value
    EXPECT_NE(b->GetFlags(visibility) & eFbxPropertyHidden, 0u);
    EXPECT_EQ(a->FindChild(0, "Dynamic", nullptr, kExact), dynamic);

    // The detached tables are independent now.
    SetDouble(*b, visibility, 9.0, true);
    EXPECT_EQ(GetDouble(*a, visibility), 0.5);
    // New properties still take fresh ids from the counter they shared.
    const int32_t added = b->AddCodedChild(0, "Added", FbxValueType::Number);
    EXPECT_GT(added, dynamic);
}

TEST_F(PropertyTableTest, PushToTemplateFillsTheClassTemplateFromTheFirstInstance) {
    auto classRoot = FbxPropertyTable::CreateRootTable("FbxThing", FbxValueType{});
    auto first = FbxPropertyTable::CreateInstanceTable(*classRoot);
    FbxPropertyTable peer(nullptr);

    // The first instance declares its properties, one connected while declaring.
    first->BeginBatch();
    const int32_t size = first->AddCodedChild(0, "Size", FbxValueType::Number);
    const int32_t part = first->AddCodedChild(size, "Part", FbxValueType::Integer);
    first->EndBatch();
    SetDouble(*first, size, 2.0, false);
    first->SetFlags(size, eFbxPropertyDeclared | eFbxPropertyAnimatable, true);
    ASSERT_TRUE(FbxPropertyTable::Connect(*first, 0, peer, 0, 0));
    EXPECT_EQ(first->GetEntryCount(), 3);

    EXPECT_TRUE(first->PushToTemplate());
    // The template holds the declarations; the instance keeps only its connection.
    EXPECT_EQ(OwnIds(*classRoot), Ids({0, size, part}));
    EXPECT_EQ(OwnIds(*first), Ids({0}));
    EXPECT_EQ(first->GetOwnEntry(0)->linkRecord->Table(), first.get());
    EXPECT_EQ(GetDouble(*classRoot, size), 2.0);
    EXPECT_EQ(classRoot->GetFlags(size), uint32_t{eFbxPropertyDeclared | eFbxPropertyAnimatable});
    EXPECT_EQ(Children(*classRoot, size), Ids({part}));
    EXPECT_STREQ(classRoot->GetName(0), "FbxThing");
    EXPECT_EQ(GetDouble(*first, size), 2.0);
    EXPECT_EQ(first->FindChild(0, "Size", nullptr, kExact), size);
    EXPECT_TRUE(first->IsConnected(0, peer, 0));

    // A later instance stores nothing until it overrides something.
    auto second = FbxPropertyTable::CreateInstanceTable(*classRoot);
    EXPECT_EQ(second->GetEntryCount(), 0);
    EXPECT_EQ(GetDouble(*second, size), 2.0);
    EXPECT_TRUE(second->IsFlagInherited(eFbxPropertyAnimatable, Depth::eDeep, size));

    FbxPropertyTable alone(nullptr);
    EXPECT_FALSE(alone.PushToTemplate());
}

// Accepts the peers whose property is an object's root (id 0), as a class filter does.
class RootFilter : public FbxLinkFilter {
public:
    int32_t KindId() const override { return 7; }
    bool Accepts(const FbxLinkPoint* peer) const override {
        const FbxPropertyLinkRecord* record = FbxPropertyLinkRecord::OfPoint(peer);
        return record && record->Id() == 0;
    }
    bool AcceptsTyped(const FbxLinkPoint* peer, int32_t) const override { return Accepts(peer); }
    bool IsSame(const FbxLinkFilter* other) const override { return other->KindId() == KindId(); }
};

TEST_F(PropertyTableTest, ConnectionsAreStoredInEachTablesOwnEntries) {
    RootFilter filter;  // the sub-point made for it holds it until the table goes
    MakeClassTemplate();
    auto node = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto child = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto curve = FbxPropertyTable::CreateInstanceTable(*classTemplate);

    EXPECT_TRUE(FbxPropertyTable::Connect(*node, 0, *child, 0, 6));
    EXPECT_TRUE(FbxPropertyTable::Connect(*node, 0, *curve, visibility, 6));
    EXPECT_EQ(OwnIds(*node), Ids({0}));
    EXPECT_EQ(OwnIds(*curve), Ids({visibility}));  // an override entry with a link record
    EXPECT_EQ(classTemplate->GetEntryCount(), 4);  // the template got nothing

    EXPECT_TRUE(node->IsConnected(0, *child, 0));
    EXPECT_FALSE(child->IsConnected(0, *node, 0));
    EXPECT_EQ(node->GetSourceCount(0, nullptr), 2);
    const FbxPropertyLink* firstSource = node->GetSourceAt(0, 0, nullptr);
    ASSERT_NE(firstSource, nullptr);
    EXPECT_EQ(firstSource->Table(), child.get());
    EXPECT_EQ(firstSource->Id(), 0);
    EXPECT_EQ(node->GetSourceAt(0, 1, nullptr)->Id(), visibility);
    EXPECT_EQ(node->GetSourceAt(0, 2, nullptr), nullptr);
    EXPECT_EQ(child->GetDestinationCount(0, nullptr), 1);
    EXPECT_EQ(child->GetDestinationAt(0, 0, nullptr)->Table(), node.get());

    // Filtered: only the object (root) sources.
    EXPECT_EQ(node->GetSourceCount(0, &filter), 1);
    EXPECT_EQ(node->GetSourceAt(0, 0, &filter)->Table(), child.get());

    EXPECT_FALSE(FbxPropertyTable::Connect(*node, 99, *child, 0, 6));
    EXPECT_FALSE(FbxPropertyTable::Connect(*node, 0, *node, 0, 6));  // to itself
    // A refused connection gives neither end an entry, whichever end lacks the id.
    auto loose = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_FALSE(FbxPropertyTable::Connect(*node, 99, *loose, 0, 6));
    EXPECT_FALSE(FbxPropertyTable::Connect(*loose, 0, *node, 99, 6));
    EXPECT_TRUE(OwnIds(*loose).empty());
    EXPECT_EQ(OwnIds(*node), Ids({0}));

    EXPECT_TRUE(node->Disconnect(0, *child, 0));
    EXPECT_FALSE(node->Disconnect(0, *child, 0));
    EXPECT_EQ(node->GetSourceCount(0, nullptr), 1);
    EXPECT_EQ(node->GetSourceCount(0, &filter), 0);

    // Destroying a table disconnects its properties from their peers.
    curve.reset();
    EXPECT_EQ(node->GetSourceCount(0, nullptr), 0);
}

// A connection is found whichever of its two lists is the shorter: a hub with
// many sources, a leaf with many destinations, both long, both short.
TEST_F(PropertyTableTest, IsConnectedAnswersAlikeFromTheLongAndTheShortSide) {
    MakeClassTemplate();
    auto hub = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto leaf = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    std::vector<FbxOwned<FbxPropertyTable>> peers;
    for (int n = 0; n < 40; ++n) {
        peers.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
        ASSERT_TRUE(FbxPropertyTable::Connect(*hub, 0, *peers.back(), 0, 6));   // peer -> hub
        ASSERT_TRUE(FbxPropertyTable::Connect(*peers.back(), 0, *leaf, 0, 6));  // leaf -> peer
    }
    ASSERT_TRUE(FbxPropertyTable::Connect(*hub, 0, *leaf, 0, 6));  // both lists long
    for (int n = 0; n < 40; ++n) {
        SCOPED_TRACE(n);
        FbxPropertyTable& peer = *peers[size_t(n)];
        EXPECT_TRUE(hub->IsConnected(0, peer, 0));
        EXPECT_TRUE(peer.IsConnected(0, *leaf, 0));
        EXPECT_FALSE(peer.IsConnected(0, *hub, 0));
        EXPECT_FALSE(leaf->IsConnected(0, peer, 0));
        EXPECT_FALSE(hub->IsConnected(visibility, peer, 0));
    }
    EXPECT_TRUE(hub->IsConnected(0, *leaf, 0));
    EXPECT_FALSE(leaf->IsConnected(0, *hub, 0));

    // A pair connected twice stays connected until its second entry goes.
    ASSERT_TRUE(FbxPropertyTable::Connect(*hub, 0, *peers[3], 0, 6));
    EXPECT_TRUE(hub->Disconnect(0, *peers[3], 0));
    EXPECT_TRUE(hub->IsConnected(0, *peers[3], 0));
    EXPECT_TRUE(hub->Disconnect(0, *peers[3], 0));
    EXPECT_FALSE(hub->IsConnected(0, *peers[3], 0));
    EXPECT_TRUE(peers[5]->Disconnect(0, *leaf, 0));
    EXPECT_FALSE(peers[5]->IsConnected(0, *leaf, 0));
    EXPECT_TRUE(hub->Disconnect(0, *leaf, 0));
    EXPECT_FALSE(hub->IsConnected(0, *leaf, 0));
    EXPECT_TRUE(hub->IsConnected(0, *peers[4], 0));
    EXPECT_TRUE(peers[6]->IsConnected(0, *leaf, 0));
}

TEST_F(PropertyTableTest, AnotherObjectsConnectionsAreNotThoseOfATableInstancingIt) {
    MakeClassTemplate();
    auto original = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto copy = FbxPropertyTable::CreateInstanceTable(*original);  // built to share original's table
    auto peer = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    ASSERT_TRUE(FbxPropertyTable::Connect(*original, 0, *peer, 0, 0));

    EXPECT_NE(copy->ResolveLinkRecord(0).record, nullptr);  // found further down the chain
    EXPECT_EQ(copy->GetSourceCount(0, nullptr), 0);
    EXPECT_EQ(copy->GetSourceAt(0, 0, nullptr), nullptr);
    EXPECT_FALSE(copy->IsConnected(0, *peer, 0));
    EXPECT_FALSE(copy->Disconnect(0, *peer, 0));
    EXPECT_TRUE(original->IsConnected(0, *peer, 0));
}

TEST_F(PropertyTableTest, ALinkRecordLivesUntilItsEntryGoes) {
    MakeClassTemplate();
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    ASSERT_TRUE(FbxPropertyTable::Connect(*a, visibility, *b, count, 0));
    // Setting the value back to the template's keeps the entry: it holds the link.
    SetDouble(*a, visibility, 0.5, true);
    SetDouble(*a, visibility, 1.0, true);
    EXPECT_NE(a->GetOwnEntry(visibility), nullptr);
    EXPECT_TRUE(a->IsConnected(visibility, *b, count));

    // Destroying the entry disconnects.
    EXPECT_TRUE(a->DestroyEntry(visibility));
    EXPECT_EQ(b->GetDestinationCount(count, nullptr), 0);
}

// Accepts every peer, noting the property each one stands for.
class NotingFilter : public FbxLinkFilter {
public:
    int32_t KindId() const override { return 8; }
    bool Accepts(const FbxLinkPoint* peer) const override {
        const FbxPropertyLinkRecord* record = FbxPropertyLinkRecord::OfPoint(peer);
        asked.emplace_back(record ? record->Table() : nullptr, record ? record->Id() : -1);
        return true;
    }
    bool AcceptsTyped(const FbxLinkPoint* peer, int32_t) const override { return Accepts(peer); }
    bool IsSame(const FbxLinkFilter* other) const override { return other->KindId() == KindId(); }

    mutable std::vector<std::pair<const FbxPropertyTable*, int32_t>> asked;
};

// A peer's filtered list drops the pair as the record ends, its filter asked
// about a record that still names its table and property.
TEST_F(PropertyTableTest, AnEndingRecordStillNamesItsPropertyToPeerFilters) {
    NotingFilter filter;  // held by a sub-point of b until b goes
    MakeClassTemplate();
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    ASSERT_TRUE(FbxPropertyTable::Connect(*a, visibility, *b, count, 0));
    ASSERT_EQ(b->GetDestinationCount(count, &filter), 1);

    filter.asked.clear();
    EXPECT_TRUE(a->DestroyEntry(visibility));
    EXPECT_EQ(b->GetDestinationCount(count, &filter), 0);
    EXPECT_EQ(b->GetDestinationCount(count, nullptr), 0);
    const std::pair<const FbxPropertyTable*, int32_t> ending{a.get(), visibility};
    EXPECT_NE(std::find(filter.asked.begin(), filter.asked.end(), ending), filter.asked.end());
}

// Room reserved for the sources of a property is for connections only: an id the
// table lacks stays absent, and an inherited one gets its own entry as a connect
// would give it.
TEST_F(PropertyTableTest, ReservingSourcesConnectsNothing) {
    MakeClassTemplate();
    auto node = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    std::vector<FbxOwned<FbxPropertyTable>> peers;
    node->ReserveSources(99, 10);
    node->ReserveSources(0, -1);
    EXPECT_TRUE(OwnIds(*node).empty());
    node->ReserveSources(0, 40);
    EXPECT_EQ(OwnIds(*node), Ids({0}));
    EXPECT_EQ(node->GetSourceCount(0, nullptr), 0);
    for (int n = 0; n < 50; ++n) {
        peers.push_back(FbxPropertyTable::CreateInstanceTable(*classTemplate));
        ASSERT_TRUE(FbxPropertyTable::Connect(*node, 0, *peers.back(), 0, 6));
    }
    ASSERT_EQ(node->GetSourceCount(0, nullptr), 50);
    for (int n = 0; n < 50; ++n) EXPECT_EQ(node->GetSourceAt(0, n, nullptr)->Table(), peers[size_t(n)].get());
    EXPECT_TRUE(node->Disconnect(0, *peers[7], 0));
    EXPECT_EQ(node->GetSourceAt(0, 7, nullptr)->Table(), peers[8].get());
}

// Counts the blocks taken while it lives.
int gCellRoomBlocks = 0;
FbxMemoryHandlers gCellRoomBefore;

class CountingCellBlocks {
public:
    CountingCellBlocks() {
        gCellRoomBlocks = 0;
        FbxMemoryHandlers counting = FbxGetMemoryHandlers();
        counting.malloc = [](size_t size) {
            ++gCellRoomBlocks;
            return gCellRoomBefore.malloc(size);
        };
        counting.realloc = [](void* block, size_t size) {
            ++gCellRoomBlocks;
            return gCellRoomBefore.realloc(block, size);
        };
        gCellRoomBefore = FbxGetMemoryHandlers();
        FbxSetMemoryHandlers(counting);
    }
    ~CountingCellBlocks() { FbxSetMemoryHandlers(gCellRoomBefore); }
    CountingCellBlocks(const CountingCellBlocks&) = delete;
    CountingCellBlocks& operator=(const CountingCellBlocks&) = delete;
};

struct Vector3 {
    double x, y, z;
};

Vector3 GetVector(const FbxPropertyTable& table, int32_t id) {
    Vector3 value{-1, -1, -1};
    EXPECT_TRUE(table.GetValue(id, &value, FbxValueType::Vector));
    return value;
}

bool SetVector(FbxPropertyTable& table, int32_t id, double x, double y, double z) {
    const Vector3 value{x, y, z};
    return table.SetValue(id, &value, FbxValueType::Vector, true);
}

// The first few small values an object sets live inside its table: they go with
// the table, never with a template that took them or an instance that read them.
TEST_F(PropertyTableTest, SmallValuesKeptInsideTheTableEndWithItAlone) {
    MakeClassTemplate();
    int32_t vectors[4];
    for (int32_t i = 0; i < 4; ++i)
        vectors[i] = Declare(("V" + std::to_string(i)).c_str(), FbxValueType::Vector);
    const int32_t label = Declare("Label", FbxValueType::String);

    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    {
        // Three vectors: the entries' block only.
        const CountingCellBlocks counting;
        for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(SetVector(*object, vectors[i], i, 1, 2));
        EXPECT_EQ(gCellRoomBlocks, 1);
    }
    // More than the room holds: blocks of their own, read alike.
    EXPECT_TRUE(SetVector(*object, vectors[3], 3, 1, 2));
    EXPECT_TRUE(SetDouble(*object, visibility, 0.25, true));
    const FbxCharString text("a text longer than any small buffer");
    EXPECT_TRUE(object->SetValue(label, &text, FbxValueType::String, true));
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(GetVector(*object, vectors[i]).x, i);

    // A place freed is taken again, here by a text whose buffer goes with the cell.
    EXPECT_TRUE(SetVector(*object, vectors[1], 0, 0, 0));  // the template's value again
    EXPECT_EQ(object->GetOwnEntry(vectors[1]), nullptr);
    EXPECT_TRUE(SetDouble(*object, visibility, 1.0, true));
    const FbxCharString empty;
    EXPECT_TRUE(object->SetValue(label, &empty, FbxValueType::String, true));
    EXPECT_EQ(object->GetOwnEntry(label), nullptr);
    EXPECT_TRUE(object->SetValue(label, &text, FbxValueType::String, true));
    FbxCharString read;
    EXPECT_TRUE(object->GetValue(label, &read, FbxValueType::String));
    EXPECT_STREQ(read.Text(), text.Text());
    EXPECT_TRUE(SetVector(*object, vectors[1], 5, 6, 7));
    EXPECT_TRUE(SetDouble(*object, visibility, 0.5, true));
    EXPECT_EQ(GetVector(*object, vectors[1]).z, 7);
    EXPECT_EQ(GetVector(*object, vectors[2]).x, 2);
    EXPECT_EQ(GetDouble(*object, visibility), 0.5);

    // An instance of the object reads through it and keeps its values once the
    // object goes.
    auto reader = FbxPropertyTable::CreateInstanceTable(*object);
    EXPECT_TRUE(SetVector(*reader, vectors[0], 8, 8, 8));
    object.reset();
    EXPECT_EQ(GetVector(*reader, vectors[0]).x, 8);
    EXPECT_EQ(GetVector(*reader, vectors[1]).z, 7);
    EXPECT_EQ(GetVector(*reader, vectors[2]).x, 2);
    EXPECT_EQ(GetDouble(*reader, visibility), 0.5);

    // A template filled from its first instance keeps the values once that instance goes.
    auto first = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_TRUE(SetVector(*first, vectors[2], 9, 9, 9));
    EXPECT_TRUE(SetDouble(*first, visibility, 0.75, true));
    EXPECT_TRUE(first->PushToTemplate());
    first.reset();
    EXPECT_EQ(GetVector(*classTemplate, vectors[2]).y, 9);
    EXPECT_EQ(GetDouble(*classTemplate, visibility), 0.75);
    auto later = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_EQ(GetVector(*later, vectors[2]).y, 9);
}

}  // namespace
}  // namespace vuvuvu
