// Layer merging helpers that need no layered node: the key walk across channels
// and breaking a key's tangent against a reference curve.

#include "vuvuvu/animation/KFCurveLayerBlending.h"

#include <cmath>

#include "vuvuvu/animation/KFCurve.h"

namespace vuvuvu {

// Finds the next key time over groups of four channel cursors, and gives a key a broken user
// tangent where its curve leaves a reference. NextKeyTimeAcrossChannels moves a cursor by at most
// one key per call, and only when its key is not later than the given time, so a walk passes each
// result back in; INT64_MAX means no key is left. BreakKeyTangentAgainst does not use the cursors.
int64_t NextKeyTimeAcrossChannels(int64_t time, KFCurveChannelCursorGroup* groups, int32_t groupCount,
                                  FbxDynArray<int32_t>* channels) {
    int64_t best = INT64_MAX;
    bool marked[4] = {false, false, false, false};
    for (int32_t g = 0; groups && g < groupCount; ++g) {
        for (int32_t c = 0; c < 4; ++c) {
            KFCurveChannelCursor& cursor = groups[g].cursors[c];
            if (!cursor.curve || cursor.index < 0 || cursor.index >= cursor.curve->CountKeys()) continue;
            int64_t keyTime = cursor.curve->GetKeyTime(cursor.index).Ticks();
            if (time >= keyTime) {
                ++cursor.index;
                if (cursor.index >= cursor.curve->CountKeys()) continue;
                keyTime = cursor.curve->GetKeyTime(cursor.index).Ticks();
            }
            if (keyTime < best) {
                best = keyTime;
                // An earlier time makes the channels gathered so far wrong: with keys at 50, 30
                // and 30 in channels 0, 1 and 2, the list ends as 1, 2.
                if (channels) {
                    channels->Resize(0);
                    for (bool& mark : marked) mark = false;
                }
            }
            // Several groups may have a key in the same channel at this time; the mark lists it
            // once.
            if (keyTime == best && channels && !marked[c]) {
                marked[c] = true;
                channels->Append(c);
            }
        }
    }
    return best;
}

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
    if (n > 0) {
        // The slope from the reference one step earlier up to the key. With values 3 and 4 and a
        // step of 0.5 seconds it is 2.
        left = static_cast<float>((v - reference->ValueAtTime(FbxTimeValue(before))) / seconds);
        fails |= std::fabs(left - curve->KeyLeftDerivative(n)) > threshold;
    }
    if (n < curve->mKeyCount - 1) {
        right = static_cast<float>((reference->ValueAtTime(FbxTimeValue(after)) - v) / seconds);
        fails |= std::fabs(right - curve->KeyRightDerivative(n)) > threshold;
    }
    if (!fails) return;
    curve->BeginKeyEdit();
    // Keys may share an attribute, so this key needs its own before its flags change.
    KFCurveKeyAttribute* attribute = curve->KeyDetachAttribute(n);
    attribute->flags = (attribute->flags & ~eKFTangentFieldMask) | eKFTangentUserBreak;
    curve->NotifyKeyChange(eKFChangeAttributes, n);
    curve->SetKeyLeftDerivative(n, left);
    curve->SetKeyRightDerivative(n, right);
    curve->EndKeyEdit();
}

}  // namespace vuvuvu
