#pragma once
// Internal to the library: the scene pass behind TriangulateScene, over any
// conversion of one attribute, so the orphan rule is written once.

#include <cstdint>

#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// Calls convert(attribute) on every node attribute of the scene, in member order,
// and answers whether none answered null. With replace, an attribute that came
// back as itself is destroyed when it now has no sources, at most one destination
// and fewer destinations than before the pass: conversions earlier in the pass
// orphaned it (the target shapes of a replaced mesh). One whose turn came before
// the conversion that orphaned it stays. The list is taken first, so a conversion
// may destroy the attribute it is given but no other attribute of the list.
template <typename Convert>
bool FbxConvertSceneAttributes(FbxScene* scene, bool replace, Convert&& convert) {
    if (!scene) return false;
    FbxDynArray<FbxNodeAttribute*> attributes;
    const int32_t count = FbxCountSourcesOfClass(*scene, FbxNodeAttribute::ClassId);
    for (int32_t i = 0; i < count; ++i) {
        attributes.Append(
            static_cast<FbxNodeAttribute*>(FbxSourceOfClassAt(*scene, FbxNodeAttribute::ClassId, i)));
    }
    FbxDynArray<int32_t> destinationsBefore;
    if (replace) {
        for (const FbxNodeAttribute* attribute : attributes) {
            destinationsBefore.Append(attribute->GetDestinationObjectCount());
        }
    }
    bool allConverted = true;
    for (int32_t i = 0; i < attributes.Count(); ++i) {
        FbxNodeAttribute* attribute = attributes[i];
        FbxNodeAttribute* result = convert(attribute);
        if (!result) allConverted = false;
        if (!replace || result != attribute) continue;
        const int32_t destinations = attribute->GetDestinationObjectCount();
        if (attribute->GetSourceObjectCount() == 0 && destinations <= 1 &&
            destinations < destinationsBefore[i]) {
            FbxObject::Destroy(attribute);
        }
    }
    return allConverted;
}

}  // namespace vuvuvu
