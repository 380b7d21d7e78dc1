#pragma once
// The base of the textures: how an image is placed on a surface (use, alpha,
// mapping, wrapping, UV placement, blending, UV set, cropping). Textures attach to
// a material property, to a layered texture or to geometry layers by connection.

#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {

// The texture-use codes callers see; the "TextureTypeUse" items are in another order.
enum class FbxTextureUse : int32_t {
    eStandard = 0,
    eShadowMap = 1,
    eLightMap = 2,
    eSphericalReflectionMap = 3,
    eSphereReflectionMap = 4,
    eBumpNormalMap = 5,
};

// The mapping-type codes.
enum class FbxTextureMapping : int32_t {
    eNull = 0,
    ePlanar = 1,
    eSpherical = 2,
    eCylindrical = 3,
    eBox = 4,
    eFace = 5,
    eUV = 6,
    eEnvironment = 7,
};

// Planar mapping normals.
enum class FbxTexturePlanarNormal : int32_t { eX = 0, eY = 1, eZ = 2 };

// The "Texture_Alpha_Source" codes.
enum class FbxTextureAlphaSource : int32_t { eNone = 0, eRgbIntensity = 1, eBlack = 2 };

class FbxTexture : public FbxObject {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxTexture* Create(FbxObjectManager* manager, const char* name);

    using FbxObject::FbxObject;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    bool OnPropertyEvent(FbxPropertyEventType type, const FbxPropertyRef& property) override;
    virtual void ResetState() { ResetFields(); }

    // Cropping, alpha source and planar normal 0, mapping 6, model UV scaling (1, 1)
    // and translation (0, 0); properties stay as they are.
    void ResetFields();

    int32_t TextureUseCode() const;
    void SetTextureUseCode(int32_t code);
    double AlphaValue() const;
    void SetAlphaValue(double alpha);
    int32_t MappingTypeCode() const { return mMappingType; }
    void SetMappingTypeCode(int32_t code);
    int32_t PlanarNormalCode() const { return mPlanarNormal; }
    void SetPlanarNormalCode(int32_t code);
    int32_t WrapModeUCode() const;
    int32_t WrapModeVCode() const;
    void SetWrapModes(int32_t u, int32_t v);
    bool IsUVSwapped() const;
    void SetUVSwapped(bool swapped);
    // The vectors read as (x, y, z, 1).
    FbxVec4 TranslationVector() const;
    void SetTranslationUV(double u, double v);
    FbxVec4 RotationVector() const;
    void SetRotationUVW(double u, double v, double w);
    FbxVec4 ScalingVector() const;
    void SetScalingUV(double u, double v);
    int32_t BlendModeCode() const;
    void SetBlendModeCode(int32_t code);
    int32_t AlphaSourceCode() const { return mAlphaSource; }
    void SetAlphaSourceMode(int32_t code) { mAlphaSource = code; }
    int32_t GetCropping0() const { return mCropping[0]; }
    int32_t GetCropping1() const { return mCropping[1]; }
    int32_t GetCropping2() const { return mCropping[2]; }
    int32_t GetCropping3() const { return mCropping[3]; }
    // The stored order is C0 = a, C2 = b, C1 = c, C3 = d, as the files give it.
    void SetCroppingBox(int32_t a, int32_t b, int32_t c, int32_t d);
    const FbxVec2d& ModelUVScaling() const { return mModelUVScaling; }
    const FbxVec2d& ModelUVTranslation() const { return mModelUVTranslation; }
    void SetModelUVScaling(const FbxVec2d& scaling) { mModelUVScaling = scaling; }
    void SetModelUVTranslation(const FbxVec2d& translation) { mModelUVTranslation = translation; }
    static const char* TextureTypeText() { return "TextureVideoClip"; }
    // Names compare without their trailing digits and blanks; wrapping, pivots,
    // blend mode and UV set are not compared.
    bool IsEqual(const FbxTexture& other) const;
    // The length of `name` that IsEqual compares: without its trailing run of digits
    // and blanks.
    static size_t ComparedNameLength(const char* name);

    const FbxPropertyRef& TextureTypeUse() const { return mTextureTypeUse; }
    const FbxPropertyRef& TextureAlpha() const { return mTextureAlpha; }
    const FbxPropertyRef& CurrentMappingType() const { return mCurrentMappingType; }
    const FbxPropertyRef& WrapModeU() const { return mWrapModeU; }
    const FbxPropertyRef& WrapModeV() const { return mWrapModeV; }
    const FbxPropertyRef& UVSwap() const { return mUVSwap; }
    const FbxPropertyRef& PremultiplyAlpha() const { return mPremultiplyAlpha; }
    const FbxPropertyRef& Translation() const { return mTranslation; }
    const FbxPropertyRef& Rotation() const { return mRotation; }
    const FbxPropertyRef& Scaling() const { return mScaling; }
    const FbxPropertyRef& TextureRotationPivot() const { return mTextureRotationPivot; }
    const FbxPropertyRef& TextureScalingPivot() const { return mTextureScalingPivot; }
    const FbxPropertyRef& CurrentTextureBlendMode() const { return mCurrentTextureBlendMode; }
    const FbxPropertyRef& UVSet() const { return mUVSet; }

private:
    FbxPropertyRef mTextureTypeUse;
    FbxPropertyRef mTextureAlpha;
    FbxPropertyRef mCurrentMappingType;
    FbxPropertyRef mWrapModeU;
    FbxPropertyRef mWrapModeV;
    FbxPropertyRef mUVSwap;
    FbxPropertyRef mPremultiplyAlpha;
    FbxPropertyRef mTranslation;
    FbxPropertyRef mRotation;
    FbxPropertyRef mScaling;
    FbxPropertyRef mTextureRotationPivot;
    FbxPropertyRef mTextureScalingPivot;
    FbxPropertyRef mCurrentTextureBlendMode;
    FbxPropertyRef mUVSet;

    int32_t mCropping[4] = {0, 0, 0, 0};
    int32_t mAlphaSource = 0;
    int32_t mMappingType = 6;
    int32_t mPlanarNormal = 0;
    FbxVec2d mModelUVScaling{1.0, 1.0};
    FbxVec2d mModelUVTranslation{0.0, 0.0};
};

}  // namespace vuvuvu
