/*
 * Declares the Lambert channels of a surface material on top of the base material's properties and
 * names the shading model. Each declaration gives back a property handle that is kept in a member.
 * The base declares first, then the channels, and the shading model is written last.
 */
#include "vuvuvu/geometry/FbxSurfaceLambert.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxPropertyFlagSet.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSurfaceLambert::ClassId;

FbxObject* FbxSurfaceLambert::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSurfaceLambert>(manager, name, source);
}

FbxSurfaceLambert* FbxSurfaceLambert::Create(FbxObjectManager* manager, const char* name) {
    return static_cast<FbxSurfaceLambert*>(CreateOfClass(ClassId, manager, name));
}

FbxSurfaceLambert* FbxSurfaceLambert::CreateInContainer(FbxObject* container, const char* name) {
    return static_cast<FbxSurfaceLambert*>(CreateOfClassIn(ClassId, container, name));
}

void FbxSurfaceLambert::DeclareLambertChannels(bool firstInstance) {
    const FbxPropertyRef root = RootProperty();
    // The value type is taken from the data type, so the pointer must lead to matching storage:
    // three doubles for colours and vectors, one for numbers. A wrong pointer compiles, since the
    // parameter is a void pointer.
    auto declare = [&](const char* name, const FbxDataTypeRef& type, const void* value, uint32_t flags) {
        return FbxDeclareProperty(root, name, type, firstInstance, value, type.GetValueType(), flags);
    };
    const uint32_t animatable = eFbxPropertyAnimatable;
    // Serves as the black colour and also as the zero vector for the bump and normal map channels.
    const double black[3] = {0.0, 0.0, 0.0};
    const double ambient[3] = {0.2, 0.2, 0.2};
    const double diffuse[3] = {0.8, 0.8, 0.8};
    const double one = 1.0;
    const double zero = 0.0;

    mEmissiveColor = declare(kEmissiveColor, FbxColorDataType, black, animatable);
    mEmissiveFactor = declare(kEmissiveFactor, FbxNumberDataType, &one, animatable);
    mAmbientColor = declare(kAmbientColor, FbxColorDataType, ambient, animatable);
    mAmbientFactor = declare(kAmbientFactor, FbxNumberDataType, &one, animatable);
    mDiffuseColor = declare(kDiffuseColor, FbxColorDataType, diffuse, animatable);
    mDiffuseFactor = declare(kDiffuseFactor, FbxNumberDataType, &one, animatable);
    // The bump, normal map and displacement channels, factors included, are declared without the
    // animatable flag, unlike the colour channels above and the transparency pair.
    mBump = declare(kBump, FbxVectorDataType, black, 0);
    mNormalMap = declare(kNormalMap, FbxVectorDataType, black, 0);
    mBumpFactor = declare(kBumpFactor, FbxNumberDataType, &one, 0);
    mTransparentColor = declare(kTransparentColor, FbxColorDataType, black, animatable);
    // The one factor that starts at 0; the others start at 1, so that their colours or vectors
    // count in full.
    mTransparencyFactor = declare(kTransparencyFactor, FbxNumberDataType, &zero, animatable);
    mDisplacementColor = declare(kDisplacementColor, FbxColorDataType, black, 0);
    mDisplacementFactor = declare(kDisplacementFactor, FbxNumberDataType, &one, 0);
    mVectorDisplacementColor = declare(kVectorDisplacementColor, FbxColorDataType, black, 0);
    mVectorDisplacementFactor = declare(kVectorDisplacementFactor, FbxNumberDataType, &one, 0);
}

void FbxSurfaceLambert::DeclareProperties(bool firstInstance) {
    FbxSurfaceMaterial::DeclareProperties(firstInstance);
    DeclareLambertChannels(firstInstance);
    // Written regardless of firstInstance, so each object that declares its properties gets this
    // name over whatever the base left there.
    FbxWriteProperty(ShadingModel(), FbxValueType::String, FbxCharString("Lambert"));
}

}  // namespace vuvuvu
