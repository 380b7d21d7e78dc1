// Structure of property tables: ids, compound data types, walks in id order and
// lookups by name and by path, with and without a batch.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "FbxPropertyTableSupport.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {
namespace {

using test::kExact;
using test::PropertyTableTest;
constexpr auto kIgnoreCase = FbxNameMatch::eIgnoreCase;

using Ids = std::vector<int32_t>;

// The test fixes the numbering first: ids follow the order of creation, so A1, made after B, gets
// 3 although it sits under A. A walk of the root's descendants therefore gives 1, 2, 3, where a
// walk by subtree would give 1, 3, 2.
TEST_F(PropertyTableTest, WalksGoInIdOrderNotGroupedBySubtree) {
    FbxPropertyTable table(nullptr);
    const int32_t a = table.AddCodedChild(0, "A", FbxValueType::Number);
    const int32_t b = table.AddCodedChild(0, "B", FbxValueType::Number);
    const int32_t a1 = table.AddCodedChild(a, "A1", FbxValueType::Number);
    // Asserted rather than expected, because the checks below write these ids as plain numbers.
    // The root holds id 0, so the first child gets 1.
    ASSERT_EQ(Ids({a, b, a1}), Ids({1, 2, 3}));

    EXPECT_EQ(table.GetFirstChild(0), 1);
    EXPECT_EQ(table.GetNextSibling(1), 2);
    // Id 3 exists but is a child of A, so a sibling walk has to pass over it and end here.
    EXPECT_EQ(table.GetNextSibling(2), -1);
    EXPECT_EQ(table.GetNextSibling(0), -1);  // the root has no siblings
    EXPECT_EQ(Descendants(table, 0), Ids({1, 2, 3}));
    EXPECT_EQ(Descendants(table, a), Ids({a1}));
    EXPECT_EQ(Descendants(table, b), Ids());
    EXPECT_EQ(table.GetParent(a1), a);
    EXPECT_EQ(table.GetParent(0), -1);

    // A child added to an early parent comes after its siblings' children.
    const int32_t a2 = table.AddCodedChild(a, "A2", FbxValueType::Number);
    const int32_t b1 = table.AddCodedChild(b, "B1", FbxValueType::Number);
    const int32_t a11 = table.AddCodedChild(a1, "A11", FbxValueType::Number);
    EXPECT_EQ(Children(table, a), Ids({a1, a2}));
    EXPECT_EQ(Descendants(table, 0), Ids({1, 2, 3, a2, b1, a11}));
    // By now a2 is 4, b1 is 5 and a11 is 6. The walk below A gives 3, 4, 6: it skips 5, which
    // belongs to B, and still reaches the grandchild behind it.
    EXPECT_EQ(Descendants(table, a), Ids({a1, a2, a11}));

    // Starting from -1 gives 1 and not 0, so a loop over NextId never visits the root. The id
    // count does include the root: the highest id is 6 and the count is 7.
    EXPECT_EQ(table.NextId(-1), 1);
    EXPECT_EQ(table.NextId(0), 1);
    EXPECT_EQ(table.NextId(a11), -1);
    EXPECT_EQ(table.GetIdCount(), a11 + 1);

    // Ids nobody holds.
    for (int32_t id : {-1, 99}) {
        // The value -1 is both the answer for "none" and a legal argument, so the result of one
        // step can be passed to the next without a check in between.
        EXPECT_EQ(table.GetFirstChild(id), -1);
        EXPECT_EQ(table.GetNextSibling(id), -1);
        EXPECT_EQ(table.GetParent(id), -1);
    }
    EXPECT_EQ(table.GetFirstDescendant(-1), -1);
    // A parent id that nobody holds makes the add fail with -1 instead of attaching the property
    // to the root.
    EXPECT_EQ(table.AddCodedChild(99, "Orphan", FbxValueType::Number), -1);
}

// An instance table has two sources of children, its own entries and those of its template, and
// its walks must merge them by id. The properties are created alternately in the object, the other
// instance and the template, so neither source can simply be appended to the other.
TEST_F(PropertyTableTest, SiblingWalksOfAnObjectMergeItsOwnPropertiesWithTheTemplates) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto other = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const int32_t dynamic = object->AddCodedChild(0, "Dynamic", FbxValueType::Number);
    const int32_t otherDynamic = other->AddCodedChild(0, "OtherDynamic", FbxValueType::Number);
    // Added after both instances exist, yet both list it below: an instance looks into its
    // template at the time of the walk and holds no copy taken at creation.
    const int32_t late = classTemplate->AddCodedChild(0, "Late", FbxValueType::Number);
    // The parent is defined in the template while the child is held by the object, so the link
    // between parent and child crosses the two tables.
    const int32_t nested = object->AddCodedChild(visibility, "Nested", FbxValueType::Number);
    EXPECT_GT(otherDynamic, dynamic);  // the counter is shared
    // Now both the object and the template hold an entry for count. The walks below must still
    // give that id once.
    SetDouble(*object, count, 1.0, true);

    EXPECT_EQ(Children(*object, 0), Ids({visibility, hidden, count, dynamic, late}));
    EXPECT_EQ(Children(*other, 0), Ids({visibility, hidden, count, otherDynamic, late}));
    EXPECT_EQ(Children(*classTemplate, 0), Ids({visibility, hidden, count, late}));
    EXPECT_EQ(Children(*object, visibility), Ids({nested}));
    EXPECT_EQ(Descendants(*object, 0), Ids({visibility, hidden, count, dynamic, late, nested}));
    // The object's id range has to cover its template's ids as well as its own. Here its own
    // nested is the highest, while the template's range ends at late and is not widened by what
    // its instances add.
    EXPECT_EQ(object->GetIdCount(), nested + 1);
    EXPECT_EQ(classTemplate->GetIdCount(), late + 1);
}

TEST_F(PropertyTableTest, ADataTypeWithChildrenGivesEveryNewPropertyCopiesOfThem) {
    auto vector = FbxPropertyTable::CreateRootTable("Compound", FbxValueType::Vector);
    const int32_t x = vector->AddCodedChild(0, "X", FbxValueType::Number);
    const int32_t y = vector->AddCodedChild(0, "Y", FbxValueType::Number);
    const int32_t z = vector->AddCodedChild(0, "Z", FbxValueType::Integer);
    // Y gets a value and X gets a label so that the copies can be told apart: the value must
    // arrive in the new property, the label must not.
    SetDouble(*vector, y, 2.0, false);
    vector->SetLabel(x, "not copied");

    FbxPropertyTable table(nullptr);
    // Takes id 1, so that the copies get other ids than their models: X, Y and Z are 1, 2 and 3 in
    // the data type and become 3, 4 and 5 below Position, which is 2.
    table.AddCodedChild(0, "Before", FbxValueType::Number);
    const int32_t compound = table.AddTypedChild(0, "Position", vector.get());
    ASSERT_EQ(compound, 2);
    EXPECT_EQ(table.GetValueType(compound), FbxValueType::Vector);
    EXPECT_EQ(Children(table, compound), Ids({3, 4, 5}));
    EXPECT_STREQ(table.GetName(4), "Y");
    EXPECT_EQ(GetDouble(table, 4), 2.0);
    EXPECT_EQ(table.GetValueType(5), FbxValueType::Integer);
    EXPECT_STREQ(table.GetLabel(3), "");
    // The copy has a definition record of its own and does not share the data type's.
    EXPECT_NE(table.ResolveDefinition(3).record, vector->ResolveDefinition(x).record);
    EXPECT_EQ(table.GetFlags(4), 0u);
    (void)z;

    // Nested data types expand recursively.
    auto outer = FbxPropertyTable::CreateRootTable("Outer", FbxValueType{});
    // Inner is expanded as soon as it is added, so the outer type already holds X, Y and Z below
    // it when Wrapped copies the whole tree.
    outer->AddTypedChild(0, "Inner", vector.get());
    const int32_t wrapped = table.AddTypedChild(0, "Wrapped", outer.get());
    ASSERT_EQ(Children(table, wrapped).size(), 1u);
    const int32_t inner = table.GetFirstChild(wrapped);
    EXPECT_EQ(Children(table, inner).size(), 3u);
    // Wrapped is 6 and Inner is 7, followed by its copies X, Y and Z as 8, 9 and 10, so Z is found
    // at inner + 3.
    EXPECT_EQ(table.FindByPath(0, "Wrapped|Inner|Z", nullptr, kExact, "|"), inner + 3);

    EXPECT_EQ(table.AddTypedChild(0, "NoType", nullptr), -1);
}

// A link record names the table and the id it belongs to. Copying it unchanged would leave the new
// child with a record that points back at the data type, so the copy must carry the new table and
// the new id.
TEST_F(PropertyTableTest, AnExpandedChildsLinkRecordStandsForTheNewChild) {
    auto type = FbxPropertyTable::CreateRootTable("Linked", FbxValueType{});
    const int32_t pad = type->AddCodedChild(0, "Pad", FbxValueType::Number);
    const int32_t port = type->AddCodedChild(0, "Port", FbxValueType::Number);
    FbxPropertyTable peer(nullptr);
    const int32_t peerId = peer.AddCodedChild(0, "Peer", FbxValueType::Number);
    // Connecting gives Port a link record. Pad stays unconnected and serves as the counterexample
    // at the end, where its copy must have no record.
    ASSERT_TRUE(FbxPropertyTable::Connect(*type, port, peer, peerId, 0));
    (void)pad;

    FbxPropertyTable table(nullptr);
    table.AddCodedChild(0, "Shift", FbxValueType::Number);  // ids differ from the type's
    const int32_t compound = table.AddTypedChild(0, "Plug", type.get());
    const int32_t newPort = table.FindChild(compound, "Port", nullptr, kExact);
    ASSERT_NE(newPort, -1);
    // Port is 2 in the data type and 4 here, after Shift, Plug and Pad. If the two ids were equal,
    // the check of the record's id below could not tell a rewritten record from a copied one.
    ASSERT_NE(newPort, port);
    const FbxPropertyLink* record = table.ResolveLinkRecord(newPort).record;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Table(), &table);
    EXPECT_EQ(record->Id(), newPort);
    EXPECT_EQ(table.GetSourceCount(newPort, nullptr), 0);  // the type's connection is not copied
    EXPECT_EQ(table.ResolveLinkRecord(table.FindChild(compound, "Pad", nullptr, kExact)).record, nullptr);
}

TEST_F(PropertyTableTest, FindChildByNameWithAndWithoutBatch) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const int32_t dynamic = object->AddCodedChild(0, "Dynamic", FbxValueType::Number);
    // Has the same name as the template's property but lives in the object and has a higher id.
    // The lookup must compare ids across both tables and not prefer the object's own entry.
    const int32_t twin = object->AddCodedChild(0, "Visibility", FbxValueType::Integer);
    // With this entry in the object, the name for the id still has to come from the template's
    // definition.
    SetDouble(*object, visibility, 0.5, true);  // an override holds no definition

    struct Case {
        const char* name;
        FbxNameMatch match;
        bool batch;
        int32_t expected;
    };
    const Case cases[] = {
        {"Visibility", kExact, false, visibility},  // the lower of two equal names
        {"visibility", kExact, false, -1},
        {"visibility", kIgnoreCase, false, visibility},
        {"DYNAMIC", kIgnoreCase, false, dynamic},
        {"Dynamic", kExact, false, dynamic},
        {"Dynami", kIgnoreCase, false, -1},
        {"Dynamics", kExact, false, -1},
        {"", kExact, false, -1},
        {"Visibility", kExact, true, visibility},
        {"Visibility", kIgnoreCase, true, visibility},
        {"visibility", kIgnoreCase, true, -1},  // a batch compares exactly
        {"DYNAMIC", kIgnoreCase, true, -1},
        {"Dynamic", kIgnoreCase, true, dynamic},
    };
    for (const Case& c : cases) {
        if (c.batch) object->BeginBatch();
        EXPECT_EQ(object->FindChild(0, c.name, nullptr, c.match), c.expected)
            << c.name << " batch " << c.batch;
        // Called for cases without a batch too, which is allowed: ending a batch that is not open
        // changes nothing.
        object->EndBatch();
    }
    EXPECT_EQ(object->FindChild(99, "Visibility", nullptr, kExact), -1);
    // The root's parent is -1, so searching below -1 finds the root itself by its name, and the
    // answer is its id 0.
    EXPECT_EQ(object->FindChild(-1, "FbxNode", nullptr, kExact), 0);  // the class template's root
    EXPECT_EQ(classTemplate->FindChild(0, "Visibility", nullptr, kExact), visibility);
    (void)twin;
}

// Both data types have the value type Number and both children have the same name, so the data
// type's table is the one thing that tells them apart.
TEST_F(PropertyTableTest, FindChildWithADataTypeSkipsChildrenOfOtherTypes) {
    auto typeA = FbxPropertyTable::CreateRootTable("TypeA", FbxValueType::Number);
    auto typeB = FbxPropertyTable::CreateRootTable("TypeB", FbxValueType::Number);
    FbxPropertyTable table(nullptr);
    const int32_t first = table.AddTypedChild(0, "Same", typeA.get());
    const int32_t second = table.AddTypedChild(0, "Same", typeB.get());
    const int32_t coded = table.AddCodedChild(0, "Coded", FbxValueType::Number);

    for (bool batch : {false, true}) {
        if (batch) table.BeginBatch();
        EXPECT_EQ(table.FindChild(0, "Same", typeA.get(), kExact), first);
        // The search must go on past the first child of that name when its data type does not fit.
        // An index that kept just the lowest id for a name would fail here while a batch is open.
        EXPECT_EQ(table.FindChild(0, "Same", typeB.get(), kExact), second);
        EXPECT_EQ(table.FindChild(0, "same", typeB.get(), kIgnoreCase), batch ? -1 : second);
        EXPECT_EQ(table.FindChild(0, "Same", nullptr, kExact), first);
        // Coded has the same value type as typeA but was not made from it, and an equal value type
        // is not enough for a match.
        EXPECT_EQ(table.FindChild(0, "Coded", typeA.get(), kExact), -1);
        EXPECT_EQ(table.FindChild(0, "Coded", nullptr, kExact), coded);
        table.EndBatch();
    }
}

TEST_F(PropertyTableTest, FindByPathWalksOneChildPerPart) {
    FbxPropertyTable table(nullptr);
    const auto group = FbxValueType::Bool;
    int32_t parent = 0;
    // Each pass adds the next name below the one before, so parent ends as the id of Fbx, 4.
    // Password, the empty name, Deep and Top then get 5, 6, 7 and 8.
    for (const char* name : {"Import", "AdvOptGrp", "FileFormat", "Fbx"})
        parent = table.AddCodedChild(parent, name, group);
    auto passwordType = FbxPropertyTable::CreateRootTable("Password", FbxValueType::String);
    const int32_t password = table.AddTypedChild(parent, "Password", passwordType.get());
    // An empty name is a legal name. This child gives the doubled and the trailing separators in
    // the cases below something to find.
    const int32_t empty = table.AddCodedChild(parent, "", group);
    const int32_t belowEmpty = table.AddCodedChild(empty, "Deep", group);
    const int32_t top = table.AddCodedChild(0, "Top", group);

    struct Case {
        const char* path;
        int32_t start;
        const FbxPropertyTable* dataType;
        int32_t expected;
    };
    // The data type is compared for the last part alone: the groups on the way are coded children
    // and still match when passwordType is given. In "Fbx||Deep" the part between the separators
    // is the empty name, so the walk goes from 4 to 6 to 7. A path ending in a separator stops at
    // 6.
    const Case cases[] = {
        {"Import|AdvOptGrp|FileFormat|Fbx|Password", 0, passwordType.get(), password},
        {"Import|AdvOptGrp|FileFormat|Fbx|Password", 0, nullptr, password},
        {"Import|AdvOptGrp|FileFormat|Fbx|Password", 0, table.ResolveDefinition(0).table, -1},
        {"Import|AdvOptGrp|Missing|Fbx|Password", 0, nullptr, -1},
        {"FileFormat|Fbx",
         table.FindChild(table.FindChild(0, "Import", nullptr, kExact), "AdvOptGrp", nullptr, kExact),
         nullptr, parent},
        {"Import|AdvOptGrp|FileFormat|Fbx||Deep", 0, nullptr, belowEmpty},
        {"Import|AdvOptGrp|FileFormat|Fbx|", 0, nullptr, empty},
        {"|Top", 0, nullptr, -1},  // a leading separator looks for the empty name first
        {"Top", 0, nullptr, top},
        {"", 0, nullptr, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(table.FindByPath(c.start, c.path, c.dataType, kExact, "|"), c.expected) << c.path;
    }
    // Without separators the whole path is one name.
    EXPECT_EQ(table.FindByPath(0, "Import|AdvOptGrp", nullptr, kExact, nullptr), -1);
    // An empty separator string works like a null one: the path is not split and is looked up as a
    // single name.
    EXPECT_EQ(table.FindByPath(0, "Top", nullptr, kExact, ""), top);
    // The match mode holds for each part of the path, not just for the last one.
    EXPECT_EQ(table.FindByPath(0, "import|advoptgrp", nullptr, kIgnoreCase, "|"),
              table.FindChild(table.FindChild(0, "Import", nullptr, kExact), "AdvOptGrp", nullptr, kExact));
}

TEST_F(PropertyTableTest, BatchesDoNotNestAndSeePropertiesAddedDuringThem) {
    FbxPropertyTable table(nullptr);
    table.BeginBatch();
    // The second call must not count up, because the single EndBatch further down is expected to
    // close the batch.
    table.BeginBatch();
    EXPECT_TRUE(table.IsBatchOpen());
    const int32_t added = table.AddCodedChild(0, "Added", FbxValueType::Number);
    // The property was added after the batch was opened, so names collected at the start would
    // miss it. Additions have to reach the open batch.
    EXPECT_EQ(table.FindChild(0, "Added", nullptr, kExact), added);
    const int32_t again = table.AddCodedChild(0, "Added", FbxValueType::Number);
    EXPECT_EQ(table.FindChild(0, "Added", nullptr, kExact), added);  // the lower id keeps the name

    // A property destroyed during the batch is no longer found, and a new one of
    // the same name is.
    EXPECT_TRUE(table.DestroyEntry(added));
    // Removing the name together with its first holder would be wrong, since the second property
    // still has it. The lookup has to move on to the next higher id.
    EXPECT_EQ(table.FindChild(0, "Added", nullptr, kExact), again);
    EXPECT_TRUE(table.DestroyEntry(again));
    EXPECT_EQ(table.FindChild(0, "Added", nullptr, kExact), -1);
    const int32_t fresh = table.AddCodedChild(0, "Added", FbxValueType::Number);
    EXPECT_EQ(table.FindChild(0, "Added", nullptr, kExact), fresh);

    table.EndBatch();
    EXPECT_FALSE(table.IsBatchOpen());
    table.EndBatch();
    EXPECT_FALSE(table.IsBatchOpen());
    // A lookup that ignores case finds the property again, which an open batch would not allow, so
    // the normal search is back in use.
    EXPECT_EQ(table.FindChild(0, "added", nullptr, kIgnoreCase), fresh);
}

TEST_F(PropertyTableTest, ManySiblingsWalkAndLookUpThroughTheIndexes) {
    // Siblings interleaved with deep children: each step of a walk finds the next
    // sibling directly, and each name lookup is an index lookup.
    FbxPropertyTable table(nullptr);
    std::vector<int32_t> siblings;
    for (int i = 0; i < 2000; ++i) {
        std::string name = "P";
        name += std::to_string(i);
        const int32_t id = table.AddCodedChild(0, name.c_str(), FbxValueType::Number);
        siblings.push_back(id);
        table.AddCodedChild(id, "Child", FbxValueType::Number);
    }
    // Every sibling is followed by its child, so the siblings have the odd ids 1, 3, 5 and so on,
    // and the walk has to step over one foreign id each time.
    EXPECT_EQ(Children(table, 0), siblings);
    // Steps of 97 check 21 names spread over the range, from P0 to P1940. P97, for example, has id
    // 195 and its child has 196.
    for (int i = 0; i < 2000; i += 97) {
        std::string name = "P";
        name += std::to_string(i);
        EXPECT_EQ(table.FindChild(0, name.c_str(), nullptr, kExact), siblings[i]);
        // The path is built in a temporary copy, which leaves name unchanged and lives until the
        // call has returned.
        EXPECT_EQ(table.FindByPath(0, (std::string(name) += "|Child").c_str(), nullptr, kExact, "|"),
                  siblings[i] + 1);
    }
}

// The answer is kept between questions; every change of entries or names drops it.
TEST_F(PropertyTableTest, NamesEveryChildOnceFollowsEveryChange) {
    MakeClassTemplate();
    // Asking before the change matters: it gives the table an answer to keep, so the next check
    // fails if adding a twin does not drop it.
    EXPECT_TRUE(classTemplate->NamesEveryChildOnce());
    const int32_t twin = classTemplate->AddCodedChild(0, "Hidden", FbxValueType::Bool);
    EXPECT_FALSE(classTemplate->NamesEveryChildOnce());
    ASSERT_TRUE(classTemplate->DestroyEntry(twin));
    EXPECT_TRUE(classTemplate->NamesEveryChildOnce());

    // An entry holding only a value names nothing.
    auto instance = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    // An instance without entries of its own has no nameless entry, so the answer is true until
    // the value below is set.
    EXPECT_TRUE(instance->NamesEveryChildOnce());
    SetDouble(*instance, visibility, 3.0, false);
    EXPECT_FALSE(instance->NamesEveryChildOnce());
}

// Ids kept for fresh instances are handed out only while nothing in the template
// changed and only to a table that holds nothing of its own. What was handed out
// stays readable after the template forgets it: objects name their declared
// properties through it.
TEST_F(PropertyTableTest, DeclaredIdsAreRecalledOnlyForFreshInstancesOfAnUnchangedTemplate) {
    MakeClassTemplate();
    // The key is an address, not a value. Both variables hold 0 but are separate objects, so their
    // addresses differ and they count as different keys.
    const int key = 0;
    const int otherKey = 0;
    const int32_t ids[] = {visibility, hidden, count};
    const auto keep = [&ids](FbxPropertyTable& table, const void* under) {
        table.KeepDeclaredIds(FbxDeclaredIdsHold::Make(under, ids, 3));
    };
    auto first = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    // Nothing has been kept yet, so the recall gives an empty hold, which tests as false.
    EXPECT_FALSE(first->RecallDeclaredIds(&key, 3));
    keep(*first, &key);

    auto second = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    // The ids were kept through the first instance and are recalled through the second, so they
    // are stored with the template that both share.
    const FbxDeclaredIdsHold recalled = second->RecallDeclaredIds(&key, 3);
    ASSERT_TRUE(recalled);
    const int32_t* recalledIds = recalled.get()->ids.Data();
    EXPECT_EQ(Ids(recalledIds, recalledIds + 3), Ids(std::begin(ids), std::end(ids)));
    EXPECT_FALSE(second->RecallDeclaredIds(&otherKey, 3));
    // The number of ids must match too: three were kept, and asking for two gives nothing rather
    // than a shortened list.
    EXPECT_FALSE(second->RecallDeclaredIds(&key, 2));

    // A table holding an entry of its own recalls nothing and keeps nothing.
    SetDouble(*second, visibility, 3.0, false);
    EXPECT_FALSE(second->RecallDeclaredIds(&key, 3));
    keep(*second, &otherKey);
    // The question goes through the first instance, which is still without entries and could
    // recall the ids if the second had managed to keep them. The next check shows that the refused
    // attempt left the earlier ids in place.
    EXPECT_FALSE(first->RecallDeclaredIds(&otherKey, 3));
    EXPECT_TRUE(first->RecallDeclaredIds(&key, 3));

    // An instance of an instance is no instance of the class template.
    auto nested = FbxPropertyTable::CreateInstanceTable(*first);
    keep(*nested, &key);
    EXPECT_FALSE(nested->RecallDeclaredIds(&key, 3));

    // The kept ids also stand for what the class found in the template's values
    // (FbxDeclaredIds::templateFacts): any change of its entries or values lets
    // them go, a value set in place as much as a flag, a new property or a destroyed one.
    const auto changes = {
        +[](FbxPropertyTable& t, int32_t id) { SetDouble(t, id, 5.0, false); },
        +[](FbxPropertyTable& t, int32_t id) { t.SetFlags(id, eFbxPropertyDeclared, false); },
        +[](FbxPropertyTable& t, int32_t) { t.AddCodedChild(0, "Added", FbxValueType::Number); },
        +[](FbxPropertyTable& t, int32_t id) { t.DestroyEntry(id); },
    };
    // The plus signs turn the lambdas into plain function pointers, giving the list one element
    // type. Destroying the property comes last because the changes before it still need it.
    for (const auto change : changes) {
        // Kept anew in each round, since the change of the round before has dropped the ids.
        // Without the recall asserted next, the final check could pass without anything having
        // been dropped.
        keep(*first, &key);
        ASSERT_TRUE(first->RecallDeclaredIds(&key, 3));
        change(*classTemplate, visibility);
        EXPECT_FALSE(first->RecallDeclaredIds(&key, 3));
    }
    // The template's property is destroyed by now, but the hold returns the id as a number and
    // does not look it up in the template.
    EXPECT_EQ(recalled.IdAt(0), visibility);
    EXPECT_EQ(recalled.IdAt(2), count);
}

}  // namespace
}  // namespace vuvuvu
