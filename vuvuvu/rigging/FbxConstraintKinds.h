#pragma once
// The constraint kinds: each is its layout (FbxConstraintLayouts.cpp) over the
// base; only the parent constraint adds operations, for its per-source offsets.

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxConstraint.h"

namespace vuvuvu {

// The own rows of each kind, in declaration order.
extern const FbxConstraintLayout kFbxConstraintAimLayout;
extern const FbxConstraintLayout kFbxConstraintParentLayout;
extern const FbxConstraintLayout kFbxConstraintPositionLayout;
extern const FbxConstraintLayout kFbxConstraintRotationLayout;
extern const FbxConstraintLayout kFbxConstraintScaleLayout;
extern const FbxConstraintLayout kFbxConstraintSingleChainIKLayout;
extern const FbxConstraintLayout kFbxConstraintCustomLayout;

// A kind: its class handle, allocator and creation over its layout.
template <typename Kind, const FbxConstraintLayout& TheLayout>
class FbxConstraintOfLayout : public FbxConstraint {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<Kind>(manager, name, source);
    }
    static Kind* Create(FbxObjectManager* manager, const char* name) {
        return manager ? static_cast<Kind*>(manager->CreateObjectOfClass(ClassId, name)) : nullptr;
    }

    FbxConstraintOfLayout(FbxObjectManager* manager, const char* name) : FbxConstraint(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }

protected:
    const FbxConstraintLayout& Layout() const override { return TheLayout; }
};

template <typename Kind, const FbxConstraintLayout& TheLayout>
constinit FbxClassHandle FbxConstraintOfLayout<Kind, TheLayout>::ClassId;

class FbxConstraintAim : public FbxConstraintOfLayout<FbxConstraintAim, kFbxConstraintAimLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

class FbxConstraintPosition
    : public FbxConstraintOfLayout<FbxConstraintPosition, kFbxConstraintPositionLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

class FbxConstraintRotation
    : public FbxConstraintOfLayout<FbxConstraintRotation, kFbxConstraintRotationLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

class FbxConstraintScale : public FbxConstraintOfLayout<FbxConstraintScale, kFbxConstraintScaleLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

class FbxConstraintSingleChainIK
    : public FbxConstraintOfLayout<FbxConstraintSingleChainIK, kFbxConstraintSingleChainIKLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

// The readers make it by class.
class FbxConstraintCustom : public FbxConstraintOfLayout<FbxConstraintCustom, kFbxConstraintCustomLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;
};

class FbxConstraintParent : public FbxConstraintOfLayout<FbxConstraintParent, kFbxConstraintParentLayout> {
public:
    using FbxConstraintOfLayout::FbxConstraintOfLayout;

    // The source's "<current name>.Offset R" (".Offset T"), invalid when absent:
    // renaming a source loses its offsets.
    FbxPropertyRef RotationOffsetProperty(const FbxObject* source) const;
    FbxPropertyRef TranslationOffsetProperty(const FbxObject* source) const;
    // x, y, z from the property and w 1; (0, 0, 0, 1) without one.
    FbxVec4 SourceRotationOffset(const FbxObject* source) const;
    FbxVec4 SourceTranslationOffset(const FbxObject* source) const;
    // Nothing without the source's ".Offset R" property.
    virtual void SetSourceRotationOffset(const FbxObject* source, const FbxVec4& offset);
};

}  // namespace vuvuvu
