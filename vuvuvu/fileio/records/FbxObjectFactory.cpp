/*
 * Decides which class a record's object gets and then makes that object, either as an instance of
 * a referenced object or from scratch. ResolveReadClassOf maps the type and subtype texts to a
 * class and registers a new one only when its lookups find nothing. Both creation functions try
 * the referenced object first through ReuseReferenced, fall back to a new object, and pass what
 * they return through ApplyTemplate, so copies receive template values too. Callers must be ready
 * for null.
 */
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"

#include <cstring>

#include "vuvuvu/fileio/records/internal/FbxObjectTemplateMap.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

struct LegacyType {
    const char* typeName;
    const char* className;
};

constexpr LegacyType kLegacyTypes[] = {
    {"KFbxProceduralGeometry", "VAZUProceduralGeometryDefinition"},
    {"KFbxEnvironment", "VAZUEnvironmentDefinition"},
    {"KFbxSwatchScene", "VAZUSwatchSceneDefinition"},
};

// An empty handle for a type that is not in the table lets the caller carry on with its other
// lookups.
FbxClassHandle LegacyClass(const char* typeName) {
    for (const LegacyType& legacy : kLegacyTypes) {
        if (std::strcmp(typeName, legacy.typeName) == 0)
            return FbxObjectManager::FindClassByName(legacy.className);
    }
    return {};
}

// Step 2 of create-or-reuse: an instance of the referenced object, its own self when
// its content can be neither had nor loaded, or null when no usable copy was made.
FbxObject* ReuseReferenced(FbxObject* referenced, FbxClassHandle wanted, const char* name, bool* instanced) {
    // Loading is tried only if the content is not there yet. On failure the referenced object
    // itself goes back, with its name unchanged and instanced still false.
    if (!referenced->IsContentLoaded() && referenced->LoadContent() == FbxContentResult::eFailed)
        return referenced;
    FbxObject* copy = referenced->Duplicate(FbxObject::CloneType::eFromInstance, nullptr, nullptr);
    if (!copy) return nullptr;
    // An empty wanted class accepts every copy. An unsuitable copy is destroyed here because no
    // caller gets to see it, and null sends the caller on to ordinary creation.
    if (wanted && !copy->GetClassHandle().Inherits(wanted)) {
        FbxObject::Destroy(copy);
        return nullptr;
    }
    copy->SetName(name);
    copy->SetCurrentName(name);
    if (instanced) *instanced = true;
    return copy;
}

// Hands the object through so that it can be used in a return statement. A null object is allowed:
// the map then does nothing.
FbxObject* ApplyTemplate(FbxObject* object, const FbxObjectTemplateMap& templates) {
    templates.ApplyTemplate(object);
    return object;
}

}  // namespace

FbxClassHandle ResolveReadClassOf(const FbxCharString& typeName, const FbxCharString& subtype,
                                  FbxObjectManager& manager, FbxClassHandle parent,
                                  FbxClassAllocator allocator) {
    if (FbxClassHandle legacy = LegacyClass(typeName.Text())) return legacy;
    if (FbxClassHandle exact = manager.FindClassByTypeAndSubtype(typeName.Text(), subtype.Text()))
        return exact;
    // The subtype is tried before the type, so if both name a known class the subtype's class
    // wins.
    if (FbxClassHandle bySubtype = FbxObjectManager::FindClassByName(subtype.Text())) return bySubtype;
    if (FbxClassHandle byType = FbxObjectManager::FindClassByName(typeName.Text())) return byType;
    // The new class is named after both texts: type "A" with subtype "B" gives "A_B".
    FbxCharString className(typeName);
    className.AppendChar('_');
    className.AppendString(subtype);
    return manager.FindOrAddClassRecord(className.Text(), parent, allocator, typeName.Text(), subtype.Text());
}

FbxObject* CreateOrReuseReadObjectOf(FbxClassHandle wanted, FbxObjectManager& manager, const char* name,
                                     FbxObject* referenced, const FbxObjectTemplateMap& templates,
                                     bool* instanced, const char* className) {
    if (instanced) *instanced = false;
    if (referenced && referenced->GetClassHandle().Inherits(wanted)) {
        if (FbxObject* reused = ReuseReferenced(referenced, wanted, name, instanced))
            return ApplyTemplate(reused, templates);
    }
    if (className) {
        if (FbxClassHandle named = FbxObjectManager::FindClassByName(className)) {
            FbxObject* object = manager.CreateObjectOfClass(named, name);
            // A known className has to produce an object of the wanted kind; otherwise the result
            // is null, with no second try using wanted. Only a name that is not found falls
            // through to the last line.
            if (object && !object->GetClassHandle().Inherits(wanted)) {
                FbxObject::Destroy(object);
                return nullptr;
            }
            return ApplyTemplate(object, templates);
        }
    }
    return ApplyTemplate(manager.CreateObjectOfClass(wanted, name), templates);
}

FbxObject* CreateOrReuseReadObjectByClass(FbxObjectManager& manager, const char* name, FbxObject* referenced,
                                          FbxClassHandle objectClass, const FbxObjectTemplateMap& templates,
                                          bool* instanced) {
    if (instanced) *instanced = false;
    if (referenced) {
        if (FbxObject* reused = ReuseReferenced(referenced, FbxClassHandle(), name, instanced))
            return ApplyTemplate(reused, templates);
    }
    // Without a class, an instance of the referenced object was the only possible result.
    if (!objectClass) return nullptr;
    FbxObject* object = objectClass.Instantiate(&manager, name, nullptr);
    if (object && !object->GetClassHandle().Inherits(FbxObject::ClassId)) {
        FbxObject::Destroy(object);
        return nullptr;
    }
    return ApplyTemplate(object, templates);
}

}  // namespace vuvuvu
