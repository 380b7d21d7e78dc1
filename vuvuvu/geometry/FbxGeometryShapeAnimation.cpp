// A geometry's blend-shape weights on animation layers, and the fix-up that
// moves the shape curves of older files onto the properties named after the
// shapes.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "vuvuvu/animation/AnimEvaluationCache.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxShape.h"

namespace vuvuvu {
namespace {

// The leading space belongs to the suffix, which is 8 characters long without its terminator.
constexpr char kShapeSuffix[] = " (Shape)";

// Asks the property's own evaluator when it has one and falls back to the evaluation cache's
// lookup otherwise. Callers must expect null, which means the layer has no curve node for the
// property.
FbxAnimCurveNode* FindLayerCurveNode(const FbxPropertyRef& property, const FbxAnimLayer* layer) {
    if (FbxAnimEvaluator* evaluator = FbxAnimEvaluator::OfProperty(property)) {
        return evaluator->FindCurveNode(property, layer);
    }
    return AnimEvaluationCache::FindLayerCurveNode(property, layer);
}

}  // namespace

// blendShape counts only the blend-shape deformers, not all deformers of the geometry. The status
// reports bad arguments alone: a null answer with a cleared status means that no curve was found
// or made.
FbxAnimCurve* FbxGeometry::FindShapeChannelCurve(int32_t blendShape, int32_t channel, FbxAnimLayer* layer,
                                                 bool create, FbxErrorState* status) {
    if (!layer) {
        if (status) status->SetCodeDefault(eFbxUnknownError);
        return nullptr;
    }
    // A bad blendShape leaves owner null, which in turn leaves target null, so the one test below
    // covers both indices.
    const auto* owner =
        blendShape >= 0 && blendShape < DeformerCountOfType(FbxDeformer::eBlendShape)
            ? static_cast<const FbxBlendShape*>(DeformerOfType(blendShape, FbxDeformer::eBlendShape))
            : nullptr;
    const FbxBlendShapeChannel* target =
        owner && channel >= 0 && channel < owner->ChannelCount() ? owner->ChannelAt(channel) : nullptr;
    if (!target) {
        if (status) status->SetCodeDefault(eFbxIndexOutOfRange);
        return nullptr;
    }
    if (status) status->Clear();

    const FbxPropertyRef& weight = target->DeformPercent;
    const FbxCharString name = weight.GetName();
    FbxAnimCurveNode* node = FindLayerCurveNode(weight, layer);
    // create supplies a missing node or a missing curve, but not a missing channel: a node without
    // a channel named after the property still answers null.
    if (!node && create) node = layer->AddCurveNodeForProperty(weight);
    if (!node) return nullptr;
    const int32_t index = node->IndexOfChannel(name.Text());
    if (index < 0) return nullptr;
    FbxAnimCurve* curve = node->ChannelCurve(index, 0, name.Text());
    if (curve || !create) return curve;
    return node->CreateNamedChannelCurve(name.Text(), name.Text());
}

// A geometry without a node is left alone. For a mesh, each call in the loop returns at once.
void FbxGeometry::MoveAllLegacyShapeCurves(FbxAnimLayer* layer) {
    if (!GetNode(0)) return;
    const int32_t count = TotalShapeCount();
    for (int32_t i = 0; i < count; ++i) MoveLegacyShapeCurves(layer, i);
}

// Looks for the legacy property under two names. For shape 0 named "Smile" it tries "Smile
// (Shape)", then "Shape 01 (Shape)", and moves the curves found there to the property "Smile".
void FbxGeometry::MoveLegacyShapeCurves(FbxAnimLayer* layer, int32_t shapeIndex) {
    if (!layer || GetAttributeType() == eMesh) return;
    const FbxShape* shape = TargetShapeOfIndex(shapeIndex);
    const FbxCharString shapeName(shape ? shape->GetName() : "");
    const FbxPropertyRef root = RootProperty();
    const FbxPropertyRef current = root.FindChildByName(shapeName.Text(), FbxNameMatch::eExact);
    if (!current.IsValid()) return;
    // The destination node is not created here: without one on this layer, the legacy curves stay
    // where they are.
    FbxAnimCurveNode* destination = FindLayerCurveNode(current, layer);
    if (!destination) return;

    FbxPropertyRef legacy =
        root.FindChildByName(SuffixedLegacyShapeName(shapeName.Text()).Text(), FbxNameMatch::eExact);
    if (!legacy.IsValid()) {
        legacy = root.FindChildByName(NumberedLegacyShapeName(shapeIndex).Text(), FbxNameMatch::eExact);
    }
    // A shape already named "Smile (Shape)" yields itself as the suffixed name, so legacy and
    // current are the same property and there is nothing to move. The numbered name is not tried
    // then.
    if (!legacy.IsValid() || legacy.IsSameAs(current)) return;
    FbxAnimCurveNode* source = FindLayerCurveNode(legacy, layer);
    if (!source || source == destination) return;

    const int32_t channels = source->CountChannels();
    // Curves go from channel k to channel k, a pairing that holds only when both nodes have
    // equally many channels.
    if (channels == destination->CountChannels()) {
        FbxDynArray<FbxAnimCurve*> curves;
        for (int32_t k = 0; k < channels; ++k) {
            // Read the channel's curves first: attaching may reorder what the
            // legacy node reports while we walk it.
            curves.Free();
            const int32_t curveCount = source->CountChannelCurves(k, nullptr);
            for (int32_t c = 0; c < curveCount; ++c) {
                if (FbxAnimCurve* curve = source->ChannelCurve(k, c, nullptr)) curves.Append(curve);
            }
            for (int32_t c = 0; c < curves.Count(); ++c) destination->AttachCurve(curves[c], k, false);
        }
    }
    FbxObject::Destroy(source);
}

// Drops trailing white space before testing for the suffix, so "Smile " and "Smile (Shape) " both
// give "Smile (Shape)". Null counts as an empty name.
FbxCharString FbxGeometry::SuffixedLegacyShapeName(const char* name) {
    if (!name) name = "";
    size_t length = std::strlen(name);
    while (length > 0 && std::isspace(static_cast<unsigned char>(name[length - 1]))) --length;
    const size_t suffixLength = sizeof(kShapeSuffix) - 1;
    // The length test comes first because the pointer would otherwise start before the name.
    const bool suffixed =
        length >= suffixLength && std::memcmp(name + length - suffixLength, kShapeSuffix, suffixLength) == 0;
    FbxCharString result = FbxCharString::FromBuffer(name, static_cast<int32_t>(length));
    if (!suffixed) result.AppendBuffer(static_cast<int32_t>(suffixLength), kShapeSuffix);
    return result;
}

// Numbers from one with at least two digits: index 0 gives "Shape 01 (Shape)", index 99 "Shape 100
// (Shape)". A negative index gives an empty string.
FbxCharString FbxGeometry::NumberedLegacyShapeName(int32_t shapeIndex) {
    if (shapeIndex < 0) return FbxCharString();
    char text[256];
    std::snprintf(text, sizeof(text), "Shape %02d (Shape)", static_cast<int>(shapeIndex) + 1);
    return FbxCharString(text);
}

}  // namespace vuvuvu
