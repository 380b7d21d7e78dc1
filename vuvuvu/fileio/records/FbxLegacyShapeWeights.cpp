#include "vuvuvu/fileio/records/internal/FbxLegacyShapeWeights.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

// Older files animate a shape through a property of its base geometry (or of the
// base's first node) named after the shape: its value and curves move to the
// channel's "DeformPercent", layer by layer, and the property goes.
void MoveLegacyShapeWeight(FbxScene& scene, const FbxShape& shape, FbxBlendShapeChannel& channel,
                           FbxGeometry& base) {
    FbxPropertyRef legacy = base.RootProperty().FindChildByName(shape.GetName(), FbxNameMatch::eExact);
    if (!legacy.IsValid()) {
        if (FbxNode* node = base.GetNode(0))
            legacy = node->RootProperty().FindChildByName(shape.GetName(), FbxNameMatch::eExact);
    }
    if (!legacy.IsValid()) return;
    channel.DeformPercent.CopyValueFrom(legacy);
    const auto stacks = FbxObjectFilter::ForClass(FbxAnimStack::ClassId);
    const auto layers = FbxObjectFilter::ForClass(FbxAnimLayer::ClassId);
    const FbxPropertyRef root = scene.RootProperty();
    FbxDynArray<FbxAnimCurve*> curves;
    for (int32_t s = 0; s < root.GetSourceObjectCount(stacks); ++s) {
        const FbxPropertyRef stack = root.GetSourceObject(stacks, s)->RootProperty();
        for (int32_t l = 0; l < stack.GetSourceObjectCount(layers); ++l) {
            FbxObject* layer = stack.GetSourceObject(layers, l);
            auto* from = static_cast<FbxAnimCurveNode*>(legacy.FindCurveNode(layer, false));
            if (!from) continue;
            auto* to = static_cast<FbxAnimCurveNode*>(channel.DeformPercent.FindCurveNode(layer, true));
            if (!to) continue;
            for (int32_t k = 0; k < from->CountChannels(); ++k) {
                const double value = from->ChannelAt(k).GetFloat();
                to->ChannelAt(k).SetValueTyped(&value, FbxValueType::Number, true);
                // The curves are listed first: detaching changes what the node reports.
                curves.Free();
                for (int32_t c = 0; c < from->CountChannelCurves(k, nullptr); ++c)
                    curves.Append(from->ChannelCurve(k, c, nullptr));
                for (int32_t c = 0; c < curves.Count(); ++c) {
                    from->DetachCurve(curves[c], k);
                    to->AttachCurve(curves[c], k, false);
                }
            }
            FbxObject::Destroy(from);
        }
    }
    legacy.DisconnectAllAndDestroy();
}

}  // namespace vuvuvu
