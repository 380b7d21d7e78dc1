/*
 * Declares the Lambert layer between FbxSurfaceMaterial and FbxSurfacePhong: fixed property names,
 * one stored property reference per channel, and a read-only accessor for each. A caller gets a
 * channel's reference here and reads or writes its value through that reference, so the class has
 * no value setters of its own. The references are private, so a derived class fills them through
 * DeclareLambertChannels and reads them through the accessors.
 */
#pragma once
// A material with the emissive, ambient, diffuse, bump, normal-map, transparency
// and displacement channels; its shading model reads "Lambert" when made.

#include "vuvuvu/geometry/FbxSurfaceMaterial.h"

namespace vuvuvu {

class FbxSurfaceLambert : public FbxSurfaceMaterial {
public:
    // Hides the base's ClassId. Each class in this chain needs its own, because the creators and
    // GetClassHandle use whichever ClassId is nearest in scope.
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSurfaceLambert* Create(FbxObjectManager* manager, const char* name);
    static FbxSurfaceLambert* CreateInContainer(FbxObject* container, const char* name);

    // These names are public and inherited, so FbxSurfacePhong::kDiffuseColor is this same string.
    // Changing one changes the name that code using the constant looks for.
    static constexpr const char* kEmissiveColor = "EmissiveColor";
    static constexpr const char* kEmissiveFactor = "EmissiveFactor";
    static constexpr const char* kAmbientColor = "AmbientColor";
    static constexpr const char* kAmbientFactor = "AmbientFactor";
    static constexpr const char* kDiffuseColor = "DiffuseColor";
    static constexpr const char* kDiffuseFactor = "DiffuseFactor";
    static constexpr const char* kBump = "Bump";
    static constexpr const char* kNormalMap = "NormalMap";
    static constexpr const char* kBumpFactor = "BumpFactor";
    static constexpr const char* kTransparentColor = "TransparentColor";
    static constexpr const char* kTransparencyFactor = "TransparencyFactor";
    static constexpr const char* kDisplacementColor = "DisplacementColor";
    static constexpr const char* kDisplacementFactor = "DisplacementFactor";
    static constexpr const char* kVectorDisplacementColor = "VectorDisplacementColor";
    static constexpr const char* kVectorDisplacementFactor = "VectorDisplacementFactor";

    using FbxSurfaceMaterial::FbxSurfaceMaterial;

    // Virtual, so a Lambert held as a FbxSurfaceMaterial pointer still reports the Lambert handle;
    // without the override it would report the base's.
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // FbxSurfacePhong's override does not call this one. A step that both materials need therefore
    // belongs in DeclareLambertChannels.
    void DeclareProperties(bool firstInstance) override;

    // The accessors return references to members, so a result must not be used after the material
    // is gone; copy the FbxPropertyRef to keep it longer.
    const FbxPropertyRef& EmissiveColor() const { return mEmissiveColor; }
    const FbxPropertyRef& EmissiveFactor() const { return mEmissiveFactor; }
    const FbxPropertyRef& AmbientColor() const { return mAmbientColor; }
    const FbxPropertyRef& AmbientFactor() const { return mAmbientFactor; }
    const FbxPropertyRef& DiffuseColor() const { return mDiffuseColor; }
    const FbxPropertyRef& DiffuseFactor() const { return mDiffuseFactor; }
    const FbxPropertyRef& NormalMap() const { return mNormalMap; }
    const FbxPropertyRef& Bump() const { return mBump; }
    const FbxPropertyRef& BumpFactor() const { return mBumpFactor; }
    const FbxPropertyRef& TransparentColor() const { return mTransparentColor; }
    const FbxPropertyRef& TransparencyFactor() const { return mTransparencyFactor; }
    const FbxPropertyRef& DisplacementColor() const { return mDisplacementColor; }
    const FbxPropertyRef& DisplacementFactor() const { return mDisplacementFactor; }
    const FbxPropertyRef& VectorDisplacementColor() const { return mVectorDisplacementColor; }
    const FbxPropertyRef& VectorDisplacementFactor() const { return mVectorDisplacementFactor; }

protected:
    // The Lambert's channels, for the Phong, which declares its own after them.
    void DeclareLambertChannels(bool firstInstance);

private:
    // Default-constructed with the object; they name no channel until the properties have been
    // declared.
    FbxPropertyRef mEmissiveColor;
    FbxPropertyRef mEmissiveFactor;
    FbxPropertyRef mAmbientColor;
    FbxPropertyRef mAmbientFactor;
    FbxPropertyRef mDiffuseColor;
    FbxPropertyRef mDiffuseFactor;
    FbxPropertyRef mNormalMap;
    FbxPropertyRef mBump;
    FbxPropertyRef mBumpFactor;
    FbxPropertyRef mTransparentColor;
    FbxPropertyRef mTransparencyFactor;
    FbxPropertyRef mDisplacementColor;
    FbxPropertyRef mDisplacementFactor;
    FbxPropertyRef mVectorDisplacementColor;
    FbxPropertyRef mVectorDisplacementFactor;
};

}  // namespace vuvuvu
