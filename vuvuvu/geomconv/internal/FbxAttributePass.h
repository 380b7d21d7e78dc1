#pragma once
// Internal to the library: the scene pass behind TriangulateScene, over any
// conversion of one attribute, so the orphan rule is written once.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <type_traits>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// What the pass will do with the attributes whose turn is still to come, for a
// conversion that would rather move than copy what an orphan of its own making
// holds.
class FbxOrphanOutlook {
public:
    // Whether the attribute, if it came back as itself and were left with no
    // sources and `destinations` destinations, would be destroyed at its turn:
    // that turn is still to come, and the count is at most one and below the
    // attribute's count at the start of the pass.
    bool GoesWhenLeftWith(const FbxNodeAttribute& attribute, int32_t destinations) const {
        const Position* found = Find(attribute);
        return found && found->index > mCurrent && Orphaned(found->index, destinations);
    }

private:
    template <typename Convert>
    friend bool FbxConvertSceneAttributes(FbxScene* scene, bool replace, Convert&& convert);
    struct Position {
        const FbxNodeAttribute* attribute;
        int32_t index;
    };
    static bool Before(const FbxNodeAttribute* a, const FbxNodeAttribute* b) {
        return std::less<const FbxNodeAttribute*>()(a, b);
    }

    // The orphan rule: the pass's attribute at the index, left with no sources
    // and this many destinations, was orphaned by the pass.
    bool Orphaned(int32_t index, int32_t destinations) const {
        return destinations <= 1 && destinations < mDestinationsBefore[index];
    }

    void Start(const FbxDynArray<FbxNodeAttribute*>& attributes) {
        mAttributes = &attributes;
        for (const FbxNodeAttribute* attribute : attributes)
            mDestinationsBefore.Append(attribute->GetDestinationObjectCount());
    }
    // The table is made on the first question, which most passes never ask.
    const Position* Find(const FbxNodeAttribute& attribute) const {
        if (!mAttributes) return nullptr;
        if (mPositions.Count() != mAttributes->Count()) {
            mPositions.Reserve(mAttributes->Count());
            for (int32_t i = 0; i < mAttributes->Count(); ++i)
                mPositions.AppendWithinCapacity(Position{(*mAttributes)[i], i});
            std::sort(mPositions.begin(), mPositions.end(),
                      [](const Position& a, const Position& b) { return Before(a.attribute, b.attribute); });
        }
        const Position* found = std::lower_bound(
            mPositions.begin(), mPositions.end(), &attribute,
            [](const Position& p, const FbxNodeAttribute* a) { return Before(p.attribute, a); });
        return found != mPositions.end() && found->attribute == &attribute ? found : nullptr;
    }

    // The pass's list, whose entries stay as they are while it runs.
    const FbxDynArray<FbxNodeAttribute*>* mAttributes = nullptr;
    FbxDynArray<int32_t> mDestinationsBefore;
    mutable FbxDynArray<Position> mPositions;
    int32_t mCurrent = -1;
};

// Calls convert(attribute) on every node attribute of the scene, in member order,
// and answers whether none answered null. With replace, an attribute that came
// back as itself is destroyed when it now has no sources, at most one destination
// and fewer destinations than before the pass: conversions earlier in the pass
// orphaned it (the target shapes of a replaced mesh). One whose turn came before
// the conversion that orphaned it stays. The list is taken first, so a conversion
// may destroy the attribute it is given but no other attribute of the list. A
// convert that takes a second argument is given the pass's outlook (with replace).
template <typename Convert>
bool FbxConvertSceneAttributes(FbxScene* scene, bool replace, Convert&& convert) {
    if (!scene) return false;
    FbxDynArray<FbxNodeAttribute*> attributes;
    const int32_t count = FbxCountSourcesOfClass(*scene, FbxNodeAttribute::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        attributes.Append(
            static_cast<FbxNodeAttribute*>(FbxSourceOfClassAt(*scene, FbxNodeAttribute::ClassId, i)));
    }
    FbxOrphanOutlook outlook;
    if (replace) outlook.Start(attributes);
    bool allConverted = true;
    for (int32_t i = 0; i < attributes.Count(); ++i) {
        FbxNodeAttribute* attribute = attributes[i];
        outlook.mCurrent = i;
        FbxNodeAttribute* result = nullptr;
        if constexpr (std::is_invocable_v<Convert&, FbxNodeAttribute*, const FbxOrphanOutlook*>) {
            result = convert(attribute, replace ? &outlook : nullptr);
        } else {
            result = convert(attribute);
        }
        if (!result) allConverted = false;
        if (!replace || result != attribute) continue;
        if (attribute->GetSourceObjectCount() == 0 &&
            outlook.Orphaned(i, attribute->GetDestinationObjectCount()))
            FbxObject::Destroy(attribute);
    }
    return allConverted;
}

}  // namespace vuvuvu
