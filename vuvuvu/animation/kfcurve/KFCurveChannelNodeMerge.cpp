// Baking a layered curve node: its layers and time warp sampled into plain
// curves, the layer accumulation it rests on, and the replacement of a key span
// in one node tree by another's (the rotation filters use it), with the Euler
// helpers that keep baked and replaced rotations continuous.

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/animation/kfcurve/internal/KFCurveTicks.h"
#include "vuvuvu/base/math/FbxQuat.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

namespace vuvuvu {

namespace {

// The curves the bake made, in channel order, until they are handed out; the
// ones nobody took go with it.
class BakedCurves {
public:
    // Filled by TakeCurves once the sampling is done. The callers keep i below Count(), because no
    // method checks it.
    BakedCurves() = default;
    BakedCurves(const BakedCurves&) = delete;
    // A copy would hold the same pointers, and both destructors would delete them.
    BakedCurves& operator=(const BakedCurves&) = delete;
    ~BakedCurves() {
        for (KFCurve* curve : mCurves) FbxDelete(curve);
    }
    void Add(KFCurve* curve) { mCurves.Append(curve); }
    int32_t Count() const { return mCurves.Count(); }
    // Emptying the slot moves ownership to the caller, so the destructor cannot delete the curve a
    // second time. A slot can be handed out once; after that, Copy on it gives a fresh empty
    // curve.
    FbxOwned<KFCurve> Hand(int32_t i) {
        FbxOwned<KFCurve> curve(mCurves[i]);
        mCurves[i] = nullptr;
        return curve;
    }
    // Leaves the original in its slot, so a later Hand(i) still works. The destination gets copies
    // while the target layer is waiting for the originals.
    FbxOwned<KFCurve> Copy(int32_t i) const {
        FbxOwned<KFCurve> copy = KFCurve::Create();
        if (mCurves[i]) copy->CopyFrom(*mCurves[i], true);
        return copy;
    }

private:
    FbxDynArray<KFCurve*> mCurves;
};

// Nodes without children, depth first: the channels that take one value each.
void CollectLeaves(KFCurveChannelNode* node, FbxDynArray<KFCurveChannelNode*>& leaves) {
    // A node without children counts as its own leaf, so a single-channel node yields one entry.
    // Results are appended to whatever the array already holds. Leaf i is later paired with baked
    // curve i, which holds as long as the curves sit on the leaves.
    if (node->ChildCount() == 0) {
        leaves.Append(node);
        return;
    }
    for (int32_t i = 0; i < node->ChildCount(); ++i) CollectLeaves(node->ChildAt(i), leaves);
}

// In the order AppendKeyValues reads values: the node's own curve, then its children's.
void SetStaticValues(KFCurveChannelNode* node, const double* values, int32_t count, int32_t& position) {
    if (KFCurve* curve = node->Curve()) {
        if (position < count) curve->SetStaticValue(static_cast<float>(values[position]));
        // Advances even when the values have run out, so position stays the running number of the
        // curve. A node without a curve uses up no value.
        ++position;
    }
    for (int32_t i = 0; i < node->ChildCount(); ++i)
        SetStaticValues(node->ChildAt(i), values, count, position);
}

// Detaches every curve of the tree, in the same order as SetStaticValues, so the tree can be
// destroyed while the curves live on.
void TakeCurves(KFCurveChannelNode* node, BakedCurves& curves) {
    if (node->Curve()) {
        // Ownership is read before the curve is detached. A curve the node did not own is still
        // taken off, but stays out of the list, since the list deletes what it holds.
        const bool owned = node->OwnsCurve();
        KFCurve* curve = node->TakeCurve();
        if (owned) curves.Add(curve);
    }
    for (int32_t i = 0; i < node->ChildCount(); ++i) TakeCurves(node->ChildAt(i), curves);
}

bool ContainsId(const FbxDynArray<int32_t>* ids, int32_t id) {
    // A null list means every layer, whereas an empty list matches none.
    if (!ids) return true;
    for (int32_t listed : *ids) {
        if (listed == id) return true;
    }
    return false;
}

// Adds an offset to a time without wrapping round, so a span that reaches to the ends of time
// keeps its order. INT64_MAX - 5 plus 10 gives INT64_MAX.
int64_t AddTicksSaturated(int64_t time, int64_t offset) {
    int64_t sum;
    if (!__builtin_add_overflow(time, offset, &sum)) return sum;
    // A sum can overflow only when both parts have the same sign, so the sign of the offset alone
    // tells which end was passed.
    return offset > 0 ? INT64_MAX : INT64_MIN;
}

// Room for every value any layer of the chain yields.
int32_t ValueRoom(const KFCurveChannelNode& node) {
    int32_t room = node.ValueCount();
    if (node.ChildCount() > room) room = node.ChildCount();
    // The floor of four keeps indexes 0 to 2, which the Euler steps of the bake use, within the
    // buffer even when the node has a single value.
    return room < 4 ? 4 : room;
}

// Buffer for one set of channel values. Those that are accumulated into are cleared with Zero
// before each use, so nothing depends on what Resize leaves in them.
class Values {
public:
    explicit Values(int32_t count) { mData.Resize(count); }
    double* Data() { return mData.Data(); }
    double& operator[](int32_t i) { return mData[i]; }
    int32_t Count() const { return mData.Count(); }
    void Zero() {
        for (double& value : mData) value = 0.0;
    }

private:
    FbxDynArray<double> mData;
};

// The Euler triple of children 0 to 2 of a rotation node, when both trees have them.
bool HasRotationChannels(const KFCurveChannelNode& node) {
    // More than three children also pass; only the first three are looked at. ChannelValues
    // dereferences the curves unchecked, so ReplaceSpanFrom asks this for both nodes first.
    if (node.ChildCount() < 3) return false;
    for (int32_t i = 0; i < 3; ++i) {
        if (!node.ChildAt(i)->Curve()) return false;
    }
    return true;
}

// Needs at least count children, each with a curve.
void ChannelValues(const KFCurveChannelNode& node, int32_t count, FbxTimeValue time, double* out) {
    for (int32_t i = 0; i < count; ++i) out[i] = node.ChildAt(i)->Curve()->ValueAtTime(time);
}

}  // namespace

// Combines the layers into values, lowest first, on top of what the caller put there, so callers
// start from neutral values. The chain and the id list are walked side by side like two sorted
// sequences, so both must ascend by id. With layers 0, 1, 3 and the list {1, 3}, layer 0 is
// skipped and 1 and 3 are combined. A null list takes every layer.
void KFCurveChannelNode::AccumulateLayers(KFCurveChannelNode* node, double* values, int32_t capacity,
                                          FbxTimeValue time, const FbxDynArray<int32_t>* layerIds,
                                          int32_t listPosition, int32_t* hint) {
    if (!node || !values) return;
    Values layerValues(capacity);
    int32_t position = listPosition;
    KFCurveChannelNode* layer = node;
    // The depth limit ends the walk even if the chain were linked into a loop. Skipping a list
    // entry costs no depth, because position grows towards the end of the list instead.
    for (int32_t depth = 0; layer && depth < kMaxLinkDepth;) {
        if (layerIds) {
            // The list is used up, so no later layer can match. What has been combined so far
            // stays in values.
            if (position < 0 || position >= layerIds->Count()) return;
            const int32_t listed = (*layerIds)[position];
            // No layer has this id: the chain is already past it. Only the list moves on, and the
            // same layer is tried against the next entry.
            if (listed < layer->LayerId()) {
                ++position;
                continue;
            }
            if (listed > layer->LayerId()) {
                layer = layer->NextLayer();
                ++depth;
                continue;
            }
            ++position;
        }
        // A layer missing some channel blends neutrally there.
        layerValues.Zero();
        layer->FillNeutralValues(layerValues.Data(), capacity);
        layer->EvaluateLayer(layerValues.Data(), capacity, time, layer->LayerId(), hint);
        // Output and left operand are the same buffer: the sum of the lower layers stands on the
        // left and this layer on the right. The order matters for rotations.
        CombineLayerValues(*layer, values, capacity, values, layerValues.Data());
        layer = layer->NextLayer();
        ++depth;
    }
}

// Splits the chain around the target: layers 0, 1, 2, 3 with target 2 give below {0, 1} and above
// {3}. The target itself lands in neither list. Chain order is kept, as AccumulateLayers needs it.
void KFCurveChannelNode::CollectLayersAround(const KFCurveChannelNode* node,
                                             const FbxDynArray<int32_t>* layerIds, int32_t targetLayer,
                                             FbxDynArray<int32_t>& below, FbxDynArray<int32_t>& above) {
    below.Resize(0);
    above.Resize(0);
    for (int32_t depth = 0; node && depth < kMaxLinkDepth; ++depth, node = node->NextLayer()) {
        const int32_t id = node->LayerId();
        if (!ContainsId(layerIds, id)) continue;
        if (id < targetLayer) below.Append(id);
        if (id > targetLayer) above.Append(id);
    }
}

// Finds what to add to the angles so that they lie nearest to the reference. When it returns true,
// the equivalent triple (x + 180, 180 - y, z + 180) is the nearer one, and the caller must use
// offset - y for the middle angle and angle + offset for the others.
bool KFCurveChannelNode::EulerWrapOffsets(const KFCurveChannelNode& node, double* offsets,
                                          const double* angles, const double* reference) {
    const FbxRotationOrder order(node.RotationOrder());
    const FbxVec4 a(angles[0], angles[1], angles[2], 0.0);
    const FbxVec4 b(reference[0], reference[1], reference[2], 0.0);
    FbxVec4 nearest;
    const bool flipped = order.NearestEquivalentEuler(nearest, a, b);
    const double turned[3] = {flipped ? a[0] + 180.0 : a[0], flipped ? 180.0 - a[1] : a[1],
                              flipped ? a[2] + 180.0 : a[2]};
    // An exact half turn is not rounded up; the margin absorbs the rounding
    // of angles that are one on paper.
    constexpr double kHalf = 0.5000000000000002;
    for (int32_t k = 0; k < 3; ++k) {
        // Angle 170 against reference -170 gives -340 / 360 = -0.944. It truncates to 0, the
        // fraction lies below minus a half, so whole becomes -1 and the offset -360. The angle
        // ends at -190, 20 degrees from the reference.
        const double turns = (b[k] - turned[k]) / 360.0;
        double whole = std::trunc(turns);
        const double fraction = turns - whole;
        if (fraction > kHalf) whole += 1.0;
        if (fraction < -kHalf) whole -= 1.0;
        offsets[k] = whole * 360.0 + (flipped ? 180.0 : 0.0);
    }
    return flipped;
}

// Picks the Euler triple equivalent to angles that is nearest to the node's rotation at the key
// before time. It must run before the new key is appended. For a node with a curve of its own or
// other than three children, out is left untouched.
void KFCurveChannelNode::FilterEulerAgainstPreviousKey(const KFCurveChannelNode& node, double* out,
                                                       const double* angles, FbxTimeValue time) {
    if (node.Curve() || node.ChildCount() != 3) return;
    double previous[3] = {0.0, 0.0, 0.0};
    node.EvaluatePlain(previous, 3, node.PreviousKeyTime(time, nullptr, 0), nullptr);
    const FbxRotationOrder order(node.RotationOrder());
    FbxVec4 nearest;
    order.NearestEquivalentEuler(nearest, FbxVec4(angles[0], angles[1], angles[2], 0.0),
                                 FbxVec4(previous[0], previous[1], previous[2], 0.0));
    // Written last, after angles has been copied into a vector, so out and angles may be the same
    // array, as they are in the bake.
    for (int32_t k = 0; k < 3; ++k) out[k] = nearest[k];
}

bool KFCurveChannelNode::AllKeysConstant(const KFCurveChannelNode* node, bool withLayers) {
    bool allMatch = true;
    bool hasKeys = false;
    AllKeysHaveInterpolation(node, eKFInterpolationConstant, withLayers, allMatch, hasKeys);
    // A tree without keys leaves allMatch true, so hasKeys is needed to answer false for it.
    return hasKeys && allMatch;
}

// Replaces the target's keys in a span by the source's, choosing the method by layer type:
// quaternion, Euler, or channel by channel. start and stop are times in the source; the target's
// span lies offset later.
void KFCurveChannelNode::ReplaceSpanFrom(KFCurveChannelNode* target, const KFCurveChannelNode* source,
                                         FbxTimeValue start, FbxTimeValue stop, bool exact, bool boundaryKeys,
                                         FbxTimeValue offset) {
    if (!target || !source) return;
    const FbxTimeValue targetStart(AddTicksSaturated(start.Ticks(), offset.Ticks()));
    const FbxTimeValue targetStop(AddTicksSaturated(stop.Ticks(), offset.Ticks()));
    const bool sameShape = target->ChildCount() == source->ChildCount();

    if (target->LayerType() == eLayerQuaternion && sameShape && target->ChildCount() == 4 &&
        HasRotationChannels(*target) && target->ChildAt(3)->Curve() && HasRotationChannels(*source) &&
        source->ChildAt(3)->Curve()) {
        double first[4];
        double last[4];
        // Both ends are measured before any channel changes, since the first replacement would
        // already alter the length seen by the others.
        ChannelValues(*target, 4, targetStart, first);
        ChannelValues(*target, 4, targetStop, last);
        // The length of the target's quaternion at each end becomes the scale there, the same one
        // for all four channels so that the rotation itself is kept. A value of (0, 0, 0, 2) at
        // the start gives a factor of 2.
        const float startFactor =
            static_cast<float>(FbxQuat(first[0], first[1], first[2], first[3]).Magnitude());
        const float stopFactor = static_cast<float>(FbxQuat(last[0], last[1], last[2], last[3]).Magnitude());
        for (int32_t i = 0; i < 4; ++i) {
            target->ChildAt(i)->Curve()->ReplaceRangeFromCurveScaled(*source->ChildAt(i)->Curve(), start,
                                                                     stop, startFactor, stopFactor, exact,
                                                                     boundaryKeys, offset);
        }
        return;
    }

    if (target->LayerType() == eLayerEulerRotation && HasRotationChannels(*target) &&
        HasRotationChannels(*source)) {
        double targetFirst[3];
        double targetLast[3];
        double sourceFirst[3];
        double sourceLast[3];
        ChannelValues(*target, 3, targetStart, targetFirst);
        ChannelValues(*target, 3, targetStop, targetLast);
        ChannelValues(*source, 3, start, sourceFirst);
        ChannelValues(*source, 3, stop, sourceLast);
        // The largest fractional key index over the three channels. Above 0 means that at least
        // one of them has a key before the span for the copied angles to join.
        double furthest = -1.0;
        for (int32_t i = 0; i < 3; ++i) {
            const double index = target->ChildAt(i)->Curve()->FractionalKeyIndex(targetStart);
            if (index > furthest) furthest = index;
        }
        // Keys before the span: the copied angles continue from them, and the
        // keys after it from the copied end.
        double startOffsets[3] = {0.0, 0.0, 0.0};
        bool startFlip = false;
        if (furthest > 0.0) {
            startFlip = EulerWrapOffsets(*target, startOffsets, sourceFirst, targetFirst);
            // The source's end is moved just as the copy will be, so the stop offsets are measured
            // against the angles that will really stand there. With source 10 to 50 and target
            // start 370, the start offset is 360 and the end becomes 410; a target end of 60 then
            // gets 360 and continues at 420.
            sourceLast[0] += startOffsets[0];
            sourceLast[1] = startFlip ? startOffsets[1] - sourceLast[1] : sourceLast[1] + startOffsets[1];
            sourceLast[2] += startOffsets[2];
        }
        double stopOffsets[3];
        // The roles are swapped here: the target's own end is what moves, towards the end of the
        // copied part.
        const bool stopFlip = EulerWrapOffsets(*target, stopOffsets, targetLast, sourceLast);
        for (int32_t i = 0; i < 3; ++i) {
            // Only the middle angle changes sign in the equivalent triple; the other two just
            // shift.
            const bool mirrored = i == 1;
            target->ChildAt(i)->Curve()->ReplaceRangeFromCurveWithOffset(
                *source->ChildAt(i)->Curve(), start, stop, static_cast<float>(startOffsets[i]),
                static_cast<float>(stopOffsets[i]), mirrored && startFlip, mirrored && stopFlip, exact,
                boundaryKeys, offset);
        }
        return;
    }

    // A node's own curve is replaced even if the child counts differ. The children are paired by
    // index, so they need equal counts.
    if (target->Curve() && source->Curve()) {
        target->Curve()->ReplaceRangeFromCurve(*source->Curve(), start, stop, exact, boundaryKeys, offset);
    }
    if (!sameShape) return;
    for (int32_t i = 0; i < target->ChildCount(); ++i) {
        // Each child chooses its method again from its own layer type.
        ReplaceSpanFrom(target->ChildAt(i), source->ChildAt(i), start, stop, exact, boundaryKeys, offset);
    }
}

namespace {

// Sample k of the bake; false once past the times a tick count can hold.
bool SampleTime(int64_t start, int64_t period, int64_t k, int64_t& time) {
    // Computed in the wide type, so neither product nor sum wraps before the comparison. The
    // caller passes k from 0 and a positive period, so only the upper limit needs a test.
    const KFWideTicks wide = static_cast<KFWideTicks>(start) + static_cast<KFWideTicks>(period) * k;
    if (wide > INT64_MAX) return false;
    time = static_cast<int64_t>(wide);
    return true;
}

// Samples start, start + period, ... up to the first one after stop; 0 when
// the span is empty, the period below a tick or the samples more than a curve holds.
int64_t SampleCount(FbxTimeValue start, FbxTimeValue stop, FbxTimeValue period) {
    if (start.Ticks() > stop.Ticks() || period.Ticks() <= 0) return 0;
    // Start 0, stop 10 and period 4 give 10 / 4 + 2 = 4 samples: 0, 4, 8, 12. Equal start and stop
    // still give two.
    const KFWideTicks count = TickDifference(start.Ticks(), stop.Ticks()) / period.Ticks() + 2;
    return count > KFCurve::kMaxKeys ? 0 : static_cast<int64_t>(count);
}

}  // namespace

// Works in a fixed order: sample the chain into a separate tree, take the curves out, clear or
// remove the merged layers, then hand the curves out. Sampling must come before the layers change,
// and the hand-out after, or clearing could wipe the result. With a reference, the bake solves for
// what the target layer must hold to make the whole chain match it.
void KFCurveChannelNode::MergeLayersAndTimeWarp(KFCurveChannelNode* node,
                                                const FbxDynArray<int32_t>* layerIds, int32_t targetLayer,
                                                int32_t flags, FbxTimeValue start, FbxTimeValue stop,
                                                FbxTimeValue period, KFCurveChannelNode* destination,
                                                KFCurveChannelNode* reference, bool applyTimeWarp) {
    if (!node) return;
    KFCurveChannelNodeOwned result = node->CopyTree(true, false, false, -1);
    // The bake pairs values, curves and leaves by position, so each leaf needs a curve to receive
    // its keys.
    result->EnsureLeafCurves();
    const int32_t room = ValueRoom(*node);
    Values values(room);
    Values scratch(room);
    Values inverse(room);
    Values previous(room);
    bool havePrevious = false;
    const KFCurveChannelNode* targetNode = node->FindLayer(targetLayer);
    // The target layer decides how values are combined and inverted. If it does not exist yet, the
    // first layer stands in.
    const KFCurveChannelNode& typeNode = targetNode ? *targetNode : *node;
    FbxDynArray<int32_t> below;
    FbxDynArray<int32_t> above;
    if (reference) CollectLayersAround(node, layerIds, targetLayer, below, above);
    KFCurveChannelNode* warp = applyTimeWarp ? node->TimeWarpNode() : nullptr;

    // The chain's values at time t (the result's own keys come at t itself).
    auto blendAt = [&](FbxTimeValue t) {
        FbxTimeValue evaluation = t;
        if (warp) {
            double warped = 0.0;
            // The warp's value is the time to read, in seconds: a value of 2 at one second puts
            // the chain's state at two seconds into the key at one second. If the warp yields
            // nothing, t is used unchanged.
            if (warp->EvaluatePlain(&warped, 1, t, nullptr) > 0) evaluation.SetSeconds(warped);
        }
        values.Zero();
        if (!reference) {
            node->FillNeutralValues(values.Data(), room);
            AccumulateLayers(node, values.Data(), room, evaluation, layerIds, 0, nullptr);
            return;
        }
        typeNode.FillNeutralValues(values.Data(), room);
        reference->EvaluateLayer(values.Data(), room, evaluation, targetLayer, nullptr);
        // (inverse of the layers below) o reference o (inverse of the layers above)
        const FbxDynArray<int32_t>* sides[2] = {&below, &above};
        for (int32_t side = 0; side < 2; ++side) {
            scratch.Zero();
            node->FillNeutralValues(scratch.Data(), room);
            // For a side without layers the list is empty, not null, so nothing is combined and
            // scratch stays neutral. A null list would take in the whole chain.
            AccumulateLayers(node, scratch.Data(), room, evaluation, sides[side], 0, nullptr);
            inverse.Zero();
            InvertLayerValues(typeNode, inverse.Data(), room, scratch.Data());
            if (side == 0) {
                // The lower layers are undone on the left and the upper ones on the right, because
                // rotations do not commute. Where combining is plain addition, reference 40 with
                // 10 below and 5 above leaves 25.
                CombineLayerValues(typeNode, values.Data(), room, inverse.Data(), values.Data());
            } else {
                CombineLayerValues(typeNode, values.Data(), room, values.Data(), inverse.Data());
            }
        }
        // Keeps successive samples from jumping by a turn: -179 after 179 becomes 181. The first
        // sample has nothing to follow.
        if (typeNode.LayerType() == eLayerEulerRotation && havePrevious) {
            FbxVec4 nearest;
            FbxRotationOrder(node->RotationOrder())
                .NearestEquivalentEuler(nearest, FbxVec4(values[0], values[1], values[2], 0.0),
                                        FbxVec4(previous[0], previous[1], previous[2], 0.0));
            for (int32_t k = 0; k < 3; ++k) values[k] = nearest[k];
        }
        // Stored after the adjustment, so that the next sample continues from the angles actually
        // keyed.
        for (int32_t k = 0; k < room; ++k) previous[k] = values[k];
        havePrevious = true;
    };

    const int64_t samples = SampleCount(start, stop, period);
    const bool eulerResult = result->ChildCount() > 0 && result->LayerType() == eLayerEulerRotation;
    for (int64_t k = 0; k < samples; ++k) {
        int64_t ticks;
        if (!SampleTime(start.Ticks(), period.Ticks(), k, ticks)) break;
        const FbxTimeValue t(ticks);
        blendAt(t);
        // Without a reference, blendAt does no Euler adjustment, so the sample is matched here to
        // the last key already in the result.
        if (eulerResult && !reference)
            FilterEulerAgainstPreviousKey(*result, values.Data(), values.Data(), t);
        result->AppendKeyValues(t, values.Data(), room);
    }
    if (samples == 0) {
        // Nothing keyed: the chain does not change with time, and its value
        // must survive as the curves' static value.
        blendAt(start);
        int32_t position = 0;
        SetStaticValues(result.get(), values.Data(), room, position);
    }

    BakedCurves curves;
    // The curves leave the tree before it is destroyed; from here on BakedCurves owns them.
    TakeCurves(result.get(), curves);
    result.reset();

    // The layers merged: the listed ones, or every layer but a target that
    // receives the result.
    const bool intoTarget = (flags & (eMergeReplaceTargetSpan | eMergeReplaceTargetCurves)) != 0;
    FbxDynArray<int32_t> merged;
    for (const KFCurveChannelNode* layer = node; layer; layer = layer->NextLayer()) {
        if (merged.Count() >= kMaxLinkDepth) break;
        const int32_t id = layer->LayerId();
        // Layers 0, 1, 2 with target 2 and no list give {0, 1} when the result goes into the
        // target, otherwise all three. An explicit list is taken as it stands, even if it names
        // the target.
        if (layerIds ? ContainsId(layerIds, id) : !(intoTarget && id == targetLayer)) merged.Append(id);
    }

    // Clearing wins when both flags are set. It empties only the span and keeps the layers, while
    // removing takes whole layers.
    if (flags & eMergeClearLayers) {
        for (int32_t id : merged) {
            KFCurveChannelNode* layer = node->FindLayer(id);
            if (!layer) continue;
            auto clear = [&](KFCurveChannelNode* channel, double neutral) {
                if (!channel->Curve()) return;
                // A keyless curve has its static value everywhere, so copying it over the span
                // leaves the channel at its neutral value there.
                FbxOwned<KFCurve> empty = KFCurve::Create();
                empty->SetStaticValue(static_cast<float>(neutral));
                channel->Curve()->ReplaceRangeFromCurve(*empty, start, stop, true, true, FbxTimeValue(0));
            };
            clear(layer, layer->NeutralValue(0));
            for (int32_t i = 0; i < layer->ChildCount(); ++i)
                clear(layer->ChildAt(i), layer->NeutralValue(i));
        }
    } else if (flags & eMergeRemoveLayers) {
        for (int32_t id : merged) {
            // The target is kept even when listed, because it still has to receive the result.
            if (intoTarget && id == targetLayer) continue;
            // The first layer cannot be unlinked: the caller holds it and the rest of the chain
            // hangs from it. It loses its keys instead.
            if (id == node->LayerId()) {
                FbxDynArray<KFCurveChannelNode*> leaves;
                CollectLeaves(node, leaves);
                for (KFCurveChannelNode* leaf : leaves) {
                    if (leaf->Curve()) leaf->Curve()->RemoveAllKeys();
                }
                if (node->Curve()) node->Curve()->RemoveAllKeys();
                continue;
            }
            KFCurveChannelNode* before = node;
            for (int32_t depth = 0; before->NextLayer() && depth < kMaxLinkDepth; ++depth) {
                if (before->NextLayer()->LayerId() == id) break;
                before = before->NextLayer();
            }
            KFCurveChannelNode* layer = before->NextLayer();
            // The search also stops at the end of the chain or at the depth limit, so the id is
            // checked once more.
            if (!layer || layer->LayerId() != id) continue;
            // The rest of the chain is taken off the layer first, so that it does not go with it.
            // Removing 1 from 0, 1, 2 then leaves 0, 2.
            KFCurveChannelNodeOwned after = layer->SetNextLayer(nullptr, false);
            before->SetNextLayer(static_cast<KFCurveChannelNodeOwned&&>(after), true);
        }
    }

    if (destination) {
        // The target layer may want the same curves: the destination then
        // gets copies.
        FbxDynArray<KFCurveChannelNode*> leaves;
        CollectLeaves(destination, leaves);
        // Pairs by position up to the shorter of the two; leaves beyond the baked curves keep what
        // they have.
        for (int32_t i = 0; i < leaves.Count() && i < curves.Count(); ++i) {
            leaves[i]->SetCurveDestroyingOld(intoTarget ? curves.Copy(i) : curves.Hand(i));
        }
    }

    if (flags & (eMergeReplaceTargetSpan | eMergeReplaceTargetCurves)) {
        // The layer may not exist yet, so it is created before the lookup.
        node->EnsureLayer(targetLayer);
        KFCurveChannelNode* target = node->FindLayer(targetLayer);
        if (!target) return;
        FbxDynArray<KFCurveChannelNode*> channels;
        if (flags & eMergeReplaceTargetSpan) {
            // The baked curves are put into a copy of the target, so that ReplaceSpanFrom has a
            // source of the same shape and can join rotations at both ends. The span flag wins
            // when both are set.
            KFCurveChannelNodeOwned copy = target->CopyTree(true, false, false, -1);
            CollectLeaves(copy.get(), channels);
            for (int32_t i = 0; i < channels.Count() && i < curves.Count(); ++i) {
                channels[i]->SetCurveDestroyingOld(curves.Hand(i));
            }
            ReplaceSpanFrom(target, copy.get(), start, stop, false, true, FbxTimeValue(0));
        } else {
            CollectLeaves(target, channels);
            for (int32_t i = 0; i < channels.Count() && i < curves.Count(); ++i) {
                FbxOwned<KFCurve> curve = curves.Hand(i);
                // Colour and tag belong to the channel rather than to its keys, and must be read
                // before the old curve is destroyed.
                if (const KFCurve* old = channels[i]->Curve()) {
                    curve->SetColor(old->Color());
                    curve->SetTag(old->Tag());
                }
                channels[i]->SetCurveDestroyingOld(static_cast<FbxOwned<KFCurve>&&>(curve));
            }
        }
    }
}

}  // namespace vuvuvu
