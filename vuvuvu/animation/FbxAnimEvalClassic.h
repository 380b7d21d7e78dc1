#pragma once
// The classic evaluator: a node's animated local translation, rotation and
// scaling at a time, blended over the layers of its scene's current stack with
// the layers' weights and modes, clamped by the node's limits, then turned into
// global and local matrices through the node's pivots, inheritance and look-at
// target; and the animated value of any property the same way.

#include <cstdint>

#include "vuvuvu/animation/FbxAnimEvaluator.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxQuat.h"

namespace vuvuvu {

class FbxAnimLayer;
class FbxAnimStack;

class FbxAnimEvalClassic : public FbxAnimEvaluator {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxAnimEvalClassic* Create(FbxObjectManager* manager, const char* name);
    // Null for a null container or one without a manager.
    static FbxAnimEvalClassic* CreateInContainer(FbxObject* container, const char* name);

    // How a layer's value meets the value of the layers before it.
    enum class BlendTarget : int32_t {
        eValue = 0,     // translation and any property: by the blend mode
        eRotation = 1,  // by the rotation accumulation mode
        eScaling = 2,   // by the scale accumulation mode
    };

    // q to the power w, along its own arc; q unchanged when its angle is 0.
    static FbxQuat QuaternionPower(const FbxQuat& q, double w);
    // The shortest arc from q1 (t = 0) to q2 (t = 1).
    static FbxQuat QuaternionSlerp(const FbxQuat& q1, const FbxQuat& q2, double t);

    FbxAnimEvalClassic(FbxObjectManager* manager, const char* name) : FbxAnimEvaluator(manager, name) {}
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // The cache, empty buffers, and the object not savable.
    void BuildPropertyTable(const FbxObject* source) override;
    void TearDown(bool recursive) override;

protected:
    // The destination set is evaluated from a copy of the node's transform data
    // holding that set: the node itself is never changed by a query.
    bool EvaluateNode(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                      FbxNodePivotSets::Set pivotSet, bool applyTargets) override;
    void EvaluateProperty(AnimPropertyEvalRecord& record, const FbxPropertyRef& property,
                          FbxTimeValue time) override;

private:
    FbxAnimStack* CurrentStack() const;
    // The current stack's layers that are not muted and hold something, in order.
    const FbxDynArray<FbxAnimLayer*>& UsableLayers();
    // The curve nodes of the three properties (translation, rotation, scaling) on the layer.
    FbxAnimCurveNode* const* FirstLayerCurveNodes(AnimNodeEvalRecord& record, const FbxNode& node,
                                                  const FbxAnimLayer* layer);
    // Those curve nodes with their channels resolved into the record (its
    // resolved fields), again only after a change that may alter them.
    FbxAnimCurveNode* const* ResolveFirstLayer(AnimNodeEvalRecord& record, const FbxNode& node,
                                               const FbxAnimLayer* layer);
    // The node's static translation, rotation, scaling, inherit type and active
    // flags into the record, unless no property value changed since the last read.
    static void ReadOwnValues(AnimNodeEvalRecord& record, const FbxNode& node);
    // The node's translation, rotation and scaling at the time into the record;
    // false when no curve node drives them and no layer could at another time.
    bool EvaluateLocalTRS(AnimNodeEvalRecord& record, FbxNode& node, const FbxNodeTransformData& data,
                          FbxTimeValue time);
    // The record's values clamped by the node's active limits.
    static void ClampToLimits(AnimNodeEvalRecord& record, const FbxNode& node,
                              const FbxNodeTransformData& data);
    // Blends the property's curve node on the layer into the accumulated values;
    // false when the layer has none for the property.
    bool BlendLayerValue(double* accumulated, int32_t length, const FbxPropertyRef& property,
                         int32_t rotationOrder, FbxTimeValue time, FbxAnimLayer& layer, BlendTarget target);
    // The curve node's channels into the channel buffer; the channel count.
    int32_t EvaluateIntoChannelBuffer(FbxAnimCurveNode& curveNode, FbxTimeValue time);
    void ComputeGlobalTransform(AnimNodeEvalRecord& record, FbxNode& node, const FbxNodeTransformData& data,
                                FbxTimeValue time, FbxNodePivotSets::Set pivotSet, bool applyTargets);
    // ComputeGlobalTransform for a node without targets whose data composes
    // plainly (the default inherit type, no offsets or pivots, no rotation
    // space): the same operations on the same values, so the same bits.
    void ComposePlainly(AnimNodeEvalRecord& record, const FbxNodeTransformData& data, FbxTimeValue time,
                        FbxNodePivotSets::Set pivotSet);
    // The global rotation aiming the node at its look-at target.
    FbxAffineMatrix Aim(FbxNode& node, FbxNode& target, const FbxVec4& globalTranslation,
                        const FbxAffineMatrix& rotation, FbxTimeValue time, FbxNodePivotSets::Set pivotSet);

    // Both only grow; reused across calls.
    FbxDynArray<double> mPropertyBuffer;
    FbxDynArray<double> mChannelBuffer;
    FbxDynArray<FbxAnimLayer*> mUsableLayers;
    // What mUsableLayers was found under; 0 edits: never.
    uint64_t mLayersValueEdits = 0;
    uint64_t mLayersChanges = 0;
};

}  // namespace vuvuvu
