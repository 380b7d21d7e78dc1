// Storage and inheritance: values, flags and the shared definition data along a
// template chain.

#include "vuvuvu/objects/FbxPropertyTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>

#include "FbxPropertyTableSupport.h"
#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {
namespace {

using test::PropertyTableTest;
using Mode = FbxPropertyLocalMode;
using Depth = FbxPropertyLookupDepth;
using Source = FbxPropertyValueSource;

TEST_F(PropertyTableTest, ANewRootTableHoldsOnlyItsRootAndTheFirstPropertyGetsId1) {
    auto table = FbxPropertyTable::CreateRootTable("Number", FbxValueType::Number);
    ASSERT_EQ(table->GetEntryCount(), 1);
    const FbxPropertyTableEntry* root = table->GetOwnEntry(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->parentId, -1);
    EXPECT_STREQ(table->GetName(0), "Number");
    EXPECT_EQ(table->GetValueType(0), FbxValueType::Number);
    EXPECT_EQ(root->flags.MaskWord(), uint32_t{eFbxPropertyAllFlags});

    FbxPropertyTable plain(nullptr);
    EXPECT_STREQ(plain.GetName(0), "");
    EXPECT_EQ(plain.GetValueType(0), FbxValueType{});
    EXPECT_EQ(plain.AddCodedChild(0, "A", FbxValueType::Number), 1);
    EXPECT_EQ(plain.AddCodedChild(0, "B", FbxValueType::Number), 2);
}

TEST_F(PropertyTableTest, AnObjectTableHoldsNothingUntilItOverridesAndDropsEqualOverrides) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_EQ(object->GetEntryCount(), 0);
    EXPECT_EQ(GetDouble(*object, visibility), 1.0);
    EXPECT_STREQ(object->GetName(visibility), "Visibility");
    EXPECT_EQ(object->GetFlags(visibility), uint32_t{eFbxPropertyDeclared});

    // A different value: one override entry with its own cell.
    EXPECT_TRUE(SetDouble(*object, visibility, 0.5, true));
    EXPECT_EQ(object->GetEntryCount(), 1);
    EXPECT_NE(object->ResolveValue(visibility).record, classTemplate->ResolveValue(visibility).record);
    EXPECT_EQ(GetDouble(*object, visibility), 0.5);
    EXPECT_EQ(GetDouble(*classTemplate, visibility), 1.0);
    EXPECT_EQ(object->GetOwnEntry(visibility)->definition, nullptr);  // shared with the template

    // The template's value again, with check: the override goes.
    EXPECT_TRUE(SetDouble(*object, visibility, 1.0, true));
    EXPECT_EQ(object->GetEntryCount(), 0);

    // Equal to the inherited value, with check: nothing stored, false.
    EXPECT_FALSE(SetDouble(*object, visibility, 1.0, true));
    EXPECT_EQ(object->GetEntryCount(), 0);

    // Without check the value is stored locally even when equal.
    EXPECT_TRUE(SetDouble(*object, visibility, 1.0, false));
    EXPECT_EQ(object->GetEntryCount(), 1);
    EXPECT_EQ(object->GetValueSource(visibility, Depth::eShallow), Source::eLocal);
    // And with check it is dropped again, answering true.
    EXPECT_TRUE(SetDouble(*object, visibility, 1.0, true));
    EXPECT_EQ(object->GetEntryCount(), 0);
}

// A checked write of doubles over the inherited value stores nothing only when
// every component equals it: -0 equals 0, a NaN equals nothing.
TEST_F(PropertyTableTest, CheckedWritesOfDoublesCompareEveryComponent) {
    MakeClassTemplate();
    const int32_t vector = Declare("Vector", FbxValueType::Vector);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inherited[3] = {1.0, 0.0, nan};
    ASSERT_TRUE(classTemplate->SetValue(vector, inherited, FbxValueType::Vector, false));
    const double one = 1.0;
    ASSERT_TRUE(classTemplate->SetValue(visibility, &one, FbxValueType::Number, false));
    struct Case {
        const char* name;
        int32_t id;
        FbxValueType type;
        double value[3];
        bool storesNothing;
    } const cases[] = {
        {"equal number", visibility, FbxValueType::Number, {1.0}, true},
        {"other number", visibility, FbxValueType::Number, {0.5}, false},
        {"a number read of the vector", vector, FbxValueType::Number, {1.0}, true},
        {"vector differing last", vector, FbxValueType::Vector, {1.0, 0.0, 2.0}, false},
        {"vector differing first", vector, FbxValueType::Vector, {2.0, 0.0, nan}, false},
        {"vector with the same NaN", vector, FbxValueType::Vector, {1.0, 0.0, nan}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
        EXPECT_EQ(object->InheritsEqualValue(c.id, c.value, c.type), c.storesNothing);
        EXPECT_EQ(object->SetValue(c.id, c.value, c.type, true), !c.storesNothing);
        EXPECT_EQ(object->GetEntryCount(), c.storesNothing ? 0 : 1);
        // What the table holds itself is never inherited.
        if (!c.storesNothing) {
            EXPECT_FALSE(object->InheritsEqualValue(c.id, c.value, c.type));
        }
    }
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const double zero[3] = {1.0, -0.0, 1.0};
    ASSERT_TRUE(classTemplate->SetValue(vector, zero, FbxValueType::Vector, false));
    const double positive[3] = {1.0, 0.0, 1.0};
    EXPECT_TRUE(object->InheritsEqualValue(vector, positive, FbxValueType::Vector));
    EXPECT_FALSE(object->SetValue(vector, positive, FbxValueType::Vector, true));
    EXPECT_FALSE(object->InheritsEqualValue(count + 100, &one, FbxValueType::Number));  // no such property
}

TEST_F(PropertyTableTest, ValuesAreConvertedOnTheWayInAndOut) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    // An integer stored into a double property; "equal" compares in the caller's type.
    EXPECT_TRUE(SetInt(*object, visibility, 3, true));
    EXPECT_EQ(GetDouble(*object, visibility), 3.0);
    EXPECT_EQ(GetInt(*object, visibility), 3);
    // Storing into a local value answers true even when nothing changes.
    EXPECT_TRUE(SetInt(*object, visibility, 3, true));

    // A pair without conversion fails and leaves no copy behind.
    void* reference = object.get();
    EXPECT_FALSE(object->SetValue(count, &reference, FbxValueType::Reference, true));
    EXPECT_FALSE(object->SetValue(count, &reference, FbxValueType::Reference, false));
    EXPECT_EQ(GetInt(*object, count), 7);
    EXPECT_EQ(object->GetOwnEntry(count), nullptr);

    // Ids nobody holds.
    double value = 0;
    EXPECT_FALSE(object->GetValue(99, &value, FbxValueType::Number));
    EXPECT_FALSE(SetDouble(*object, 99, 1.0, true));
    EXPECT_FALSE(SetDouble(*object, 99, 1.0, false));
    EXPECT_EQ(object->GetEntryCount(), 1);
}

TEST_F(PropertyTableTest, LargeValuesLiveInTheirOwnBufferAndAreClonedOnWrite) {
    MakeClassTemplate();
    const int32_t name = classTemplate->AddCodedChild(0, "Label", FbxValueType::String);
    FbxCharString base("template");
    classTemplate->SetValue(name, &base, FbxValueType::String, false);
    const int32_t matrix = classTemplate->AddCodedChild(0, "Matrix", FbxValueType::Matrix);

    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    FbxCharString mine("object");
    EXPECT_TRUE(object->SetValue(name, &mine, FbxValueType::String, true));
    FbxCharString read;
    EXPECT_TRUE(object->GetValue(name, &read, FbxValueType::String));
    EXPECT_STREQ(read.Text(), "object");
    EXPECT_TRUE(classTemplate->GetValue(name, &read, FbxValueType::String));
    EXPECT_STREQ(read.Text(), "template");

    double cells[16] = {};
    cells[5] = 2.5;
    EXPECT_TRUE(object->SetValue(matrix, cells, FbxValueType::Matrix, true));
    double back[16] = {};
    EXPECT_TRUE(object->GetValue(matrix, back, FbxValueType::Matrix));
    EXPECT_EQ(back[5], 2.5);
    EXPECT_TRUE(classTemplate->GetValue(matrix, back, FbxValueType::Matrix));
    EXPECT_EQ(back[5], 0.0);
}

TEST_F(PropertyTableTest, LocalValueModesAndAReferenceMadeLocalStartsNull) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    FbxPropertyValueCell* local = object->LocalValue(visibility, Mode::eMakeLocal);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(object->LocalValue(visibility, Mode::eMakeLocal), local);  // already local
    EXPECT_EQ(GetDouble(*object, visibility), 1.0);                      // a copy

    // Inherit again: the local cell goes with its now empty entry.
    EXPECT_EQ(object->LocalValue(visibility, Mode::eInherit), nullptr);
    EXPECT_EQ(object->GetEntryCount(), 0);

    // References are never copied: one made local points nowhere.
    const int32_t reference = classTemplate->AddCodedChild(0, "Target", FbxValueType::Reference);
    FbxPropertyValueCell* inherited = classTemplate->LocalValue(reference, Mode::eMakeLocal);
    int marker = 0;
    void* pointer = &marker;
    std::memcpy(const_cast<void*>(inherited->Value()), &pointer, sizeof pointer);
    local = object->LocalValue(reference, Mode::eMakeLocal);
    ASSERT_NE(local, nullptr);
    void* copied = &marker;
    std::memcpy(&copied, local->Value(), sizeof copied);
    EXPECT_EQ(copied, nullptr);

    // Mode 1 keeps a value that has nothing to inherit; mode 2 drops it anyway.
    const int32_t own = object->AddCodedChild(0, "Own", FbxValueType::Number);
    EXPECT_EQ(object->LocalValue(own, Mode::eInherit), nullptr);
    EXPECT_EQ(GetDouble(*object, own), 0.0);
    EXPECT_EQ(object->LocalValue(own, Mode::eInheritAlways), nullptr);
    double value;
    EXPECT_FALSE(object->GetValue(own, &value, FbxValueType::Number));
    EXPECT_FALSE(SetDouble(*object, own, 1.0, false));  // no cell anywhere to make local
}

// An object entry that holds only flags takes the first value written: no
// second entry for the id, and a write that fails leaves the flags in place.
TEST_F(PropertyTableTest, AWriteOverAnEntryOfFlagsFillsThatEntry) {
    MakeClassTemplate();
    double vector[3] = {1.0, 2.0, 3.0};
    const int32_t vectorId = Declare("Vector", FbxValueType::Vector);
    void* reference = nullptr;
    struct Case {
        const char* name;
        int32_t id;
        const void* value;
        FbxValueType type;
        bool check;
        bool stored;
    } const cases[] = {
        {"doubles of the property's type", vectorId, vector, FbxValueType::Vector, false, true},
        {"a converted value", visibility, &vector[1], FbxValueType::Vector, false, true},
        {"checked, other than inherited", count, &vector[2], FbxValueType::Number, true, true},
        {"no conversion", count, &reference, FbxValueType::Reference, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
        ASSERT_TRUE(object->SetFlags(c.id, eFbxPropertyHidden, true));
        ASSERT_EQ(object->GetEntryCount(), 1);
        EXPECT_EQ(object->SetValue(c.id, c.value, c.type, c.check), c.stored);
        EXPECT_EQ(object->GetEntryCount(), 1);
        EXPECT_TRUE(object->GetFlags(c.id) & eFbxPropertyHidden);
        EXPECT_EQ(object->GetValueSource(c.id, Depth::eShallow),
                  c.stored ? Source::eLocal : Source::eInherited);
    }
}

// What caches resolved values compares the edit count: every way a resolved
// value can change moves it, in the template as in its instances.
TEST_F(PropertyTableTest, EveryChangeOfAResolvedValueMovesTheEditCount) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    const int32_t own = object->AddCodedChild(0, "Own", FbxValueType::Number);
    struct Step {
        const char* name;
        std::function<void()> apply;
        double expected;  // visibility as the object reads it after the step
    };
    const Step steps[] = {
        {"a write to the object", [&] { SetDouble(*object, visibility, 0.5, true); }, 0.5},
        {"the local copy dropped", [&] { object->LocalValue(visibility, Mode::eInherit); }, 1.0},
        {"a write to the template", [&] { SetDouble(*classTemplate, visibility, 0.25, false); }, 0.25},
        {"an entry of the object destroyed", [&] { object->DestroyEntry(own); }, 0.25},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const uint64_t before = FbxPropertyTable::ValueEditCount();
        step.apply();
        EXPECT_NE(FbxPropertyTable::ValueEditCount(), before);
        EXPECT_EQ(GetDouble(*object, visibility), step.expected);
    }
    // Reading changes nothing.
    const uint64_t before = FbxPropertyTable::ValueEditCount();
    EXPECT_EQ(GetDouble(*object, visibility), 0.25);
    EXPECT_EQ(FbxPropertyTable::ValueEditCount(), before);
}

TEST_F(PropertyTableTest, ValueSourceShallowAndDeepThroughASharedObjectTable) {
    MakeClassTemplate();
    auto first = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto second = FbxPropertyTable::CreateInstanceTable(*first);  // an object built to share first's table

    EXPECT_EQ(second->GetValueSource(visibility, Depth::eShallow), Source::eInherited);
    EXPECT_EQ(second->GetValueSource(visibility, Depth::eDeep), Source::eInherited);
    EXPECT_EQ(classTemplate->GetValueSource(visibility, Depth::eShallow), Source::eLocal);

    SetDouble(*first, visibility, 0.25, true);
    EXPECT_EQ(first->GetValueSource(visibility, Depth::eDeep), Source::eLocal);
    EXPECT_EQ(second->GetValueSource(visibility, Depth::eShallow), Source::eInherited);
    EXPECT_EQ(second->GetValueSource(visibility, Depth::eDeep), Source::eLocal);  // first set it
    EXPECT_EQ(GetDouble(*second, visibility), 0.25);

    // The second object storing the class default keeps an override: the value it
    // would inherit (first's) differs.
    EXPECT_TRUE(SetDouble(*second, visibility, 1.0, true));
    EXPECT_EQ(second->GetEntryCount(), 1);
    EXPECT_TRUE(SetDouble(*second, visibility, 0.25, true));
    EXPECT_EQ(second->GetEntryCount(), 0);
}

TEST_F(PropertyTableTest, FlagsOverrideOnlyWhereTheyDiffer) {
    MakeClassTemplate();
    classTemplate->SetFlags(visibility, eFbxPropertyAnimatable | eFbxPropertyHidden, true);
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);

    // Already in the requested state: true, nothing stored.
    EXPECT_TRUE(object->SetFlags(visibility, eFbxPropertyAnimatable, true));
    EXPECT_TRUE(object->SetFlags(visibility, eFbxPropertyUserDefined, false));
    EXPECT_TRUE(object->SetFlags(visibility, 0, true));
    EXPECT_EQ(object->GetEntryCount(), 0);

    // Clearing a bit the template sets: an override fixing just that bit to 0.
    EXPECT_TRUE(object->SetFlags(visibility, eFbxPropertyHidden, false));
    const FbxPropertyTableEntry* entry = object->GetOwnEntry(visibility);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags.MaskWord(), uint32_t{eFbxPropertyHidden});
    EXPECT_EQ(object->GetFlags(visibility), uint32_t{eFbxPropertyDeclared | eFbxPropertyAnimatable});
    EXPECT_FALSE(object->IsFlagInherited(eFbxPropertyHidden, Depth::eShallow, visibility));
    EXPECT_TRUE(object->IsFlagInherited(eFbxPropertyAnimatable, Depth::eShallow, visibility));
    EXPECT_FALSE(object->IsFlagInherited(eFbxPropertyHidden, Depth::eDeep, visibility));
    EXPECT_TRUE(object->IsFlagInherited(eFbxPropertyAnimatable, Depth::eDeep, visibility));

    // The template's word shows through everywhere the override does not fix.
    classTemplate->SetFlags(visibility, eFbxPropertyAnimated, true);
    EXPECT_EQ(object->GetFlags(visibility),
              uint32_t{eFbxPropertyDeclared | eFbxPropertyAnimatable | eFbxPropertyAnimated});

    // Back to the inherited state: the override entry goes.
    EXPECT_TRUE(object->SetFlags(visibility, eFbxPropertyHidden, true));
    EXPECT_EQ(object->GetEntryCount(), 0);

    // A flag override next to a value override: unfixing keeps the entry for the value.
    SetDouble(*object, visibility, 0.5, true);
    object->SetFlags(visibility, eFbxPropertyLockAll, true);
    object->SetFlags(visibility, eFbxPropertyLockAll, false);
    ASSERT_NE(object->GetOwnEntry(visibility), nullptr);
    EXPECT_EQ(object->GetOwnEntry(visibility)->flags.MaskWord(), 0u);
    // A bit set to the template's state is unfixed, and its value leaves no trace:
    // the template decides again when it changes.
    object->SetFlags(visibility, eFbxPropertyHidden, false);  // keeps one bit fixed
    classTemplate->SetFlags(visibility, 0x100, true);
    EXPECT_TRUE(object->SetFlags(visibility, 0x100, true));
    EXPECT_EQ(object->GetOwnEntry(visibility)->flags.MaskWord(), uint32_t{eFbxPropertyHidden});
    classTemplate->SetFlags(visibility, 0x100, false);
    EXPECT_EQ(object->GetFlags(visibility) & 0x100, 0u);

    EXPECT_FALSE(object->SetFlags(99, eFbxPropertyHidden, true));
    EXPECT_EQ(object->GetFlags(99), 0u);
}

TEST_F(PropertyTableTest, FlagsSetBackToTheInheritedStateInheritAgainAtAnyDepth) {
    // class template -> a (overrides the value only) -> b. b's view of the
    // inherited flags must be the effective one, not the flag word of a's entry.
    MakeClassTemplate();
    classTemplate->SetFlags(visibility, eFbxPropertyHidden, true);
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*a);
    SetDouble(*a, visibility, 0.5, true);

    EXPECT_TRUE(b->SetFlags(visibility, eFbxPropertyHidden, true));
    EXPECT_EQ(b->GetEntryCount(), 0);
    EXPECT_TRUE(b->SetFlags(visibility, eFbxPropertyHidden, false));
    EXPECT_EQ(b->GetFlags(visibility) & eFbxPropertyHidden, 0u);
    EXPECT_TRUE(b->SetFlags(visibility, eFbxPropertyHidden, true));
    EXPECT_NE(b->GetFlags(visibility) & eFbxPropertyHidden, 0u);
    EXPECT_EQ(b->GetEntryCount(), 0);
    EXPECT_TRUE(b->SetFlags(visibility, eFbxPropertyHidden, false));
    EXPECT_EQ(b->GetFlags(visibility) & eFbxPropertyHidden, 0u);

    // Deep inheritance counts the levels that fix the bits: only the creating
    // level fixes "Hidden" for a; for b, b's own override fixes it too.
    EXPECT_TRUE(a->IsFlagInherited(eFbxPropertyHidden, Depth::eDeep, visibility));
    EXPECT_FALSE(b->IsFlagInherited(eFbxPropertyHidden, Depth::eDeep, visibility));
    a->SetFlags(visibility, eFbxPropertyHidden, false);
    b->SetFlags(visibility, eFbxPropertyHidden, true);  // differs from a's now
    EXPECT_TRUE(b->IsFlagInherited(eFbxPropertyHidden, Depth::eShallow, visibility) == false);
    b->LocalFlags(visibility, Mode::eInherit);
    EXPECT_TRUE(b->IsFlagInherited(eFbxPropertyHidden, Depth::eShallow, visibility));
    EXPECT_FALSE(
        b->IsFlagInherited(eFbxPropertyHidden, Depth::eDeep, visibility));  // a and the template fix it
}

TEST_F(PropertyTableTest, LocalFlagsModes) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    FbxPropertyFlagSet* flags = object->LocalFlags(hidden, Mode::eMakeLocal);
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(flags->MaskWord(), 0u);  // an override starts all-inherited
    EXPECT_EQ(object->GetEntryCount(), 1);
    EXPECT_EQ(object->LocalFlags(hidden, Mode::eMakeLocal), flags);
    EXPECT_EQ(object->LocalFlags(99, Mode::eMakeLocal), nullptr);
    object->LocalFlags(hidden, Mode::eInherit);
    EXPECT_EQ(object->GetEntryCount(), 0);

    // A property of the object's own: mode 1 keeps its flags, mode 2 drops them.
    const int32_t own = object->AddCodedChild(0, "Own", FbxValueType::Bool);
    object->SetFlags(own, eFbxPropertyUserDefined, true);
    object->LocalFlags(own, Mode::eInherit);
    EXPECT_EQ(object->GetFlags(own), uint32_t{eFbxPropertyUserDefined});
    object->LocalFlags(own, Mode::eInheritAlways);
    EXPECT_EQ(object->GetFlags(own), 0u);
    EXPECT_NE(object->GetOwnEntry(own), nullptr);  // still holds its definition and value
}

TEST_F(PropertyTableTest, LimitsAreSharedThroughTheDefinition) {
    MakeClassTemplate();
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_FALSE(a->HasLimit(visibility, FbxPropertyLimitSlot::eHigh));
    double high = 10.0;
    EXPECT_TRUE(a->SetLimit(visibility, FbxPropertyLimitSlot::eHigh, &high, FbxValueType::Number));
    EXPECT_EQ(a->GetEntryCount(), 0);  // no local copy
    EXPECT_TRUE(b->HasLimit(visibility, FbxPropertyLimitSlot::eHigh));
    EXPECT_FALSE(b->HasLimit(visibility, FbxPropertyLimitSlot::eLow));
    int32_t asInt = 0;
    EXPECT_TRUE(b->GetLimit(visibility, FbxPropertyLimitSlot::eHigh, &asInt, FbxValueType::Integer));
    EXPECT_EQ(asInt, 10);
    double low;
    EXPECT_FALSE(b->GetLimit(visibility, FbxPropertyLimitSlot::eLow, &low, FbxValueType::Number));

    // A limit of a large type is a constructed value, assigned into safely.
    const int32_t text = classTemplate->AddCodedChild(0, "Text", FbxValueType::String);
    FbxCharString limit("zzz");
    EXPECT_TRUE(a->SetLimit(text, FbxPropertyLimitSlot::eLow, &limit, FbxValueType::String));
    FbxCharString back;
    EXPECT_TRUE(b->GetLimit(text, FbxPropertyLimitSlot::eLow, &back, FbxValueType::String));
    EXPECT_STREQ(back.Text(), "zzz");

    // A type with no storage takes no limit.
    const int32_t none = classTemplate->AddCodedChild(0, "None", FbxValueType{});
    EXPECT_FALSE(a->SetLimit(none, FbxPropertyLimitSlot::eLow, &high, FbxValueType::Number));
    EXPECT_FALSE(a->SetLimit(99, FbxPropertyLimitSlot::eLow, &high, FbxValueType::Number));
}

TEST_F(PropertyTableTest, EnumItemsAreSharedThroughTheDefinition) {
    MakeClassTemplate();
    const int32_t unique = classTemplate->AddCodedChild(0, "Mode", FbxValueType::Enum);
    const int32_t repeating = classTemplate->AddCodedChild(0, "Names", FbxValueType::StringListEnum);
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);

    struct Case {
        int32_t id;
        int32_t expected[3];
    };
    const Case cases[] = {{unique, {0, 1, -1}}, {repeating, {0, 1, 2}}, {visibility, {-1, -1, -1}}};
    for (const Case& c : cases) {
        const char* texts[] = {"A", "B", "A"};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(a->AddEnumItem(c.id, texts[i]), c.expected[i]) << c.id << " " << i;
    }
    EXPECT_EQ(b->GetEnumCount(unique), 2);
    EXPECT_STREQ(b->GetEnumItem(unique, 1), "B");
    EXPECT_EQ(b->GetEnumItem(unique, 2), nullptr);
    EXPECT_EQ(b->GetEnumCount(repeating), 3);
    EXPECT_EQ(a->GetEntryCount(), 0);
    EXPECT_EQ(a->AddEnumItem(99, "A"), -1);
}

TEST_F(PropertyTableTest, LabelUserTagAndAttachedDataAreShared) {
    MakeClassTemplate();
    auto a = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    auto b = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    EXPECT_STREQ(b->GetLabel(visibility), "");
    EXPECT_TRUE(a->SetLabel(visibility, "Shown"));
    EXPECT_STREQ(b->GetLabel(visibility), "Shown");
    EXPECT_TRUE(a->SetLabel(visibility, nullptr));
    EXPECT_STREQ(b->GetLabel(visibility), "");
    EXPECT_TRUE(a->SetUserTag(visibility, 42));
    EXPECT_EQ(b->GetUserTag(visibility), 42);
    int data = 0;
    EXPECT_TRUE(a->SetAttachedData(visibility, &data));
    EXPECT_EQ(b->GetAttachedData(visibility), &data);
    EXPECT_EQ(a->GetEntryCount(), 0);

    EXPECT_FALSE(a->SetLabel(99, "x"));
    EXPECT_STREQ(a->GetLabel(99), "");
    EXPECT_EQ(a->GetUserTag(99), 0);
    EXPECT_EQ(a->GetAttachedData(99), nullptr);
}

TEST_F(PropertyTableTest, ResolvingReportsTheHoldingTable) {
    MakeClassTemplate();
    auto object = FbxPropertyTable::CreateInstanceTable(*classTemplate);
    SetDouble(*object, visibility, 3.0, true);
    EXPECT_EQ(object->FindEntry(visibility).table, object.get());
    EXPECT_EQ(object->ResolveValue(visibility).table, object.get());
    EXPECT_EQ(object->ResolveDefinition(visibility).table, classTemplate.get());
    EXPECT_EQ(object->ResolveFlags(visibility).table, object.get());
    EXPECT_EQ(object->ResolveLinkRecord(visibility).record, nullptr);
    EXPECT_EQ(object->FindEntry(count).table, classTemplate.get());
    EXPECT_EQ(object->FindEntry(99).record, nullptr);

    // LocalEntry makes an override with the inherited parent; removing it is local only.
    FbxPropertyTableEntry* entry = object->LocalEntry(count);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->parentId, 0);
    EXPECT_TRUE(entry->IsEmpty());
    object->RemoveLocalEntry(count);
    EXPECT_EQ(object->GetOwnEntry(count), nullptr);
    object->RemoveLocalEntry(count);
    EXPECT_NE(classTemplate->GetOwnEntry(count), nullptr);
    EXPECT_EQ(object->LocalEntry(99), nullptr);
}

// What only the owning object can keep right is not offered to other callers:
// a first owner assumes no connection yet, and a change made on a property's
// point itself would pass the owners' events by.
template <class Table>
concept TableTakesAFirstOwner = requires(Table& table, FbxObject* owner) {
    table.SetFirstOwner(owner);
};
template <class Table>
concept TableHandsOutAWritablePoint = requires(const Table& table) {
    table.OwnLinkPoint(0)->Reset();
};
static_assert(!TableTakesAFirstOwner<FbxPropertyTable>);
static_assert(!TableHandsOutAWritablePoint<FbxPropertyTable>);

}  // namespace
}  // namespace vuvuvu
