/*
 * Creates base materials and gives them their two properties, the shading model and the
 * multi-layer flag. Both public creators go through the shared CreateOfClass helpers, which
 * derived materials call with their own class handle, and creation itself is left to the object
 * manager.
 */
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

// constinit makes the compiler reject a run-time initializer, so the handle has its starting value
// before any dynamic initialization runs.
constinit FbxClassHandle FbxSurfaceMaterial::ClassId;

FbxObject* FbxSurfaceMaterial::Allocate(FbxObjectManager* manager, const char* name,
                                        const FbxObject* source) {
    return AllocateAs<FbxSurfaceMaterial>(manager, name, source);
}

FbxObject* FbxSurfaceMaterial::CreateOfClass(FbxClassHandle classId, FbxObjectManager* manager,
                                             const char* name) {
    // A null manager gives null here, and the callers' static_cast keeps it null.
    return manager ? manager->CreateObjectOfClass(classId, name) : nullptr;
}

FbxObject* FbxSurfaceMaterial::CreateOfClassIn(FbxClassHandle classId, FbxObject* container,
                                               const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return container->GetManager()->CreateObjectOfClass(classId, name, container);
}

FbxSurfaceMaterial* FbxSurfaceMaterial::Create(FbxObjectManager* manager, const char* name) {
    // The cast is unchecked: it relies on ClassId making a FbxSurfaceMaterial or a class derived
    // from it.
    return static_cast<FbxSurfaceMaterial*>(CreateOfClass(ClassId, manager, name));
}

FbxSurfaceMaterial* FbxSurfaceMaterial::CreateInContainer(FbxObject* container, const char* name) {
    return static_cast<FbxSurfaceMaterial*>(CreateOfClassIn(ClassId, container, name));
}

void FbxSurfaceMaterial::DeclareProperties(bool firstInstance) {
    FbxObject::DeclareProperties(firstInstance);
    const FbxPropertyRef root = RootProperty();
    const FbxCharString unknown("Unknown");
    const bool off = false;
    // The default goes in by untyped address, so the pointed-to object must match the value type
    // named: a FbxCharString for String, a bool for Bool.
    mShadingModel = FbxDeclareProperty(root, kShadingModel, FbxKStringDataType, firstInstance, &unknown,
                                       FbxValueType::String);
    mMultiLayer =
        FbxDeclareProperty(root, kMultiLayer, FbxBoolDataType, firstInstance, &off, FbxValueType::Bool);
}

}  // namespace vuvuvu
