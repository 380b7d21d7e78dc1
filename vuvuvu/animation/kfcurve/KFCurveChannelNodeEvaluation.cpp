// Evaluation of a layered curve node: plain curve values, the full evaluation
// with time warp, layers, the node cache and rotation handling, and the values of
// one layer. Quaternion interpolation between rotation keys lives in
// KFCurveChannelNodeRotation.cpp.

#include <cstring>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/math/FbxQuat.h"
#include "vuvuvu/scenegraph/FbxRotationOrder.h"

namespace vuvuvu {

namespace {

// Values of one node or layer: on the stack for the usual few, on the heap for
// a wider node.
class ScratchValues {
public:
    // Up to 16 values use the zeroed inline array. A larger count moves mData to the heap, so 17
    // values take the second path.
    explicit ScratchValues(int32_t count) {
        if (count > kInline) {
            mHeap.Resize(count);
            mData = mHeap.Data();
        }
    }
    // mData may point into this very object, so a member-wise copy would keep using the source's
    // inline array.
    ScratchValues(const ScratchValues&) = delete;
    ScratchValues& operator=(const ScratchValues&) = delete;
    double* Data() { return mData; }
    double& operator[](int32_t i) { return mData[i]; }

private:
    static constexpr int32_t kInline = 16;
    double mInline[kInline] = {};
    FbxDynArray<double> mHeap;
    double* mData = mInline;
};

FbxAffineMatrix RotationMatrix(int32_t order, const double* angles) {
    FbxAffineMatrix matrix;
    FbxRotationOrder(order).EulerToMatrix(matrix, FbxVec4(angles[0], angles[1], angles[2], 0.0));
    return matrix;
}

}  // namespace

// Bounded output that goes on counting after the room has run out. With capacity 2 and three Put
// calls, two values are stored and position ends at 3, so the caller learns the size it needs.
struct KFCurveChannelNode::Sink {
    double* out;
    int32_t capacity;
    int32_t position = 0;

    void Put(double value) {
        if (position < capacity) out[position] = value;
        ++position;
    }
};

int32_t KFCurveChannelNode::ChannelValueCount() const {
    // A quaternion base layer blends its four channels into three Euler angles.
    if (mLayerType == eLayerQuaternion && mLayerId == 0) return 3;
    // A quaternion layer with a nonzero id reports its raw channels, because BlendNextLayer of the
    // node before it multiplies them as a quaternion.
    return ChildrenValueCount();
}

int32_t KFCurveChannelNode::ChildrenValueCount() const {
    int32_t count = 0;
    for (const KFCurveChannelNode* child : mChildren) count += child->ValueCount();
    return count;
}

// The node's own curve value comes first and the channel values follow; EvaluateInto fills its
// output in that order. Next layers add nothing to the count, since they are blended into these
// same places.
int32_t KFCurveChannelNode::ValueCount() const {
    return (mCurve ? 1 : 0) + ChannelValueCount();
}

// --- Plain values ---

void KFCurveChannelNode::PlainInto(Sink& sink, FbxTimeValue time, int32_t* hint) const {
    // This walk does no quaternion conversion. A base quaternion node with four single-curve
    // channels yields 4 values here, while ValueCount gives 3.
    if (mCurve) sink.Put(mCurve->ValueAtTime(time, hint));
    for (const KFCurveChannelNode* child : mChildren) child->PlainInto(sink, time, hint);
}

int32_t KFCurveChannelNode::EvaluatePlain(double* out, int32_t capacity, FbxTimeValue time,
                                          int32_t* hint) const {
    // A null buffer becomes capacity 0, so the call stores nothing and returns the number of
    // values.
    Sink sink{out, out ? capacity : 0};
    PlainInto(sink, time, hint);
    return sink.position;
}

// --- Full evaluation ---

int32_t KFCurveChannelNode::Evaluate(double* out, int32_t capacity, FbxTimeValue time, int32_t* hint,
                                     bool useCache) {
    const int32_t count = ValueCount();
    // All or nothing: with too little room nothing is written and the needed count comes back. A
    // caller has to compare the result with its capacity to know whether out was filled.
    if (!out || capacity < count) return count;
    return EvaluateInto(out, time, hint, useCache, 0);
}

// Callers must provide room for ValueCount() values, as nothing is checked here. The depth grows
// only across time warp and layer links; going down to a child passes it on unchanged.
int32_t KFCurveChannelNode::EvaluateInto(double* out, FbxTimeValue time, int32_t* hint, bool useCache,
                                         int32_t depth) {
    FbxTimeValue at = time;
    // A time warp already being evaluated further up is not entered again: a
    // file can make warps warp each other.
    KFCurveChannelNode* warp = mTimeWarp;
    // The warp is evaluated at the unwarped time and its first value is taken as seconds: a value
    // of 2.5 makes this node and its channels evaluate at 2.5 s. If the warp is busy or yields no
    // value, the incoming time stays.
    if (warp && depth < kMaxLinkDepth && !warp->mWarpBusy) {
        warp->mWarpBusy = true;
        ScratchValues warped(warp->ValueCount());
        if (warp->EvaluateInto(warped.Data(), time, nullptr, useCache, depth + 1) > 0)
            at.SetSeconds(warped[0]);
        // The flag has to be cleared on every way out of this block, or later evaluations would
        // ignore the warp.
        warp->mWarpBusy = false;
    }

    const int32_t count = ValueCount();
    // The key is the warped time, so the warp has to be resolved before this test. Comparing the
    // count as well rejects values stored when the node had a different number of them.
    if (useCache && mLayerId == 0 && mCacheState == eCacheValid && mCachedTime == at.Ticks() &&
        mCachedValues.Count() == count) {
        if (count > 0) std::memcpy(out, mCachedValues.Data(), sizeof(double) * static_cast<size_t>(count));
        return count;
    }

    int32_t position = 0;
    if (mCurve) out[position++] = useCache ? mCurve->EvaluateCached(at, hint) : mCurve->ValueAtTime(at, hint);

    if (mLayerType == eLayerQuaternion && mLayerId == 0) {
        // Starts as the identity rotation, so a missing or empty channel keeps its neutral
        // component.
        double quaternion[4] = {0.0, 0.0, 0.0, 1.0};
        for (int32_t i = 0; i < mChildren.Count() && i < 4; ++i) {
            KFCurveChannelNode* child = mChildren[i];
            ScratchValues values(child->ValueCount());
            if (child->EvaluateInto(values.Data(), at, hint, useCache, depth) > 0) quaternion[i] = values[0];
        }
        // With a curve of its own, a quaternion node blends nothing into its channels.
        if (!mCurve && mNextLayer && depth < kMaxLinkDepth)
            BlendNextLayer(quaternion, 4, false, at, useCache, depth + 1);
        // Layers were multiplied in as quaternions, so the conversion to Euler angles has to come
        // after the blending.
        FbxAffineMatrix matrix;
        matrix.ReplaceQuaternion(FbxQuat(quaternion[0], quaternion[1], quaternion[2], quaternion[3]));
        const FbxVec4 angles = matrix.ExtractRotation();
        for (int32_t i = 0; i < 3; ++i) out[position++] = angles[i];
    } else {
        position += EvaluateChildren(out + position, at, hint, useCache, depth);
        if (mNextLayer && depth < kMaxLinkDepth)
            BlendNextLayer(out, position, mCurve != nullptr, at, useCache, depth + 1);
    }

    // Stored after blending, so a cache hit returns the finished values, layers included.
    if (useCache && mLayerId == 0) StoreCache(at, out, position);
    return position;
}

int32_t KFCurveChannelNode::EvaluateChildren(double* out, FbxTimeValue time, int32_t* hint, bool useCache,
                                             int32_t depth) {
    if (mLayerType == eLayerEulerRotation) return RotationChannelsInto(out, time, hint, useCache, depth);
    int32_t position = 0;
    for (KFCurveChannelNode* child : mChildren)
        position += child->EvaluateInto(out + position, time, hint, useCache, depth);
    return position;
}

// The next layer blends its own next layer before it returns, so a chain folds from its far end:
// three additive layers give a + (b + c). The type of this node, not of the layer, picks the
// operation.
void KFCurveChannelNode::BlendNextLayer(double* values, int32_t count, bool ownCurve, FbxTimeValue time,
                                        bool useCache, int32_t depth) {
    KFCurveChannelNode* next = mNextLayer;
    const int32_t layerCount = next->ValueCount();
    // Missing layer values count as neutral, so they leave this node's values as they are.
    const int32_t width = layerCount > 4 ? layerCount : 4;
    // At least four wide, because the rotation cases read three or four layer values even when the
    // layer supplies fewer.
    ScratchValues layer(width);
    for (int32_t i = 0; i < width; ++i) layer[i] = next->NeutralValue(i);
    next->EvaluateInto(layer.Data(), time, nullptr, useCache, depth);

    // With a curve of its own, the node blends only that curve's value; its channel values stay as
    // they are.
    if (ownCurve) {
        if (count < 1) return;
        if (mLayerType == eLayerPlain || mLayerType == eLayerAdditive) values[0] += layer[0];
        if (mLayerType == eLayerMultiplicative) values[0] *= layer[0];
        return;
    }
    // Only places present on both sides are combined: three values and a one-value layer change
    // values[0] alone.
    const int32_t n = layerCount < count ? layerCount : count;
    switch (mLayerType) {
        case eLayerPlain:
        case eLayerAdditive:
            for (int32_t i = 0; i < n; ++i) values[i] += layer[i];
            break;
        case eLayerMultiplicative:
            for (int32_t i = 0; i < n; ++i) values[i] *= layer[i];
            break;
        case eLayerEulerRotation: {
            if (count < 3) break;
            // Angles about different axes do not simply add, so both sets become matrices first.
            // The product is not commutative: this node's rotation stays on the left.
            const FbxAffineMatrix combined =
                RotationMatrix(mRotationOrder, values).Multiply(RotationMatrix(mRotationOrder, layer.Data()));
            const FbxVec4 angles = FbxRotationOrder(mRotationOrder).MatrixToEuler(combined);
            for (int32_t i = 0; i < 3; ++i) values[i] = angles[i];
            break;
        }
        case eLayerQuaternion: {
            if (count < 4) break;
            const FbxQuat product = FbxQuat(values[0], values[1], values[2], values[3])
                                        .Product(FbxQuat(layer[0], layer[1], layer[2], layer[3]));
            for (int32_t i = 0; i < 4; ++i) values[i] = product[i];
            break;
        }
        default:
            break;
    }
}

void KFCurveChannelNode::StoreCache(FbxTimeValue time, const double* values, int32_t count) {
    mCacheState = eCacheValid;
    mCachedTime = time.Ticks();
    mCachedValues.Resize(count, true);
    if (count > 0) std::memcpy(mCachedValues.Data(), values, sizeof(double) * static_cast<size_t>(count));
}

// --- Rotation channels ---

int32_t KFCurveChannelNode::EvaluateRotationChannels(double* out, int32_t capacity, FbxTimeValue time,
                                                     int32_t* hint, bool useCache) {
    // Counts and writes the channels only; this node's own curve, time warp and next layer play no
    // part.
    const int32_t count = ChildrenValueCount();
    if (!out || capacity < count) return count;
    return RotationChannelsInto(out, time, hint, useCache, 0);
}

int32_t KFCurveChannelNode::RotationChannelsInto(double* out, FbxTimeValue time, int32_t* hint, bool useCache,
                                                 int32_t depth) {
    // Success bypasses the children's own evaluation, so their caches are filled here by hand. It
    // also implies three children that each have a curve, which the loop below dereferences
    // unchecked.
    if (InterpolateRotation(out, time, hint)) {
        if (useCache) {
            for (int32_t i = 0; i < 3; ++i) {
                KFCurveChannelNode* child = mChildren[i];
                child->mCurve->ClearPendingValue();
                if (child->mLayerId == 0) child->StoreCache(time, out + i, 1);
            }
        }
        return 3;
    }
    int32_t position = 0;
    for (KFCurveChannelNode* child : mChildren)
        position += child->EvaluateInto(out + position, time, hint, useCache, depth);
    return position;
}

// --- One layer ---

void KFCurveChannelNode::LayerInto(Sink& sink, FbxTimeValue time, int32_t layerId, int32_t* hint) {
    KFCurveChannelNode* node = this;
    for (int32_t depth = 0; node && node->mLayerId != layerId; ++depth) {
        // Ids ascend along a chain, so the search ends once it has passed the wanted one: in a
        // chain 0, 1, 3, a request for 2 stops at 3 and yields nothing.
        if (depth >= kMaxLinkDepth || node->mLayerId > layerId) return;
        node = node->mNextLayer;
    }
    if (!node) return;
    if (node->mCurve) sink.Put(node->mCurve->ValueAtTime(time, hint));
    if (node->mLayerType == eLayerEulerRotation) {
        // RotationChannelsInto knows no capacity, so its values go through a full-sized buffer and
        // the sink applies the limit. Passing false for the cache leaves the stored values
        // untouched.
        ScratchValues values(node->ChildrenValueCount());
        const int32_t written = node->RotationChannelsInto(values.Data(), time, hint, false, 0);
        for (int32_t i = 0; i < written; ++i) sink.Put(values[i]);
        return;
    }
    for (KFCurveChannelNode* child : node->mChildren) child->LayerInto(sink, time, layerId, hint);
}

int32_t KFCurveChannelNode::EvaluateLayer(double* out, int32_t capacity, FbxTimeValue time, int32_t layerId,
                                          int32_t* hint) {
    // Returns the number of values found even if they did not all fit, and 0 if no node has this
    // layer.
    Sink sink{out, out ? capacity : 0};
    LayerInto(sink, time, layerId, hint);
    return sink.position;
}

}  // namespace vuvuvu
