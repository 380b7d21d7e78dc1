// The blend-shape animation that follows a geometry into its converted form, and
// the teardown of the blend shapes a replaced geometry leaves behind.

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxBlendShapeCurves.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Null and objects of another class both come back as null, so callers test one pointer before
// they use the node.
FbxAnimCurveNode* AsCurveNode(FbxObject* object) {
    return object && object->IsA(FbxAnimCurveNode::ClassId) ? static_cast<FbxAnimCurveNode*>(object)
                                                            : nullptr;
}

// The channel's weight curve on the layer, as the geometry's shape-channel
// lookup finds it: the channel named after the property.
FbxAnimCurve* DeformPercentCurve(const FbxBlendShapeChannel& channel, FbxAnimLayer* layer, bool create) {
    // The local copy keeps the text alive while both pointers taken from it are in use by the
    // lookup.
    const FbxCharString name = channel.DeformPercent.GetName();
    FbxObject* curve = channel.DeformPercent.FindAnimCurve(layer, name.Text(), name.Text(), create);
    // With create off, null tells TransferBlendShapeAnimation that the layer holds no curve for
    // this channel, and it falls back to the plain weight value.
    return curve && curve->IsA(FbxAnimCurve::ClassId) ? static_cast<FbxAnimCurve*>(curve) : nullptr;
}

// The index counts among the blend shapes alone, matching DeformerCountOfType, and asking for that
// one type is what makes the cast valid.
FbxBlendShape* BlendShapeOf(const FbxGeometry& geometry, int32_t index) {
    return static_cast<FbxBlendShape*>(geometry.DeformerOfType(index, FbxDeformer::eBlendShape));
}

// Detaches every curve of the node's channels, destroying with destroyCurves
// those left unused, then destroys the node.
void DestroyCurveNode(FbxAnimCurveNode* node, bool destroyCurves) {
    const int32_t channelCount = node->CountChannels();
    for (int32_t c = 0; c < channelCount; ++c) {
        // The channel's curves are gathered before any is detached: the walk goes by index until
        // it meets null, and detaching during it could move later curves down and skip them.
        FbxDynArray<FbxAnimCurve*> curves;
        for (int32_t i = 0; FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(c, i, node); ++i) {
            curves.Append(curve);
        }
        for (FbxAnimCurve* curve : curves) {
            node->DetachCurve(curve, c);
            // Tested after the detach, so the link to this channel no longer counts. A curve that
            // still has a source, or two or more destinations, is in use elsewhere and stays; one
            // remaining destination does not save it.
            if (destroyCurves && curve->GetSourceObjectCount() == 0 &&
                curve->GetDestinationObjectCount() <= 1) {
                FbxObject::Destroy(curve);
            }
        }
    }
    FbxObject::Destroy(node);
}

}  // namespace

// The new channel gets the very same curve objects, not copies, so a later key edit shows on both
// channels. A layer where the old channel has no curve node is skipped and gets no new node
// either.
void FbxShareDeformPercentCurves(const FbxScene& scene, const FbxBlendShapeChannel& oldChannel,
                                 FbxBlendShapeChannel& newChannel) {
    FbxForEachAnimLayer(scene, [&](FbxAnimLayer* layer) {
        FbxAnimCurveNode* oldNode = AsCurveNode(oldChannel.DeformPercent.FindCurveNode(layer, false));
        if (!oldNode) return;
        FbxAnimCurveNode* newNode = AsCurveNode(newChannel.DeformPercent.FindCurveNode(layer, true));
        if (!newNode) return;
        // Copied before any curve is attached, because the loop below uses the old node's channel
        // numbers on the new node and so needs the same channels there in the same order.
        newNode->CopyFrom(*oldNode);
        // Without keyed curves the copied node is all the new channel gets on this layer.
        if (!oldNode->HasKeyedCurves(0)) return;
        const int32_t channelCount = oldNode->CountChannels();
        for (int32_t c = 0; c < channelCount; ++c) {
            for (int32_t i = 0; FbxAnimCurve* curve = FbxAnimCurveNode::ChannelCurveOf(c, i, oldNode); ++i) {
                // Attaching to the new node does not shorten the old node's list, so the walk by
                // index can go on while curves are added.
                newNode->AttachCurve(curve, c);
            }
        }
    });
}

// Blend shapes and channels are paired by index, not by name, so both geometries must list them in
// the same order. Curves are copied here, unlike in FbxShareDeformPercentCurves, so the new
// weights do not depend on the old curves once these are destroyed.
void FbxGeometryConversion::TransferBlendShapeAnimation(FbxScene* scene, FbxGeometry* oldGeometry,
                                                        FbxGeometry* newGeometry) {
    if (!scene || !oldGeometry || !newGeometry) return;
    FbxForEachAnimLayer(*scene, [&](FbxAnimLayer* layer) {
        const int32_t blendShapeCount = oldGeometry->DeformerCountOfType(FbxDeformer::eBlendShape);
        for (int32_t b = 0; b < blendShapeCount; ++b) {
            const FbxBlendShape* oldBlendShape = BlendShapeOf(*oldGeometry, b);
            // A blend shape or channel the new geometry lacks is made, unconnected,
            // so the old one's weight still has somewhere to go.
            FbxBlendShape* newBlendShape = BlendShapeOf(*newGeometry, b);
            if (!newBlendShape) newBlendShape = FbxBlendShape::Create(mManager, oldBlendShape->GetName());
            if (!newBlendShape) continue;
            const int32_t channelCount = oldBlendShape->ChannelCount();
            for (int32_t c = 0; c < channelCount; ++c) {
                const FbxBlendShapeChannel* oldChannel = oldBlendShape->ChannelAt(c);
                if (!oldChannel) continue;
                FbxBlendShapeChannel* newChannel = newBlendShape->ChannelAt(c);
                if (!newChannel) newChannel = FbxBlendShapeChannel::Create(mManager, oldChannel->GetName());
                if (!newChannel) continue;
                // The old curve is looked up without creating one, so reading never adds an empty
                // curve to the source; the new one is created on demand.
                if (FbxAnimCurve* oldCurve = DeformPercentCurve(*oldChannel, layer, false)) {
                    if (FbxAnimCurve* newCurve = DeformPercentCurve(*newChannel, layer, true)) {
                        newCurve->CopyFrom(*oldCurve);
                    }
                } else {
                    // This runs once per layer without a curve: with two layers and a curve on the
                    // first only, the first pass copies the curve and the second copies the plain
                    // value.
                    newChannel->DeformPercent.CopyValueFrom(oldChannel->DeformPercent);
                }
            }
        }
    });
}

// Teardown runs from the leaves up: curves, curve nodes, channel, then blend shape, since each
// level is reached through the one above it. With destroyCurves off the curves are detached but
// left to the caller. Pointers to the geometry's blend shapes and channels are dead afterwards.
void FbxGeometryConversion::DestroyBlendShapes(FbxGeometry* geometry, bool destroyCurves) {
    if (!geometry) return;
    const FbxFilterHandle curveNodes = FbxObjectFilter::ForClass(FbxAnimCurveNode::ClassId);
    // Each list is taken just before its members go, so nothing is destroyed twice
    // even when blend shapes share a channel.
    FbxDynArray<FbxBlendShape*> blendShapes;
    const int32_t blendShapeCount = geometry->DeformerCountOfType(FbxDeformer::eBlendShape);
    for (int32_t b = 0; b < blendShapeCount; ++b) blendShapes.Append(BlendShapeOf(*geometry, b));
    for (FbxBlendShape* blendShape : blendShapes) {
        FbxDynArray<FbxBlendShapeChannel*> channels;
        for (int32_t c = 0; c < blendShape->ChannelCount(); ++c) channels.Append(blendShape->ChannelAt(c));
        for (FbxBlendShapeChannel* channel : channels) {
            FbxDynArray<FbxAnimCurveNode*> nodes;
            // The count and the fetch below use the same filter, so n numbers the curve nodes
            // alone and the cast holds. They are found by their connection to the property, with
            // no layer asked for.
            const int32_t nodeCount = channel->DeformPercent.GetSourceObjectCount(curveNodes);
            for (int32_t n = 0; n < nodeCount; ++n) {
                nodes.Append(
                    static_cast<FbxAnimCurveNode*>(channel->DeformPercent.GetSourceObject(curveNodes, n)));
            }
            for (FbxAnimCurveNode* node : nodes) DestroyCurveNode(node, destroyCurves);
            FbxObject::Destroy(channel);
        }
        FbxObject::Destroy(blendShape);
    }
}

}  // namespace vuvuvu
