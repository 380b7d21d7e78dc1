/*
 * Implements the skeleton attribute around a type kept in a plain member, while size, limb length
 * and colour live in properties. The type governs the colour: it decides whether SetLimbNodeColor
 * accepts a value and whether the Color property is saved. Callers therefore set the type before
 * the colour, and CopyFrom keeps to that order.
 */
#include "vuvuvu/scenegraph/FbxSkeleton.h"

#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxSkeleton::ClassId;

namespace {

bool IsLimbKind(int32_t type) {
    return type == FbxSkeleton::eLimb || type == FbxSkeleton::eLimbNode;
}

}  // namespace

FbxObject* FbxSkeleton::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxSkeleton>(manager, name, source);
}

FbxSkeleton* FbxSkeleton::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxSkeleton*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxSkeleton* FbxSkeleton::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxSkeleton*>(container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

// Without a source the properties get their default values; with one, only the type and the
// markers are reset and the property values are left alone.
void FbxSkeleton::BuildPropertyTable(const FbxObject* source) {
    FbxNodeAttribute::BuildPropertyTable(source);
    Reset(source == nullptr);
}

void FbxSkeleton::DeclareProperties(bool firstInstance) {
    FbxNodeAttribute::DeclareProperties(firstInstance);
    // No recall is handed over, so both properties are looked up by name for every instance.
    const FbxAttributeDeclarer declare(RootProperty(), firstInstance);
    Size = declare.Number("Size", DefaultSize());
    LimbLength = declare.Number("LimbLength", DefaultLimbLength());
    LimbLength.SetFlag(eFbxPropertyHidden, true);
}

void FbxSkeleton::Reset(bool resetProperties) {
    // The type has to be set first, because MarkColorSavable below reads it; a full reset thus
    // leaves Color flagged as not savable.
    mSkeletonType = eRoot;
    if (resetProperties) {
        const FbxRgba color = DefaultLimbNodeColor();
        FbxStoreVector(Color, color.Red(), color.Green(), color.Blue());
        MarkColorSavable();
        FbxStoreDouble(Size, DefaultSize());
        FbxStoreDouble(LimbLength, DefaultLimbLength());
    }
    mLimbLengthCopied = false;
    mTypeCopied = false;
    mLimbNodeColorSet = false;
    mSkeletonTypeSet = false;
}

void FbxSkeleton::MarkColorSavable() {
    // The flag is a negative one: eLimb clears it and the colour is saved, eRoot sets it and the
    // colour is not.
    Color.SetFlag(eFbxPropertyNotSavable, !IsLimbKind(mSkeletonType));
}

void FbxSkeleton::SetSkeletonType(int32_t type) {
    mSkeletonType = type;
    mSkeletonTypeSet = true;
    // The flag depends on the type just stored, so it is brought up to date with each change.
    MarkColorSavable();
}

bool FbxSkeleton::SetLimbNodeColor(const FbxRgba& color) {
    if (!IsLimbKind(mSkeletonType)) return false;
    // Only three components are stored; the alpha of the given colour is dropped.
    FbxStoreVector(Color, color.Red(), color.Green(), color.Blue());
    mLimbNodeColorSet = true;
    return true;
}

FbxRgba FbxSkeleton::LimbNodeColor() const {
    // The zeros make an unreadable Color come back as black.
    double rgb[3] = {0.0, 0.0, 0.0};
    Color.GetValueTyped(rgb, FbxValueType::Vector);
    return FbxRgba::FromRgbAlpha(rgb, 1.0);
}

FbxCharString FbxSkeleton::GetTypeNameText() const {
    switch (mSkeletonType) {
        case eRoot:
        case eEffector:
            return FbxCharString("Root");
        case eLimb:
            return FbxCharString("Limb");
        case eLimbNode:
            return FbxCharString("LimbNode");
        default:
            return FbxCharString();
    }
}

void FbxSkeleton::ListTypeFlags(FbxTextList& flags) const {
    // An effector is listed exactly like a root, matching the text GetTypeNameText gives for both.
    if (mSkeletonType == eRoot || mSkeletonType == eEffector) {
        flags.Add("Null", 0);
        flags.Add("Skeleton", 0);
        flags.Add("Root", 0);
    } else if (IsLimbKind(mSkeletonType)) {
        flags.Add("Skeleton", 0);
    }
}

FbxObject& FbxSkeleton::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    const FbxSkeleton& source = static_cast<const FbxSkeleton&>(other);
    // Clearing comes before the base copy, since resetting afterwards would overwrite copied
    // property values with defaults.
    ResetAll();
    FbxNodeAttribute::CopyFrom(other);
    // This precedes the colour, which SetLimbNodeColor would refuse while the type is still the
    // eRoot left by the reset.
    SetSkeletonType(source.mSkeletonType);
    mTypeCopied = true;
    if (source.mSkeletonType == eLimb) {
        FbxStoreDouble(LimbLength, source.LimbLength.GetDouble());
        mLimbLengthCopied = true;
    }
    if (IsLimbKind(source.mSkeletonType)) SetLimbNodeColor(source.LimbNodeColor());
    mLimbLengthCopied = source.mLimbLengthCopied;
    mTypeCopied = source.mTypeCopied;
    mLimbNodeColorSet = source.mLimbNodeColorSet;
    return *this;
}

}  // namespace vuvuvu
