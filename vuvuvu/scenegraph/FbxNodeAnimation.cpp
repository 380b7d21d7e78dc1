// What a node asks of the curve nodes that drive it: key spans of a layer and
// the quaternion interpolation of its rotation curves. The animation classes
// are known here by their bound handles and reached through the channel interfaces.

#include "vuvuvu/objects/FbxCollection.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxAnimChannelEditors.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Widens the span by every curve node on the layer that drives a property of the object.
bool AccumulateObjectKeySpan(const FbxObject& object, const FbxCollection& layer,
                             const FbxFilterHandle& curveNodes, FbxTimeSpan& span) {
    bool any = false;
    const FbxPropertyRef root = object.RootProperty();
    for (FbxPropertyRef property = root; property.IsValid(); property = root.GetNextDescendant(property)) {
        const int32_t count = property.GetSourceObjectCount(curveNodes);
        for (int32_t i = 0; i < count; ++i) {
            FbxObject* source = property.GetSourceObject(curveNodes, i);
            const auto* channels = dynamic_cast<const FbxAnimCurveNodeChannels*>(source);
            if (channels && layer.HasMember(source) && channels->AccumulateKeySpan(span)) any = true;
        }
    }
    return any;
}

}  // namespace

bool FbxNode::KeySpanOfLayer(FbxTimeSpan& span, FbxObject* stack, int32_t layerIndex) const {
    span.start = FbxTimeValue(FbxTimeValue::kInfinite);
    span.stop = FbxTimeValue(FbxTimeValue::kMinusInfinite);
    const FbxClassHandle curveNodeClass = FbxUpper().animCurveNode.Get();
    if (!stack) {
        const FbxObject* scene = GetScene();
        const FbxClassHandle stackClass = FbxUpper().animStack.Get();
        stack = scene && stackClass ? FbxSourceOfClassAt(*scene, stackClass, 0) : nullptr;
    }
    const FbxClassHandle layerClass = FbxUpper().animLayer.Get();
    const auto* layer =
        stack && layerClass
            ? dynamic_cast<const FbxCollection*>(FbxSourceOfClassAt(*stack, layerClass, layerIndex))
            : nullptr;
    if (!layer || !curveNodeClass) return false;

    const FbxFilterHandle curveNodes = FbxObjectFilter::ForClass(curveNodeClass);
    bool any = false;
    // Depth first in child order, with a list of its own: hierarchies can be deep.
    FbxDynArray<const FbxNode*> pending;
    pending.Append(this);
    while (pending.Count() > 0) {
        const FbxNode* node = pending[pending.Count() - 1];
        pending.Resize(pending.Count() - 1, true);
        if (AccumulateObjectKeySpan(*node, *layer, curveNodes, span)) any = true;
        if (const FbxNodeAttribute* attribute = node->GetNodeAttribute()) {
            if (AccumulateObjectKeySpan(*attribute, *layer, curveNodes, span)) any = true;
        }
        for (int32_t i = node->GetChildCount() - 1; i >= 0; --i) {
            if (const FbxNode* child = node->ChildAt(i)) pending.Append(child);
        }
    }
    return any;
}

void FbxNode::SyncQuaternionInterpolationToCurveNodes(int32_t mode) {
    const FbxObject* scene = GetScene();
    const FbxClassHandle stackClass = FbxUpper().animStack.Get();
    if (mode == 0 || !scene || !stackClass) return;
    const int32_t stacks = FbxCountSourcesOfClass(*scene, stackClass);
    for (int32_t i = 0; i < stacks; ++i) {
        FbxObject* stack = FbxSourceOfClassAt(*scene, stackClass, i);
        auto* channels =
            dynamic_cast<FbxAnimCurveNodeChannels*>(LclRotation.FindCurveNodeOnStack(stack, false));
        if (channels) channels->SetQuaternionInterpolation(static_cast<uint16_t>(mode));
    }
}

}  // namespace vuvuvu
