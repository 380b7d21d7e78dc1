// Converting the nodes below a root from one unit of length into another.

#include <cmath>

#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxAnimChannelEditors.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxNodeEvaluator.h"
#include "vuvuvu/scenegraph/FbxNodeLimitsHelper.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSceneRescaler.h"
#include "vuvuvu/scenegraph/FbxSkinBindingEditor.h"
#include "vuvuvu/scenegraph/internal/FbxSceneAnimation.h"

namespace vuvuvu {
namespace {

using CollectMode = FbxSceneRescaler::CollectMode;
// The evaluator call and all pivot reads and writes use this one set. Mixing sets would make
// RecomputePivots solve against a local matrix built from other pivots.
constexpr auto kPivots = FbxNodePivotSets::SourceSet;

FbxVec4 ReadVector(const FbxPropertyRef& property) {
    double value[3] = {0.0, 0.0, 0.0};
    property.GetValueTyped(value, FbxValueType::Vector);
    return FbxVec4(value[0], value[1], value[2], 0.0);
}

// An invalid property, or one that can't be read as a vector, is left as it is, so callers can
// pass the result of a lookup by name without checking it.
void ScaleVector(const FbxPropertyRef& property, double factor) {
    if (!property.IsValid()) return;
    double value[3] = {0.0, 0.0, 0.0};
    if (!property.GetValueTyped(value, FbxValueType::Vector)) return;
    for (double& component : value) component *= factor;
    property.SetValueTyped(value, FbxValueType::Vector, true);
}

void ScaleNumber(const FbxPropertyRef& property, double factor) {
    if (!property.IsValid()) return;
    double value = 0.0;
    if (!property.GetValueTyped(&value, FbxValueType::Number)) return;
    value *= factor;
    property.SetValueTyped(&value, FbxValueType::Number, true);
}

FbxPropertyRef TopProperty(const FbxObject& object, const char* name) {
    return object.RootProperty().FindChildByName(name, FbxNameMatch::eExact);
}

// Tangents are scaled along with the values, so the curve keeps its shape between keys: with a
// factor of 2.54, keys of 10 and 20 become 25.4 and 50.8, and the slopes grow alike. An empty
// curve returns before the edit is opened, so each begin has its end.
void ScaleKeys(FbxAnimCurveKeyEditor& curve, double factor) {
    const int32_t keyCount = curve.KeyCount();
    if (keyCount <= 0) return;
    const auto single = static_cast<float>(factor);
    curve.BeginKeyEdit();
    for (int32_t key = 0; key < keyCount; ++key) {
        curve.ScaleKeyValue(key, single);
        curve.ScaleKeyTangents(key, single);
    }
    curve.EndKeyEdit();
}

// Channels 0 to 2 of each curve node: the static value and every key.
void ScaleCurveNodes(const FbxDynArray<FbxObject*>& curveNodes, double factor) {
    for (FbxObject* object : curveNodes) {
        auto* channels = dynamic_cast<FbxAnimCurveNodeChannels*>(object);
        if (!channels) continue;
        for (int32_t channel = 0; channel < 3; ++channel) {
            const FbxPropertyRef value = channels->ChannelAt(channel);
            // A curve node may have fewer than three usable channels; the missing ones are
            // skipped. Only the first curve of a channel is scaled.
            if (!value.IsValid()) continue;
            ScaleNumber(value, factor);
            if (FbxAnimCurveKeyEditor* curve = channels->ChannelCurve(channel, 0)) ScaleKeys(*curve, factor);
        }
    }
}

FbxAffineMatrix Translation(const FbxVec4& v) {
    return FbxAffineMatrix::FromTRS(FbxVec4(v.X(), v.Y(), v.Z(), 0.0), FbxVec4(),
                                    FbxVec4(1.0, 1.0, 1.0, 0.0));
}

FbxAffineMatrix Scaling(const FbxVec4& v) {
    return FbxAffineMatrix::FromTRS(FbxVec4(), FbxVec4(), FbxVec4(v.X(), v.Y(), v.Z(), 0.0));
}

FbxAffineMatrix Rotation(const FbxVec4& angles) {
    FbxAffineMatrix matrix;
    matrix.ReplaceRotation(angles);
    return matrix;
}

FbxVec4 Point(const FbxVec4& v) {
    return FbxVec4(v.X(), v.Y(), v.Z(), 1.0);
}

FbxVec4 Offset(const FbxVec4& v) {
    return FbxVec4(v.X(), v.Y(), v.Z(), 0.0);
}

// Places the rotation pivot, rotation offset and scaling offset so that the
// node's new local transform is the old one, kept as local, scaled by the factor.
void RecomputePivots(FbxNode& node, const FbxAffineMatrix& local, double factor) {
    // LclTranslation and LclScaling must already hold their new, scaled values here, while local
    // is the matrix from before the scaling. Calling this earlier, or with a freshly evaluated
    // matrix, would apply the factor wrongly.
    const FbxVec4 scalingPivot = node.PivotScalingPivot(kPivots);
    const FbxVec4 scaling = ReadVector(node.LclScaling);
    const FbxVec4 rotation = ReadVector(node.LclRotation);
    const FbxVec4 rotationOffset = node.PivotRotationOffset(kPivots);
    const FbxVec4 rotationPivot = node.PivotRotationPivot(kPivots);
    const FbxVec4 translation = ReadVector(node.LclTranslation);

    const FbxAffineMatrix rotationMatrix = Rotation(node.PivotPreRotation(kPivots))
                                               .Multiply(Rotation(rotation))
                                               .Multiply(Rotation(node.PivotPostRotation(kPivots)));
    const FbxAffineMatrix placed = Translation(translation);
    const FbxAffineMatrix scaled = Scaling(FbxVec4(factor, factor, factor, 0.0));
    // Dividing by the factor gives back the translation from before the scaling: 25.4 at a factor
    // of 2.54 is 10 again.
    const FbxVec4 before(translation.X() / factor, translation.Y() / factor, translation.Z() / factor, 0.0);
    const FbxAffineMatrix pivot = Translation(rotationPivot);
    const FbxAffineMatrix aroundPivot =
        Translation(rotationOffset).Multiply(pivot).Multiply(rotationMatrix).Multiply(pivot.Inverse());

    // Where the old transform puts the rotation pivot, scaled by the factor. Without rotation, an
    // old translation of 3, an offset of 5, a pivot of 10 and a factor of 2 give 2 * (3 + 5 + 10)
    // = 36.
    const FbxVec4 target =
        scaled.Multiply(Translation(before)).Multiply(aroundPivot).TransformPoint(Point(rotationPivot));
    // Runs that target back through the new translation and the old pivot block to find the point
    // that lands on it. In the same example the new translation is 6, so the pivot becomes 36 - 6
    // - 5 = 25.
    const FbxVec4 newPivot = placed.Multiply(aroundPivot).Inverse().TransformPoint(target);
    node.SetPivotRotationPivot(kPivots, Offset(newPivot));

    const FbxAffineMatrix newPivotMatrix = Translation(newPivot);
    const FbxAffineMatrix aroundNewPivot =
        newPivotMatrix.Multiply(rotationMatrix).Multiply(newPivotMatrix.Inverse());
    // Both blocks hold the same rotation, so their quotient is a pure translation and
    // ExtractTranslation loses nothing. This offset makes up for the moved pivot: rotating about
    // the new one gives the same result as before.
    const FbxVec4 newOffset = aroundPivot.Multiply(aroundNewPivot.Inverse()).ExtractTranslation();
    node.SetPivotRotationOffset(kPivots, Offset(newOffset));

    const FbxAffineMatrix rotated = placed.Multiply(Translation(newOffset)).Multiply(aroundNewPivot);
    const FbxAffineMatrix scalingMatrix =
        Translation(scalingPivot).Multiply(Scaling(scaling)).Multiply(Translation(scalingPivot).Inverse());
    // Solves new local = rotated * offset * scalingMatrix for the offset, where the new local is
    // scaled * local. The scaling read above already carries the factor, so it cancels in the
    // linear part and what remains is the offset's translation.
    const FbxVec4 scalingOffset = rotated.Inverse()
                                      .Multiply(scaled)
                                      .Multiply(local)
                                      .Multiply(scalingMatrix.Inverse())
                                      .ExtractTranslation();
    node.SetPivotScalingOffset(kPivots, Offset(scalingOffset));
}

void ScaleLimits(FbxNode& node, double factor) {
    FbxNodeLimitsHelper limits(&node);
    // Rotation limits are left out because angles don't depend on the unit of length.
    for (int32_t kind : {FbxNodeLimitsHelper::eScaling, FbxNodeLimitsHelper::eTranslation}) {
        FbxVec4 minimum = limits.MinVector(kind);
        FbxVec4 maximum = limits.MaxVector(kind);
        for (int i = 0; i < 4; ++i) {
            minimum[i] *= factor;
            maximum[i] *= factor;
        }
        limits.SetMinVector(kind, minimum);
        limits.SetMaxVector(kind, maximum);
    }
}

void ScaleSkinBindings(FbxNode& node, double factor) {
    // A node with no geometry, or with one that has no skin bindings to edit, fails the cast and
    // is skipped.
    auto* skins = dynamic_cast<FbxSkinBindingEditor*>(node.GetGeometry());
    if (!skins) return;
    const FbxAffineMatrix scaled = Scaling(FbxVec4(factor, factor, factor, 0.0));
    const int32_t clusterCount = skins->SkinClusterCount();
    for (int32_t cluster = 0; cluster < clusterCount; ++cluster) {
        for (FbxClusterMatrix which : {FbxClusterMatrix::eTransform, FbxClusterMatrix::eTransformLink,
                                       FbxClusterMatrix::eAssociateModel}) {
            // The factor goes on the left, so it scales the translation as well as the axes: a
            // matrix placed at 10 moves to 25.4 for a factor of 2.54. All three matrices of a
            // cluster must take it, as it then cancels between them: inverse(s * A) * (s * B)
            // equals inverse(A) * B.
            skins->SetClusterMatrix(cluster, which, scaled.Multiply(skins->GetClusterMatrix(cluster, which)));
        }
    }
}

// A light's intensity falls off with the distance to the power of its decay, so
// its animated intensity follows the factor to that power.
void ScaleLightIntensityCurves(FbxNode& node, FbxObject& light, double factor) {
    int32_t decay = 0;
    const FbxPropertyRef decayType = TopProperty(light, "DecayType");
    if (!decayType.IsValid() || !decayType.GetValueTyped(&decay, FbxValueType::Enum)) return;
    // Other decay codes have no power to follow, so the intensity stays as it is.
    if (decay < 1 || decay > 3) return;
    // Example: a factor of 2.54 with decay 2 gives 2.54 * 2.54 = 6.4516.
    const double power = decay == 1 ? factor : decay == 2 ? factor * factor : factor * factor * factor;
    const auto single = static_cast<float>(power);
    if (single == 1.0f) return;
    // The light's own Intensity property only serves to find the curve nodes; its value is not
    // written here.
    const FbxPropertyRef intensity = TopProperty(light, "Intensity");
    const FbxScene* scene = FbxScene::AsScene(node.GetScene());
    if (!scene || !intensity.IsValid()) return;
    const FbxClassHandle stackClass = FbxUpper().animStack.Get();
    const int32_t stackCount = FbxCountSourcesOfClass(*scene, stackClass);
    for (int32_t s = 0; s < stackCount; ++s) {
        const FbxObject* stack = FbxSourceOfClassAt(*scene, stackClass, s);
        const int32_t layerCount = stack ? FbxAnimLayerCountOfStack(*stack) : 0;
        // Every layer of every stack is covered, unlike CollectCurveNodes, which stops at the
        // first layer.
        for (int32_t l = 0; l < layerCount; ++l) {
            auto* channels = dynamic_cast<FbxAnimCurveNodeChannels*>(
                FbxCurveNodeOnLayer(intensity, FbxAnimLayerOfStack(*stack, l)));
            if (!channels) continue;
            ScaleNumber(channels->ChannelAt(0), single);
            const int32_t channel = channels->IndexOfChannel("Intensity");
            // A curve node without a channel of this name has no keys to scale here.
            if (FbxAnimCurveKeyEditor* curve = channel >= 0 ? channels->ChannelCurve(channel, 0) : nullptr) {
                ScaleKeys(*curve, single);
            }
        }
    }
}

void ScalePhotometricSizes(FbxObject& light, double factor) {
    // A light need not have all these properties: a name that is not found gives an invalid
    // reference, which ScaleNumber and ScaleVector pass over.
    for (const char* name : {"illuminanceAt", "disc_radius", "cylinder_radius", "sphere_radius",
                             "rectangle_width", "rectangle_length"}) {
        ScaleNumber(TopProperty(light, name), factor);
    }
    ScaleVector(TopProperty(light, "cylinder_axis"), factor);
}

}  // namespace

void FbxSceneRescaler::ConvertScene(const FbxUnitScale& target, FbxNode* root, const FbxUnitScale& source,
                                    const FbxSceneRescaleOptions& options) {
    if (!root || target == source) return;
    // The factor is the source unit over the target unit, so from inches to centimetres it is 2.54
    // and a length of 10 becomes 25.4.
    const double factor = source.RatioTo(target);
    // A target unit of no length would make every value infinite.
    if (!std::isfinite(factor)) return;

    FbxSceneRescaler rescaler;
    const FbxDynArray<int32_t> noExclusions;

    // Only the root's children get new transforms. Nodes below them that inherit scaling receive
    // the factor through their parents, so scaling their transforms too would apply it twice.
    rescaler.CollectNodes(root, CollectMode::eTopLevel, noExclusions);
    FbxDynArray<FbxAffineMatrix> locals;
    FbxDynArray<bool> evaluated;
    for (FbxNode* node : rescaler.Nodes()) {
        FbxNodeEvaluator* evaluator = node->Evaluator();
        const FbxTimeValue infinite(FbxTimeValue::kInfinite);
        // The old local matrices must be taken before any curve, translation or scaling changes
        // below, as they are what RecomputePivots preserves. A node without an evaluator still
        // adds a matrix, which keeps locals and evaluated in step with Nodes().
        locals.Append(evaluator ? evaluator->NodeLocalMatrixAt(*node, infinite, kPivots, false, true)
                                : FbxAffineMatrix());
        evaluated.Append(evaluator != nullptr);
    }
    // Rotation curve nodes are collected too but stay unscaled, since angles have no length.
    ScaleCurveNodes(rescaler.ScalingCurveNodes(), factor);
    ScaleCurveNodes(rescaler.TranslationCurveNodes(), factor);
    for (FbxNode* node : rescaler.Nodes()) {
        ScaleVector(node->LclTranslation, factor);
        ScaleVector(node->LclScaling, factor);
    }
    // This has to come after the loop above and before the next CollectNodes, which replaces the
    // node list that locals and evaluated are indexed by.
    for (int32_t i = 0; i < rescaler.Nodes().Count(); ++i) {
        // Without an evaluator there is no local transform to keep.
        if (evaluated[i]) RecomputePivots(*rescaler.Nodes()[i], locals[i], factor);
    }

    if (options.rrsDescendantScaling) {
        // "Rrs" nodes don't take over their parent's scaling, so the factor set on the top level
        // doesn't reach them that way and goes into their own scaling.
        rescaler.CollectNodes(root, CollectMode::eRrsBelowTop, noExclusions);
        ScaleCurveNodes(rescaler.ScalingCurveNodes(), factor);
        for (FbxNode* node : rescaler.Nodes()) ScaleVector(node->LclScaling, factor * target.GetMultiplier());
    }

    // This pass includes the top-level nodes again, but touches only limits, skins and attributes,
    // not the transforms converted above.
    rescaler.CollectNodes(root, CollectMode::eAll, noExclusions);
    for (FbxNode* node : rescaler.Nodes()) {
        if (options.nodeLimits) ScaleLimits(*node, factor);
        if (options.skinBindMatrices) ScaleSkinBindings(*node, factor);
        FbxNodeAttribute* attribute = node->GetNodeAttribute();
        // Limits and skin bindings come before this check because they don't need the default
        // attribute; only the light and camera steps do.
        if (!attribute) continue;
        if (attribute->IsA(FbxLight::ClassId)) {
            if (options.lightIntensityCurves) ScaleLightIntensityCurves(*node, *attribute, factor);
            if (options.photometricLightSizes) ScalePhotometricSizes(*attribute, factor);
        }
        if (options.cameraClipPlanes && attribute->IsA(FbxCamera::ClassId)) {
            ScaleNumber(TopProperty(*attribute, "NearPlane"), factor);
            ScaleNumber(TopProperty(*attribute, "FarPlane"), factor);
        }
    }
}

}  // namespace vuvuvu
