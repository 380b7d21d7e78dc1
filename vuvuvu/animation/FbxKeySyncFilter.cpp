#include "vuvuvu/animation/FbxKeySyncFilter.h"

#include <cmath>

#include "vuvuvu/animation/kfcurve/KFCurve.h"
#include "vuvuvu/animation/kfcurve/KFCurveChannelNode.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace {

constexpr const char* kTooManyCurves = "Curve count is too high. No support above 20 curves";

// The curves to work on: the non-null ones, at most kMaxCurves of them.
struct CurveSet {
    KFCurve* curves[FbxKeySyncFilter::kMaxCurves];
    int32_t count = 0;
};

// False when there are more curves than the set holds; nothing is stored then.
bool GatherCurves(KFCurve* const* curves, int32_t count, CurveSet& set) {
    if (count > FbxKeySyncFilter::kMaxCurves) return false;
    for (int32_t i = 0; curves && i < count; ++i) {
        if (curves[i]) set.curves[set.count++] = curves[i];
    }
    return true;
}

bool GatherChildCurves(const KFCurveChannelNode& node, CurveSet& set) {
    if (node.ChildCount() > FbxKeySyncFilter::kMaxCurves) return false;
    for (int32_t i = 0; i < node.ChildCount(); ++i) {
        if (KFCurve* curve = node.ChildAt(i)->Curve()) set.curves[set.count++] = curve;
    }
    return true;
}

bool KeysDiffer(const CurveSet& set) {
    if (set.count == 0) return false;
    const KFCurve& first = *set.curves[0];
    const int32_t keys = first.CountKeys();
    for (int32_t c = 1; c < set.count; ++c) {
        if (set.curves[c]->CountKeys() != keys) return true;
    }
    for (int32_t k = 0; k < keys; ++k) {
        const int64_t time = first.GetKeyTime(k).Ticks();
        for (int32_t c = 1; c < set.count; ++c) {
            if (set.curves[c]->GetKeyTime(k).Ticks() != time) return true;
        }
    }
    return false;
}

// The time of the curve's first key after `after` (INT64_MIN: its first key);
// false when there is none.
bool FirstKeyAfter(const KFCurve& curve, int64_t after, int32_t* hint, int64_t& time) {
    const int32_t keys = curve.CountKeys();
    if (keys == 0) return false;
    int32_t index = 0;
    if (after != INT64_MIN) {
        index = static_cast<int32_t>(std::ceil(curve.FractionalKeyIndex(FbxTimeValue(after), hint)));
        if (index > keys - 1) index = keys - 1;
        if (index < 0) index = 0;
        // On a key, or a fraction too small to show, the key found is not after the time.
        if (curve.GetKeyTime(index).Ticks() <= after && index < keys - 1) ++index;
    }
    time = curve.GetKeyTime(index).Ticks();
    return time > after;
}

}  // namespace

FbxKeySyncFilter::FbxKeySyncFilter() : FbxKeyFilter("FCurve Key Synchronizer") {}

bool FbxKeySyncFilter::IsNeededForCurve(KFCurve*) {
    return false;
}

bool FbxKeySyncFilter::IsNeededForCurves(KFCurve* const* curves, int32_t count) {
    CurveSet set;
    if (!GatherCurves(curves, count, set)) {
        ReportFailure(kTooManyCurves);
        return false;
    }
    return KeysDiffer(set);
}

bool FbxKeySyncFilter::IsNeededForNode(KFCurveChannelNode* node, bool) {
    if (!node) return false;
    CurveSet set;
    if (!GatherChildCurves(*node, set)) {
        ReportFailure(kTooManyCurves);
        return false;
    }
    return KeysDiffer(set);
}

bool FbxKeySyncFilter::RunOnCurve(KFCurve*) {
    ReportFailure("No keys were changed by filter");
    return false;
}

bool FbxKeySyncFilter::RunOnNode(KFCurveChannelNode* node, bool) {
    if (!node) return false;
    CurveSet set;
    if (!GatherChildCurves(*node, set)) {
        ReportFailure(kTooManyCurves);
        return false;
    }
    return RunOnCurves(set.curves, set.count);
}

bool FbxKeySyncFilter::RunOnCurves(KFCurve* const* curves, int32_t count) {
    CurveSet set;
    if (!GatherCurves(curves, count, set)) {
        ReportFailure(kTooManyCurves);
        return false;
    }
    if (set.count < 2) {
        ReportFailure("No key were changed by filter");
        return false;
    }

    int32_t mostKeys = 0;
    for (int32_t c = 0; c < set.count; ++c) {
        if (set.curves[c]->CountKeys() > mostKeys) mostKeys = set.curves[c]->CountKeys();
    }
    // Each new key takes its value from the curve as it was, so that keys
    // added earlier in the walk cannot move it.
    FbxOwned<KFCurve> originals[kMaxCurves];
    int32_t searchHints[kMaxCurves] = {};
    int32_t valueHints[kMaxCurves] = {};
    int32_t insertHints[kMaxCurves] = {};
    for (int32_t c = 0; c < set.count; ++c) {
        set.curves[c]->ReserveKeys(mostKeys, false);
        set.curves[c]->BeginKeyEdit();
        originals[c] = set.curves[c]->CloneForRange(FbxTimeValue(INT64_MIN + 1), FbxTimeValue(INT64_MAX));
    }

    const int64_t start = GetStartTime().Ticks();
    const int64_t stop = GetStopTime().Ticks();
    // Keys strictly after `after` are looked for, so a key one tick after the
    // time just synchronised is found like any other.
    int64_t after = start <= FbxTimeValue::kMinusInfinite ? INT64_MIN : start - 1;
    for (;;) {
        int64_t next = INT64_MAX;
        bool found = false;
        for (int32_t c = 0; c < set.count; ++c) {
            int64_t time = 0;
            if (FirstKeyAfter(*set.curves[c], after, &searchHints[c], time) && (!found || time < next)) {
                next = time;
                found = true;
            }
        }
        if (!found || next > stop) break;

        for (int32_t c = 0; c < set.count; ++c) {
            KFCurve& curve = *set.curves[c];
            const int32_t index = curve.InsertKeyKeepingShape(FbxTimeValue(next), &insertHints[c]);
            if (index < 0) continue;
            curve.SetKeyValueRaw(index, originals[c]->ValueAtTime(FbxTimeValue(next), &valueHints[c]));
        }
        if (next >= stop) break;
        after = next;
    }

    for (int32_t c = 0; c < set.count; ++c) set.curves[c]->EndKeyEdit();
    return true;
}

}  // namespace vuvuvu
