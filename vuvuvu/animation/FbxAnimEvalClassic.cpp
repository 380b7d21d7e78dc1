/*
 * Computes what an animated scene node looks like at one time: its local translation, rotation and
 * scaling, and the global matrix made from them. EvaluateNode first copies the node's static
 * values into its record, then layers the curve nodes of the usable animation layers over them,
 * clamps to the limits and composes with the parent's record, so those steps depend on their
 * order. EvaluateProperty blends a single property the same way but without a node record. Records
 * and the usable layer list carry the edit and change counts they were made at, and a moved count
 * has them made again. The channel buffer is shared scratch that the next curve node evaluation
 * overwrites.
 */
#include "vuvuvu/animation/FbxAnimEvalClassic.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

constinit FbxClassHandle FbxAnimEvalClassic::ClassId;

namespace {

constexpr double kQuaternionEpsilon = 2.220446049250313e-16;  // 2^-52
// Distance of a dot product from 1 or from -1 within which QuaternionSlerp stops dividing by the
// sine of the angle, which is close to zero at both ends.
constexpr double kSlerpEpsilon = 1e-6;
constexpr double kAimEpsilon = 1e-6;

// A property that cannot be read as a bool counts as false, so an unreadable mute or limit switch
// is taken as off.
bool ReadBool(const FbxPropertyRef& property) {
    bool value = false;
    return property.GetValueTyped(&value, FbxValueType::Bool) && value;
}

int32_t ReadEnum(const FbxPropertyRef& property) {
    int32_t value = 0;
    return property.GetValueTyped(&value, FbxValueType::Enum) ? value : 0;
}

// The fourth component is 1 whatever the property holds, and components the read does not fill
// stay 0.
FbxVec4 ReadVector(const FbxPropertyRef& property) {
    double values[3] = {0.0, 0.0, 0.0};
    property.GetValueTyped(values, FbxValueType::Vector);
    return {values[0], values[1], values[2], 1.0};
}

FbxAffineMatrix ScalingMatrix(const FbxVec4& scaling) {
    FbxAffineMatrix matrix;
    matrix.ElementAt(0, 0) = scaling[0];
    matrix.ElementAt(1, 1) = scaling[1];
    matrix.ElementAt(2, 2) = scaling[2];
    return matrix;
}

FbxAffineMatrix RotationMatrixXYZ(const FbxVec4& angles) {
    FbxAffineMatrix matrix;
    matrix.SetEulerXYZ(angles);
    return matrix;
}

// The rotation of Euler angles (about X, about Y, about Z) in the order, as a
// quaternion, and back.
FbxQuat QuaternionOfEuler(const double* angles, int32_t order) {
    FbxAffineMatrix matrix;
    FbxRotationOrder(order).EulerToMatrix(matrix, FbxVec4(angles[0], angles[1], angles[2], 0.0));
    return matrix.RotationToQuaternion();
}

FbxVec4 EulerOfQuaternion(const FbxQuat& rotation, int32_t order) {
    FbxAffineMatrix matrix;
    matrix.SetRotationFromQuaternion(rotation);
    return FbxRotationOrder(order).MatrixToEuler(matrix);
}

FbxQuat Weighted(const FbxQuat& q1, double w1, const FbxQuat& q2, double w2) {
    return {q1.X() * w1 + q2.X() * w2, q1.Y() * w1 + q2.Y() * w2, q1.Z() * w1 + q2.Z() * w2,
            q1.W() * w1 + q2.W() * w2};
}

// The plain Euler matrix of the record's rotation, kept in the record with its
// angles, compared bit for bit so that the matrix is the one they give.
const FbxAffineMatrix& PlainEulerMatrix(AnimNodeEvalRecord& record, const FbxNodeTransformData& data) {
    // A bitwise compare takes 0.0 and -0.0 as different and a NaN as equal to itself, the reverse
    // of ==. The three angles are compared and the fourth component is left out, since it plays no
    // part in the rotation.
    if (!record.eulerKnown ||
        std::memcmp(record.eulerAngles.Data(), record.rotation.Data(), 3 * sizeof(double)) != 0) {
        record.eulerMatrix = data.ComputeRotationMatrix(record.rotation, false);
        record.eulerAngles = record.rotation;
        record.eulerKnown = true;
    }
    return record.eulerMatrix;
}

// The node's local rotation matrix.
FbxAffineMatrix LocalRotationMatrix(AnimNodeEvalRecord& record, const FbxNodeTransformData& data) {
    // A rotation that is more than plain Euler angles is computed at each call and leaves the
    // matrix kept in the record alone.
    if (!data.RotationIsPlainEuler(false)) return data.ComputeRotationMatrix(record.rotation, false);
    return PlainEulerMatrix(record, data);
}

// Whether the node's global matrix is the plain product of its parent's with
// its own T.R.S: the default inherit type, no offsets or pivots, a rotation
// space that takes no part. Limits are applied to the values before.
bool ComposesPlainly(const FbxNodeTransformData& data) {
    const int32_t inheritType = data.InheritType();
    return data.OffsetFlags() == 0 && data.RotationIsPlainEuler(false) &&
           inheritType != FbxNodeTransformData::InheritRSrs &&
           inheritType != FbxNodeTransformData::InheritRrs;
}

// Stands in for the record's curve nodes when no layer is usable, so that EvaluateLocalTRS finds
// three nulls and takes the static values without a case of its own.
FbxAnimCurveNode* const kNoCurveNodes[3] = {nullptr, nullptr, nullptr};

// The resolved channel's value at the time, as the store gives it: from the
// record's copy of the store's segments when the time lies in it, else from
// the store, copying the segments from the time's on for the next times.
float StoreChannelValue(AnimResolvedChannel& channel, KFCurve::SegmentCopy* windows, FbxTimeValue time) {
    // All channels of a node share one array of copied segments; this channel's part starts at its
    // window offset. The bounds of the first and last copied segment decide whether the time can
    // be answered without touching the store.
    const int64_t t = time.Ticks();
    KFCurve::SegmentCopy* window = windows + channel.window;
    const int32_t copied = channel.windowCount;
    if (copied > 0 && t >= window[0].controls.fromTime && t <= window[copied - 1].controls.toTime) {
        // The walk starts at the segment that answered last, which for neighbouring times is the
        // same one or the next. The range test above is what ends both loops inside the window.
        int32_t s = channel.segment;
        while (t < window[s].controls.fromTime) --s;
        while (t > window[s].controls.toTime) ++s;
        channel.segment = s;
        return KFCurve::ValueInSegment(window[s], t);
    }
    const KFCurve& store = *channel.store;
    // This time is answered by the store itself. Whatever is copied below serves later times, so
    // the early returns lose speed but not the value.
    const float value = store.ValueAtTime(time, &channel.cursor);
    const int32_t keys = store.CountKeys();
    // A curve with n keys has n - 1 segments between them, so with no key or a single one the
    // count is not positive and nothing is copied.
    const int32_t count = std::min(channel.windowRoom, keys - 1);
    // A time before the window: sampling runs backward, and the next window
    // ends at the time's segment instead of starting there.
    const bool backward = copied > 0 && t < window[0].controls.fromTime;
    // The window is dropped before its memory may be overwritten and is declared filled again
    // after the copy has succeeded, so a refused copy is not mistaken for segments. Times before
    // the first key or after the last lie in no segment and stay with the store.
    channel.windowCount = 0;
    if (channel.windowless || count <= 0 || t < store.GetKeyTime(0).Ticks() ||
        t > store.GetKeyTime(keys - 1).Ticks())
        return value;
    // At the last key's own time the fractional index is keys - 1, which starts no segment, hence
    // the cap at keys - 2.
    const int32_t segment =
        std::min(static_cast<int32_t>(store.FractionalKeyIndex(time, &channel.cursor)), keys - 2);
    // With 20 keys, room for 4 and the time in segment 10, forward sampling copies segments 10 to
    // 13 and backward sampling 7 to 10. Near the end the start is held back: for segment 18 it is
    // 15, so that 15 to 18 are copied and the window stays full.
    const int32_t first = backward ? std::max(segment - count + 1, 0) : std::min(segment, keys - 1 - count);
    // A refusal is remembered, so that later times go straight to the store instead of trying the
    // copy again. ResolveFirstLayer clears the mark when the channel resolves to something else or
    // the curves have been edited.
    if (!store.CopySegments(first, count, window)) {
        channel.windowless = true;
        return value;
    }
    channel.windowCount = count;
    channel.segment = segment - first;
    return value;
}

// A layer without source objects has no members and so no curve node to find. Leaving it out also
// matters for the result: the first layer of the usable list is written straight instead of being
// blended.
bool IsUsableLayer(const FbxAnimLayer& layer) {
    return !ReadBool(layer.Mute) && layer.GetSourceObjectCount() > 0;
}

}  // namespace

FbxObject* FbxAnimEvalClassic::Allocate(FbxObjectManager* manager, const char* name,
                                        const FbxObject* source) {
    return AllocateAs<FbxAnimEvalClassic>(manager, name, source);
}

FbxAnimEvalClassic* FbxAnimEvalClassic::Create(FbxObjectManager* manager, const char* name) {
    // Without a manager there is nothing to create the object, and the answer is null.
    if (!manager) return nullptr;
    return static_cast<FbxAnimEvalClassic*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxAnimEvalClassic* FbxAnimEvalClassic::CreateInContainer(FbxObject* container, const char* name) {
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<FbxAnimEvalClassic*>(
        container->GetManager()->CreateObjectOfClass(ClassId, name, container));
}

void FbxAnimEvalClassic::BuildPropertyTable(const FbxObject* source) {
    FbxAnimEvaluator::BuildPropertyTable(source);
    mPropertyBuffer.Free();
    mChannelBuffer.Free();
    mUsableLayers.Free();
    // The list was emptied above, so its stamp goes too: UsableLayers finds the layers again as
    // soon as it sees an edit count other than zero.
    mLayersValueEdits = 0;
    SetObjectFlags(eSavable, false);
}

void FbxAnimEvalClassic::TearDown(bool recursive) {
    mPropertyBuffer.Free();
    mChannelBuffer.Free();
    // The list borrows the layers from the stack, so this lets go of the pointers and leaves the
    // layers themselves alone.
    mUsableLayers.Free();
    FbxAnimEvaluator::TearDown(recursive);
}

// Null when there is no scene, no current stack, or the current object is of a class that is not a
// stack. Callers take null as no animation and keep static values.
FbxAnimStack* FbxAnimEvalClassic::CurrentStack() const {
    FbxScene* scene = FbxScene::AsScene(GetScene());
    FbxObject* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    return stack && stack->RuntimeClassInherits(FbxAnimStack::ClassId) ? static_cast<FbxAnimStack*>(stack)
                                                                       : nullptr;
}

// --- Quaternions ---

FbxQuat FbxAnimEvalClassic::QuaternionPower(const FbxQuat& q, double w) {
    // For a unit quaternion the angle is half the turn, and scaling it by w scales the turn about
    // the same axis. A 90 degree turn about X, (0.7071, 0, 0, 0.7071), with w 0.5 has angle 45 and
    // factor 0.5412, giving (0.3827, 0, 0, 0.9239), a turn of 45 degrees. The clamp keeps a W that
    // rounding carried past 1 from making acos a NaN.
    const double angle = std::acos(std::clamp(q.W(), -1.0, 1.0));
    // A zero angle has no axis to scale about and would divide zero by zero below.
    if (std::fabs(angle) <= kQuaternionEpsilon) return q;
    const double factor = std::sin(w * angle) / std::sin(angle);
    return {q.X() * factor, q.Y() * factor, q.Z() * factor, std::cos(w * angle)};
}

// Moves from q1 to q2 along the arc between them, for unit quaternions. Between the identity and a
// 90 degree turn, d is 0.7071 and theta 45 degrees; at t 0.5 both weights are 0.5412, which gives
// W 0.9239, the turn of 45 degrees.
FbxQuat FbxAnimEvalClassic::QuaternionSlerp(const FbxQuat& q1, const FbxQuat& q2, double t) {
    double d = q1.DotWith(q2);
    if (d + 1.0 > kSlerpEpsilon) {
        // A quaternion and its negative are the same rotation. With a negative dot product q2 is
        // used negated, so the blend takes the shorter way round.
        double sign = 1.0;
        if (d < 0.0) {
            d = -d;
            sign = -1.0;
        }
        double w1 = 1.0 - t;
        double w2 = t;
        // Nearly equal quaternions keep the linear weights, because the sine of their angle is too
        // small to divide by.
        if (1.0 - d > kSlerpEpsilon) {
            const double theta = std::acos(std::min(d, 1.0));
            w1 = std::sin((1.0 - t) * theta) / std::sin(theta);
            w2 = std::sin(t * theta) / std::sin(theta);
        }
        return Weighted(q1, w1, q2, sign * w2);
    }
    const bool firstIsIdentity =
        std::fabs(q1.X()) < kQuaternionEpsilon && std::fabs(q1.Y()) < kQuaternionEpsilon &&
        std::fabs(q1.Z()) < kQuaternionEpsilon && std::fabs(q1.W() - 1.0) < kQuaternionEpsilon;
    // From the identity to its own negative there is no turn to make, and q2 is returned at any t.
    if (firstIsIdentity && std::fabs(q2.W() + q1.W()) < kQuaternionEpsilon) return q2;
    // With q2 opposite to q1 the arc is undefined, so the path goes through a quaternion
    // perpendicular to q1, built by swapping its components. The weights are 1 and 0 at t 0, 0 and
    // 1 at t 0.5, and -1 and 0 at t 1, which ends on -q1 and so on q2 within the tolerance.
    const double s1 = std::sin((0.5 - t) * std::numbers::pi);
    const double s2 = std::sin(t * std::numbers::pi);
    const FbxQuat perpendicular(-q1.Y(), q1.X(), -q1.W(), q1.Z());
    return Weighted(q1, s1, perpendicular, s2);
}

// --- Node evaluation ---

const FbxDynArray<FbxAnimLayer*>& FbxAnimEvalClassic::UsableLayers() {
    // The same at every time: found again only after a property value edit (a
    // layer muted) or after a change the cache hears of (a stack's or a layer's
    // members, another current stack, a first stack in the scene, the evaluator
    // in another scene). Asking node by node changes the time at every query,
    // and finding the stack costs more than a node's evaluation.
    const AnimEvaluationCache& cache = *GetCache();
    const uint64_t edits = FbxPropertyTable::ValueEditCount();
    if (mLayersValueEdits == edits && mLayersChanges == cache.ChangeCount()) return mUsableLayers;
    FbxAnimStack* stack = CurrentStack();
    // The edit count is the one read before the stack was looked up, so an edit during the search
    // makes the list stale at the next call. The change count is read after the lookup, so that a
    // change raised by finding the stack does not.
    mLayersValueEdits = edits;
    mLayersChanges = cache.ChangeCount();
    mUsableLayers.Resize(0, true);
    if (stack) {
        const int32_t layerCount = FbxAnimStack::CountLayers(stack);
        for (int32_t l = 0; l < layerCount; ++l) {
            FbxAnimLayer* layer = stack->GetLayer(l);
            // Stack order is kept, because EvaluateLocalTRS writes from element 0 and blends the
            // others over it in turn.
            if (layer && IsUsableLayer(*layer)) mUsableLayers.Append(layer);
        }
    }
    return mUsableLayers;
}

FbxAnimCurveNode* const* FbxAnimEvalClassic::FirstLayerCurveNodes(AnimNodeEvalRecord& record,
                                                                  const FbxNode& node,
                                                                  const FbxAnimLayer* layer) {
    // Connections change far more rarely than times: the record keeps the
    // answers until the cache hears of a change.
    const uint64_t changes = GetCache()->ChangeCount();
    // Null answers are kept as well, so a property without a curve node on the layer is not
    // searched again at each time.
    if (record.curveNodesLayer != layer || record.curveNodesChanges != changes) {
        const FbxPropertyRef properties[3] = {node.LclTranslation, node.LclRotation, node.LclScaling};
        for (int i = 0; i < 3; ++i) record.curveNodes[i] = FindCurveNode(properties[i], layer);
        record.curveNodesLayer = layer;
        record.curveNodesChanges = GetCache()->ChangeCount();
    }
    return record.curveNodes;
}

FbxAnimCurveNode* const* FbxAnimEvalClassic::ResolveFirstLayer(AnimNodeEvalRecord& record,
                                                               const FbxNode& node,
                                                               const FbxAnimLayer* layer) {
    // Evaluating a curve node walks from it through its channel list and curve
    // objects to the stores, each far from the last in memory; at every time
    // that walk ends in the same stores until one of these counts moves, or a
    // node's channel list is made again (channels added to its property table).
    // A node without curve nodes on the layer has nothing resolved.
    const uint64_t changes = GetCache()->ChangeCount();
    const uint64_t valueEdits = FbxPropertyTable::ValueEditCount();
    const uint64_t curveEdits = KFCurve::EditCount();
    AnimResolvedChannels* resolved = record.resolved.get();
    // The curve nodes must be current before anything resolved from them can be. If they are
    // current and nothing is resolved, the node has no curve node on this layer and the nulls are
    // returned at once.
    bool current = record.curveNodesLayer == layer && record.curveNodesChanges == changes;
    const uint64_t shapeEdits = FbxPropertyTable::ShapeEditCount();
    const uint64_t listDrops = FbxAnimCurveNode::ChannelListDrops();
    if (current && resolved) {
        current = resolved->valueEdits == valueEdits && resolved->curveEdits == curveEdits;
        // Each curve node lies far from the record, its table farther still.
        if (current && (resolved->shapeEdits != shapeEdits || resolved->listDrops != listDrops)) {
            for (int i = 0; i < 3 && current; ++i) {
                const FbxAnimCurveNode* curveNode = record.curveNodes[i];
                // A missing curve node, or one marked with a negative count, has no resolved
                // stores that could go stale: the marked one is evaluated through its own channel
                // list at each time.
                current = !curveNode || resolved->counts[i] < 0 ||
                          (curveNode->EvaluatedChannelsCurrent() &&
                           curveNode->EvaluatedChannelsSerial() == resolved->serials[i]);
            }
            // Storing both counts spares the next call the visit to the curve nodes. If the check
            // failed, the full resolve below runs anyway and stamps them again.
            resolved->shapeEdits = shapeEdits;
            resolved->listDrops = listDrops;
        }
    }
    if (current) return record.curveNodes;
    FbxAnimCurveNode* const* curveNodes = FirstLayerCurveNodes(record, node, layer);
    if (!curveNodes[0] && !curveNodes[1] && !curveNodes[2]) {
        // Callers read the resolved channels just for properties whose curve node is not null, so
        // nothing needs to be kept here.
        record.resolved.reset();
        return curveNodes;
    }
    if (!resolved) {
        record.resolved = FbxMakeOwned<AnimResolvedChannels>();
        resolved = record.resolved.get();
    }
    // A value edit alone leaves every store as it was: a channel that resolves
    // to the same store and window as before keeps its copied segments.
    const bool sameCurves = resolved->curveEdits == curveEdits;
    // Running offset that gives each channel its own part of the shared window array. Channels
    // with 5, 2 and 1 keys, if the window limit allows, get room for 4, 1 and 0 segments, starting
    // at 0, 4 and 5.
    int32_t segments = 0;
    for (int i = 0; i < 3; ++i) {
        int32_t& count = resolved->counts[i];
        count = 0;
        FbxAnimCurveNode* curveNode = curveNodes[i];
        if (!curveNode) continue;
        // This call comes first because it refreshes the channel list, from which the serial, the
        // curves and the values below are read.
        const int32_t channels = std::min(curveNode->EvaluatedChannelCount(), 3);
        resolved->serials[i] = curveNode->EvaluatedChannelsSerial();
        if (curveNode->GetQuaternionInterpolation() != 0) {
            // In a quaternion mode the channels evaluate together, so their stores cannot be
            // sampled one by one. The negative count sends the property through
            // EvaluateIntoChannelBuffer.
            count = -1;
            continue;
        }
        for (int32_t c = 0; c < channels && count >= 0; ++c) {
            AnimResolvedChannel& channel = resolved->channels[i][c];
            const AnimResolvedChannel before = channel;
            channel = AnimResolvedChannel();
            FbxAnimCurve* curve = curveNode->EvaluatedChannelCurve(c);
            if (!curve) {
                // A channel without a curve answers its own value, which can be kept here because
                // a value edit has the channels resolved again.
                channel.value = curveNode->EvaluatedChannelValue(c);
                continue;
            }
            const auto* keyed = dynamic_cast<const FbxAnimCurveKFCurve*>(curve);
            if (!keyed) {
                // One curve of another class turns the whole property over to the curve node's own
                // evaluation, and the loop condition then ends the channel loop.
                count = -1;
            } else if ((channel.store = keyed->Store())) {
                // Room for the segments there are: most curves of a scene hold a few keys.
                channel.window = segments;
                channel.windowRoom =
                    std::clamp(channel.store->CountKeys() - 1, 0, AnimResolvedChannel::kWindow);
                segments += channel.windowRoom;
                if (sameCurves && before.store == channel.store && before.window == channel.window &&
                    before.windowRoom == channel.windowRoom) {
                    // The kept cursor, count and segment describe segments already lying in the
                    // window array. They fit only if the store, the offset and the room are all as
                    // before; otherwise the channel starts with an empty window.
                    channel.cursor = before.cursor;
                    channel.windowCount = before.windowCount;
                    channel.segment = before.segment;
                    channel.windowless = before.windowless;
                }
            }
        }
        if (count == 0) count = channels;
    }
    // Without memory for the windows the channels go on working from their stores, as the mark
    // keeps StoreChannelValue from copying segments.
    if (!resolved->windows.Resize(segments, true)) {
        for (AnimResolvedChannel(&channels)[3] : resolved->channels) {
            for (AnimResolvedChannel& channel : channels) channel.windowless = true;
        }
    }
    // These are the counts read on entry, so an edit made while resolving shows as a difference at
    // the next call.
    resolved->valueEdits = valueEdits;
    resolved->curveEdits = curveEdits;
    resolved->shapeEdits = shapeEdits;
    resolved->listDrops = listDrops;
    return curveNodes;
}

void FbxAnimEvalClassic::ReadOwnValues(AnimNodeEvalRecord& record, const FbxNode& node) {
    const uint64_t edits = FbxPropertyTable::ValueEditCount();
    // The count covers property tables in general, not just this node's, so an edit elsewhere
    // costs one reread here, while between edits all times share the values.
    if (record.ownValuesEdits == edits) return;
    record.ownValues[0] = ReadVector(node.LclTranslation);
    record.ownValues[1] = ReadVector(node.LclRotation);
    record.ownValues[2] = ReadVector(node.LclScaling);
    record.inheritType = ReadEnum(node.InheritType);
    record.translationActive = ReadBool(node.TranslationActive);
    record.rotationActive = ReadBool(node.RotationActive);
    record.scalingActive = ReadBool(node.ScalingActive);
    record.ownValuesEdits = edits;
}

// Fills the record's local values first and its global matrix from them, and answers whether the
// result may change with time, so that a caller can tell a fixed node from a moving one.
bool FbxAnimEvalClassic::EvaluateNode(AnimNodeEvalRecord& record, FbxNode& node, FbxTimeValue time,
                                      FbxNodePivotSets::Set pivotSet, bool applyTargets) {
    ReadOwnValues(record, node);
    // Handed to the node before its transform data is used below, since the choice of composition
    // goes by the inherit type.
    node.MirrorInheritType(record.inheritType);
    const FbxNode& source = node;
    // A look-at target can move while the node itself has no curves, so aiming alone makes the
    // result depend on time.
    bool timeDependent = applyTargets && node.GetLookAtTarget();
    if (pivotSet != FbxNodePivotSets::DestinationSet) {
        const FbxNodeTransformData& data = source.TransformData();
        timeDependent |= EvaluateLocalTRS(record, node, data, time);
        // The plain path has no aiming step, so it is closed to evaluation with targets even for a
        // node without one.
        if (!applyTargets && ComposesPlainly(data)) {
            ComposePlainly(record, data, time, pivotSet);
        } else {
            ComputeGlobalTransform(record, node, data, time, pivotSet, applyTargets);
        }
        return timeDependent;
    }
    // The destination pivots are put into a copy, so that the node's own transform data keeps what
    // it had.
    FbxNodeTransformData destination = source.TransformData();
    source.PivotSets().StoreSetInto(FbxNodePivotSets::DestinationSet, destination);
    timeDependent |= EvaluateLocalTRS(record, node, destination, time);
    ComputeGlobalTransform(record, node, destination, time, pivotSet, applyTargets);
    return timeDependent;
}

bool FbxAnimEvalClassic::EvaluateLocalTRS(AnimNodeEvalRecord& record, FbxNode& node,
                                          const FbxNodeTransformData& data, FbxTimeValue time) {
    FbxVec4* values[3] = {&record.translation, &record.rotation, &record.scaling};
    // At no time (the largest) no layer takes part, though one may at any other.
    const FbxDynArray<FbxAnimLayer*>& layers = UsableLayers();
    if (time.IsInfinite()) {
        for (int i = 0; i < 3; ++i) *values[i] = record.ownValues[i];
        ClampToLimits(record, node, data);
        return layers.Count() > 0;
    }
    // A property starts from its static value and is written straight by a
    // curve node on the first usable layer; every later layer blends into what
    // the layers before it made. So a property whose first curve node lies on a
    // later layer blends over its static value.
    FbxAnimCurveNode* const* written =
        layers.Count() > 0 ? ResolveFirstLayer(record, node, layers[0]) : kNoCurveNodes;
    bool animated = false;
    for (int i = 0; i < 3; ++i) {
        // No curve node on the first layer: the static value stands, and is what later layers
        // blend into.
        if (!written[i]) {
            *values[i] = record.ownValues[i];
            continue;
        }
        animated = true;
        // An animated property does not fall back to its static value for channels the curve node
        // lacks. With two channels, X and Y come from them and Z is 0.
        FbxVec4 value(0.0, 0.0, 0.0, 1.0);
        AnimResolvedChannels& resolved = *record.resolved;
        if (resolved.counts[i] < 0) {
            const int32_t channels = EvaluateIntoChannelBuffer(*written[i], time);
            for (int32_t c = 0; c < std::min(channels, 3); ++c) value[c] = mChannelBuffer[c];
        } else {
            // What the curve node's evaluation gives for these channels: the
            // stores' values as float, a channel's own value as double.
            for (int32_t c = 0; c < resolved.counts[i]; ++c) {
                AnimResolvedChannel& channel = resolved.channels[i][c];
                value[c] =
                    channel.store ? StoreChannelValue(channel, resolved.windows.Data(), time) : channel.value;
            }
        }
        *values[i] = value;
    }
    // Only blending needs the node's property references: with one layer this
    // part of the node stays untouched.
    if (layers.Count() > 1) {
        const FbxPropertyRef properties[3] = {node.LclTranslation, node.LclRotation, node.LclScaling};
        const BlendTarget targets[3] = {BlendTarget::eValue, BlendTarget::eRotation, BlendTarget::eScaling};
        const int32_t rotationOrder = data.RotationOrder().Value();
        for (int32_t l = 1; l < layers.Count(); ++l) {
            for (int i = 0; i < 3; ++i) {
                // The call stands on the right of |=, which does not short-circuit, so each layer
                // is blended even when the node is already known to be animated.
                animated |= BlendLayerValue(values[i]->Data(), 3, properties[i], rotationOrder, time,
                                            *layers[l], targets[i]);
            }
        }
    }
    // Limits apply to the finished blend; clamping before the later layers would let them push the
    // value out again.
    ClampToLimits(record, node, data);
    return animated;
}

void FbxAnimEvalClassic::ClampToLimits(AnimNodeEvalRecord& record, const FbxNode& node,
                                       const FbxNodeTransformData& data) {
    // Rotation limits expressed in the rotation space of pre- and post-rotation,
    // which the evaluated rotation does not use, are the source set's choice.
    if (!record.translationActive && !record.rotationActive && !record.scalingActive) return;
    data.ClampToLimits(record.translationActive, record.rotationActive, record.scalingActive,
                       node.PivotRotationSpaceForLimitOnly(FbxNodePivotSets::SourceSet), record.translation,
                       record.rotation, record.scaling);
}

int32_t FbxAnimEvalClassic::EvaluateIntoChannelBuffer(FbxAnimCurveNode& curveNode, FbxTimeValue time) {
    const int32_t channels = curveNode.EvaluatedChannelCount();
    if (channels <= 0) return 0;
    if (mChannelBuffer.Count() < channels) mChannelBuffer.Resize(channels, true);
    // The whole buffer is cleared, so an evaluation that writes nothing leaves zeros instead of
    // the previous curve node's values. The buffer may be longer than this node's channels, which
    // is why their count is returned.
    std::fill(mChannelBuffer.begin(), mChannelBuffer.end(), 0.0);
    curveNode.EvaluateChannels(mChannelBuffer.Data(), static_cast<uint32_t>(mChannelBuffer.Count()), time);
    return channels;
}

// Blends one layer's values into the accumulated ones, in place. The answer says whether the layer
// has a curve node for the property, true even if that node has no channels and the values stay as
// they were.
bool FbxAnimEvalClassic::BlendLayerValue(double* accumulated, int32_t length, const FbxPropertyRef& property,
                                         int32_t rotationOrder, FbxTimeValue time, FbxAnimLayer& layer,
                                         BlendTarget target) {
    FbxAnimCurveNode* curveNode = FindCurveNode(property, &layer);
    if (!curveNode) return false;
    const int32_t channels = EvaluateIntoChannelBuffer(*curveNode, time);
    if (channels == 0) return true;

    // A layer can bypass its blend mode for a value type; values of that type then override.
    int32_t mode = ReadEnum(layer.BlendModeProperty);
    if (layer.GetBlendModeBypass(static_cast<int32_t>(property.GetValueType())))
        mode = FbxAnimLayer::eBlendOverride;
    double weight = layer.Weight.GetDouble();
    if (FbxAnimCurveNode* weightNode = FindCurveNode(layer.Weight, &layer)) {
        // Its own small buffer: the channel buffer holds the layer's values.
        double animatedWeight[4] = {weight, 0.0, 0.0, 0.0};
        // Evaluation fails when the weight node has more channels than this buffer holds, and the
        // static weight read above then stays.
        if (weightNode->EvaluateChannels(animatedWeight, 4, time)) weight = animatedWeight[0];
    }
    // Weights are percentages and are not clamped here: 50 becomes 0.5, and 150 becomes 1.5.
    weight /= 100.0;

    const double* layerValues = mChannelBuffer.Data();
    // Components beyond the curve node's channels keep what earlier layers left in them.
    const int32_t count = std::min(length, channels);
    // Blends component by component. With 10 accumulated, a layer value of 4 and weight 0.5,
    // additive gives 12, override gives 2 since it drops the accumulated value and still scales by
    // the weight, and passthrough gives 7. Another mode changes nothing.
    const auto blendPlain = [&]() {
        for (int32_t i = 0; i < count; ++i) {
            switch (mode) {
                case FbxAnimLayer::eBlendAdditive:
                    accumulated[i] += weight * layerValues[i];
                    break;
                case FbxAnimLayer::eBlendOverride:
                    accumulated[i] = weight * layerValues[i];
                    break;
                case FbxAnimLayer::eBlendOverridePassthrough:
                    accumulated[i] = weight * layerValues[i] + (1.0 - weight) * accumulated[i];
                    break;
                default:
                    break;
            }
        }
    };

    switch (target) {
        case BlendTarget::eValue:
            blendPlain();
            break;
        case BlendTarget::eRotation: {
            const int32_t accumulation = ReadEnum(layer.RotationAccumulationModeProperty);
            if (accumulation == FbxAnimLayer::eRotationByChannel) {
                blendPlain();
            } else if (accumulation == FbxAnimLayer::eRotationByLayer && length >= 3) {
                double layerAngles[3] = {0.0, 0.0, 0.0};
                for (int32_t i = 0; i < std::min(channels, 3); ++i) layerAngles[i] = layerValues[i];
                FbxQuat blended = QuaternionOfEuler(accumulated, rotationOrder);
                const FbxQuat layerRotation = QuaternionOfEuler(layerAngles, rotationOrder);
                switch (mode) {
                    case FbxAnimLayer::eBlendAdditive:
                        // The layer's rotation is cut down to its weighted part and then
                        // multiplied on the right of the accumulated one, so the order of the
                        // layers matters.
                        blended = blended.Product(QuaternionPower(layerRotation, weight));
                        break;
                    case FbxAnimLayer::eBlendOverride:
                        blended = QuaternionPower(layerRotation, weight);
                        break;
                    case FbxAnimLayer::eBlendOverridePassthrough:
                        blended = QuaternionSlerp(blended, layerRotation, weight);
                        break;
                    default:
                        blended = FbxQuat();
                        break;
                }
                // The angles come back from a matrix, so they may differ from the curves' angles
                // while giving the same rotation. Whole turns are lost: a layer angle of 370
                // degrees blends as 10, where blending by channel counts all 370.
                const FbxVec4 angles = EulerOfQuaternion(blended, rotationOrder);
                for (int i = 0; i < 3; ++i) accumulated[i] = angles[i];
            }
            break;
        }
        case BlendTarget::eScaling: {
            const int32_t accumulation = ReadEnum(layer.ScaleAccumulationModeProperty);
            if (accumulation == FbxAnimLayer::eScaleAdditive) {
                blendPlain();
                break;
            }
            if (accumulation != FbxAnimLayer::eScaleMultiply) break;
            // Powers of magnitudes: a negative scale loses its sign.
            for (int32_t i = 0; i < count; ++i) {
                // The weight acts as an exponent, so weight 0 gives the neutral factor 1. With 9
                // accumulated, a layer value of 4 and weight 0.5 this part is 2: additive gives
                // 18, override 2, and passthrough 2 times the root of 9, which is 6.
                const double layerPart = std::pow(std::fabs(layerValues[i]), weight);
                switch (mode) {
                    case FbxAnimLayer::eBlendAdditive:
                        accumulated[i] = layerPart * std::fabs(accumulated[i]);
                        break;
                    case FbxAnimLayer::eBlendOverride:
                        accumulated[i] = layerPart;
                        break;
                    case FbxAnimLayer::eBlendOverridePassthrough:
                        accumulated[i] = layerPart * std::pow(std::fabs(accumulated[i]), 1.0 - weight);
                        break;
                    default:
                        break;
                }
            }
            break;
        }
    }
    return true;
}

// --- Matrices ---

void FbxAnimEvalClassic::ComputeGlobalTransform(AnimNodeEvalRecord& record, FbxNode& node,
                                                const FbxNodeTransformData& data, FbxTimeValue time,
                                                FbxNodePivotSets::Set pivotSet, bool applyTargets) {
    // Rotation, scaling and translation are carried separately up to the last step, because the
    // inherit type decides how the parent's scaling reaches the child, which a single product of
    // matrices could not express.
    const FbxAffineMatrix localRotation = LocalRotationMatrix(record, data);
    const FbxAffineMatrix localScaling = ScalingMatrix(record.scaling);
    FbxAffineMatrix globalRotation;
    FbxAffineMatrix globalScaling;
    FbxVec4 globalTranslation;
    if (AnimNodeEvalRecord* above = CurrentParentRecord(record, time, pivotSet, applyTargets)) {
        // The parent's rotation and scale parts for its children must be made before they are read
        // below.
        const AnimNodeEvalRecord& parentRecord = WithChildBasis(*above);
        globalRotation = parentRecord.childRotation.Multiply(localRotation);
        globalScaling = data.ComputeGlobalScaling(parentRecord.childScaleShear, localScaling, localRotation,
                                                  parentRecord.scaling);
        // The offset goes through the parent's complete matrix, so the parent's scaling moves the
        // child even where the inherit type keeps it out of the child's own scaling.
        globalTranslation = parentRecord.global.TransformPoint(
            data.ComputeTranslation(record.translation, localRotation, localScaling));
    } else {
        globalRotation = localRotation;
        globalScaling = localScaling;
        globalTranslation = data.ComputeTranslation(record.translation, localRotation, localScaling);
    }
    if (applyTargets) {
        if (FbxNode* target = node.GetLookAtTarget()) {
            // Aiming needs the node's final place, so it comes after the translation, and it
            // replaces the rotation that came from the curves and the parent.
            globalRotation = Aim(node, *target, globalTranslation, globalRotation, time, pivotSet);
        }
    }
    record.global = data.ComposeTransform(globalTranslation, globalRotation, globalScaling);
}

void FbxAnimEvalClassic::ComposePlainly(AnimNodeEvalRecord& record, const FbxNodeTransformData& data,
                                        FbxTimeValue time, FbxNodePivotSets::Set pivotSet) {
    // The general steps for such a node, on the same values in the same order,
    // less the copies and the choices that do not arise.
    const FbxAffineMatrix& localRotation = PlainEulerMatrix(record, data);
    const FbxAffineMatrix localScaling = ScalingMatrix(record.scaling);
    AnimNodeEvalRecord* above = CurrentParentRecord(record, time, pivotSet, false);
    FbxAffineMatrix rotation;
    if (!above) {
        // A copy, because the local rotation refers to the matrix kept in the record, which must
        // not take on the translation.
        rotation = localRotation;
        rotation.StoreTranslation(record.translation);
        rotation.MultiplyInto(localScaling, record.global);
        return;
    }
    const AnimNodeEvalRecord& parentRecord = WithChildBasis(*above);
    // Also a copy, as the parent's record serves its other children. Its translation is cleared so
    // that the node's place comes from one source, the parent's global matrix applied to the local
    // translation below.
    FbxAffineMatrix parentScaleShear(parentRecord.childScaleShear);
    parentScaleShear.StoreTranslation(FbxVec4());
    FbxAffineMatrix scaling;
    parentScaleShear.MultiplyInto(localScaling, scaling);
    parentRecord.childRotation.MultiplyInto(localRotation, rotation);
    rotation.StoreTranslation(parentRecord.global.TransformPoint(record.translation));
    rotation.MultiplyInto(scaling, record.global);
}

// Gives a global rotation that points the node's X axis at the target, with Y towards the up
// direction and Z to the side. The rotation passed in is returned just when there is no direction
// to aim along.
FbxAffineMatrix FbxAnimEvalClassic::Aim(FbxNode& node, FbxNode& target, const FbxVec4& globalTranslation,
                                        const FbxAffineMatrix& rotation, FbxTimeValue time,
                                        FbxNodePivotSets::Set pivotSet) {
    const FbxVec4 targetPosition =
        GetNodeRecord(target, time, pivotSet, false, false, FbxNodeEvaluatedParts::eGlobal)
            .global.ExtractTranslation();
    FbxVec4 aim = targetPosition.Difference(globalTranslation);
    // A target at the node's own place gives no direction: the node keeps its rotation.
    const double aimLength = aim.Length3();
    // Written as a negated comparison so that a NaN length is caught along with zero.
    if (!(aimLength > 0.0)) return rotation;
    aim.DivideInPlace(aimLength);

    FbxVec4 up;
    FbxVec4 fallbackUp;
    if (FbxNode* upNode = node.GetUpVectorTarget()) {
        up = GetNodeRecord(*upNode, time, pivotSet, false, false, FbxNodeEvaluatedParts::eGlobal)
                 .global.ExtractTranslation()
                 .Difference(globalTranslation);
    } else {
        up = FbxVec4(0.0, 1.0, 0.0, 0.0);
        // Used when the aim runs along the up axis. Aiming straight up, (0, 1, 0), gives (0, 0,
        // 1), and straight down (0, 0, -1).
        fallbackUp = FbxVec4(0.0, 0.0, aim.Y(), 0.0);
        const FbxScene* scene = FbxScene::AsScene(node.GetScene());
        if (FbxGlobalSettings* settings = scene ? scene->GetGlobalSettings() : nullptr) {
            FbxAffineMatrix axes;
            settings->GetAxisFrame().GetMatrix(axes);
            if (!axes.IsNearIdentity(kAimEpsilon)) {
                // In a scene whose axes differ from the default, up and its fallback are carried
                // into the scene's frame. The fallback is computed after up, since it takes its
                // size from the new up and the aim.
                up = axes.TransformPoint(FbxVec4(0.0, 1.0, 0.0, 0.0));
                fallbackUp = axes.TransformPoint(FbxVec4(0.0, 0.0, up.Dot3(aim), 0.0));
            }
        }
    }
    FbxVec4 side = aim.Cross3(up);
    // A side this short means that aim and up are almost parallel and span no plane, so up is
    // replaced before it is normalised.
    if (side.Length3() < kAimEpsilon) up = fallbackUp;
    const auto normalise = [](FbxVec4& v) {
        const double length = v.Length3();
        if (length > 0.0) v.DivideInPlace(length);
    };
    normalise(up);
    side = aim.Cross3(up);
    if (side.Dot3(aim) < -kAimEpsilon) side = side.Negated();
    // Up was a rough direction until now; taking it again from side and aim makes the three axes
    // perpendicular. Aim X and up Y give side Z, and Z cross X gives Y back.
    up = side.Cross3(aim);
    if (up.Dot3(side) < -kAimEpsilon) up = up.Negated();
    normalise(up);
    normalise(side);

    const FbxAffineMatrix aimMatrix(FbxVec4(aim.X(), aim.Y(), aim.Z(), 0.0),
                                    FbxVec4(up.X(), up.Y(), up.Z(), 0.0),
                                    FbxVec4(side.X(), side.Y(), side.Z(), 0.0), FbxVec4(0.0, 0.0, 0.0, 1.0));
    // The post-target rotation is multiplied on the right, so it turns the node within its aimed
    // frame.
    return aimMatrix.Multiply(RotationMatrixXYZ(node.PostTargetRotation()));
}

// --- Property evaluation ---

void FbxAnimEvalClassic::EvaluateProperty(AnimPropertyEvalRecord& record, const FbxPropertyRef& property,
                                          FbxTimeValue time) {
    const int32_t count = TypedValueComponentCount(property.GetValueType());
    // The record holds a fixed number of components. A type with none, or with more than fit,
    // leaves the record untouched.
    if (count <= 0 || count > AnimPropertyEvalRecord::kMaxComponents) return;
    FbxValueType readAs = FbxValueType::Number;
    switch (count) {
        case 2:
            readAs = FbxValueType::Vector2;
            break;
        case 3:
            readAs = FbxValueType::Vector;
            break;
        case 4:
            readAs = FbxValueType::Vector4;
            break;
        case 16:
            readAs = FbxValueType::Matrix;
            break;
        default:
            break;
    }
    // The value is accumulated in a buffer of its own, because BlendLayerValue fills the channel
    // buffer for each layer it blends.
    if (mPropertyBuffer.Count() < count) mPropertyBuffer.Resize(count, true);
    double* value = mPropertyBuffer.Data();
    std::fill(value, value + count, 0.0);
    property.GetValueTyped(value, readAs);

    FbxAnimStack* stack = CurrentStack();
    if (stack && !time.IsInfinite()) {
        const int32_t layerCount = FbxAnimStack::CountLayers(stack);
        int32_t firstAnimated = -1;
        int32_t firstUnmuted = -1;
        // Finds the first unmuted layer and the first one with a curve node for the property; the
        // search stops at the latter. Comparing the two decides what the blend starts from.
        for (int32_t l = 0; l < layerCount && firstAnimated < 0; ++l) {
            FbxAnimLayer* layer = stack->GetLayer(l);
            if (!layer || ReadBool(layer->Mute)) continue;
            if (firstUnmuted < 0) firstUnmuted = l;
            if (FindCurveNode(property, layer)) firstAnimated = l;
        }
        if (firstAnimated >= 0) {
            // Blending starts from nothing when the first layer is animated (so
            // one full-weight layer gives exactly its curves), and from the
            // static value when only a later layer is.
            if (firstAnimated == firstUnmuted) std::fill(value, value + count, 0.0);
            for (int32_t l = firstAnimated; l < layerCount; ++l) {
                FbxAnimLayer* layer = stack->GetLayer(l);
                if (!layer || ReadBool(layer->Mute)) continue;
                // Properties blend as plain numbers here, rotations and scalings too, so the
                // rotation order passed is not used.
                BlendLayerValue(value, count, property, 0, time, *layer, BlendTarget::eValue);
            }
        }
    }
    // The record gets the type the value was read as, not the property's own: any single-component
    // property is recorded as a number.
    record.valueType = readAs;
    record.componentCount = count;
    std::copy(value, value + count, record.values);
}

}  // namespace vuvuvu
