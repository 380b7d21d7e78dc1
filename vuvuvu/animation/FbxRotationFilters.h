#pragma once
// The rotation key filters: they repair the X, Y and Z curves of an Euler
// rotation node (layer type 2) whose keys jump by whole turns or flip between
// the two triples of one rotation. The unroll filter gives every key the
// triple nearest the key before it; the gimbal killer does the same and adds
// keys where one step still turns too far. The older-file readers run the
// filter of DefaultRotationFilterMode over each baked layered node.

#include <cstdint>

#include "vuvuvu/animation/FbxKeyFilter.h"

namespace vuvuvu {

class FbxGimbleKillerFilter : public FbxKeyFilter {
public:
    FbxGimbleKillerFilter();

    // Always refused: a rotation needs three curves.
    bool RunOnCurve(KFCurve* curve) override;
    // Exactly three curves, X, Y and Z.
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override;
    // The flag is not used: the node's children "X", "Y", "Z" are the curves.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override;
    // Synchronising on, the whole time line, a clear status.
    void Reset() override;

    bool Synchronizes() const { return mSynchronize; }
    void SetSynchronize(bool on) { mSynchronize = on; }

private:
    // X, Y and Z get one key time set first.
    bool mSynchronize = true;
};

class FbxUnrollFilter : public FbxKeyFilter {
public:
    FbxUnrollFilter();

    // Always refused: only rotation nodes are unrolled.
    bool RunOnCurve(KFCurve* curve) override;
    // Exactly three curves, X, Y and Z, in the filter's rotation order.
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override;
    // The flag is not used. The filter takes the node's rotation order.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override;
    // Precision and step check from the settings, the whole time line, a clear
    // status, rotation order 0.
    void Reset() override;
    void SetDefaults();
    // The keys of the node's children 0, 1 and 2 in the span, each made the
    // triple nearest the key before.
    bool Unroll(KFCurveChannelNode* node);

    double Precision() const { return mPrecision; }
    void SetPrecision(double precision) { mPrecision = precision; }
    bool StepCheck() const { return mStepCheck; }
    void SetStepCheck(bool on) { mStepCheck = on; }
    int32_t RotationOrder() const { return mRotationOrder; }
    void SetRotationOrder(int32_t order) { mRotationOrder = order; }

private:
    double mPrecision = 0.0;
    // With it, a key becomes the reference for the next only when its step
    // measure reaches the precision.
    bool mStepCheck = false;
    int32_t mRotationOrder = 0;
};

// The step measure of the unroll filter's step check: the square of the angle
// (degrees) of the rotation from previous to next, over the squared distance of
// the angle triples; 100 for triples no distance apart.
double RotationUnrollStep(const FbxUnrollFilter& filter, const double* previous, const double* next);

// Runs the filter DefaultRotationFilterMode names on the node over the span;
// the outcome is not reported.
void ApplyDefaultRotationFilter(KFCurveChannelNode* node, FbxTimeValue start, FbxTimeValue stop);

}  // namespace vuvuvu
