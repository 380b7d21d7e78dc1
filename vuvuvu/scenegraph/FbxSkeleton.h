#pragma once
// The attribute of a bone: its type (root, limb, limb node, effector), display
// size, limb length and colour.

#include <cstdint>

#include "vuvuvu/objects/FbxRgba.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxSkeleton : public FbxNodeAttribute {
public:
    // The file texts "Root", "Limb", "LimbNode" and "Effector".
    enum SkeletonType : int32_t {
        eRoot = 0,
        eLimb = 1,
        eLimbNode = 2,
        eEffector = 3,
    };

    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxSkeleton* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxSkeleton* CreateInContainer(FbxObject* container, const char* name);

    using FbxNodeAttribute::FbxNodeAttribute;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Same class only: the type, a limb's length and a limb or limb node's colour
    // come along with the property values, and the copy markers of the source.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void BuildPropertyTable(const FbxObject* source) override;
    void DeclareProperties(bool firstInstance) override;
    // "Root" for roots and effectors, "Limb", "LimbNode"; empty for other types.
    FbxCharString GetTypeNameText() const override;
    void ListTypeFlags(FbxTextList& flags) const override;
    int32_t GetAttributeType() const override { return eSkeleton; }

    // A root; with resetProperties the colour, size and limb length go back to
    // their defaults too.
    void Reset(bool resetProperties);
    void ResetAll() { Reset(true); }

    // Stored as given. Only limbs and limb nodes have their colour written to files.
    void SetSkeletonType(int32_t type);
    int32_t SkeletonType() const { return mSkeletonType; }
    bool IsSkeletonTypeSet() const { return mSkeletonTypeSet; }

    // False, storing nothing, unless the skeleton is a limb or a limb node.
    bool SetLimbNodeColor(const FbxRgba& color);
    // "Color" with alpha 1.
    FbxRgba LimbNodeColor() const;
    bool IsLimbNodeColorSet() const { return mLimbNodeColorSet; }
    bool IsLimbLengthCopied() const { return mLimbLengthCopied; }
    bool IsTypeCopied() const { return mTypeCopied; }

    static double DefaultSize() { return 100.0; }
    static double DefaultLimbLength() { return 1.0; }
    static FbxRgba DefaultLimbNodeColor() { return FbxRgba(0.8, 0.8, 0.8, 1.0); }

    FbxPropertyRef Size;
    FbxPropertyRef LimbLength;

private:
    void MarkColorSavable();

    int32_t mSkeletonType = eRoot;
    bool mLimbLengthCopied = false;
    bool mTypeCopied = false;
    bool mLimbNodeColorSet = false;
    bool mSkeletonTypeSet = false;
};

}  // namespace vuvuvu
