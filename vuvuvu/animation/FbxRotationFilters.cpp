// The unroll filter and the gimbal killer over the X, Y and Z curves of a
// rotation node, and the default rotation filter the older-file readers run.

#include "vuvuvu/animation/FbxRotationFilters.h"

#include <cmath>

#include "vuvuvu/animation/FbxAnimationSettings.h"
#include "vuvuvu/animation/FbxKeySyncFilter.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"
#include "vuvuvu/objects/FbxTypedValueHandler.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

namespace vuvuvu {

namespace {

constexpr const char* kUnrollOnlyRotations = "Works only on rotation CurveNodes";
constexpr const char* kNoKeyToFilter = "No key to be filtered";
constexpr const char* kGimbleNeedsThreeCurves = "Need 3 KFCurve to apply a gimble killer filter";

FbxVec4 Angles(const double* values) {
    return FbxVec4(values[0], values[1], values[2], 0.0);
}

// Left squared, so limits compared with it must be squares too: (0, 0, 0) and (3, 4, 0) give 25.
// The fourth component is ignored.
double SquaredDistance(const FbxVec4& a, const FbxVec4& b) {
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

// One index serves all three curves, so the angles belong to one moment only if the curves share
// their key times.
FbxVec4 KeyAngles(KFCurve* const* curves, int32_t n) {
    return FbxVec4(curves[0]->GetKeyValue(n), curves[1]->GetKeyValue(n), curves[2]->GetKeyValue(n), 0.0);
}

FbxAffineMatrix RotationMatrix(const FbxRotationOrder& order, const FbxVec4& angles) {
    FbxAffineMatrix matrix;
    order.EulerToMatrix(matrix, angles);
    return matrix;
}

// A node "R" over "X", "Y", "Z" holding curves the caller keeps: every curve
// goes back to the caller when it ends, whatever the filter did meanwhile.
class LentRotationNode {
public:
    LentRotationNode(KFCurve* const* curves, int32_t rotationOrder) {
        const TypedValueHandler* number = TypedValueHandler::Find("Number");
        mNode = KFCurveChannelNode::CreateNamed("R", TypedValueHandler::Find("Lcl Rotation"),
                                                KFCurveChannelNode::eLayerPlain, 0);
        const char* names[3] = {"X", "Y", "Z"};
        for (int32_t i = 0; i < 3; ++i) {
            KFCurveChannelNodeOwned child =
                KFCurveChannelNode::CreateNamed(names[i], number, KFCurveChannelNode::eLayerPlain, 0);
            // The child gets the curve on loan only; the destructor has to take it out again
            // before the node goes.
            child->LendCurve(curves[i]);
            mNode->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(child));
        }
        // Both rotation filters refuse a node of another layer type, so this must be set before
        // the node is handed to them.
        mNode->SetLayerType(KFCurveChannelNode::eLayerEulerRotation);
        mNode->SetRotationOrder(rotationOrder);
    }
    LentRotationNode(const LentRotationNode&) = delete;
    LentRotationNode& operator=(const LentRotationNode&) = delete;
    // The body runs before mNode is destroyed, so the children no longer hold the caller's curves
    // when they go. This covers early failure returns as well.
    ~LentRotationNode() {
        for (int32_t i = 0; i < mNode->ChildCount(); ++i) mNode->ChildAt(i)->TakeCurve();
    }
    KFCurveChannelNode* Get() { return mNode.get(); }

private:
    KFCurveChannelNodeOwned mNode;
};

// The curves the gimbal killer builds, appended one key at a time with room
// grown in steps; destroyed unless handed on.
class RebuiltCurves {
public:
    // Opens a key edit on each new curve. It is closed either by Take, when the curve is handed
    // on, or by the destructor.
    RebuiltCurves(KFCurve* const* sources, int32_t room) : mRoom(room) {
        for (int32_t i = 0; i < 3; ++i) {
            mCurves[i] = KFCurve::Create();
            mCurves[i]->CopyFrom(*sources[i], false);
            mCurves[i]->ReserveKeys(mRoom, false);
            mCurves[i]->BeginKeyEdit();
        }
    }
    RebuiltCurves(const RebuiltCurves&) = delete;
    RebuiltCurves& operator=(const RebuiltCurves&) = delete;
    ~RebuiltCurves() {
        for (FbxOwned<KFCurve>& curve : mCurves) {
            // A curve that was handed on leaves an empty owner behind, and its edit was already
            // closed in Take.
            if (curve) curve->EndKeyEdit();
        }
    }

    // Writes at the current key count, which appends. A false return can leave the three curves
    // with different counts, so the caller must give up the whole set.
    bool CopyKey(KFCurve* const* sources, int32_t sourceIndex) {
        for (int32_t i = 0; i < 3; ++i) {
            if (!mCurves[i]->SetKeyFromCurve(mCurves[i]->CountKeys(), *sources[i], sourceIndex)) return false;
        }
        return true;
    }
    // Cubic keys with automatic, time-independent tangents.
    bool Append(const FbxTimeValue* times, const FbxVec4& angles) {
        // The curves grow in step, so the X curve's count is the new index for all three.
        const int32_t n = mCurves[0]->CountKeys();
        if (n >= mRoom) {
            // Room grows from the current count: with room for 3 keys, the fourth append reserves
            // 253, and the next 249 appends need no new reservation.
            mRoom = n + kGrowth;
            for (FbxOwned<KFCurve>& curve : mCurves) {
                if (!curve->ReserveKeys(mRoom, false)) return false;
            }
        }
        const KFCurveKeyAttributeContents contents{kAutoKeyFlags, 0.0f, 0.0f, kThirdWeights, 0u};
        for (int32_t i = 0; i < 3; ++i) {
            KFCurve& curve = *mCurves[i];
            // Index n is one past the last key, so this call comes before the time and value are
            // written to it. If it fails, neither is written.
            if (!curve.KeySetAttribute(n, contents)) return false;
            curve.SetKeyTimeRaw(n, times[i]);
            curve.SetKeyValueRaw(n, static_cast<float>(angles[i]));
        }
        return true;
    }
    // The edit is closed before ownership passes on, so the receiver gets a curve that is ready
    // for use. Call it once per axis.
    FbxOwned<KFCurve> Take(int32_t i) {
        mCurves[i]->EndKeyEdit();
        return static_cast<FbxOwned<KFCurve>&&>(mCurves[i]);
    }

private:
    static constexpr uint32_t kAutoKeyFlags = 0x2108;
    static constexpr uint32_t kThirdWeights = 3333u | 3333u << 16;
    static constexpr int32_t kGrowth = 250;
    FbxOwned<KFCurve> mCurves[3];
    int32_t mRoom;
};

}  // namespace

// --- Gimbal killer ---

FbxGimbleKillerFilter::FbxGimbleKillerFilter() : FbxKeyFilter("Gimble Killer") {
    // The qualified call names this class's version, as virtual dispatch in a constructor would
    // not reach a derived one anyway.
    FbxGimbleKillerFilter::Reset();
}

void FbxGimbleKillerFilter::Reset() {
    mSynchronize = true;
    FbxKeyFilter::Reset();
}

bool FbxGimbleKillerFilter::RunOnCurve(KFCurve* /*curve*/) {
    ReportFailure(kGimbleNeedsThreeCurves);
    return false;
}

bool FbxGimbleKillerFilter::RunOnCurves(KFCurve* const* curves, int32_t count) {
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
        ReportFailure(kGimbleNeedsThreeCurves);
        return false;
    }
    // Bare curves carry no rotation order, so order 0 is used. The work lands in the caller's
    // curves, because the node only borrows them.
    LentRotationNode node(curves, 0);
    return RunOnNode(node.Get(), true);
}

bool FbxGimbleKillerFilter::RunOnNode(KFCurveChannelNode* node, bool /*recursive*/) {
    if (!node || node->ChildCount() != 3) {
        ReportFailure("CurveNode does not have 3 childs");
        return false;
    }
    if (node->LayerType() != KFCurveChannelNode::eLayerEulerRotation) {
        ReportFailure("Not a Rotation node");
        return false;
    }
    const char* names[3] = {"X", "Y", "Z"};
    int32_t childIndex[3];
    KFCurve* curves[3];
    for (int32_t i = 0; i < 3; ++i) {
        // The channels are found by name, so the children may stand in any order. The indices are
        // kept to find the same places in the copy later.
        childIndex[i] = node->IndexOfChildName(names[i]);
        curves[i] = childIndex[i] >= 0 ? node->ChildAt(childIndex[i])->Curve() : nullptr;
        if (!curves[i]) {
            ReportFailure("No keys");
            return false;
        }
    }
    if (curves[0]->CountKeys() == 0) {
        ReportFailure("No keys");
        return false;
    }
    const FbxRotationOrder order(node->RotationOrder());

    // Every key index below is taken from the X curve and used on all three, so with this switched
    // off the curves must already share their key times. The synchroniser edits the node's own
    // curves, not a copy.
    if (mSynchronize) {
        FbxKeySyncFilter sync;
        sync.SetStartTime(GetStartTime());
        sync.SetStopTime(GetStopTime());
        if (sync.IsNeededForCurves(curves, 3)) sync.RunOnCurves(curves, 3);
    }

    const int32_t first = FirstKeyInSpan(curves[0]);
    const int32_t last = LastKeyInSpan(curves[0]);
    if (first < 0 || last < first) {
        ReportFailure("No keys");
        return false;
    }
    // The rebuilt curves start at the span's first key: only the span goes
    // back into the node.
    RebuiltCurves rebuilt(curves, last - first + 1);
    // Only the first key is carried over through SetKeyFromCurve. Later source keys are appended
    // with the fixed automatic contents, so their own tangents are not kept.
    if (!rebuilt.CopyKey(curves, first)) return false;

    constexpr double kLargestStep = 75.0;  // squared Euler distance, about 8.66 degrees
    constexpr double kShortestInterval = 1.0 / 1200.0;
    // previous is the last key written to the rebuilt curves, whether it came from a source key or
    // was put in between, and previousTime goes with it.
    FbxVec4 previous = KeyAngles(curves, first);
    double previousTime = curves[0]->GetKeyTime(first).Seconds();
    // Keys after the span would only be cut off again by the replacement.
    for (int32_t k = first + 1; k <= last; ++k) {
        const FbxVec4 raw = KeyAngles(curves, k);
        const double time = curves[0]->GetKeyTime(k).Seconds();
        // Built from the raw angles: the orientation to reach stays the same while its Euler form
        // is chosen anew for each previous key.
        const FbxAffineMatrix currentMatrix = RotationMatrix(order, raw);
        FbxVec4 current;
        order.NearestEquivalentEuler(current, raw, previous);

        // Puts in keys until the rest of the way is a small Euler step or a very short time. For X
        // going from 0 to 30 degrees in one second, the squared distance is 900. Half the turn
        // gives 15 degrees, or 225, still too far; a quarter gives about 7.5 degrees, or 56, so a
        // key goes in at 0.25 seconds and the test is repeated from there.
        while (SquaredDistance(current, previous) >= kLargestStep &&
               time - previousTime >= kShortestInterval) {
            const FbxAffineMatrix previousMatrix = RotationMatrix(order, previous);
            // The turn still to go, relative to the previous key. That is why the partial turn is
            // later multiplied onto previousMatrix from the right.
            const FbxQuat step = previousMatrix.Inverse().Multiply(currentMatrix).RotationToQuaternion();
            double share = 0.5;
            FbxVec4 middle;
            double middleTime = 0.0;
            for (;;) {
                // The partial turn, normalised when it becomes a matrix.
                const FbxQuat partial(share * step[0], share * step[1], share * step[2],
                                      share * step[3] + (1.0 - share));
                FbxAffineMatrix partialMatrix;
                partialMatrix.SetRotationFromQuaternion(partial);
                order.NearestEquivalentEuler(
                    middle, order.MatrixToEuler(previousMatrix.Multiply(partialMatrix)), previous);
                middleTime = (1.0 - share) * previousTime + share * time;
                // The time test makes the halving end even when the angles stay far apart, as they
                // can near gimbal lock. Over a gap of one second it stops at the latest at a share
                // of 1/2048, since 1/1024 is still longer than 1/1200.
                if (SquaredDistance(middle, previous) < kLargestStep ||
                    middleTime - previousTime < kShortestInterval)
                    break;
                share *= 0.5;
            }
            FbxTimeValue middleTicks;
            middleTicks.SetSeconds(middleTime);
            const FbxTimeValue times[3] = {middleTicks, middleTicks, middleTicks};
            if (!rebuilt.Append(times, middle)) return false;
            previous = middle;
            previousTime = middleTime;
            // The previous key has moved, so another Euler form of the same orientation may now be
            // the nearest one.
            order.NearestEquivalentEuler(current, raw, previous);
        }

        // Source keys keep their own times tick for tick, without the trip through seconds that
        // the added keys make.
        const FbxTimeValue times[3] = {curves[0]->GetKeyTime(k), curves[1]->GetKeyTime(k),
                                       curves[2]->GetKeyTime(k)};
        if (!rebuilt.Append(times, current)) return false;
        previous = current;
        previousTime = time;
    }

    // The rebuilt curves go into a copy of the tree first, as the span replacement takes its keys
    // from a node. The copy takes over each curve and drops the one it held.
    KFCurveChannelNodeOwned copy = node->CopyTree(true, false, false, -1);
    for (int32_t i = 0; i < 3; ++i) copy->ChildAt(childIndex[i])->SetCurveDestroyingOld(rebuilt.Take(i));
    KFCurveChannelNode::ReplaceSpanFrom(node, copy.get(), GetStartTime(), GetStopTime(), false, true,
                                        FbxTimeValue(0));
    return true;
}

// --- Unroll ---

FbxUnrollFilter::FbxUnrollFilter() : FbxKeyFilter("Unroll Filter") {
    SetDefaults();
}

void FbxUnrollFilter::SetDefaults() {
    // The global settings are read at this moment, so a later change to them reaches an existing
    // filter only through Reset or SetDefaults.
    mPrecision = FbxAnimationSettings::UnrollFilterPrecision();
    mStepCheck = FbxAnimationSettings::UnrollFilterStepCheck();
    FbxKeyFilter::Reset();
    mRotationOrder = 0;
}

void FbxUnrollFilter::Reset() {
    SetDefaults();
}

bool FbxUnrollFilter::RunOnCurve(KFCurve* /*curve*/) {
    ReportFailure(kUnrollOnlyRotations);
    return false;
}

bool FbxUnrollFilter::RunOnCurves(KFCurve* const* curves, int32_t count) {
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2]) {
        ReportFailure(kUnrollOnlyRotations);
        return false;
    }
    // Uses the order the filter holds: 0 after a reset, or the one left by the last node it ran
    // on.
    LentRotationNode node(curves, mRotationOrder);
    return RunOnNode(node.Get(), true);
}

bool FbxUnrollFilter::RunOnNode(KFCurveChannelNode* node, bool /*recursive*/) {
    if (!node || node->LayerType() != KFCurveChannelNode::eLayerEulerRotation) {
        ReportFailure(kUnrollOnlyRotations);
        return false;
    }
    // A channel that is found must have a curve. One that is missing passes here and is left to
    // the checks by position in Unroll.
    for (const char* name : {"X", "Y", "Z"}) {
        const KFCurveChannelNode* channel = node->FindByNameDeep(name);
        if (channel && !channel->Curve()) {
            ReportFailure(kUnrollOnlyRotations);
            return false;
        }
    }
    // Stored before Unroll, which builds its rotation order from the member and not from the node.
    mRotationOrder = node->RotationOrder();
    return Unroll(node);
}

bool FbxUnrollFilter::Unroll(KFCurveChannelNode* node) {
    // Here the children count by position: 0, 1 and 2 are taken as X, Y and Z.
    if (!node || node->ChildCount() != 3 || node->LayerType() != KFCurveChannelNode::eLayerEulerRotation ||
        !node->ChildAt(0)->Curve() || !node->ChildAt(1)->Curve() || !node->ChildAt(2)->Curve()) {
        ReportFailure(kUnrollOnlyRotations);
        return false;
    }
    if (node->CountKeysDeep(false) == 0) {
        ReportFailure(kNoKeyToFilter);
        return false;
    }
    // The range spans all three curves, since some may be empty or start and end at other times
    // than the rest.
    int64_t earliest = INT64_MAX;
    int64_t latest = INT64_MIN;
    for (int32_t i = 0; i < 3; ++i) {
        const KFCurve* curve = node->ChildAt(i)->Curve();
        if (curve->CountKeys() == 0) continue;
        if (curve->GetKeyTime(0).Ticks() < earliest) earliest = curve->GetKeyTime(0).Ticks();
        const int64_t lastTime = curve->GetKeyTime(curve->CountKeys() - 1).Ticks();
        if (lastTime > latest) latest = lastTime;
    }

    // The keys are synchronised and rewritten in the copy; the node itself is changed only by the
    // replacement at the end, so the failure below leaves its keys as they were.
    KFCurveChannelNodeOwned copy = node->CopyWithCurves(true);
    KFCurve* curves[3] = {copy->ChildAt(0)->Curve(), copy->ChildAt(1)->Curve(), copy->ChildAt(2)->Curve()};
    {
        FbxKeySyncFilter sync;
        sync.SetStartTime(GetStartTime());
        sync.SetStopTime(GetStopTime());
        if (sync.IsNeededForCurves(curves, 3)) sync.RunOnCurves(curves, 3);
    }

    // The span is narrowed to where there are keys, so an unlimited start or stop becomes the
    // first or last key time. Truncating the index then gives the key at or before it.
    const FbxTimeValue from(earliest > GetStartTime().Ticks() ? earliest : GetStartTime().Ticks());
    const FbxTimeValue to(latest < GetStopTime().Ticks() ? latest : GetStopTime().Ticks());
    const int32_t firstKey = static_cast<int32_t>(curves[0]->FractionalKeyIndex(from));
    const int32_t lastKey = static_cast<int32_t>(curves[0]->FractionalKeyIndex(to));
    if (firstKey == -1) {
        ReportFailure(kNoKeyToFilter);
        return false;
    }
    // Keys the synchroniser could not give every curve are left alone.
    int32_t shared = curves[0]->CountKeys();
    for (KFCurve* curve : curves) {
        if (curve->CountKeys() < shared) shared = curve->CountKeys();
    }

    const FbxRotationOrder order(mRotationOrder);
    FbxVec4 previous;
    // Inside the curve, the first key of the span is its own reference, so the span starts from
    // the values it already has.
    if (firstKey > 0 && firstKey < shared) previous = KeyAngles(curves, firstKey);
    for (int32_t i = firstKey; i <= lastKey && i < shared; ++i) {
        FbxVec4 angles;
        // Picks the equal rotation closest to the reference: with the other angles at 0, an X of
        // -179 after 179 becomes 181, a step of 2 degrees instead of 358.
        order.NearestEquivalentEuler(angles, KeyAngles(curves, i), previous);
        for (int32_t axis = 0; axis < 3; ++axis)
            curves[axis]->SetKeyValueRaw(i, static_cast<float>(angles[axis]));
        // Without the step check, each key is measured against the one just before it, as already
        // rewritten.
        if (!mStepCheck) {
            previous = angles;
            continue;
        }
        const double p[3] = {previous[0], previous[1], previous[2]};
        const double q[3] = {angles[0], angles[1], angles[2]};
        // The key has been rewritten either way; the check only decides whether it becomes the
        // reference. Below the precision, the older reference also serves the next key.
        if (RotationUnrollStep(*this, p, q) >= mPrecision) previous = angles;
    }

    // When the span comes down to a single key, the copy is dropped and the node stays as it is,
    // yet the run counts as a success.
    if (firstKey != lastKey) {
        KFCurveChannelNode::ReplaceSpanFrom(node, copy.get(), GetStartTime(), GetStopTime(), false, true,
                                            FbxTimeValue(0));
    }
    return true;
}

// Compares the real turn with the Euler distance, both squared. From (0, 0, 0) to (10, 0, 0) the
// turn is 10 degrees and the distance 100, so the result is 1. Angles that move far while the
// orientation hardly turns give a result near 0.
double RotationUnrollStep(const FbxUnrollFilter& /*filter*/, const double* previous, const double* next) {
    const double distance = SquaredDistance(Angles(previous), Angles(next));
    // Equal angles would divide by zero; the fixed 100 lets them pass any precision up to that
    // value.
    if (distance <= 0x1p-52) return 100.0;
    FbxAffineMatrix from;
    from.ReplaceRotation(Angles(previous));
    FbxAffineMatrix to;
    to.ReplaceRotation(Angles(next));
    const FbxQuat turn = from.Inverse().Multiply(to).RotationToQuaternion();
    // Rounding can push w just past 1 or -1, where acos would give NaN.
    const double w = turn[3] > 1.0 ? 1.0 : (turn[3] < -1.0 ? -1.0 : turn[3]);
    const double angle = 2.0 * std::acos(w) * 57.29577951308232;
    return angle * angle / distance;
}

void ApplyDefaultRotationFilter(KFCurveChannelNode* node, FbxTimeValue start, FbxTimeValue stop) {
    // Each call makes a new filter with default settings and gives it only the span. The result is
    // not passed on, and any other mode leaves the node untouched.
    switch (FbxAnimationSettings::DefaultRotationFilterMode()) {
        case FbxAnimationSettings::eRotationFilterGimbleKiller: {
            FbxGimbleKillerFilter filter;
            filter.SetStartTime(start);
            filter.SetStopTime(stop);
            filter.RunOnNode(node, true);
            break;
        }
        case FbxAnimationSettings::eRotationFilterUnroll: {
            FbxUnrollFilter filter;
            filter.SetStartTime(start);
            filter.SetStopTime(stop);
            filter.RunOnNode(node, true);
            break;
        }
        default:
            break;
    }
}

}  // namespace vuvuvu
