/*
 * Extends the Lambert with five more property references, declared and read in the same way. The
 * Lambert accessors stay available on a Phong, and code that takes a FbxSurfaceLambert accepts
 * one.
 */
#pragma once
// A Lambert material with specular, shininess and reflection; its shading model
// reads "Phong" when made.

#include "vuvuvu/geometry/FbxSurfaceLambert.h"

namespace vuvuvu {

class FbxSurfacePhong : public FbxSurfaceLambert {
public:
    // Separate from the Lambert's handle: Create passes this one, so the manager is asked for a
    // Phong.
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSurfacePhong* Create(FbxObjectManager* manager, const char* name);
    static FbxSurfacePhong* CreateInContainer(FbxObject* container, const char* name);

    static constexpr const char* kSpecularColor = "SpecularColor";
    static constexpr const char* kSpecularFactor = "SpecularFactor";
    static constexpr const char* kShininessExponent = "ShininessExponent";
    static constexpr const char* kReflectionColor = "ReflectionColor";
    static constexpr const char* kReflectionFactor = "ReflectionFactor";

    using FbxSurfaceLambert::FbxSurfaceLambert;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Replaces the Lambert's version rather than extending it, so a change made only in
    // FbxSurfaceLambert::DeclareProperties does not reach Phong materials.
    void DeclareProperties(bool firstInstance) override;

    const FbxPropertyRef& SpecularColor() const { return mSpecularColor; }
    const FbxPropertyRef& SpecularFactor() const { return mSpecularFactor; }
    const FbxPropertyRef& ShininessExponent() const { return mShininessExponent; }
    const FbxPropertyRef& ReflectionColor() const { return mReflectionColor; }
    const FbxPropertyRef& ReflectionFactor() const { return mReflectionFactor; }

private:
    // Private to the Phong; the inherited Lambert references are private to their own class and
    // are reached through accessors.
    FbxPropertyRef mSpecularColor;
    FbxPropertyRef mSpecularFactor;
    FbxPropertyRef mShininessExponent;
    FbxPropertyRef mReflectionColor;
    FbxPropertyRef mReflectionFactor;
};

}  // namespace vuvuvu
