/*
 * Tests the property handle FbxPropertyRef end to end: lookup and creation, typed reads and
 * stores, inheritance through templates, names, limits, and connections with the events they
 * raise. The fixture builds data types, registers two classes and makes three objects named A, B
 * and C, whose class writes what its properties tell it into global logs. A test acts through a
 * handle, then compares the returned value and the logged order of events, often after telling one
 * object to refuse a given event code. Setup order matters: the type tables and global type
 * pointers must exist before the first object is made, because that object declares the shared
 * properties. The last two tests work on bare tables with no objects and no owners.
 */
#include "vuvuvu/objects/FbxPropertyRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vuvuvu/base/text/internal/FbxNamePool.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxDataType.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

namespace vuvuvu {
namespace {

// "name:p2" for a property event of type 2; "name:c0/1" for a connection event of
// type 0 and kind 1.
std::vector<std::string> gEvents;
// Per connection event heard: which end the hearer was told it owns ('s', 'd', '?').
std::string gToldEnds;
// The data types the owner class declares its properties with; the fixture makes them.
FbxPropertyTable* gNumberType = nullptr;
// Both pointers are borrowed from FbxOwned members of the fixture, so they are good only while a
// fixture is alive. SetUp sets them anew for each test, before the first Owner is made.
FbxPropertyTable* gVectorType = nullptr;

// An object class of the test's own: it declares "Lcl Translation" and
// "Visibility" with defaults, logs what its properties tell it and refuses one
// event type when asked to.
class Owner : public FbxObject {
public:
    // Filled by AddClassRecord in SetUp. Make instantiates through it, and its template table is
    // where the declared properties are looked up.
    static FbxClassHandle ClassId;
    using FbxObject::FbxObject;
    // The factory handed to AddClassRecord. It has to build an Owner, since Make casts the result
    // of Instantiate down to that type.
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Owner>(manager, name, source);
    }
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Runs its body for the first instance, which is A in the fixture. SetUp then finds both
    // properties by these exact names in the class template, so a rename here must be made there
    // too.
    void DeclareProperties(bool firstInstance) override {
        // Later instances read them from the class template.
        if (!firstInstance) return;
        const FbxPropertyRef root = RootProperty();
        const FbxPropertyRef translation =
            FbxPropertyRef::CreateChildWithLabel(root, "Lcl Translation", FbxDataTypeRef(gVectorType), "");
        const FbxPropertyRef visibility =
            FbxPropertyRef::CreateChildWithLabel(root, "Visibility", FbxDataTypeRef(gNumberType), "");
        // Tests read these numbers back as the inherited values: 1 and 3 for the first and last
        // components, and 1 for "Visibility".
        const double defaultTranslation[3] = {1, 2, 3};
        const double defaultVisibility = 1;
        // The last argument turns off the check against the present value, so the default is
        // stored whatever the property already answers.
        translation.SetValueTyped(defaultTranslation, FbxValueType::Vector, false);
        visibility.SetValueTyped(&defaultVisibility, FbxValueType::Number, false);
    }
    // Logs first and decides afterwards, so a refused event still shows up in gEvents. A refusal
    // also skips the base class handler, because the comparison on the left is false.
    bool OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) override {
        const auto code = static_cast<int32_t>(type);
        gEvents.push_back(std::string(GetName()) + ":p" + std::to_string(code));
        return refusePropertyEvent != code && FbxObject::OnPropertyEvent(type, property);
    }
    // The entry ends with the name of the source property, which for a root is its object's name.
    // When A becomes a source of B, B logs "B:c0/0 A" for the first stage.
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override {
        const auto code = static_cast<int32_t>(event.type);
        gEvents.push_back(std::string(GetName()) + ":c" + std::to_string(code) + "/" +
                          std::to_string(static_cast<int32_t>(event.kind)) + " " +
                          event.source->GetNameText());
        // Compares addresses, not property identity: the event must point at its own source or
        // destination member. Any other pointer is logged as '?' and fails the comparison in the
        // tests.
        gToldEnds += event.told == event.source ? 's' : event.told == event.destination ? 'd' : '?';
        return refuseConnectionEvent != code && FbxObject::OnConnectionEvent(event);
    }

    // The value -1 matches none of the codes the tests see, so nothing is refused. Tests put it
    // back before they go on, since a refusal left in place would also affect later calls:
    // refusing code 2, for instance, makes plain reads answer zero.
    int32_t refusePropertyEvent = -1;
    int32_t refuseConnectionEvent = -1;
};
FbxClassHandle Owner::ClassId;

// Gives each test fresh objects A, B and C of class Owner, handles to the two declared properties
// in the class template, and empty logs.
class PropertyRefTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes ahead of the first named table, here and in the tests that do without the fixture.
        FbxNamePool::Create();
        number = FbxDataTypeRef::CreateTable("Number", FbxValueType::Number);
        vector = FbxDataTypeRef::CreateTable("Vector", FbxValueType::Vector);
        text = FbxDataTypeRef::CreateTable("KString", FbxValueType::String);
        enumType = FbxDataTypeRef::CreateTable("Enum", FbxValueType::Enum);
        reference = FbxDataTypeRef::CreateTable("object", FbxValueType::Reference);
        // Must be set before the first Make below, because the first instance declares its
        // properties with these types.
        gNumberType = number.get();
        gVectorType = vector.get();

        // The base class is registered first because its handle is passed as the parent of the
        // next one.
        FbxObject::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxObject", FbxClassHandle(), FbxObject::Allocate, "Object");
        // The name "FbxNode" given here is what the root of the class template answers as its
        // name; the Names test relies on it.
        Owner::ClassId =
            mRegistry.AddClassRecord(mTypes, "FbxNode", FbxObject::ClassId, Owner::Allocate, "Model");
        a = Make("A");
        b = Make("B");
        c = Make("C");
        // Taken after the objects are made: the declarations that the lookups below need are
        // written when the first instance comes into being.
        classTemplate = Owner::ClassId.TemplateTable();
        const FbxPropertyRef root(classTemplate, 0);
        translation = root.FindChildByName("Lcl Translation", FbxNameMatch::eExact);
        visibility = root.FindChildByName("Visibility", FbxNameMatch::eExact);
        // Drops whatever was logged while the objects were being made, so a test can compare the
        // whole log with what it caused itself.
        gEvents.clear();
        gToldEnds.clear();
    }
    // Destroys the objects while their classes are still registered and the type tables still
    // stand; the fixture's members go only after this returns. FbxObject::ClassId is a static that
    // outlives the fixture, so it is reset by hand.
    void TearDown() override {
        // Latest first: an object built on another's table goes before it.
        for (auto it = mLive.rbegin(); it != mLive.rend(); ++it) FbxObject::Destroy(*it);
        FbxObjectFilterCache::Destroy();
        mRegistry.UnregisterClasses();
        FbxObject::ClassId.Reset();
    }

    // Without a source the new object inherits from the class template; with one, its table is
    // built on the source's table. The object is listed in mLive and destroyed by TearDown, so a
    // test must not destroy it itself.
    Owner* Make(const char* name, const FbxObject* source = nullptr) {
        FbxObject* object = Owner::ClassId.Instantiate(nullptr, name, source);
        object->SetRuntimeClassHandle(Owner::ClassId);
        mLive.push_back(object);
        return static_cast<Owner*>(object);
    }
    // The returned handle wraps a bare pointer; the fixture's member stays the owner of the table.
    static FbxDataTypeRef Type(const FbxOwned<FbxPropertyTable>& table) {
        return FbxDataTypeRef(table.get());
    }
    // Aims a template property at one object by pairing the object's table with the same id. Of(a,
    // visibility) therefore reads the template's 1 until A stores a value of its own, and a store
    // through it leaves B alone.
    static FbxPropertyRef Of(const FbxObject* object, const FbxPropertyRef& declared) {
        return FbxPropertyRef(object->GetPropertyTable(), declared.GetId());
    }

    // Listed first on purpose of lifetime: members are destroyed in reverse order, so the type
    // tables outlast the registry and the class tree declared after them.
    FbxOwned<FbxPropertyTable> number, vector, text, enumType, reference;
    FbxClassRegistry mRegistry;
    FbxClassTypeTree mTypes;
    // Objects in the order they were made. TearDown walks it backwards, which puts a copy before
    // the object it was built on.
    std::vector<FbxObject*> mLive;
    FbxPropertyTable* classTemplate = nullptr;
    // These handles point into the class template, not into an object. Reading them directly
    // raises no event; use Of to reach the property of A, B or C.
    FbxPropertyRef translation, visibility;
    Owner* a = nullptr;
    Owner* b = nullptr;
    Owner* c = nullptr;
};

using Events = std::vector<std::string>;

// A default-made handle can be asked anything: lookups answer empty handles, stores and
// connections answer false, and no event goes out.
TEST_F(PropertyRefTest, InvalidHandleAnswersNone) {
    const FbxPropertyRef none;
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.GetTable(), nullptr);
    EXPECT_EQ(none.GetId(), -1);
    EXPECT_TRUE(none.IsSameAs(FbxPropertyRef()));
    EXPECT_TRUE(none.IsDifferentFrom(a->RootProperty()));
    double value = 5;
    EXPECT_FALSE(none.GetValueTyped(&value, FbxValueType::Number));
    EXPECT_FALSE(none.SetValueTyped(&value, FbxValueType::Number, false));
    // The failed read left the caller's variable alone, so 5 is still there.
    EXPECT_EQ(value, 5);
    EXPECT_STREQ(none.GetNameText(), "");
    EXPECT_FALSE(none.GetParent().IsValid());
    EXPECT_FALSE(none.ConnectSource(a->RootProperty(), 0));
    EXPECT_FALSE(none.GetDataType().IsValid());
    EXPECT_EQ(none.GetDataType().GetValueType(), FbxValueType{});
    // An empty handle counts as holding its default, so a true answer here does not prove that a
    // property exists.
    EXPECT_TRUE(none.HasDefaultValue());
    // Starts as true so that the false seen afterwards proves the call wrote it, even though it
    // had no parent to search.
    bool found = true;
    EXPECT_FALSE(FbxPropertyRef::FindOrCreate(none, Type(number), "X", "", true, &found).IsValid());
    EXPECT_FALSE(found);
    EXPECT_TRUE(gEvents.empty());
}

// A handle made of a table and an id is valid only while the table's chain holds
// the id: not for an id nobody handed out, another object's own property, or one
// destroyed since.
TEST_F(PropertyRefTest, HandleOfAnIdTheTableDoesNotHoldIsInvalid) {
    const FbxPropertyRef othersOwn =
        FbxPropertyRef::CreateDynamic(b, Type(number), "Weight", "", false, nullptr);
    ASSERT_TRUE(othersOwn.IsValid());
    const FbxPropertyRef destroyed =
        FbxPropertyRef::CreateDynamic(a, Type(number), "Gone", "", false, nullptr);
    ASSERT_TRUE(destroyed.IsValid());
    // The id has to be one that A's table really handed out and then dropped. Should B's "Weight"
    // carry the same number, the loop still holds, because A's entry is gone by then.
    ASSERT_TRUE(destroyed.DestroyEntry());
    struct HeldNever {
        const char* what;
        int32_t id;
    };
    for (const HeldNever& never :
         {HeldNever{"below -1", -2}, HeldNever{"far below", -1000000}, HeldNever{"far above", 1000000},
          HeldNever{"the largest", INT32_MAX}, HeldNever{"another object's own", othersOwn.GetId()},
          HeldNever{"destroyed", destroyed.GetId()}}) {
        // Making a handle from a bad id is allowed; it is the questions put to it that must answer
        // false, without touching the value passed in.
        const FbxPropertyRef handle(a->GetPropertyTable(), never.id);
        EXPECT_FALSE(handle.IsValid()) << never.what;
        EXPECT_FALSE(handle.HasEntry()) << never.what;
        double value = 5;
        EXPECT_FALSE(handle.GetValueTyped(&value, FbxValueType::Number)) << never.what;
    }
    // What the table holds, its own or through its template, stays valid.
    EXPECT_TRUE(FbxPropertyRef(a->GetPropertyTable(), 0).IsValid());
    // A holds no value of its own here, so this id is found through the template.
    EXPECT_TRUE(Of(a, visibility).IsValid());
    EXPECT_TRUE(visibility.IsValid());
}

// The fifth argument of CreateDynamic decides whether an existing property of that name is
// returned, and the last one reports whether that happened.
TEST_F(PropertyRefTest, CreateAndFind) {
    bool found = true;
    const FbxPropertyRef weight =
        FbxPropertyRef::CreateDynamic(a, Type(number), "Weight", "Mass", true, &found);
    ASSERT_TRUE(weight.IsValid());
    EXPECT_FALSE(found);
    EXPECT_EQ(weight.GetTable(), a->GetPropertyTable());
    EXPECT_STREQ(weight.GetLabel(false).Text(), "Mass");
    EXPECT_EQ(weight.GetValueType(), FbxValueType::Number);
    EXPECT_TRUE(weight.GetDataType() == Type(number));
    EXPECT_STREQ(weight.GetDataType().GetNameText(), "Number");

    // Found by exact name whatever the data type asked for.
    const FbxPropertyRef again = FbxPropertyRef::CreateDynamic(a, Type(text), "Weight", "", true, &found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(again.IsSameAs(weight));
    // Differs from "Weight" in case alone. The search for an existing property is exact, so a
    // second property is made.
    const FbxPropertyRef other = FbxPropertyRef::CreateDynamic(a, Type(text), "weight", "", true, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(other.IsDifferentFrom(weight));
    // With the reuse argument false no search is made, so A now holds two properties named
    // "Weight" besides the one named "weight".
    const FbxPropertyRef twin = FbxPropertyRef::CreateDynamic(a, Type(number), "Weight", "", false, &found);
    EXPECT_FALSE(found);
    EXPECT_TRUE(twin.IsValid() && twin.IsDifferentFrom(weight));
    // Among properties of the same name the one made first is found, so the twin is not reachable
    // by name. Ignoring case, three properties match and the first still wins.
    EXPECT_TRUE(a->RootProperty().FindChildByName("Weight", FbxNameMatch::eExact).IsSameAs(weight));
    EXPECT_TRUE(a->RootProperty().FindChildByName("WEIGHT", FbxNameMatch::eIgnoreCase).IsSameAs(weight));
    // Both properties named exactly "Weight" are numbers, so asking for the text type finds
    // nothing; the lower-case one below is text and is found.
    EXPECT_FALSE(a->RootProperty().FindChildOfType("Weight", Type(text), FbxNameMatch::eExact).IsValid());
    EXPECT_TRUE(
        a->RootProperty().FindChildOfType("weight", Type(text), FbxNameMatch::eExact).IsSameAs(other));

    // With no object to hold it, or no data type to give it, a property is not made and the answer
    // is an empty handle.
    EXPECT_FALSE(FbxPropertyRef::CreateDynamic(nullptr, Type(number), "X", "", false, nullptr).IsValid());
    EXPECT_FALSE(
        FbxPropertyRef::CreateChildWithLabel(a->RootProperty(), "X", FbxDataTypeRef(), "").IsValid());
    // Passing true lets an empty label fall back to the name: the twin answers "Weight" with true
    // and an empty text with false.
    EXPECT_STREQ(weight.GetLabel(true).Text(), "Mass");
    EXPECT_STREQ(twin.GetLabel(true).Text(), "Weight");
    EXPECT_STREQ(twin.GetLabel(false).Text(), "");
    // The owner's table holds them; the class template does not.
    EXPECT_FALSE(FbxPropertyRef(classTemplate, 0).FindChildByName("Weight", FbxNameMatch::eExact).IsValid());
    EXPECT_EQ(weight.GetOwner(), a);
    EXPECT_EQ(FbxPropertyRef(classTemplate, 0).GetOwner(), nullptr);
}

// The value lies in the class template, yet the event goes to A, whose handle was used, and it
// goes out once for the whole vector of three.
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
    a->SetObjectFlags(FbxObject::eInitialized, false);
    // The read itself still works and gives 1; clearing the flag silences just the event.
    EXPECT_EQ(Of(a, visibility).GetFloat(), 1.0f);
    EXPECT_TRUE(gEvents.empty());
}

// Values are stored in the property's own type and converted on the way in and out.
TEST_F(PropertyRefTest, TypedValuesConvert) {
    const FbxPropertyRef vis = Of(a, visibility);
    const double half = 2.5;
    EXPECT_TRUE(vis.SetValueTyped(&half, FbxValueType::Number, true));
    EXPECT_EQ(vis.GetFloat(), 2.5f);
    int32_t asInt = 0;
    EXPECT_TRUE(vis.GetValueTyped(&asInt, FbxValueType::Integer));
    // The stored 2.5 comes back as 2 when asked for as an integer, while the property itself still
    // holds 2.5.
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
    // Going back to inheriting gives up A's own 7, so the next read finds the template's 1 again.
    EXPECT_TRUE(vis.SetValueSource(FbxPropertyLocalMode::eInherit));
    EXPECT_EQ(vis.GetDouble(), 1.0);
    EXPECT_FALSE(vis.SetValueSource(FbxPropertyLocalMode::eInheritAlways));
}

// A number read takes the object's own value where it holds one (a vector's first
// component), reads past an own entry that holds no value, and converts a value
// that is no double, as a read of the number type does.
TEST_F(PropertyRefTest, NumberReadsOfOwnAndInheritedValues) {
    const FbxPropertyRef move = Of(a, translation);
    // Read as a number, the inherited vector {1, 2, 3} gives its first component. After {4, 5, 6}
    // is stored on A the same read gives 4, and B still gives 1.
    EXPECT_EQ(move.GetDouble(), 1.0);
    const double to[3] = {4, 5, 6};
    EXPECT_TRUE(move.SetValueTyped(to, FbxValueType::Vector, false));
    EXPECT_EQ(move.GetDouble(), 4.0);
    EXPECT_EQ(Of(b, translation).GetDouble(), 1.0);

    const FbxPropertyRef vis = Of(a, visibility);
    // Setting a flag gives A an entry of its own without a value in it. The value source must stay
    // inherited, and the read must go on to the template for its 1.
    EXPECT_TRUE(vis.SetFlag(eFbxPropertyHidden, true));
    EXPECT_EQ(vis.GetValueSource(), FbxPropertyValueSource::eInherited);
    EXPECT_EQ(vis.GetDouble(), 1.0);

    // An enum is stored as an integer, so both ways of reading a number must convert the 2 and
    // agree on 2.0.
    const FbxPropertyRef mode = FbxPropertyRef::CreateDynamic(a, Type(enumType), "Mode", "", false, nullptr);
    const int32_t second = 2;
    EXPECT_TRUE(mode.SetValueTyped(&second, FbxValueType::Enum, false));
    double asNumber = 0.0;
    EXPECT_TRUE(mode.GetValueTyped(&asNumber, FbxValueType::Number));
    EXPECT_EQ(asNumber, 2.0);
    EXPECT_EQ(mode.GetDouble(), 2.0);
}

// An object built on another object's table asks that object whether a value it
// inherits from there is a default.
TEST_F(PropertyRefTest, DefaultValueThroughTheTemplateSource) {
    // The chain is now Copy, then A, then the class template. A's own template has no owning
    // object, which is why A answers that it has no template owner.
    Owner* copy = Make("Copy", a);
    EXPECT_EQ(copy->GetPropertyTable()->GetTemplate(), a->GetPropertyTable());
    EXPECT_EQ(copy->RootProperty().GetTemplateOwner(), a);
    EXPECT_TRUE(copy->RootProperty().HasTemplateOwner());
    EXPECT_FALSE(a->RootProperty().HasTemplateOwner());

    const FbxPropertyRef inherited = Of(copy, visibility);
    EXPECT_TRUE(inherited.HasDefaultValue());
    const double two = 2;
    // Storing on A changes what Copy reads, from 1 to 2, although Copy itself holds nothing. Since
    // 2 is a value set on A and not A's default, Copy stops reporting a default as well.
    ASSERT_TRUE(Of(a, visibility).SetValueTyped(&two, FbxValueType::Number, false));
    EXPECT_EQ(inherited.GetDouble(), 2.0);
    EXPECT_EQ(inherited.GetValueSource(), FbxPropertyValueSource::eInherited);
    EXPECT_TRUE(inherited.IsNotDirectlyInherited());
    EXPECT_FALSE(inherited.HasDefaultValue());
    // Without a source to ask (the table in between has no owner for a moment), a
    // value set further down the chain counts as a default.
    a->GetPropertyTable()->SetOwner(nullptr);
    EXPECT_TRUE(inherited.HasDefaultValue());
    // Put back before TearDown, which destroys A.
    a->GetPropertyTable()->SetOwner(a);
}

// Event type 0 asks the owner before a store, and type 1 tells it once the value is in place.
TEST_F(PropertyRefTest, StoringTellsTheOwnerBeforeAndAfter) {
    const FbxPropertyRef vis = Of(a, visibility);
    // With check, the inherited value again stores nothing: no type 1.
    const double one = 1;
    // The owner is asked even when nothing ends up being stored, and the call answers false
    // although nobody refused. A false from a checked store can therefore mean that the value was
    // already there.
    EXPECT_FALSE(vis.SetValueTyped(&one, FbxValueType::Number, true));
    EXPECT_EQ(gEvents, Events{"A:p0"});
    gEvents.clear();
    const double two = 2;
    EXPECT_TRUE(vis.SetValueTyped(&two, FbxValueType::Number, true));
    EXPECT_EQ(gEvents, (Events{"A:p0", "A:p1"}));

    // A refusal stores nothing.
    gEvents.clear();
    a->refusePropertyEvent = 0;
    const double three = 3;
    EXPECT_FALSE(vis.SetValueTyped(&three, FbxValueType::Number, false));
    EXPECT_EQ(gEvents, Events{"A:p0"});
    a->refusePropertyEvent = -1;
    // The refused 3 never reached the property, so it still holds the 2 from before.
    EXPECT_EQ(vis.GetDouble(), 2.0);

    // The answer of type 1 is the answer of the call.
    a->refusePropertyEvent = 1;
    // Type 1 goes out after the value is stored, so its refusal turns the answer to false but
    // undoes nothing: the next read finds 3.
    EXPECT_FALSE(vis.SetValueTyped(&three, FbxValueType::Number, false));
    a->refusePropertyEvent = -1;
    EXPECT_EQ(vis.GetDouble(), 3.0);
}

// These readers return the value itself and have no way to report failure, so a refused read looks
// the same as a stored zero or empty text. GetValueTyped is the call that tells them apart.
TEST_F(PropertyRefTest, FailedReadsAnswerZeroAndEmpty) {
    const FbxPropertyRef vis = Of(a, visibility);
    const double two = 2;
    ASSERT_TRUE(vis.SetValueTyped(&two, FbxValueType::Number, false));
    a->refusePropertyEvent = 2;
    EXPECT_EQ(vis.GetFloat(), 0.0f);
    EXPECT_EQ(vis.GetDouble(), 0.0);
    EXPECT_TRUE(vis.GetStringValue().IsEmpty());
    // A failed matrix read gives a zero in the corner, so it is not the identity matrix.
    EXPECT_EQ(vis.GetMatrix().ElementAt(0, 0), 0.0);
    EXPECT_EQ(vis.GetDistance().GetValue(), 0.0f);
    a->refusePropertyEvent = -1;

    // A value with no conversion to the asked type reads as a failure too.
    const FbxPropertyRef link = FbxPropertyRef::CreateDynamic(a, Type(reference), "Link", "", false, nullptr);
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
    a->refusePropertyEvent = 2;
    // The source is read before the destination's owner is asked, so B hears nothing when A
    // refuses, and its 5 stays.
    EXPECT_FALSE(to.CopyValueFrom(from));
    EXPECT_EQ(gEvents, Events{"A:p2"});
    a->refusePropertyEvent = -1;
    EXPECT_EQ(to.GetDouble(), 5.0);

    gEvents.clear();
    // The full order is read A, ask B, store, tell B.
    EXPECT_TRUE(to.CopyValueFrom(from));
    EXPECT_EQ(gEvents, (Events{"A:p2", "B:p0", "B:p1"}));
    EXPECT_EQ(to.GetDouble(), 4.0);
    EXPECT_TRUE(to.HasSameValue(from));
    // C still inherits 1 while B now holds 4.
    EXPECT_FALSE(to.HasSameValue(Of(c, visibility)));

    // Value types must agree; references are never copied.
    EXPECT_FALSE(to.CopyValueFrom(Of(a, translation)));
    const FbxPropertyRef linkA =
        FbxPropertyRef::CreateDynamic(a, Type(reference), "Link", "", false, nullptr);
    const FbxPropertyRef linkB =
        FbxPropertyRef::CreateDynamic(b, Type(reference), "Link", "", false, nullptr);
    EXPECT_FALSE(linkB.CopyValueFrom(linkA));
    // Both links are unset, yet they do not compare as equal: references are left out of
    // comparison as well as copying.
    EXPECT_FALSE(linkB.HasSameValue(linkA));
}

TEST_F(PropertyRefTest, Names) {
    // A root property answers with its object's name, or with the registered class name when the
    // table is a class template.
    EXPECT_STREQ(a->RootProperty().GetNameText(), "A");
    EXPECT_STREQ(a->RootProperty().GetName().Text(), "A");
    EXPECT_STREQ(FbxPropertyRef(classTemplate, 0).GetNameText(), "FbxNode");
    const FbxPropertyRef lcl = Of(a, translation);
    // The hierarchical name starts below the root, so "A" is no part of it.
    EXPECT_STREQ(lcl.GetHierarchicalName().Text(), "Lcl Translation");
    // The parent is a property A merely inherits, yet children can be made under it from A's
    // handle.
    const FbxPropertyRef x = FbxPropertyRef::CreateChildWithLabel(lcl, "X", Type(number), "");
    const FbxPropertyRef deep = FbxPropertyRef::CreateChildWithLabel(x, "Deep", Type(number), "");
    EXPECT_STREQ(x.GetHierarchicalName().Text(), "Lcl Translation|X");
    EXPECT_STREQ(deep.GetHierarchicalName().Text(), "Lcl Translation|X|Deep");
    // The path is relative to the property searched from, and the separator passed must be the one
    // the path uses.
    EXPECT_TRUE(
        a->RootProperty().FindByPath("Lcl Translation|X|Deep", "|", FbxNameMatch::eExact).IsSameAs(deep));
    EXPECT_TRUE(x.GetParent().IsSameAs(lcl));
}

// Whether limits can be set depends on the data type: text refuses them, while numbers and enums
// take them.
TEST_F(PropertyRefTest, Limits) {
    const FbxPropertyRef label = FbxPropertyRef::CreateDynamic(a, Type(text), "Label", "", false, nullptr);
    EXPECT_FALSE(label.LimitsAllowed());
    EXPECT_FALSE(label.SetLimits(0, 1));
    EXPECT_FALSE(label.HasLimitLow());
    EXPECT_FALSE(label.HasLimitHigh());

    const FbxPropertyRef weight =
        FbxPropertyRef::CreateDynamic(a, Type(number), "Weight", "", false, nullptr);
    EXPECT_FALSE(weight.HasLimitLow());
    // A limit that was never set reads as 0, so HasLimitLow is needed to tell it from a real limit
    // of 0.
    EXPECT_EQ(weight.GetLimitLow(), 0.0);
    EXPECT_EQ(weight.GetLimitHigh(), 0.0);
    EXPECT_TRUE(weight.SetLimits(-2, 1));
    EXPECT_EQ(weight.GetLimitLow(), -2.0);
    EXPECT_EQ(weight.GetLimitHigh(), 1.0);
    EXPECT_TRUE(FbxPropertyRef::CreateDynamic(a, Type(enumType), "Mode", "", false, nullptr).LimitsAllowed());
}

// The copy takes over type, label, limits, enum items and the user-defined flag, but starts
// without the source's value.
TEST_F(PropertyRefTest, CreateLikeCopiesDeclarationNotValue) {
    const FbxPropertyRef source =
        FbxPropertyRef::CreateDynamic(a, Type(enumType), "Mode", "Mode label", false, nullptr);
    ASSERT_TRUE(source.SetLimits(0, 10));
    ASSERT_TRUE(source.SetFlag(eFbxPropertyUserDefined | 0x80 | 0x800, true));
    for (const char* item : {"Off", "On", "Auto"}) source.AddEnumItem(item);
    const int32_t two = 2;
    ASSERT_TRUE(source.SetValueTyped(&two, FbxValueType::Enum, false));

    const FbxPropertyRef like = FbxPropertyRef::CreateLike(b->RootProperty(), source, true);
    ASSERT_TRUE(like.IsValid());
    EXPECT_STREQ(like.GetNameText(), "Mode");
    EXPECT_TRUE(like.GetDataType() == Type(enumType));
    EXPECT_STREQ(like.GetLabel(false).Text(), "Mode label");
    EXPECT_EQ(like.GetLimitLow(), 0.0);
    EXPECT_EQ(like.GetLimitHigh(), 10.0);
    EXPECT_TRUE(like.TestFlag(eFbxPropertyUserDefined));
    // The lock and mute bits stay behind.
    EXPECT_FALSE(like.TestFlag(eFbxPropertyLockAll | eFbxPropertyMuteAll));
    ASSERT_EQ(like.GetEnumCount(), 3);
    EXPECT_STREQ(like.GetEnumItem(0), "Off");
    EXPECT_STREQ(like.GetEnumItem(2), "Auto");
    // Valid indexes run from 0 to count minus 1; 3 of 3 answers null, and so does a property that
    // has no items at all.
    EXPECT_EQ(like.GetEnumItem(3), nullptr);
    // Starts at -1 so that the 0 read below must come from the property. The source holds 2, so 0
    // also shows the value was not copied.
    int32_t value = -1;
    EXPECT_TRUE(like.GetValueTyped(&value, FbxValueType::Enum));
    EXPECT_EQ(value, 0);
    // With the last argument true, a second call finds "Mode" in B and returns it without making a
    // twin.
    EXPECT_TRUE(FbxPropertyRef::CreateLike(b->RootProperty(), source, true).IsSameAs(like));
    EXPECT_EQ(Of(a, visibility).GetEnumItem(0), nullptr);
}

// A connection runs in three stages: 0 asks, 1 and 2 follow. Within a stage the source's owner
// hears it first, then the destination's, before the next stage starts. Disconnecting does the
// same with 3, 4 and 5.
TEST_F(PropertyRefTest, ConnectingTellsBothOwnersInStages) {
    // Object A becomes a source of object B.
    EXPECT_TRUE(b->RootProperty().ConnectSourceObject(a, 0));
    EXPECT_EQ(gEvents, (Events{"A:c0/0 A", "B:c0/0 A", "A:c1/0 A", "B:c1/0 A", "A:c2/0 A", "B:c2/0 A"}));
    EXPECT_TRUE(b->RootProperty().HasSourceObject(a));
    EXPECT_TRUE(a->RootProperty().HasDestinationObject(b));
    EXPECT_EQ(b->RootProperty().CountSources(), 1);
    EXPECT_TRUE(b->RootProperty().GetSource(0).IsSameAs(a->RootProperty()));
    EXPECT_TRUE(a->RootProperty().GetDestination(0).IsSameAs(b->RootProperty()));
    // A type word of 0 reaches the connection points as 6.
    const FbxPropertyLinkRecord* record =
        FbxPropertyLinkRecord::Of(b->GetPropertyTable()->ResolveLinkRecord(0).record);
    ASSERT_NE(record, nullptr);
    // Here 6 is 4 plus 2. A word given with bit 0x1 arrives as 4 plus 1 instead, as the refusal
    // test below shows.
    EXPECT_EQ(record->Point().GetSourceTypeAt(0), 6);

    gEvents.clear();
    // Disconnecting from the source's side logs kind 1; doing it from the destination's side, as
    // other tests do, logs kind 0.
    EXPECT_TRUE(a->RootProperty().DisconnectDestinationObject(b));
    EXPECT_EQ(gEvents, (Events{"A:c3/1 A", "B:c3/1 A", "A:c4/1 A", "B:c4/1 A", "A:c5/1 A", "B:c5/1 A"}));
    EXPECT_EQ(b->RootProperty().CountSources(), 0);
}

TEST_F(PropertyRefTest, HasSourceWhateverRecordsTheEndsHold) {
    // C's root gets a record of its own by a connection elsewhere; A's root has none.
    ASSERT_TRUE(c->RootProperty().ConnectDestinationObject(b, 0));
    // Gives a link record to A's "Visibility" but not to A's root, which the second case below
    // depends on.
    ASSERT_TRUE(Of(a, visibility).ConnectSourceProperty(Of(c, visibility)));
    const struct {
        FbxPropertyRef destination, source;
        bool expected;
    } cases[] = {
        {b->RootProperty(), a->RootProperty(), false},  // the source never connected
        {a->RootProperty(), c->RootProperty(), false},  // the destination never connected
        {Of(a, visibility), c->RootProperty(), false},  // both connected, not to each other
        {b->RootProperty(), c->RootProperty(), true},  {Of(a, visibility), Of(c, visibility), true},
        {b->RootProperty(), FbxPropertyRef(), false},  {FbxPropertyRef(), c->RootProperty(), false},
    };
    // An end without a link record, an empty handle and two ends linked elsewhere must all simply
    // answer false.
    for (const auto& each : cases) EXPECT_EQ(each.destination.HasSource(each.source), each.expected);
}

TEST_F(PropertyRefTest, EachOwnerIsToldTheEndItOwns) {
    // Handlers skip looking up their own end's owner: it must be the end told.
    ASSERT_TRUE(b->RootProperty().ConnectSourceObject(a, 0));
    // Three stages, each told to the source's owner and then the destination's, make three "sd"
    // pairs.
    EXPECT_EQ(gToldEnds, "sdsdsd");
    gToldEnds.clear();
    // One owner at both ends hears each stage once per end, told each in turn.
    ASSERT_TRUE(Of(a, visibility).ConnectSourceProperty(Of(a, translation)));
    EXPECT_EQ(gToldEnds, "sdsdsd");
    gToldEnds.clear();
    ASSERT_TRUE(a->RootProperty().DisconnectDestinationObject(b));
    EXPECT_EQ(gToldEnds, "sdsdsd");
}

// Each owner can stop a change at the asking stage, which is 0 for connecting and 3 for
// disconnecting. The first refusal ends the call before any later stage is sent.
TEST_F(PropertyRefTest, RefusalAtTheAskingStageChangesNothing) {
    a->refuseConnectionEvent = 0;
    EXPECT_FALSE(b->RootProperty().ConnectSourceObject(a, 0));
    // The destination's owner is never asked.
    EXPECT_EQ(gEvents, Events{"A:c0/0 A"});
    EXPECT_FALSE(b->RootProperty().HasSourceObject(a));
    a->refuseConnectionEvent = -1;

    gEvents.clear();
    b->refuseConnectionEvent = 0;
    // Here A agrees and B refuses, so both hear stage 0, and neither hears stage 1 or 2.
    EXPECT_FALSE(a->RootProperty().ConnectDestinationObject(b, 1));
    EXPECT_EQ(gEvents, (Events{"A:c0/1 A", "B:c0/1 A"}));
    b->refuseConnectionEvent = -1;

    ASSERT_TRUE(a->RootProperty().ConnectDestinationObject(b, 1));
    gEvents.clear();
    b->refuseConnectionEvent = 3;
    EXPECT_FALSE(b->RootProperty().DisconnectSourceObject(a));
    EXPECT_EQ(gEvents, (Events{"A:c3/0 A", "B:c3/0 A"}));
    // A refused disconnect keeps the link whole, including its type word, which is read back
    // below.
    EXPECT_TRUE(b->RootProperty().HasSourceObject(a));
    b->refuseConnectionEvent = -1;
    // The type word given keeps its bit 0x1 and gains 4.
    EXPECT_EQ(FbxPropertyLinkRecord::Of(b->GetPropertyTable()->ResolveLinkRecord(0).record)
                  ->Point()
                  .GetSourceTypeAt(0),
              5);
}

TEST_F(PropertyRefTest, DisconnectAllGoesFromTheLast) {
    Owner* d = Make("D");
    for (Owner* source : {a, b, c}) ASSERT_TRUE(d->RootProperty().ConnectSourceObject(source, 0));
    gEvents.clear();
    d->refuseConnectionEvent = -1;
    EXPECT_TRUE(d->RootProperty().DisconnectAllSources());
    Events asks;
    // Keeps just the questions D is asked, one per source, and so drops the other owners' entries
    // and stages 4 and 5. Calling rfind with position 0 tests for a prefix.
    for (const std::string& event : gEvents) {
        if (event.rfind("D:c3", 0) == 0) asks.push_back(event);
    }
    // The sources were connected as A, B, C and are asked about in reverse. Going down from the
    // last index, a removal does not shift the places still to be visited.
    EXPECT_EQ(asks, (Events{"D:c3/0 C", "D:c3/0 B", "D:c3/0 A"}));
    EXPECT_EQ(d->RootProperty().CountSources(), 0);

    // One refusal leaves that one connected and answers false.
    for (Owner* source : {a, b, c}) ASSERT_TRUE(d->RootProperty().ConnectSourceObject(source, 0));
    b->refuseConnectionEvent = 3;
    EXPECT_FALSE(d->RootProperty().DisconnectAllSources());
    // B's refusal does not end the walk: A comes after B in this order and is disconnected all the
    // same.
    EXPECT_EQ(d->RootProperty().CountSources(), 1);
    EXPECT_TRUE(d->RootProperty().HasSourceObject(b));
    b->refuseConnectionEvent = -1;
}

// Without owners (class templates, data types) the filtered queries see every
// property that is not a root.
TEST(PropertyRefQueries, PropertyFilterAndNames) {
    // These tests have no fixture, so they set up the name pool themselves.
    FbxNamePool::Create();
    // Declared before the tables whose properties use this type, so it is destroyed after them.
    FbxOwned<FbxPropertyTable> number = FbxDataTypeRef::CreateTable("Number", FbxValueType::Number);
    FbxOwned<FbxPropertyTable> hub = FbxPropertyTable::CreateRootTable("Hub", FbxValueType{});
    FbxOwned<FbxPropertyTable> other = FbxPropertyTable::CreateRootTable("Other", FbxValueType{});
    const FbxPropertyRef hubRoot(hub.get(), 0);
    const FbxPropertyRef otherRoot(other.get(), 0);
    const FbxDataTypeRef type(number.get());
    const FbxPropertyRef in = FbxPropertyRef::CreateChildWithLabel(hubRoot, "In", type, "");
    const FbxPropertyRef first = FbxPropertyRef::CreateChildWithLabel(otherRoot, "Value", type, "");
    // A second property with the same name and parent; both are kept, which the indexed name
    // lookups below need.
    const FbxPropertyRef second = FbxPropertyRef::CreateChildWithLabel(otherRoot, "Value", type, "");

    // The sources of "In" are, in order, one root and two ordinary properties.
    ASSERT_TRUE(in.ConnectSource(otherRoot, 0));
    ASSERT_TRUE(in.ConnectSource(first, 0));
    ASSERT_TRUE(in.ConnectSource(second, 0));
    EXPECT_EQ(in.CountSources(), 3);
    // The root is left out of the property count, so 2 of the 3 sources remain. Indexes count
    // within that filtered list: index 1 is the second child, though it is third among all
    // sources.
    EXPECT_EQ(in.GetSourcePropertyCount(), 2);
    EXPECT_TRUE(in.GetSourcePropertyAt(1).IsSameAs(second));
    EXPECT_FALSE(in.GetSourcePropertyAt(2).IsValid());
    EXPECT_EQ(first.GetDestinationPropertyCount(), 1);
    EXPECT_TRUE(first.FindDestinationPropertyByName("In", 0).IsSameAs(in));
    EXPECT_FALSE(first.FindDestinationPropertyByName("in", 0).IsValid());

    const FbxFilterHandle anyProperty = FbxObjectFilter::AnyProperty();
    // The last argument counts matches, not sources: 0 and 1 pick the first and second source
    // named "Value".
    EXPECT_TRUE(in.FindSourceByName(anyProperty, "Value", 0).IsSameAs(first));
    EXPECT_TRUE(in.FindSourceByName(anyProperty, "Value", 1).IsSameAs(second));
    // An empty filter handle lets a root through as well, so the table's root is found by its name
    // "Other".
    EXPECT_TRUE(in.FindSourceByName(FbxFilterHandle(), "Other", 0).IsSameAs(otherRoot));
    // Removes the two ordinary properties and leaves the root, which the filter does not match.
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
    // Links a property outside the subtree to one inside it, to show that destroying the subtree
    // also removes the link at the surviving end.
    ASSERT_TRUE(keep.ConnectSource(mid, 0));

    EXPECT_TRUE(top.DestroyRecursive());
    EXPECT_FALSE(root.FindChildByName("Top", FbxNameMatch::eExact).IsValid());
    EXPECT_EQ(keep.CountSources(), 0);
    EXPECT_TRUE(root.FindChildByName("Keep", FbxNameMatch::eExact).IsSameAs(keep));
    // Takes what is left below the root but not the root itself, which can still be asked for its
    // first child.
    EXPECT_TRUE(root.DestroyChildren());
    EXPECT_FALSE(root.GetFirstChild().IsValid());
}

}  // namespace
}  // namespace vuvuvu
