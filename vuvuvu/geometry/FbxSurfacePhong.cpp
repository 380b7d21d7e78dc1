/*
 * Builds Phong materials on top of the Lambert channels. Declaration runs in a fixed order: the
 * base material's properties, the Lambert channels, the five Phong channels, and last the shading
 * model text. The creators pass this class's handle to the helpers inherited from
 * FbxSurfaceMaterial.
 */
#include "vuvuvu/geometry/FbxSurfacePhong.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSurfacePhong::ClassId;

FbxObject* FbxSurfacePhong::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSurfacePhong>(manager, name, source);
}

FbxSurfacePhong* FbxSurfacePhong::Create(FbxObjectManager* manager, const char* name) {
    return static_cast<FbxSurfacePhong*>(CreateOfClass(ClassId, manager, name));
}

FbxSurfacePhong* FbxSurfacePhong::CreateInContainer(FbxObject* container, const char* name) {
    return static_cast<FbxSurfacePhong*>(CreateOfClassIn(ClassId, container, name));
}

void FbxSurfacePhong::DeclareProperties(bool firstInstance) {
    // The Lambert's own declaration would store "Lambert" first; the Phong stores
    // its shading model once, after all its channels.
    FbxSurfaceMaterial::DeclareProperties(firstInstance);
    // Needs the base declaration before it and supplies the channels that the skipped Lambert
    // override would otherwise have declared.
    DeclareLambertChannels(firstInstance);
    const FbxPropertyRef root = RootProperty();
    // The value type comes from the data type, so a color must be given three doubles and a number
    // one double.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType(),
                                  eFbxPropertyAnimatable);
    };
    const double specular[3] = {0.2, 0.2, 0.2};
    const double black[3] = {0.0, 0.0, 0.0};
    const double one = 1.0;
    const double shininess = 20.0;
    mSpecularColor = declare(kSpecularColor, FbxColorDataType, specular);
    mSpecularFactor = declare(kSpecularFactor, FbxNumberDataType, &one);
    mShininessExponent = declare(kShininessExponent, FbxNumberDataType, &shininess);
    mReflectionColor = declare(kReflectionColor, FbxColorDataType, black);
    mReflectionFactor = declare(kReflectionFactor, FbxNumberDataType, &one);
    // ShadingModel() is usable only because the base declaration has already filled it. This write
    // does not depend on firstInstance, and it replaces the "Unknown" default.
    FbxWriteProperty(ShadingModel(), FbxValueType::String, FbxCharString("Phong"));
}

}  // namespace vuvuvu
