#pragma once
// The base of the filters that work on animation curves (FbxAnimCurve) rather
// than on bare keyed curves: applied to one curve, several curves, the curves
// of a curve node, the curves animating an object's properties in a stack, or
// every curve of a stack. The caller passes the status record to each apply
// operation (it may be null); the filter keeps only its span.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxAnimCurve;
class FbxAnimCurveNode;
class FbxAnimStack;
class FbxObject;

class FbxAnimCurveKeyFilter {
public:
    FbxAnimCurveKeyFilter();
    virtual ~FbxAnimCurveKeyFilter();
    FbxAnimCurveKeyFilter(const FbxAnimCurveKeyFilter&) = delete;
    FbxAnimCurveKeyFilter& operator=(const FbxAnimCurveKeyFilter&) = delete;

    // Null for the base.
    virtual const char* GetName() const;

    // The base answers true for curves; for a node, the object's properties or
    // a stack it gathers the curves first and answers false when there are none
    // to gather (a node without keyed curves, a missing object or stack).
    virtual bool IsNeeded(FbxAnimCurve* curve);
    virtual bool IsNeeded(FbxAnimCurve* const* curves, int32_t count);
    virtual bool IsNeeded(FbxAnimCurveNode* node);
    virtual bool IsNeeded(const FbxObject* object, FbxAnimStack* stack);
    virtual bool IsNeeded(FbxAnimStack* stack);

    virtual bool Apply(FbxAnimCurve* curve, FbxErrorState* status) = 0;
    // Each curve in order, whatever the others answer; true.
    virtual bool Apply(FbxAnimCurve* const* curves, int32_t count, FbxErrorState* status);
    // The node's curves, channel by channel; false when it has no keyed curve.
    virtual bool Apply(FbxAnimCurveNode* node, FbxErrorState* status);
    // The curves animating the object's properties on the stack's layers.
    virtual bool Apply(const FbxObject* object, FbxAnimStack* stack, FbxErrorState* status);
    virtual bool Apply(FbxAnimStack* stack, FbxErrorState* status);

    // The whole time line.
    virtual void Reset();

    FbxTimeValue GetStartTime() const { return mStart; }
    FbxTimeValue GetStopTime() const { return mStop; }
    void SetStartTime(FbxTimeValue start) { mStart = start; }
    void SetStopTime(FbxTimeValue stop) { mStop = stop; }

    // The key at or before the span's start and the key at or after its stop,
    // within the curve's keys; -1 for a curve without keys.
    int32_t FirstKeyInSpan(const FbxAnimCurve* curve) const;
    int32_t LastKeyInSpan(const FbxAnimCurve* curve) const;

    // Every curve of every channel of the node, channel by channel; nothing
    // when the node has no keyed curve of its own. The array is emptied first.
    static void CollectNodeCurves(const FbxAnimCurveNode* node, FbxDynArray<FbxAnimCurve*>& curves);

protected:
    // The base's walks, for subclasses that override the slots.
    bool ApplyToCurves(FbxAnimCurve* const* curves, int32_t count, FbxErrorState* status);
    bool ApplyToCurveNode(FbxAnimCurveNode* node, FbxErrorState* status);

private:
    FbxTimeValue mStart;
    FbxTimeValue mStop;
};

}  // namespace vuvuvu
