#pragma once
// Internal to the library: the walks over a scene's animation layers and a
// channel's "DeformPercent" curve nodes that the blend-shape helpers and the
// separation by material share.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

class FbxBlendShapeChannel;

// visit(layer) for every layer of every animation stack of the scene, stacks
// and layers in member order.
template <typename Visit>
void FbxForEachAnimLayer(const FbxScene& scene, Visit&& visit) {
    const int32_t stackCount = FbxCountSourcesOfClass(scene, FbxAnimStack::ClassId);
    for (int32_t s = 0; s < stackCount; ++s) {
        const auto* stack =
            static_cast<const FbxAnimStack*>(FbxSourceOfClassAt(scene, FbxAnimStack::ClassId, s));
        const int32_t layerCount = FbxAnimStack::CountLayers(stack);
        for (int32_t l = 0; l < layerCount; ++l) {
            if (FbxAnimLayer* layer = stack->GetLayer(l)) visit(layer);
        }
    }
}

// On every layer of the scene where the old channel's "DeformPercent" has a curve
// node, the new channel's gets one (made when missing) that becomes a copy of it;
// when the old node has keyed curves, each of its channels' curves is also
// connected to the same channel of the new node: the two nodes share the curves.
void FbxShareDeformPercentCurves(const FbxScene& scene, const FbxBlendShapeChannel& oldChannel,
                                 FbxBlendShapeChannel& newChannel);

}  // namespace vuvuvu
