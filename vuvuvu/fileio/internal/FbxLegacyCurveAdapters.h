#pragma once
// What the FBX 5 and FBX 6 readers use to reach the legacy curve store (KFCurve)
// and the legacy layered curve node (KFCurveChannelNode) while converting takes:
// small null-safe adapters, each answering an empty or neutral result for an
// empty reference, handle or argument instead of failing, and the merge of an
// object's layered curve nodes that those readers run after each take.
//
// The time-warp set is one process-wide slot (the layered node's time-warp
// table): two legacy reads must not run at once.

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxAnimCurve;
class FbxAnimCurveKFCurve;
class FbxAnimCurveNode;
class FbxAnimLayer;
class FbxFieldFile;
class FbxObject;
class FbxSortedPointerMap;
class KFCurve;
class KFCurveChannelNode;

// A key store reached either through the animation curve that holds it or
// directly; empty when neither is set. Owns nothing.
class FbxKFCurveRef {
public:
    FbxKFCurveRef() = default;

    // Through the curve when the object is an FbxAnimCurveKFCurve (or derives
    // from it); empty otherwise.
    static FbxKFCurveRef FromAnimCurve(FbxObject* object);
    static FbxKFCurveRef FromKFCurve(KFCurve* store);

    bool IsEmpty() const { return !mAnimCurve && !mStore; }
    bool IsThroughAnimCurve() const { return mAnimCurve != nullptr; }

    KFCurve* GetKFCurve() const;
    int32_t GetKeyCount() const;
    // The value the store has without keys; 0 when empty.
    float GetStoredValue() const;
    // With the store's change notification.
    void SetStoredValue(float value) const;
    // The curve's cached copies, or the store's; 1 and 0 when empty.
    int32_t GetPreExtrapolation() const;
    int32_t GetPreExtrapolationCount() const;
    int32_t GetPostExtrapolation() const;
    int32_t GetPostExtrapolationCount() const;
    // Through an animation curve only: the store becomes the curve's own, and
    // the curve destroys the one it held when it differs.
    void SetKFCurve(KFCurve* store) const;

private:
    FbxAnimCurveKFCurve* mAnimCurve = nullptr;
    KFCurve* mStore = nullptr;
};

// The referenced store, keys included, copied into the curve's own store.
void CopyKFCurveToAnimCurve(FbxAnimCurve* curve, const FbxKFCurveRef& reference);

// A layered node that may be missing. Owns nothing.
struct KFCurveChannelNodeHandle {
    KFCurveChannelNode* node = nullptr;
};

int32_t GetChannelCount(KFCurveChannelNodeHandle handle);
// Null for an index outside 0 to the count - 1.
KFCurveChannelNode* GetChannel(KFCurveChannelNodeHandle handle, int32_t n);
// n = -1: the node's own store; else channel n's (null outside the channels).
KFCurve* GetChannelKFCurve(KFCurveChannelNodeHandle handle, int32_t n);
// The same choice of node; the node owns the store, and the one it held is not
// destroyed (its holder keeps it).
void SetChannelKFCurve(KFCurveChannelNodeHandle handle, KFCurve* store, int32_t n);
// Depth first, without regard to case; "T", "R", "S" also find the transform
// channels by kind.
void FindChannelByName(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out, const char* name);
void GetLayerChannelNode(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out, int32_t layerId);
void GetChannelTimeWarp(KFCurveChannelNodeHandle handle, KFCurveChannelNodeHandle& out);
const char* GetChannelUserName(KFCurveChannelNodeHandle handle);
// Destroys the node; a node without channels first gives up its store, which
// survives for whoever it was handed on to.
void ReleaseChannelNode(KFCurveChannelNodeHandle handle);
// A new tree from the current "Channel" record; empty when there is none.
void ReadChannelNode(KFCurveChannelNodeHandle& out, FbxFieldFile& file);
// The same, resolved against the template node's channels (the template's
// child it fills; a new tree for an empty template). defaultOnly is handed on.
void ReadChannelNodeFromTemplate(KFCurveChannelNodeHandle& out, FbxFieldFile& file,
                                 KFCurveChannelNodeHandle templateHandle, bool defaultOnly);
// An empty node of that name (also its user name) and no type.
void NewChannelNode(KFCurveChannelNodeHandle& out, const char* name);
// The current record's block into the node; nothing for an empty handle or file.
void ReadChannelNodeFields(KFCurveChannelNodeHandle handle, FbxFieldFile* file);
// The curve node's legacy layered node, built when missing; empty for no node.
void GetLegacyChannelNode(KFCurveChannelNodeHandle& out, FbxAnimCurveNode* curveNode);
void ReleaseLegacyChannelNode(FbxAnimCurveNode* curveNode);
// The time warps ("TimeWarpID" numbers to layered nodes, the set's keys and
// values) that channels read from now on refer to; null clears the slot.
void SetTimeWarpSet(const FbxSortedPointerMap* set);

// Bakes the node's layers (read through its time warp) into its first layer,
// sampled over the key span of the time warp, or of the node when it has none.
void MergeChannelNodeLayers(KFCurveChannelNode* node, KFCurveChannelNode* timeWarp);
// For every property of the object animated on the layer by a layered node with
// more than one layer: merges the layers, runs the default rotation filter over
// the whole time line and, when the library asks for it, the constant key
// reducer on the curve node.
void MergeObjectCurveLayers(FbxObject* object, FbxAnimLayer* layer);

}  // namespace vuvuvu
