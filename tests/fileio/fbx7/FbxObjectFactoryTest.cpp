#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"

#include <gtest/gtest.h>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxClassRegistry.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxNull.h"

namespace vuvuvu::fbx7_factory_test {

class FbxObjectFactoryTest : public testing::FbxReaderV7Test {
protected:
    FbxObjectTemplateMap mTemplates;

    void TearDown() override {
        mTemplates.Clear();
        testing::FbxReaderV7Test::TearDown();
    }

    FbxPropertyRef AddNumber(FbxObject& object, const char* name, double value) {
        const FbxPropertyRef property =
            FbxPropertyRef::CreateDynamic(&object, FbxNumberDataType, name, "", true, nullptr);
        property.SetValueTyped(&value, FbxValueType::Number, true);
        return property;
    }
};

struct ResolveCase {
    const char* type;
    const char* subtype;
    const char* className;
};

// First found: a legacy type's fixed class, the exact pair, the subtype as a class
// name, the type as a class name, else a class registered at run time.
TEST_F(FbxObjectFactoryTest, ClassesResolveInTheirOrder) {
    mManager->AddClassRecord("VAZUEnvironmentDefinition", FbxObject::ClassId, FbxObject::Allocate);
    const ResolveCase cases[] = {
        {"KFbxEnvironment", "Mesh", "VAZUEnvironmentDefinition"},
        {"KFbxSwatchScene", "Skin", "KFbxSwatchScene_Skin"},  // its fixed class is not registered
        {"Deformer", "Skin", "FbxSkin"},
        {"Geometry", "FbxMesh", "FbxMesh"},
        {"FbxNull", "Nothing", "FbxNull"},
        {"Geometry", "Foo", "Geometry_Foo"},
    };
    for (const ResolveCase& row : cases) {
        SCOPED_TRACE(row.type);
        const FbxClassHandle resolved = ResolveReadClass<FbxGeometry>(row.type, row.subtype, *mManager);
        EXPECT_STREQ(resolved.Name(), row.className);
    }
    const FbxClassHandle foo = ResolveReadClass<FbxGeometry>("Geometry", "Foo", *mManager);
    EXPECT_EQ(ResolveReadClass<FbxGeometry>("Geometry", "Foo", *mManager), foo);
    EXPECT_TRUE(foo.Inherits(FbxGeometry::ClassId));
    FbxObject* object = mManager->CreateObjectOfClass(foo, "foo");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetRuntimeClassHandle(), foo);
}

// Managers made one after another in a process (one per import) take the class an
// earlier one registered at run time instead of adding a record each.
TEST_F(FbxObjectFactoryTest, LaterManagersTakeTheRunTimeClassAgain) {
    const FbxClassHandle bar = ResolveReadClass<FbxGeometry>("Geometry", "Bar", *mManager);
    const int32_t records = FbxClassRegistry::Get().RecordCount();
    for (int round = 0; round < 2; ++round) {
        const FbxOwnedManager later(FbxObjectManager::Create());
        EXPECT_EQ(ResolveReadClass<FbxGeometry>("Geometry", "Bar", *later), bar);
        EXPECT_EQ(later->FindClassByTypeAndSubtype("Geometry", "Bar"), bar);
        FbxObject* object = later->CreateObjectOfClass(bar, "bar");
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetRuntimeClassHandle(), bar);
    }
    EXPECT_EQ(FbxClassRegistry::Get().RecordCount(), records);

    // Under another parent the name makes a class of its own, as before.
    const FbxOwnedManager other(FbxObjectManager::Create());
    const FbxClassHandle underObject = ResolveReadClass<FbxObject>("Geometry", "Bar", *other);
    EXPECT_NE(underObject, bar);
    EXPECT_FALSE(underObject.Inherits(FbxGeometry::ClassId));
    EXPECT_EQ(FbxClassRegistry::Get().RecordCount(), records + 1);
}

TEST_F(FbxObjectFactoryTest, AReferencedObjectIsInstancedOnlyWhenItsContentCanBeHad) {
    FbxMesh* referenced = FbxMesh::Create(mManager, "original");
    bool instanced = false;
    FbxMesh* copy =
        CreateOrReuseReadObject<FbxMesh>(*mManager, "fromFile", referenced, mTemplates, &instanced);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, referenced);
    EXPECT_TRUE(instanced);
    EXPECT_STREQ(copy->GetName(), "fromFile");
    EXPECT_STREQ(referenced->GetName(), "original");

    // Content neither there nor loadable (no peripheral): the object itself.
    referenced->SetObjectFlags(FbxObject::eContentLoaded, false);
    EXPECT_EQ(CreateOrReuseReadObject<FbxMesh>(*mManager, "again", referenced, mTemplates, &instanced),
              referenced);
    EXPECT_FALSE(instanced);
    EXPECT_STREQ(referenced->GetName(), "original");

    // Of another class: ignored, a new object is made.
    FbxObject* skin = CreateOrReuseReadObject<FbxSkin>(*mManager, "skin", referenced, mTemplates, &instanced);
    ASSERT_NE(skin, nullptr);
    EXPECT_TRUE(skin->IsA(FbxSkin::ClassId));
    EXPECT_FALSE(instanced);

    // A named class that is not registered falls back to the wanted one.
    FbxObject* named = CreateOrReuseReadObject<FbxMesh>(*mManager, "n", nullptr, mTemplates, nullptr,
                                                        "VAZUTextureDefinition");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->IsA(FbxMesh::ClassId));
}

TEST_F(FbxObjectFactoryTest, TheFirstRegistrationOfAnIdAndOfAnObjectWins) {
    FbxObject* first = FbxObject::Create(mManager, "a");
    FbxObject* second = FbxObject::Create(mManager, "b");
    mReader->RegisterObjectId(5, first);
    mReader->RegisterObjectId(5, second);
    mReader->RegisterObjectId(6, first);
    EXPECT_EQ(mReader->FindObjectById(5), first);
    EXPECT_EQ(mReader->FindObjectById(6), first);  // a new id takes any object
    int64_t id = 0;
    ASSERT_TRUE(mReader->FindObjectId(second, id));
    EXPECT_EQ(id, 5);
    ASSERT_TRUE(mReader->FindObjectId(first, id));
    EXPECT_EQ(id, 5);
    mReader->UnregisterObjectId(first);
    EXPECT_EQ(mReader->FindObjectById(5), nullptr);
    EXPECT_FALSE(mReader->FindObjectId(first, id));
}

TEST_F(FbxObjectFactoryTest, TheFirstTemplateOfAClassWinsAndTemplatesLeaveTheManager) {
    const int32_t listed = mManager->GetObjectCount();
    FbxObject* first = FbxNull::Create(mManager, "first");
    FbxObject* second = FbxNull::Create(mManager, "second");
    mManager->UnregisterObject(first);
    mManager->UnregisterObject(second);
    EXPECT_TRUE(mTemplates.Add(FbxNull::ClassId, first));
    EXPECT_TRUE(mTemplates.Add(FbxNull::ClassId, second));  // destroyed, the first stays
    EXPECT_EQ(mTemplates.Find(FbxNull::ClassId), first);
    FbxObject* orphan = FbxObject::Create(mManager, "orphan");
    EXPECT_FALSE(mTemplates.Add(FbxClassHandle(), orphan));
    EXPECT_EQ(mTemplates.Count(), 1);
    EXPECT_EQ(mManager->GetObjectCount(), listed);
}

// Own values of the template reach properties still at their class default; own
// values of the object stay; properties only the template has are created, a child
// after its parent; flags the object does not set itself follow the template.
TEST_F(FbxObjectFactoryTest, ATemplateBringsItsOwnValuesAndFlags) {
    FbxObject* templateObject = FbxNull::Create(mManager, "template");
    mManager->UnregisterObject(templateObject);
    const FbxPropertyRef onlyHere = AddNumber(*templateObject, "OnlyInTemplate", 9.0);
    const double childValue = 4.0;
    FbxPropertyRef::FindOrCreate(onlyHere, FbxNumberDataType, "Child", "", true, nullptr)
        .SetValueTyped(&childValue, FbxValueType::Number, true);
    AddNumber(*templateObject, "Shared", 2.0).SetFlag(0x20, true);
    mTemplates.Add(FbxNull::ClassId, templateObject);

    FbxObject* untouched = FbxNull::Create(mManager, "plain");
    FbxObject* own = FbxNull::Create(mManager, "own");
    AddNumber(*own, "Shared", 5.0).SetFlag(0x20, false);
    EXPECT_TRUE(mTemplates.ApplyTemplate(untouched));
    EXPECT_TRUE(mTemplates.ApplyTemplate(own));
    EXPECT_FALSE(mTemplates.ApplyTemplate(nullptr));
    EXPECT_FALSE(mTemplates.ApplyTemplate(FbxObject::Create(mManager, "no template")));

    const FbxPropertyRef root = untouched->RootProperty();
    EXPECT_EQ(root.FindByPath("OnlyInTemplate", "|", FbxNameMatch::eExact).GetDouble(), 9.0);
    EXPECT_EQ(root.FindByPath("OnlyInTemplate|Child", "|", FbxNameMatch::eExact).GetDouble(), 4.0);
    const FbxPropertyRef shared = root.FindByPath("Shared", "|", FbxNameMatch::eExact);
    EXPECT_EQ(shared.GetDouble(), 2.0);
    EXPECT_TRUE(shared.TestFlag(0x20));
    const FbxPropertyRef kept = own->RootProperty().FindByPath("Shared", "|", FbxNameMatch::eExact);
    EXPECT_EQ(kept.GetDouble(), 5.0);
    EXPECT_FALSE(kept.TestFlag(0x20));
}

}  // namespace vuvuvu::fbx7_factory_test
