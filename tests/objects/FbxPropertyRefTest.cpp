#include "vuvuvu/objects/FbxPropertyRef.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "vuvuvu/base/FbxNamePool.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// Stands in for an object: the hooks cast the owner pointer back to it.
struct FakeObject {
    std::string name;
    FbxOwned<FbxPropertyTable> table;
    bool eventsOn = true;
    int32_t refusePropertyEvent = -1;
    int32_t refuseConnectionEvent = -1;
    FakeObject* templateSource = nullptr;

    FbxObject* AsObject() { return reinterpret_cast<FbxObject*>(this); }
    FbxPropertyRef Root() { return FbxPropertyRef(table.get(), 0); }
};

FakeObject& Fake(const FbxObject& object) {
    return const_cast<FakeObject&>(reinterpret_cast<const FakeObject&>(object));
}

// "name:p2" for a property event of type 2; "name:c0/1" for a connection event of
// type 0 and kind 1.
std::vector<std::string> gEvents;

const FbxPropertyOwnerHooks kHooks = {
    [](const FbxObject& owner) { return Fake(owner).eventsOn; },
    [](FbxObject& owner, FbxPropertyEventType type, const FbxPropertyRef&) {
        const auto code = static_cast<int32_t>(type);
        gEvents.push_back(Fake(owner).name + ":p" + std::to_string(code));
        return Fake(owner).refusePropertyEvent != code;
    },
    [](FbxObject& owner, const FbxPropertyConnectionEvent& event) {
        const auto code = static_cast<int32_t>(event.type);
        gEvents.push_back(Fake(owner).name + ":c" + std::to_string(code) + "/" +
                          std::to_string(static_cast<int32_t>(event.kind)) + " " +
                          event.source->GetNameText());
        return Fake(owner).refuseConnectionEvent != code;
    },
    [](const FbxObject& owner) { return Fake(owner).name.c_str(); },
    [](const FbxObject& owner) { return Fake(owner).table.get(); },
    [](const FbxObject& owner) {
        FakeObject* source = Fake(owner).templateSource;
        return source ? source->AsObject() : nullptr;
    },
    []() { return FbxClassHandle(); },
};

class PropertyRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        FbxNamePool::Create();
        FbxPropertyRef::SetOwnerHooks(&kHooks);
        gEvents.clear();
        number = FbxDataTypeRef::CreateTable("Number", FbxValueType::Number);
        vector = FbxDataTypeRef::CreateTable("Vector", FbxValueType::Vector);
        text = FbxDataTypeRef::CreateTable("KString", FbxValueType::String);
        enumType = FbxDataTypeRef::CreateTable("Enum", FbxValueType::Enum);
        reference = FbxDataTypeRef::CreateTable("object", FbxValueType::Reference);

        classTemplate = FbxPropertyTable::CreateRootTable("FbxNode", FbxValueType{});
        const FbxPropertyRef root(classTemplate.get(), 0);
        translation = FbxPropertyRef::CreateChildWithLabel(root, "Lcl Translation", Type(vector), "");
        visibility = FbxPropertyRef::CreateChildWithLabel(root, "Visibility", Type(number), "");
        const double defaultTranslation[3] = {1, 2, 3};
        translation.SetValueTyped(defaultTranslation, FbxValueType::Vector, false);
        visibility.SetValueTyped(&kOne, FbxValueType::Number, false);

        MakeObject(a, "A");
        MakeObject(b, "B");
        MakeObject(c, "C");
    }
    void TearDown() override { FbxPropertyRef::SetOwnerHooks(nullptr); }

    void MakeObject(FakeObject& object, const char* name) {
        object.name = name;
        object.table = FbxPropertyTable::CreateInstanceTable(*classTemplate);
        object.table->SetOwner(object.AsObject());
    }
    static FbxDataTypeRef Type(const FbxOwned<FbxPropertyTable>& table) {
        return FbxDataTypeRef(table.get());
    }
    FbxPropertyRef Of(FakeObject& object, const FbxPropertyRef& declared) {
        return FbxPropertyRef(object.table.get(), declared.GetId());
    }

    static constexpr double kOne = 1.0;
    FbxOwned<FbxPropertyTable> number, vector, text, enumType, reference;
    FbxOwned<FbxPropertyTable> classTemplate;
    FbxPropertyRef translation, visibility;
    FakeObject a, b, c;
};

using Events = std::vector<std::string>;

TEST_F(PropertyRefTest, InvalidHandleAnswersNone) {
    const FbxPropertyRef none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetTable(), nullptr);
    EXPECT_EQ(none.GetId(), -1);
    EXPECT_TRUE(none.IsSameAs(FbxPropertyRef()));
    EXPECT_TRUE(none.IsDifferentFrom(a.Root()));
    double value = 5;
    EXPECT_FALSE(none.GetValueTyped(&value, FbxValueType::Number));
    EXPECT_FALSE(none.SetValueTyped(&value, FbxValueType::Number, false));
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(none.GetNameText(), "");
    EXPECT_FALSE(none.GetParent().IsValid());
    EXPECT_FALSE(none.ConnectSource(a.Root(), 0));
    EXPECT_FALSE(none.GetDataType().IsValid());
    EXPECT_EQ(none.GetDataType().GetValueType(), FbxValueType{});
    EXPECT_TRUE(none.HasDefaultValue());
    bool found = true;
    EXPECT_FALSE(FbxPropertyRef::FindOrCreate(none, Type(number), "X", "", true, &found).IsValid());
    EXPECT_FALSE(found);
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(PropertyRefTest, CreateAndFind) {
    bool found = true;
    const FbxPropertyRef weight =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(number), "Weight", "Mass", true, &found);
    ASSERT_TRUE(weight.IsValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(weight.GetTable(), a.table.get());
    EXPECT_STREQ(weight.GetLabel(false).Text(), "Mass");
    EXPECT_EQ(weight.GetValueType(), FbxValueType::Number);
    EXPECT_TRUE(weight.GetDataType() == Type(number));
    EXPECT_STREQ(weight.GetDataType().GetNameText(), "Number");

    // Found by exact name whatever the data type asked for.
    const FbxPropertyRef again =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(text), "Weight", "", true, &found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(again.IsSameAs(weight));
    const FbxPropertyRef other =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(text), "weight", "", true, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(other.IsDifferentFrom(weight));
    const FbxPropertyRef twin =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(number), "Weight", "", false, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(twin.IsValid() && twin.IsDifferentFrom(weight));
    EXPECT_TRUE(a.Root().FindChildByName("Weight", FbxNameMatch::eExact).IsSameAs(weight));
    EXPECT_TRUE(a.Root().FindChildByName("WEIGHT", FbxNameMatch::eIgnoreCase).IsSameAs(weight));
    EXPECT_FALSE(a.Root().FindChildOfType("Weight", Type(text), FbxNameMatch::eExact).IsValid());
    EXPECT_TRUE(a.Root().FindChildOfType("weight", Type(text), FbxNameMatch::eExact).IsSameAs(other));

    EXPECT_FALSE(FbxPropertyRef::CreateDynamic(nullptr, Type(number), "X", "", false, nullptr).IsValid());
    EXPECT_FALSE(FbxPropertyRef::CreateChildWithLabel(a.Root(), "X", FbxDataTypeRef(), "").IsValid());
    EXPECT_STREQ(weight.GetLabel(true).Text(), "Mass");
    EXPECT_STREQ(twin.GetLabel(true).Text(), "Weight");
    EXPECT_STREQ(twin.GetLabel(false).Text(), "");
    // The owner's table holds them; the class template does not.
    EXPECT_FALSE(
        FbxPropertyRef(classTemplate.get(), 0).FindChildByName("Weight", FbxNameMatch::eExact).IsValid());
    EXPECT_EQ(weight.GetOwner(), a.AsObject());
    EXPECT_EQ(FbxPropertyRef(classTemplate.get(), 0).GetOwner(), nullptr);
}

TEST_F(PropertyRefTest, ReadingTheTemplateDefaultTellsTheOwnerOnce) {
    double value[3] = {};
    EXPECT_TRUE(Of(a, translation).GetValueTyped(value, FbxValueType::Vector));
    EXPECT_EQ(value[0], 1);
    EXPECT_EQ(value[2], 3);
    EXPECT_EQ(gEvents, Events{"A:p2"});

    // A class template has no owner to tell.
    gEvents.clear();
    EXPECT_EQ(visibility.GetDouble(), 1.0);
    EXPECT_TRUE(gEvents.empty());

    // Before construction ends an object hears nothing.
    a.eventsOn = false;
    EXPECT_EQ(Of(a, visibility).GetFloat(), 1.0f);
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(PropertyRefTest, TypedValuesConvert) {
    const FbxPropertyRef vis = Of(a, visibility);
    const double half = 2.5;
    EXPECT_TRUE(vis.SetValueTyped(&half, FbxValueType::Number, true));
    EXPECT_EQ(vis.GetFloat(), 2.5f);
    int32_t asInt = 0;
    EXPECT_TRUE(vis.GetValueTyped(&asInt, FbxValueType::Integer));
    EXPECT_EQ(asInt, 2);
    const int32_t seven = 7;
    EXPECT_TRUE(vis.SetValueTyped(&seven, FbxValueType::Integer, true));
    EXPECT_EQ(vis.GetDouble(), 7.0);
    EXPECT_FALSE(vis.GetStringValue().IsEmpty());

    // Each one object's own; the template and other objects keep the default.
    EXPECT_EQ(Of(b, visibility).GetDouble(), 1.0);
    EXPECT_EQ(vis.GetValueSource(), FbxPropertyValueSource::eLocal);
    EXPECT_EQ(Of(b, visibility).GetValueSource(), FbxPropertyValueSource::eInherited);
    EXPECT_FALSE(vis.HasDefaultValue());
    EXPECT_TRUE(Of(b, visibility).HasDefaultValue());
    EXPECT_TRUE(vis.SetValueSource(FbxPropertyLocalMode::eInherit));
    EXPECT_EQ(vis.GetDouble(), 1.0);
    EXPECT_FALSE(vis.SetValueSource(FbxPropertyLocalMode::eInheritAlways));
}

// An object built on another object's table asks that object whether a value it
// inherits from there is a default.
TEST_F(PropertyRefTest, DefaultValueThroughTheTemplateSource) {
    FakeObject copy;
    copy.name = "Copy";
    copy.table = FbxPropertyTable::CreateInstanceTable(*a.table);
    copy.table->SetOwner(copy.AsObject());
    copy.templateSource = &a;
    EXPECT_EQ(copy.Root().GetTemplateOwner(), a.AsObject());
    EXPECT_TRUE(copy.Root().HasTemplateOwner());
    EXPECT_FALSE(a.Root().HasTemplateOwner());

    const FbxPropertyRef inherited = Of(copy, visibility);
    EXPECT_TRUE(inherited.HasDefaultValue());
    const double two = 2;
    ASSERT_TRUE(Of(a, visibility).SetValueTyped(&two, FbxValueType::Number, false));
    EXPECT_EQ(inherited.GetDouble(), 2.0);
    EXPECT_EQ(inherited.GetValueSource(), FbxPropertyValueSource::eInherited);
    EXPECT_TRUE(inherited.IsNotDirectlyInherited());
    EXPECT_FALSE(inherited.HasDefaultValue());
    // Without a source to ask, a value set further down the chain counts as a default.
    copy.templateSource = nullptr;
    EXPECT_TRUE(inherited.HasDefaultValue());
    copy.table.reset();
}

TEST_F(PropertyRefTest, StoringTellsTheOwnerBeforeAndAfter) {
    const FbxPropertyRef vis = Of(a, visibility);
    // With check, the inherited value again stores nothing: no type 1.
    EXPECT_FALSE(vis.SetValueTyped(&kOne, FbxValueType::Number, true));
    EXPECT_EQ(gEvents, Events{"A:p0"});
    gEvents.clear();
    const double two = 2;
    EXPECT_TRUE(vis.SetValueTyped(&two, FbxValueType::Number, true));
    EXPECT_EQ(gEvents, (Events{"A:p0", "A:p1"}));

    // A refusal stores nothing.
    gEvents.clear();
    a.refusePropertyEvent = 0;
    const double three = 3;
    EXPECT_FALSE(vis.SetValueTyped(&three, FbxValueType::Number, false));
    EXPECT_EQ(gEvents, Events{"A:p0"});
    a.refusePropertyEvent = -1;
    EXPECT_EQ(vis.GetDouble(), 2.0);

    // The answer of type 1 is the answer of the call.
    a.refusePropertyEvent = 1;
    EXPECT_FALSE(vis.SetValueTyped(&three, FbxValueType::Number, false));
    a.refusePropertyEvent = -1;
    EXPECT_EQ(vis.GetDouble(), 3.0);
}

TEST_F(PropertyRefTest, FailedReadsAnswerZeroAndEmpty) {
    const FbxPropertyRef vis = Of(a, visibility);
    const double two = 2;
    ASSERT_TRUE(vis.SetValueTyped(&two, FbxValueType::Number, false));
    a.refusePropertyEvent = 2;
    EXPECT_EQ(vis.GetFloat(), 0.0f);
    EXPECT_EQ(vis.GetDouble(), 0.0);
    EXPECT_TRUE(vis.GetStringValue().IsEmpty());
    EXPECT_EQ(vis.GetMatrix().ElementAt(0, 0), 0.0);
    EXPECT_EQ(vis.GetDistance().GetValue(), 0.0f);
    a.refusePropertyEvent = -1;

    // A value with no conversion to the asked type reads as a failure too.
    const FbxPropertyRef link =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(reference), "Link", "", false, nullptr);
    EXPECT_EQ(link.GetDouble(), 0.0);
    EXPECT_EQ(link.GetFloat(), 0.0f);
}

TEST_F(PropertyRefTest, CopyValueFrom) {
    const FbxPropertyRef from = Of(a, visibility);
    const FbxPropertyRef to = Of(b, visibility);
    const double four = 4;
    ASSERT_TRUE(from.SetValueTyped(&four, FbxValueType::Number, false));
    const double five = 5;
    ASSERT_TRUE(to.SetValueTyped(&five, FbxValueType::Number, false));
    gEvents.clear();

    // A source that refuses to be read leaves the destination as it was.
    a.refusePropertyEvent = 2;
    EXPECT_FALSE(to.CopyValueFrom(from));
    EXPECT_EQ(gEvents, Events{"A:p2"});
    a.refusePropertyEvent = -1;
    EXPECT_EQ(to.GetDouble(), 5.0);

    gEvents.clear();
    EXPECT_TRUE(to.CopyValueFrom(from));
    EXPECT_EQ(gEvents, (Events{"A:p2", "B:p0", "B:p1"}));
    EXPECT_EQ(to.GetDouble(), 4.0);
    EXPECT_TRUE(to.HasSameValue(from));
    EXPECT_FALSE(to.HasSameValue(Of(c, visibility)));

    // Value types must agree; references are never copied.
    EXPECT_FALSE(to.CopyValueFrom(Of(a, translation)));
    const FbxPropertyRef linkA =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(reference), "Link", "", false, nullptr);
    const FbxPropertyRef linkB =
        FbxPropertyRef::CreateDynamic(b.AsObject(), Type(reference), "Link", "", false, nullptr);
    EXPECT_FALSE(linkB.CopyValueFrom(linkA));
    EXPECT_FALSE(linkB.HasSameValue(linkA));
}

TEST_F(PropertyRefTest, Names) {
    EXPECT_STREQ(a.Root().GetNameText(), "A");
    EXPECT_STREQ(a.Root().GetName().Text(), "A");
    EXPECT_STREQ(FbxPropertyRef(classTemplate.get(), 0).GetNameText(), "FbxNode");
    const FbxPropertyRef lcl = Of(a, translation);
    EXPECT_STREQ(lcl.GetHierarchicalName().Text(), "Lcl Translation");
    const FbxPropertyRef x = FbxPropertyRef::CreateChildWithLabel(lcl, "X", Type(number), "");
    const FbxPropertyRef deep = FbxPropertyRef::CreateChildWithLabel(x, "Deep", Type(number), "");
    EXPECT_STREQ(x.GetHierarchicalName().Text(), "Lcl Translation|X");
    EXPECT_STREQ(deep.GetHierarchicalName().Text(), "Lcl Translation|X|Deep");
    EXPECT_TRUE(a.Root().FindByPath("Lcl Translation|X|Deep", "|", FbxNameMatch::eExact).IsSameAs(deep));
    EXPECT_TRUE(x.GetParent().IsSameAs(lcl));
}

TEST_F(PropertyRefTest, Limits) {
    const FbxPropertyRef label =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(text), "Label", "", false, nullptr);
    EXPECT_FALSE(label.LimitsAllowed());
    EXPECT_FALSE(label.SetLimits(0, 1));
    EXPECT_FALSE(label.HasLimitLow());
    EXPECT_FALSE(label.HasLimitHigh());

    const FbxPropertyRef weight =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(number), "Weight", "", false, nullptr);
    EXPECT_FALSE(weight.HasLimitLow());
    EXPECT_EQ(weight.GetLimitLow(), 0.0);
    EXPECT_EQ(weight.GetLimitHigh(), 0.0);
    EXPECT_TRUE(weight.SetLimits(-2, 1));
    EXPECT_EQ(weight.GetLimitLow(), -2.0);
    EXPECT_EQ(weight.GetLimitHigh(), 1.0);
    EXPECT_TRUE(FbxPropertyRef::CreateDynamic(a.AsObject(), Type(enumType), "Mode", "", false, nullptr)
                    .LimitsAllowed());
}

TEST_F(PropertyRefTest, CreateLikeCopiesDeclarationNotValue) {
    const FbxPropertyRef source =
        FbxPropertyRef::CreateDynamic(a.AsObject(), Type(enumType), "Mode", "Mode label", false, nullptr);
    ASSERT_TRUE(source.SetLimits(0, 10));
    ASSERT_TRUE(source.SetFlag(eFbxPropertyUserDefined | 0x80 | 0x800, true));
    for (const char* item : {"Off", "On", "Auto"}) source.AddEnumItem(item);
    const int32_t two = 2;
    ASSERT_TRUE(source.SetValueTyped(&two, FbxValueType::Enum, false));

    const FbxPropertyRef like = FbxPropertyRef::CreateLike(b.Root(), source, true);
    ASSERT_TRUE(like.IsValid());
    EXPECT_STREQ(like.GetNameText(), "Mode");
    EXPECT_TRUE(like.GetDataType() == Type(enumType));
    EXPECT_STREQ(like.GetLabel(false).Text(), "Mode label");
    EXPECT_EQ(like.GetLimitLow(), 0.0);
    EXPECT_EQ(like.GetLimitHigh(), 10.0);
    EXPECT_TRUE(like.TestFlag(eFbxPropertyUserDefined));
    EXPECT_FALSE(like.TestFlag(eFbxPropertyLockAll | eFbxPropertyMuteAll));
    ASSERT_EQ(like.GetEnumCount(), 3);
    EXPECT_STREQ(like.GetEnumItem(0), "Off");
    EXPECT_STREQ(like.GetEnumItem(2), "Auto");
    EXPECT_EQ(like.GetEnumItem(3), nullptr);
    int32_t value = -1;
    EXPECT_TRUE(like.GetValueTyped(&value, FbxValueType::Enum));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(FbxPropertyRef::CreateLike(b.Root(), source, true).IsSameAs(like));
    EXPECT_EQ(Of(a, visibility).GetEnumItem(0), nullptr);
}

TEST_F(PropertyRefTest, ConnectingTellsBothOwnersInStages) {
    // Object A becomes a source of object B.
    EXPECT_TRUE(b.Root().ConnectSourceObject(a.AsObject(), 0));
    EXPECT_EQ(gEvents, (Events{"A:c0/0 A", "B:c0/0 A", "A:c1/0 A", "B:c1/0 A", "A:c2/0 A", "B:c2/0 A"}));
    EXPECT_TRUE(b.Root().HasSourceObject(a.AsObject()));
    EXPECT_TRUE(a.Root().HasDestinationObject(b.AsObject()));
    EXPECT_EQ(b.Root().CountSources(), 1);
    EXPECT_TRUE(b.Root().GetSource(0).IsSameAs(a.Root()));
    EXPECT_TRUE(a.Root().GetDestination(0).IsSameAs(b.Root()));
    // A type word of 0 reaches the connection points as 6.
    const FbxPropertyLinkRecord* record = b.table->ResolveLinkRecord(0).record;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Point().GetSourceTypeAt(0), 6);

    gEvents.clear();
    EXPECT_TRUE(a.Root().DisconnectDestinationObject(b.AsObject()));
    EXPECT_EQ(gEvents, (Events{"A:c3/1 A", "B:c3/1 A", "A:c4/1 A", "B:c4/1 A", "A:c5/1 A", "B:c5/1 A"}));
    EXPECT_EQ(b.Root().CountSources(), 0);
}

TEST_F(PropertyRefTest, RefusalAtTheAskingStageChangesNothing) {
    a.refuseConnectionEvent = 0;
    EXPECT_FALSE(b.Root().ConnectSourceObject(a.AsObject(), 0));
    // The destination's owner is never asked.
    EXPECT_EQ(gEvents, Events{"A:c0/0 A"});
    EXPECT_FALSE(b.Root().HasSourceObject(a.AsObject()));
    a.refuseConnectionEvent = -1;

    gEvents.clear();
    b.refuseConnectionEvent = 0;
    EXPECT_FALSE(a.Root().ConnectDestinationObject(b.AsObject(), 1));
    EXPECT_EQ(gEvents, (Events{"A:c0/1 A", "B:c0/1 A"}));
    b.refuseConnectionEvent = -1;

    ASSERT_TRUE(a.Root().ConnectDestinationObject(b.AsObject(), 1));
    gEvents.clear();
    b.refuseConnectionEvent = 3;
    EXPECT_FALSE(b.Root().DisconnectSourceObject(a.AsObject()));
    EXPECT_EQ(gEvents, (Events{"A:c3/0 A", "B:c3/0 A"}));
    EXPECT_TRUE(b.Root().HasSourceObject(a.AsObject()));
    b.refuseConnectionEvent = -1;
    // The type word given keeps its bit 0x1 and gains 4.
    EXPECT_EQ(b.table->ResolveLinkRecord(0).record->Point().GetSourceTypeAt(0), 5);
}

TEST_F(PropertyRefTest, DisconnectAllGoesFromTheLast) {
    FakeObject d;
    MakeObject(d, "D");
    for (FakeObject* source : {&a, &b, &c}) ASSERT_TRUE(d.Root().ConnectSourceObject(source->AsObject(), 0));
    gEvents.clear();
    d.refuseConnectionEvent = -1;
    EXPECT_TRUE(d.Root().DisconnectAllSources());
    Events asks;
    for (const std::string& event : gEvents) {
        if (event.rfind("D:c3", 0) == 0) asks.push_back(event);
    }
    EXPECT_EQ(asks, (Events{"D:c3/0 C", "D:c3/0 B", "D:c3/0 A"}));
    EXPECT_EQ(d.Root().CountSources(), 0);

    // One refusal leaves that one connected and answers false.
    for (FakeObject* source : {&a, &b, &c}) ASSERT_TRUE(d.Root().ConnectSourceObject(source->AsObject(), 0));
    b.refuseConnectionEvent = 3;
    EXPECT_FALSE(d.Root().DisconnectAllSources());
    EXPECT_EQ(d.Root().CountSources(), 1);
    EXPECT_TRUE(d.Root().HasSourceObject(b.AsObject()));
    b.refuseConnectionEvent = -1;
}

// Without owners (class templates, data types) the filtered queries see every
// property that is not a root.
TEST(PropertyRefQueries, PropertyFilterAndNames) {
    FbxNamePool::Create();
    FbxOwned<FbxPropertyTable> number = FbxDataTypeRef::CreateTable("Number", FbxValueType::Number);
    FbxOwned<FbxPropertyTable> hub = FbxPropertyTable::CreateRootTable("Hub", FbxValueType{});
    FbxOwned<FbxPropertyTable> other = FbxPropertyTable::CreateRootTable("Other", FbxValueType{});
    const FbxPropertyRef hubRoot(hub.get(), 0);
    const FbxPropertyRef otherRoot(other.get(), 0);
    const FbxDataTypeRef type(number.get());
    const FbxPropertyRef in = FbxPropertyRef::CreateChildWithLabel(hubRoot, "In", type, "");
    const FbxPropertyRef first = FbxPropertyRef::CreateChildWithLabel(otherRoot, "Value", type, "");
    const FbxPropertyRef second = FbxPropertyRef::CreateChildWithLabel(otherRoot, "Value", type, "");

    ASSERT_TRUE(in.ConnectSource(otherRoot, 0));
    ASSERT_TRUE(in.ConnectSource(first, 0));
    ASSERT_TRUE(in.ConnectSource(second, 0));
    EXPECT_EQ(in.CountSources(), 3);
    EXPECT_EQ(in.GetSourcePropertyCount(), 2);
    EXPECT_TRUE(in.GetSourcePropertyAt(1).IsSameAs(second));
    EXPECT_FALSE(in.GetSourcePropertyAt(2).IsValid());
    EXPECT_EQ(first.GetDestinationPropertyCount(), 1);
    EXPECT_TRUE(first.FindDestinationPropertyByName("In", 0).IsSameAs(in));
    EXPECT_FALSE(first.FindDestinationPropertyByName("in", 0).IsValid());

    const FbxFilterHandle anyProperty = FbxObjectFilter::AnyProperty();
    EXPECT_TRUE(in.FindSourceByName(anyProperty, "Value", 0).IsSameAs(first));
    EXPECT_TRUE(in.FindSourceByName(anyProperty, "Value", 1).IsSameAs(second));
    EXPECT_TRUE(in.FindSourceByName(FbxFilterHandle(), "Other", 0).IsSameAs(otherRoot));
    EXPECT_TRUE(in.DisconnectSourcesMatching(anyProperty));
    EXPECT_EQ(in.CountSources(), 1);
    EXPECT_TRUE(in.HasSource(otherRoot));
}

TEST(PropertyRefQueries, DestroyRecursiveTakesTheSubtree) {
    FbxNamePool::Create();
    FbxOwned<FbxPropertyTable> number = FbxDataTypeRef::CreateTable("Number", FbxValueType::Number);
    FbxOwned<FbxPropertyTable> table = FbxPropertyTable::CreateRootTable("T", FbxValueType{});
    const FbxPropertyRef root(table.get(), 0);
    const FbxDataTypeRef type(number.get());
    const FbxPropertyRef top = FbxPropertyRef::CreateChildWithLabel(root, "Top", type, "");
    const FbxPropertyRef mid = FbxPropertyRef::CreateChildWithLabel(top, "Mid", type, "");
    FbxPropertyRef::CreateChildWithLabel(mid, "Leaf", type, "");
    const FbxPropertyRef keep = FbxPropertyRef::CreateChildWithLabel(root, "Keep", type, "");
    ASSERT_TRUE(keep.ConnectSource(mid, 0));

    EXPECT_TRUE(top.DestroyRecursive());
    EXPECT_FALSE(root.FindChildByName("Top", FbxNameMatch::eExact).IsValid());
    EXPECT_EQ(keep.CountSources(), 0);
    EXPECT_TRUE(root.FindChildByName("Keep", FbxNameMatch::eExact).IsSameAs(keep));
    EXPECT_TRUE(root.DestroyChildren());
    EXPECT_FALSE(root.GetFirstChild().IsValid());
}

}  // namespace
}  // namespace vuvuvu
