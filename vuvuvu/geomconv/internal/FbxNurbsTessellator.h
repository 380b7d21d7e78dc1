#pragma once
// Internal to the library: samples a non-uniform rational B-spline surface. Each
// direction has a knot vector and an order (1 to 24, exactly that many basis
// functions per span), every control point a weight, and a vertex is the
// weighted sum of its control points divided by the sum of their weights.
//
// Spans are the knot intervals of the valid range longer than 1e-8; a direction
// gets steps samples per span, plus the end of the last span when open. The
// knot vectors, the weights and the control points belong to the caller, who
// has checked that each vector holds the knots read here: count + order when
// open, count + 2 x order - 1 when closed.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"

namespace vuvuvu {

class FbxNurbsTessellator : public FbxSurfaceTessellator {
public:
    // The closeness below which two knots make no span.
    static constexpr double kSpanLength = 1e-8;
    static constexpr int32_t kMaxOrder = 24;

    FbxNurbsTessellator(int32_t orderU, int32_t orderV);

    // The knots a direction of the configuration reads.
    static int64_t KnotsRead(int32_t count, int32_t order, bool closed);
    // The intervals [knots[i], knots[i + 1]] longer than 1e-8 for i from
    // order - 1 to knotCount - order - 1.
    static int32_t CountSpans(const double* knots, int64_t knotCount, int32_t order);
    // Cox-de Boor: the order basis functions firstIndex .. firstIndex + order - 1
    // of the order at x, and their derivatives. A denominator not above 1e-8
    // drops its term. Reads knots[firstIndex .. firstIndex + 2 x order - 1].
    static void EvaluateBasis(double x, int32_t firstIndex, int32_t order, const double* knots,
                              double* values, double* derivatives);

    // One per control point; the caller's array.
    void SetWeights(const double* weights) { mWeights = weights; }
    // knotCount: the knots the vector holds, for the assertions.
    void SetKnotsU(const double* knots, int64_t knotCount) { SetKnots(eU, knots, knotCount); }
    void SetKnotsV(const double* knots, int64_t knotCount) { SetKnots(eV, knots, knotCount); }
    void SetKnots(Direction d, const double* knots, int64_t knotCount);

    int64_t PlannedVertexCount(Direction d) const override;
    // The vertices a direction gets when every knot interval of its valid range
    // is a span, without looking at knots: never fewer than PlannedVertexCount,
    // and as many for a knot vector without repeated knots inside that range.
    static int64_t MostVertexCount(int32_t count, int32_t order, uint32_t steps, bool closed);

protected:
    void BuildBasis(Direction d) override;
    const FbxVec4* PointsToEvaluate() override;
    const double* PointWeights() const override { return mWeights; }

private:
    const double* mKnots[2] = {nullptr, nullptr};
    int64_t mKnotCounts[2] = {0, 0};
    const double* mWeights = nullptr;
    // (w x, w y, w z, w) of every control point, made once per run.
    FbxDynArray<FbxVec4> mHomogeneous;
};

}  // namespace vuvuvu
