// Layer merging helpers: combining and inverting layer values by layer type,
// the key walk across channels, the interpolation test over a tree and
// breaking tangents against a reference.

#include "vuvuvu/animation/kfcurve/KFCurveLayerBlending.h"

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"
#include "vuvuvu/base/math/FbxVector.h"

namespace vuvuvu {

// One pass over the cursors, each moved by at most one key, so the caller passes the same groups
// again with times that follow the keys. With keys at 0, 10 and 20, a cursor at index 0 and `time`
// 0, the cursor moves to index 1 and the result is 10; calling again with 10 moves it to index 2
// and gives 20.
int64_t NextKeyTimeAcrossChannels(int64_t time, KFCurveChannelCursorGroup* groups, int32_t groupCount,
                                  FbxDynArray<int32_t>* channels) {
    int64_t best = INT64_MAX;
    // Indexed by channel and shared by all groups: if two groups both have a key at the result in
    // channel 2, the list gets 2 only once.
    bool marked[4] = {false, false, false, false};
    for (int32_t g = 0; groups && g < groupCount; ++g) {
        for (int32_t c = 0; c < 4; ++c) {
            KFCurveChannelCursor& cursor = groups[g].cursors[c];
            // A cursor that ran past its last key keeps that index, so later calls skip it here.
            if (!cursor.curve || cursor.index < 0 || cursor.index >= cursor.curve->CountKeys()) continue;
            int64_t keyTime = cursor.curve->GetKeyTime(cursor.index).Ticks();
            if (time >= keyTime) {
                ++cursor.index;
                if (cursor.index >= cursor.curve->CountKeys()) continue;
                keyTime = cursor.curve->GetKeyTime(cursor.index).Ticks();
            }
            // A strictly earlier time makes the channels gathered so far obsolete. For keys at 30,
            // 10 and 10 in channels 0, 1 and 2 the list goes from 0, to 1, to 1 and 2; the equal
            // time is handled by the next test.
            if (keyTime < best) {
                best = keyTime;
                if (channels) {
                    channels->Resize(0);
                    for (bool& mark : marked) mark = false;
                }
            }
            if (keyTime == best && channels && !marked[c]) {
                marked[c] = true;
                channels->Append(c);
            }
        }
    }
    return best;
}

// Compares the key's two slopes with the slopes of straight lines from the key to the reference
// curve one step before and after it. If either differs by more than the threshold, the key
// becomes user-broken and takes both measured slopes. With value 2, a reference value of 3 half a
// second later gives a right slope of (3 - 2) / 0.5 = 2; against a key slope of 1.5 and a
// threshold of 0.1, that breaks the key.
void KFCurve::BreakKeyTangentAgainst(int32_t n, KFCurve* curve, const KFCurve* reference, FbxTimeValue step,
                                     float threshold) {
    if (!curve || !reference || step.Ticks() < 1 || n < 0 || n >= curve->mKeyCount) return;
    const int64_t t = curve->RecordSlot(n)->time;
    const float v = curve->RecordSlot(n)->value;
    const double seconds = step.Seconds();
    // Times beyond the tick range stand at its ends.
    int64_t before;
    int64_t after;
    if (__builtin_sub_overflow(t, step.Ticks(), &before)) before = INT64_MIN;
    if (__builtin_add_overflow(t, step.Ticks(), &after)) after = INT64_MAX;
    bool fails = false;
    float left = 0.0f;
    float right = 0.0f;
    // The first key has no left neighbour and the last no right one, so that side is not tested
    // and its slope stays 0. A curve with a single key is therefore never changed.
    if (n > 0) {
        left = static_cast<float>((v - reference->ValueAtTime(FbxTimeValue(before))) / seconds);
        fails |= std::fabs(left - curve->KeyLeftDerivative(n)) > threshold;
    }
    if (n < curve->mKeyCount - 1) {
        right = static_cast<float>((reference->ValueAtTime(FbxTimeValue(after)) - v) / seconds);
        fails |= std::fabs(right - curve->KeyRightDerivative(n)) > threshold;
    }
    if (!fails) return;
    curve->BeginKeyEdit();
    // Attribute records can be shared by several keys, so the flags are changed on the record
    // detached for this key. Only the tangent field is replaced; the interpolation bits stay.
    KFCurveKeyAttribute* attribute = curve->KeyDetachAttribute(n);
    attribute->flags = (attribute->flags & ~eKFTangentFieldMask) | eKFTangentUserBreak;
    curve->NotifyKeyChange(eKFChangeAttributes, n);
    curve->SetKeyLeftDerivative(n, left);
    curve->SetKeyRightDerivative(n, right);
    curve->EndKeyEdit();
}

// --- Operations on layered nodes ---

namespace {

// One value per channel: the node's own (at 0) when it has a curve, one per child.
int32_t ChannelCount(const KFCurveChannelNode& node) {
    const int32_t children = node.ChildCount();
    return children > 0 ? children : (node.Curve() ? 1 : 0);
}

FbxAffineMatrix RotationOf(const double* angles) {
    FbxAffineMatrix matrix;
    matrix.ReplaceRotation(FbxVec4(angles[0], angles[1], angles[2], 0.0));
    return matrix;
}

void StoreAngles(const FbxVec4& angles, double* out) {
    out[0] = angles[0];
    out[1] = angles[1];
    out[2] = angles[2];
}

}  // namespace

// Returns how many values the layer type needs, or 0 for an unknown type. When that exceeds
// `capacity`, nothing is written, so the caller must compare the two before reading `out`. `out`
// may be the same array as either input, because the inputs are read before they are overwritten.
int32_t KFCurveChannelNode::CombineLayerValues(const KFCurveChannelNode& layer, double* out, int32_t capacity,
                                               const double* accumulated, const double* values) {
    switch (layer.LayerType()) {
        case eLayerPlain:
        case eLayerAdditive:
        case eLayerMultiplicative: {
            const int32_t count = ChannelCount(layer);
            if (count > capacity) return count;
            const bool product = layer.LayerType() == eLayerMultiplicative;
            for (int32_t i = 0; i < count; ++i) {
                out[i] = product ? accumulated[i] * values[i] : accumulated[i] + values[i];
            }
            return count;
        }
        case eLayerEulerRotation:
            if (capacity < 3) return 3;
            // Euler angles can't be summed channel by channel, so both sets become matrices, are
            // multiplied with the accumulated rotation on the left, and are turned back into
            // angles.
            StoreAngles(RotationOf(accumulated).Multiply(RotationOf(values)).ExtractRotation(), out);
            return 3;
        case eLayerQuaternion: {
            if (capacity < 4) return 4;
            const FbxQuat a(accumulated[0], accumulated[1], accumulated[2], accumulated[3]);
            const FbxQuat b(values[0], values[1], values[2], values[3]);
            const FbxQuat product = a.Product(b);
            for (int32_t i = 0; i < 4; ++i) out[i] = product[i];
            return 4;
        }
        default:
            return 0;
    }
}

// Yields the values that cancel `values` when combined under the same layer type: 4 becomes -4 for
// an additive layer and 0.25 for a multiplicative one. The return value and `capacity` work as in
// CombineLayerValues.
int32_t KFCurveChannelNode::InvertLayerValues(const KFCurveChannelNode& layer, double* out, int32_t capacity,
                                              const double* values) {
    switch (layer.LayerType()) {
        case eLayerPlain:
        case eLayerAdditive:
        case eLayerMultiplicative: {
            const int32_t count = ChannelCount(layer);
            if (count > capacity) return count;
            for (int32_t i = 0; i < count; ++i) {
                if (layer.LayerType() != eLayerMultiplicative) {
                    out[i] = -values[i];
                } else {
                    // A factor of 0 has no inverse; 0 keeps infinities out of
                    // the baked keys.
                    out[i] = values[i] == 0.0 ? 0.0 : 1.0 / values[i];
                }
            }
            return count;
        }
        case eLayerEulerRotation:
            if (capacity < 3) return 3;
            // Negating the three angles would not undo the rotation, since the order of the axes
            // must be reversed too; the matrix inverse takes care of that.
            StoreAngles(RotationOf(values).Inverse().ExtractRotation(), out);
            return 3;
        case eLayerQuaternion:
            if (capacity < 4) return 4;
            // This is the conjugate, which equals the inverse only for a quaternion of unit
            // length; nothing here normalises the input.
            out[0] = -values[0];
            out[1] = -values[1];
            out[2] = -values[2];
            out[3] = values[3];
            return 4;
        default:
            return 0;
    }
}

namespace {

void TestInterpolation(const KFCurveChannelNode* node, uint32_t mask, bool followLayers, bool& allMatch,
                       bool& hasKeys, int32_t depth) {
    // The depth counts layer links as well as child links, so the recursion ends even if the links
    // form a loop. Nodes beyond the limit are left out of the result.
    if (!node || depth > KFCurveChannelNode::kMaxLinkDepth) return;
    if (followLayers) TestInterpolation(node->NextLayer(), mask, true, allMatch, hasKeys, depth + 1);
    for (int32_t i = 0; i < node->ChildCount(); ++i) {
        TestInterpolation(node->ChildAt(i), mask, followLayers, allMatch, hasKeys, depth + 1);
    }
    if (const KFCurve* curve = node->Curve()) {
        for (int32_t k = 0; k < curve->CountKeys(); ++k) {
            hasKeys = true;
            // `mask` may name several interpolation kinds; sharing one bit with it is enough for a
            // key to match.
            if (!(curve->KeyInterpolationBits(k) & mask)) allMatch = false;
        }
    }
}

void BreakTangents(KFCurveChannelNode* node, const KFCurveChannelNode* reference, FbxTimeValue step,
                   float threshold, int32_t depth) {
    if (!node || !reference || step.Ticks() <= 0 || depth > KFCurveChannelNode::kMaxLinkDepth) return;
    // The two trees are walked in step by child index, so a node whose child count differs from
    // its counterpart's is left alone with everything below it.
    if (node->ChildCount() != reference->ChildCount()) return;
    if (node->Curve() && reference->Curve()) {
        for (int32_t k = 0; k < node->Curve()->CountKeys(); ++k) {
            KFCurve::BreakKeyTangentAgainst(k, node->Curve(), reference->Curve(), step, threshold);
        }
    } else if (!node->Curve()) {
        for (int32_t i = 0; i < node->ChildCount(); ++i) {
            BreakTangents(node->ChildAt(i), reference->ChildAt(i), step, threshold, depth + 1);
        }
    }
}

}  // namespace

// `allMatch` is only ever cleared and `hasKeys` only ever set, so the caller initialises them to
// true and false, and may gather several trees into one pair. A tree without keys changes neither,
// which is why `hasKeys` must be looked at too.
void KFCurveChannelNode::AllKeysHaveInterpolation(const KFCurveChannelNode* node, uint32_t mask,
                                                  bool followLayers, bool& allMatch, bool& hasKeys) {
    TestInterpolation(node, mask, followLayers, allMatch, hasKeys, 0);
}

void KFCurveChannelNode::BreakTangentsAgainst(KFCurveChannelNode* node, const KFCurveChannelNode* reference,
                                              FbxTimeValue step, float threshold) {
    BreakTangents(node, reference, step, threshold, 0);
}

}  // namespace vuvuvu
