/*
 * Describes a shader implementation through string properties and the binding tables and operators
 * attached to it. DeclareProperties sets up the language, render API and root binding names.
 * AddBindingTable makes a table and attaches it as a source object; the Find methods then search
 * those sources by their "TargetName" value. RootBindingTable runs the same search with the text
 * of the "RootBindingName" property.
 */
#include "vuvuvu/geometry/FbxImplementation.h"

#include <cstring>

#include "vuvuvu/geometry/FbxBindingOperator.h"
#include "vuvuvu/geometry/FbxBindingTable.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxImplementation::ClassId;

namespace {

// Numbers the tables of every implementation in the process, so their names
// never repeat.
int32_t gNextBindingTableNumber = 1;

// The first source of the class whose "TargetName" equals the text.
FbxObject* FindSourceByTargetName(const FbxObject& owner, FbxClassHandle sourceClass,
                                  const char* targetName) {
    // A class handle that is not set or a null name finds nothing.
    if (!sourceClass || !targetName) return nullptr;
    const FbxFilterHandle filter = FbxObjectFilter::ForClass(sourceClass);
    const FbxPropertyRef root = owner.RootProperty();
    const int32_t count = root.GetSourceObjectCount(filter);
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* source = root.GetSourceObject(filter, i);
        if (!source) continue;
        const FbxPropertyRef name =
            source->RootProperty().FindChildByName("TargetName", FbxNameMatch::eExact);
        // The comparison is case-sensitive, and among sources with equal names the first in source
        // order wins.
        if (std::strcmp(name.GetStringValue().Text(), targetName) == 0) return source;
    }
    return nullptr;
}

}  // namespace

FbxObject* FbxImplementation::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxImplementation>(manager, name, source);
}

FbxImplementation* FbxImplementation::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxImplementation*>(manager->CreateObjectOfClass(ClassId, name));
}

// Answers null for a null container or one without a manager.
FbxImplementation* FbxImplementation::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxImplementation*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxImplementation::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // Declares one string property with its default value; the handles kept from it let
    // RootBindingTable read its property without a lookup by name.
    auto declare = [&](const char* name, const char* value) {
        const FbxCharString text(value);
        return FbxDeclareProperty(root, name, FbxKStringDataType, firstInstance, &text, FbxValueType::String);
    };
    mShaderLanguage = declare("ShaderLanguage", "MentalRaySL");
    mShaderLanguageVersion = declare("ShaderLanguageVersion", "");
    mRenderAPI = declare("RenderAPI", "MentalRay");
    mRenderAPIVersion = declare("RenderAPIVersion", "");
    mRootBindingName = declare("RootBindingName", "");
    // Held by no handle: its children are the constants, found by name.
    FbxDeclareProperty(root, "Constants", FbxCompoundDataType, firstInstance, nullptr, FbxValueType{});
}

// The new table does not become the root by itself: RootBindingName is left as it was, and
// RootBindingTable finds the table only if that text equals targetName.
FbxBindingTable* FbxImplementation::AddBindingTable(const char* targetName, const char* targetType) {
    // The number is used up even if no table gets made. With number 1, the target name "Color"
    // gives a table named "Color 1", while its TargetName stays "Color".
    const int32_t number = gNextBindingTableNumber++;
    FbxCharString name(targetName);
    name.AppendChar(' ');
    name.AppendInt(number);
    // The table goes into the document that owns this implementation; without one it is made by
    // the manager alone.
    FbxObject* document = FindOwningDocument();
    FbxBindingTable* table = document ? FbxBindingTable::CreateInContainer(document, name.Text())
                                      : FbxBindingTable::Create(GetManager(), name.Text());
    if (!table) return nullptr;
    const FbxCharString target(targetName);
    const FbxCharString type(targetType);
    table->TargetName().SetValueTyped(&target, FbxValueType::String, false);
    table->TargetType().SetValueTyped(&type, FbxValueType::String, false);
    // This connection is what lets FindBindingTable see the table, since it searches source
    // objects only.
    AttachSourceObject(table);
    return table;
}

FbxBindingTable* FbxImplementation::FindBindingTable(const char* targetName) const {
    // The cast relies on the search being filtered by the same class.
    return static_cast<FbxBindingTable*>(FindSourceByTargetName(*this, FbxBindingTable::ClassId, targetName));
}

FbxBindingTable* FbxImplementation::RootBindingTable() const {
    return FindBindingTable(mRootBindingName.GetStringValue().Text());
}

FbxBindingOperator* FbxImplementation::FindBindingOperator(const char* targetName) const {
    return static_cast<FbxBindingOperator*>(
        FindSourceByTargetName(*this, FbxBindingOperator::ClassId, targetName));
}

// Looked up by name at each call, as DeclareProperties keeps no handle for it.
FbxPropertyRef FbxImplementation::ConstantsProperty() const {
    return RootProperty().FindChildByName("Constants", FbxNameMatch::eExact);
}

}  // namespace vuvuvu
