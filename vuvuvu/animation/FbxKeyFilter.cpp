/*
 * Gives key filters their shared span, failure status and walks over curves and nodes. The walks
 * go through the virtual run methods, so a derived filter's own handling is used for child nodes
 * and for curves alike. The span searches pull the start and stop in to the curve's own key times
 * before turning them into indices. A caller has to rule out -1 before it loops from the first
 * index to the last.
 */
#include "vuvuvu/animation/FbxKeyFilter.h"

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"

namespace vuvuvu {

FbxKeyFilter::FbxKeyFilter(const char* name)
    : mName(name), mStart(FbxTimeValue::kMinusInfinite), mStop(FbxTimeValue::kInfinite) {}

FbxKeyFilter::~FbxKeyFilter() = default;

bool FbxKeyFilter::IsNeededForCurve(KFCurve*) {
    return true;
}

bool FbxKeyFilter::IsNeededForCurves(KFCurve* const* curves, int32_t count) {
    if (!curves) return true;
    for (int32_t i = 0; i < count; ++i) IsNeededForCurve(curves[i]);
    return true;
}

bool FbxKeyFilter::IsNeededForNode(KFCurveChannelNode* node, bool recursive) {
    if (!node) return false;
    if (recursive) {
        for (int32_t i = 0; i < node->ChildCount(); ++i) IsNeededForNode(node->ChildAt(i), recursive);
    }
    // Goes through the several-curves form, so a filter that overrides only that one is still
    // asked.
    if (KFCurve* curve = node->Curve()) IsNeededForCurves(&curve, 1);
    return true;
}

void FbxKeyFilter::Reset() {
    mStart = FbxTimeValue(FbxTimeValue::kMinusInfinite);
    mStop = FbxTimeValue(FbxTimeValue::kInfinite);
    mStatus.Clear();
}

// With keys at ticks 0, 100 and 200, a start of 150 falls between keys 1 and 2 and truncates to 1.
int32_t FbxKeyFilter::FirstKeyInSpan(const KFCurve* curve) const {
    const int32_t count = curve ? curve->CountKeys() : 0;
    if (count == 0) return -1;
    const int64_t firstTime = curve->GetKeyTime(0).Ticks();
    const int64_t from = mStart.Ticks() > firstTime ? mStart.Ticks() : firstTime;
    // The fractional index truncated: the key at or before the time.
    const int32_t index = static_cast<int32_t>(curve->FractionalKeyIndex(FbxTimeValue(from)));
    return index < 0 ? 0 : index;
}

int32_t FbxKeyFilter::LastKeyInSpan(const KFCurve* curve) const {
    const int32_t count = curve ? curve->CountKeys() : 0;
    if (count == 0) return -1;
    const int64_t lastTime = curve->GetKeyTime(count - 1).Ticks();
    const int64_t to = mStop.Ticks() < lastTime ? mStop.Ticks() : lastTime;
    const int32_t index = static_cast<int32_t>(curve->FractionalKeyIndex(FbxTimeValue(to)));
    if (index < 0) return 0;
    return index > count - 1 ? count - 1 : index;
}

bool FbxKeyFilter::RunOnNodeDefault(KFCurveChannelNode* node, bool recursive) {
    if (!node) return false;
    if (recursive) {
        for (int32_t i = 0; i < node->ChildCount(); ++i) RunOnNode(node->ChildAt(i), recursive);
    }
    if (KFCurve* curve = node->Curve()) RunOnCurve(curve);
    return true;
}

// Null entries are passed on as they are, so RunOnCurve has to cope with them.
bool FbxKeyFilter::RunOnCurvesDefault(KFCurve* const* curves, int32_t count) {
    if (!curves) return true;
    for (int32_t i = 0; i < count; ++i) RunOnCurve(curves[i]);
    return true;
}

void FbxKeyFilter::ReportFailure(const char* message) {
    // The "%s" keeps a percent sign in the message from being read as a format.
    mStatus.SetCodeAndMessage(eFbxUnknownError, "%s", message);
}

}  // namespace vuvuvu
