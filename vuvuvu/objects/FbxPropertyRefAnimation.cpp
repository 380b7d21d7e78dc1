// A property's evaluator, curve nodes and curves, through what the animation
// subsystem installs.

#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxPropertyAnimation.h"
#include "vuvuvu/objects/FbxPropertyRef.h"

namespace vuvuvu {
namespace {

// Forwards a property's animation queries to the one object installed here, so the property code
// needs no direct tie to the animation code. Each query fetches the pointer afresh and gives null
// or false while nothing is installed. The pointer is not owned: whoever installs an object must
// keep it alive until another, or null, takes its place.
constinit FbxPropertyAnimation* gAnimation = nullptr;

}  // namespace

FbxPropertyAnimation* FbxPropertyAnimation::Installed() {
    return gAnimation;
}

void FbxPropertyAnimation::Install(FbxPropertyAnimation* animation) {
    gAnimation = animation;
}

FbxObject* FbxPropertyRef::GetAnimationEvaluator() const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    return animation && IsValid() && GetOwner() ? animation->Evaluator(*this) : nullptr;
}

FbxObject* FbxPropertyRef::FindCurveNode(FbxObject* layer, bool create) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !IsValid() || !GetOwner() || !layer) return nullptr;
    FbxObject* found = animation->FindCurveNode(*this, layer);
    // Adding comes only after a failed look-up, so asking twice with create set reuses the node
    // found the first time.
    return found || !create ? found : animation->AddCurveNode(*this, layer);
}

// Skips the look-up that FindCurveNode does first, so a node already on the layer does not stop
// the request for another.
FbxObject* FbxPropertyRef::CreateCurveNode(FbxObject* layer) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !IsValid() || !GetOwner() || !layer) return nullptr;
    return animation->AddCurveNode(*this, layer);
}

FbxObject* FbxPropertyRef::FindCurveNodeOnStack(FbxObject* stack, bool create) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !IsValid() || !GetOwner()) return nullptr;
    // The layer may come back null; FindCurveNode turns that into a null result.
    return FindCurveNode(animation->LayerOfStack(*this, stack, false), create);
}

FbxObject* FbxPropertyRef::FindCurveNodeOnCurrentStack(bool create) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !IsValid() || !GetOwner()) return nullptr;
    return FindCurveNode(animation->LayerOfStack(*this, nullptr, true), create);
}

FbxObject* FbxPropertyRef::FindAnimCurve(FbxObject* layer, const char* propertyName, const char* channelName,
                                         bool create) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !layer || !propertyName || !*propertyName) return nullptr;
    // Also checks the handle and its owner, which is why the guard above leaves them out.
    FbxObject* curveNode = FindCurveNode(layer, create);
    if (!curveNode) return nullptr;
    const int32_t channel = animation->ChannelIndex(curveNode, channelName);
    // An unknown channel ends the search even with create set: only a missing curve is made, not a
    // missing channel.
    if (channel < 0) return nullptr;
    FbxObject* curve = animation->ChannelCurve(curveNode, channel, propertyName);
    if (curve || !create) return curve;
    return animation->CreateChannelCurve(curveNode, propertyName, channelName);
}

FbxObject* FbxPropertyRef::FindChannelCurve(FbxObject* layer, const char* channelName, bool create) const {
    if (!IsValid()) return nullptr;
    // Held in a local so that the text passed on outlives the call.
    const FbxCharString name = GetName();
    return FindAnimCurve(layer, name.Text(), channelName, create);
}

bool FbxPropertyRef::IsAnimated(FbxObject* layer) const {
    FbxPropertyAnimation* animation = FbxPropertyAnimation::Installed();
    if (!animation || !IsValid() || !GetOwner()) return false;
    if (!layer) layer = animation->LayerOfStack(*this, nullptr, true);
    // Never creates, so asking leaves the scene unchanged.
    FbxObject* curveNode = FindCurveNode(layer, false);
    return curveNode && animation->HasKeyedCurves(curveNode);
}

}  // namespace vuvuvu
