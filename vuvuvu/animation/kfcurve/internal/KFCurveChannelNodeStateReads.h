#pragma once

// Internal to the library: whether a channel node's cached evaluation stands.
// Nothing of the library reads it from outside the node; the tests that hold the
// node to dropping its cache on edits read it here, and the installed node offers
// no such read-out.

#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"

namespace vuvuvu {

class KFCurveChannelNodeStateReads {
public:
    // One of KFCurveChannelNode's cache states.
    static int32_t CacheState(const KFCurveChannelNode& node) { return node.mCacheState; }
};

}  // namespace vuvuvu
