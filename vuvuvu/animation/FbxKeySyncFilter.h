#pragma once
// The key synchroniser: gives several curves the same key times. Every curve
// gets a key at every time at which any of them has one within the span, each
// new key placed so that its curve keeps its shape and holding the value the
// curve had there. The rotation filters synchronise X, Y and Z this way.

#include <cstdint>

#include "vuvuvu/animation/FbxKeyFilter.h"

namespace vuvuvu {

class FbxKeySyncFilter : public FbxKeyFilter {
public:
    // The most curves synchronised at once; more are refused.
    static constexpr int32_t kMaxCurves = 20;

    FbxKeySyncFilter();

    // A single curve needs no synchronising.
    bool IsNeededForCurve(KFCurve* curve) override;
    // True when some curve's key count or some key's time differs from the
    // first curve's. More than kMaxCurves curves are refused (false).
    bool IsNeededForCurves(KFCurve* const* curves, int32_t count) override;
    // The same over the curves of the node's children.
    bool IsNeededForNode(KFCurveChannelNode* node, bool recursive) override;

    // Always refused: one curve cannot be synchronised.
    bool RunOnCurve(KFCurve* curve) override;
    // Null entries are left out; fewer than 2 curves, or more than kMaxCurves,
    // are refused.
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override;
    // Synchronises the curves of the node's children, in child order (children
    // without a curve are left out); the flag is not used.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override;
};

}  // namespace vuvuvu
