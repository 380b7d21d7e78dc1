// The animation side of a property's curve-node and curve lookups: the object
// model asks, the evaluator, the layers and the curve nodes answer.

#include "vuvuvu/animation/internal/FbxAnimPropertyLookups.h"

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxPropertyAnimation.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Stateless adapter. Except in LayerOfStack, each object argument goes through dynamic_cast before
// it is used, so a null or an object of another class ends in null, -1 or false and the call
// behind it is never made.
class PropertyLookups final : public FbxPropertyAnimation {
public:
    FbxObject* Evaluator(const FbxPropertyRef& property) override {
        return FbxAnimEvaluator::OfProperty(property);
    }

    FbxObject* FindCurveNode(const FbxPropertyRef& property, FbxObject* layer) override {
        const auto* animLayer = dynamic_cast<const FbxAnimLayer*>(layer);
        if (!animLayer) return nullptr;
        // An evaluator, when the property has one, answers for itself; otherwise the node is
        // looked up directly for the layer, so a property without an evaluator can still find its
        // curve nodes.
        if (FbxAnimEvaluator* evaluator = FbxAnimEvaluator::OfProperty(property)) {
            return evaluator->FindCurveNode(property, animLayer);
        }
        return AnimEvaluationCache::FindLayerCurveNode(property, animLayer);
    }

    FbxObject* AddCurveNode(const FbxPropertyRef& property, FbxObject* layer) override {
        auto* animLayer = dynamic_cast<FbxAnimLayer*>(layer);
        return animLayer ? animLayer->AddCurveNodeForProperty(property) : nullptr;
    }

    // Needs the property's owner to be in a scene; without one the answer is null, even when a
    // stack is passed.
    FbxObject* LayerOfStack(const FbxPropertyRef& property, FbxObject* stack, bool current) override {
        FbxObject* owner = property.GetOwner();
        FbxScene* scene = owner ? FbxScene::AsScene(owner->GetScene()) : nullptr;
        if (!scene) return nullptr;
        // A property that belongs to a layer resolves to that very layer, whatever stack was
        // passed. This test has to come before the stack is chosen.
        if (auto* layer = dynamic_cast<FbxAnimLayer*>(owner)) return layer;
        // With no stack given, current picks the scene's current stack; otherwise the first stack
        // connected to the scene is taken. Either may be null, which the next test catches.
        if (!stack && FbxAnimStack::ClassId) {
            stack = current ? scene->GetCurrentAnimationStack()
                            : FbxSourceOfClassAt(*scene, FbxAnimStack::ClassId, 0);
        }
        if (!stack || !FbxAnimLayer::ClassId) return nullptr;
        return FbxSourceOfClassAt(*stack, FbxAnimLayer::ClassId, 0);
    }

    int32_t ChannelIndex(FbxObject* curveNode, const char* channelName) override {
        const auto* node = dynamic_cast<const FbxAnimCurveNode*>(curveNode);
        return node ? node->IndexOfChannel(channelName) : -1;
    }

    FbxObject* ChannelCurve(FbxObject* curveNode, int32_t channel, const char* propertyName) override {
        const auto* node = dynamic_cast<const FbxAnimCurveNode*>(curveNode);
        // Index 0 asks for the first curve of the channel.
        return node ? node->ChannelCurve(channel, 0, propertyName) : nullptr;
    }

    FbxObject* CreateChannelCurve(FbxObject* curveNode, const char* propertyName,
                                  const char* channelName) override {
        auto* node = dynamic_cast<FbxAnimCurveNode*>(curveNode);
        return node ? node->CreateNamedChannelCurve(propertyName, channelName) : nullptr;
    }

    bool HasKeyedCurves(FbxObject* curveNode) override {
        const auto* node = dynamic_cast<const FbxAnimCurveNode*>(curveNode);
        return node && node->HasKeyedCurves(0);
    }
};

// Constant-initialized, so its address can be handed out at any point of start-up, including from
// another file's static constructor.
constinit PropertyLookups gLookups;

}  // namespace

void FbxInstallAnimPropertyLookups() {
    FbxPropertyAnimation::Install(&gLookups);
}

}  // namespace vuvuvu
