#pragma once
// The base of the key filters: filters that rewrite the keys of keyed curves,
// given one curve, several curves at once, or a layered curve node whose
// children carry the curves. A filter has a name, the span of time it works on
// (the whole time line by default) and the status of its last failure, which
// always carries code 1 and the filter's fixed message.
//
// A filter is made on the stack or the heap, configured, run any number of
// times and destroyed; Reset brings back the whole time line and clears the
// status between runs.

#include <cstdint>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class KFCurve;
class KFCurveChannelNode;

class FbxKeyFilter {
public:
    explicit FbxKeyFilter(const char* name);
    virtual ~FbxKeyFilter();
    FbxKeyFilter(const FbxKeyFilter&) = delete;
    FbxKeyFilter& operator=(const FbxKeyFilter&) = delete;

    // Whether running the filter would change anything. The base answers true
    // for a curve; for several curves and for nodes it asks about each member
    // (children first when recursive, then the node's own curve) and answers true.
    virtual bool IsNeededForCurve(KFCurve* curve);
    virtual bool IsNeededForCurves(KFCurve* const* curves, int32_t count);
    virtual bool IsNeededForNode(KFCurveChannelNode* node, bool recursive);

    virtual bool RunOnCurve(KFCurve* curve) = 0;
    virtual bool RunOnCurves(KFCurve* const* curves, int32_t count) = 0;
    virtual bool RunOnNode(KFCurveChannelNode* node, bool recursive) = 0;

    // The whole time line and a clear status.
    virtual void Reset();

    const char* GetName() const { return mName; }
    FbxTimeValue GetStartTime() const { return mStart; }
    FbxTimeValue GetStopTime() const { return mStop; }
    void SetStartTime(FbxTimeValue start) { mStart = start; }
    void SetStopTime(FbxTimeValue stop) { mStop = stop; }
    const FbxErrorState& GetStatus() const { return mStatus; }

    // The key at or before the span's start (key 0 when the span starts before
    // the keys) and the key at or before its stop (the last key when it ends
    // after them); -1 for a curve without keys.
    int32_t FirstKeyInSpan(const KFCurve* curve) const;
    int32_t LastKeyInSpan(const KFCurve* curve) const;

protected:
    // The walks concrete filters use for their slots: every member is visited
    // whatever the others answer, and the walk answers true (false only for a
    // null node).
    // Children first (through RunOnNode) when recursive, then the node's own curve.
    bool RunOnNodeDefault(KFCurveChannelNode* node, bool recursive);
    bool RunOnCurvesDefault(KFCurve* const* curves, int32_t count);

    // Code 1 with the filter's message.
    void ReportFailure(const char* message);
    FbxErrorState& Status() { return mStatus; }

private:
    const char* mName;
    FbxTimeValue mStart;
    FbxTimeValue mStop;
    FbxErrorState mStatus;
};

}  // namespace vuvuvu
