// A user's view of the library: one header, one target.
#include <vuvuvu/vuvuvu.h>

#include <gtest/gtest.h>

#include <type_traits>

namespace vuvuvu {
class FbxLinkList;
class FbxLinkPoint;
class FbxPropertyLinkRecord;
}  // namespace vuvuvu

namespace {

template <class T>
concept UmbrellaDefines = requires {
    sizeof(T);
};

TEST(VuvuvuHeader, GivesTheWholeLibraryThroughOneTarget) {
    vuvuvu::FbxCharString name = vuvuvu::FbxCharString::FromText("Model::Cube");
    EXPECT_EQ(name.IndexOfText("::"), 5);
    char* copy = vuvuvu::FbxStrDup(name.Text());
    EXPECT_STREQ(copy, "Model::Cube");
    vuvuvu::FbxFreeMemory(copy);
    vuvuvu::FbxErrorState status;
    EXPECT_EQ(status.Code(), 0);
    // The object model's values, through the same header and target.
    const vuvuvu::FbxLength length(1.0f, "m");
    vuvuvu::FbxCharString text;
    EXPECT_TRUE(vuvuvu::ConvertTypedValue(&text, vuvuvu::FbxValueType::String, &length,
                                          vuvuvu::FbxValueType::Distance));
    EXPECT_STREQ(text.Text(), "1.000000 m");
    EXPECT_NE(vuvuvu::TypedValueHandler::Find("Lcl Translation"), nullptr);
    EXPECT_TRUE(vuvuvu::FbxClassRegistry::Get().FindClassByName("FbxNode").IsNull());  // nothing registered
}

TEST(VuvuvuHeader, GivesTheCurveStore) {
    const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
    {
        vuvuvu::FbxOwned<vuvuvu::KFCurve> curve = vuvuvu::KFCurve::Create();
        curve->SetStaticValue(2.5f);
        EXPECT_EQ(curve->ValueAtTime(vuvuvu::FbxTimeValue(0)), 2.5f);
        double derivative = 0.0;
        EXPECT_EQ(vuvuvu::LeftAutoFromDerivative(derivative, 1.0, 3.0), 200.0);
    }
}

TEST(VuvuvuHeader, GivesTheGeometryConversion) {
    const vuvuvu::FbxOwnedManager manager(vuvuvu::FbxObjectManager::Create());
    vuvuvu::FbxScene* scene = vuvuvu::FbxScene::Create(manager.get(), "scene");
    vuvuvu::FbxGeometryConversion conversion(manager.get());
    EXPECT_TRUE(conversion.SeparateAllByMaterial(scene, true));
    EXPECT_TRUE(conversion.TriangulateScene(scene, true, false));
}

// The connection lists, points and records are the property tables' own: their
// operations trust what they are given (an index, a twin, that every peer goes
// too), so a user gets them by no public header.
static_assert(!UmbrellaDefines<vuvuvu::FbxLinkList>);
static_assert(!UmbrellaDefines<vuvuvu::FbxLinkPoint>);
static_assert(!UmbrellaDefines<vuvuvu::FbxPropertyLinkRecord>);

// Only handles look keys up: a key made by hand could name a slot past every page.
template <class Registry>
concept RegistryFindsAnyKey = requires(const vuvuvu::FbxPropertyTableKey& key) {
    Registry::Find(key);
};
static_assert(!RegistryFindsAnyKey<vuvuvu::FbxPropertyTableRegistry>);

// A table's key is entered and left by the table alone: a key left by anyone else
// would free the slot of a live table, and one entered for anything else would
// name a table that is not there.
template <class Registry>
concept RegistryLeavesAnyKey = requires(const vuvuvu::FbxPropertyTableKey& key) {
    Registry::Leave(key);
};
template <class Registry>
concept RegistryEntersAnyTable = requires(vuvuvu::FbxPropertyTable* table) {
    Registry::Enter(table);
};
static_assert(!RegistryLeavesAnyKey<vuvuvu::FbxPropertyTableRegistry>);
static_assert(!RegistryEntersAnyTable<vuvuvu::FbxPropertyTableRegistry>);
static_assert(!std::is_constructible_v<vuvuvu::FbxPropertyTableRegistration, vuvuvu::FbxPropertyTable*>);

}  // namespace
