#pragma once
// The "Channel" records of FBX 6 and FBX 5 takes and the take's "TimeWarps". A channel
// holds one property's default value and keyed curve in the layered form of the
// legacy curve nodes (KFCurveChannelNode), with further layers and a time warp by id.
//
// FBX 6 reads a channel into the layered view of the property's curve node on the
// stack's first layer, then hands each keyed store over to the curve of its channel,
// one curve node per channel layer ("Layer1", "Layer2" ... made when the stack has
// fewer layers). FBX 5 reads an object's channels into a tree of its own and copies
// the keys out onto the take's single layer.
//
// Ownership of the keyed stores: a store read from the file belongs to exactly one
// holder at a time, its layered node until a curve adopts it, the curve from then on.
// The layered view of a curve node is emptied whenever a curve is connected to the
// node, so the FBX 6 reader takes the stores and further layers out of the view
// before it connects anything.

#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/containers/FbxSortedPointerMap.h"

namespace vuvuvu {

class FbxAnimLayer;
class FbxAnimStack;
class FbxDocument;
class FbxFieldFile;
class FbxObject;
class FbxPropertyRef;
class FbxTimeWarpSet;
class KFCurveChannelNode;

// The time warps of one FBX 6 take: id to layered node, each node held with a count
// of its own until the take ends (the destructor lets them go), and the take's set
// in the document, which maps the same ids to the warps' curves.
class FbxV6TakeTimeWarps {
public:
    explicit FbxV6TakeTimeWarps(FbxTimeWarpSet* set) : mSet(set) {}
    ~FbxV6TakeTimeWarps();
    FbxV6TakeTimeWarps(const FbxV6TakeTimeWarps&) = delete;
    FbxV6TakeTimeWarps& operator=(const FbxV6TakeTimeWarps&) = delete;

    // The "TimeWarps" block of the current block: one warp per "TW" record.
    void Read(FbxFieldFile& file, FbxDocument& document);
    // The node joins the map under the id; a curve named after it, connected to the
    // document, adopts its keyed store and joins the set under the id.
    void Register(int32_t id, KFCurveChannelNodeOwned node, FbxDocument& document);
    // The id of a warp node of this take; false when the node is none of them.
    bool FindId(const KFCurveChannelNode* node, int32_t& id) const;
    // The object the take's set holds for the id, or null.
    FbxObject* SetEntry(int32_t id) const;
    // Id to node, as the time-warp table takes it.
    const FbxSortedPointerMap& Nodes() const { return mNodes; }

private:
    FbxTimeWarpSet* mSet;
    FbxSortedPointerMap mNodes{20};
};

// Installs the warps (id keys, layered-node values) as the process-wide time-warp
// table that "TimeWarpID" numbers resolve through, and clears the table again on
// every way out of the scope.
class FbxTimeWarpTableScope {
public:
    explicit FbxTimeWarpTableScope(const FbxSortedPointerMap* warps);
    ~FbxTimeWarpTableScope();
    FbxTimeWarpTableScope(const FbxTimeWarpTableScope&) = delete;
    FbxTimeWarpTableScope& operator=(const FbxTimeWarpTableScope&) = delete;
};

// FBX 6: every "Channel" record of the current block for the object. "Transform"
// groups "T", "R" and "S", which stand for the node's local transform; any other name
// is the object's property of that name or, for a node without one, its attribute's.
void FbxV6ReadTakeChannels(FbxFieldFile& file, FbxObject& object, FbxAnimStack& stack, bool insideTransform,
                           const FbxV6TakeTimeWarps& warps);
// FBX 6: the current "Channel" record into the property's curve nodes, one per channel
// layer; nothing for a missing property or one that cannot be animated.
void FbxV6ReadTakeLayer(FbxFieldFile& file, const FbxPropertyRef& property, FbxAnimStack& stack,
                        const FbxV6TakeTimeWarps& warps);

// FBX 5: the "TimeWarps" block of the current block; each node read joins the set
// under its id, which holds it from then on.
void FbxV5ReadTimeWarps(FbxFieldFile& file, FbxTimeWarpSet& set);
// FBX 5: every "Channel" record of the current block, applied to every property of
// the object on the layer.
void FbxV5ReadTakeObjectChannels(FbxFieldFile& file, FbxObject& object, FbxAnimLayer* layer);
// FBX 5: the channel of the tree named like the property ("T", "R", "S" for the local
// transform) gives the property its value and, unless noAnimation, its keys on the
// layer's curve node.
void FbxV5ApplyChannelToProperty(const KFCurveChannelNode& tree, const FbxPropertyRef& property,
                                 FbxAnimLayer* layer, bool noAnimation);

}  // namespace vuvuvu
