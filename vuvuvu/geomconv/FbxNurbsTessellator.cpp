/*
 * Turns the knots, order and step count of each surface direction into a table of basis values,
 * derivatives and control-point indices, one row per sample. Knots must be set before a direction
 * is counted or built. The count of spans fixes how many vertices a direction yields, and building
 * the table walks the same intervals again, so both have to judge a span by the same length
 * threshold. Weighted control points are brought into homogeneous form separately.
 */
#include "vuvuvu/geomconv/internal/FbxNurbsTessellator.h"

#include <cassert>

namespace vuvuvu {

FbxNurbsTessellator::FbxNurbsTessellator(int32_t orderU, int32_t orderV) {
    SetOrder(eU, orderU);
    SetOrder(eV, orderV);
}

int64_t FbxNurbsTessellator::KnotsRead(int32_t count, int32_t order, bool closed) {
    return closed ? int64_t{count} + 2 * int64_t{order} - 1 : int64_t{count} + order;
}

// Looks only at the valid range, from knot order - 1 to knot knotCount - order. With order 4 and
// knots 0 0 0 0 1 1 2 2 2 2, i runs from 3 to 5 and the repeated 1 adds nothing, which leaves 2
// spans.
int32_t FbxNurbsTessellator::CountSpans(const double* knots, int64_t knotCount, int32_t order) {
    int32_t spans = 0;
    for (int64_t i = order - 1; i <= knotCount - order - 1; ++i) {
        if (knots[i + 1] - knots[i] > kSpanLength) ++spans;
    }
    return spans;
}

// Reads 2 x order knots from firstIndex on, so the caller must keep that window inside the vector.
void FbxNurbsTessellator::EvaluateBasis(double x, int32_t firstIndex, int32_t order, const double* knots,
                                        double* values, double* derivatives) {
    assert(order >= 1 && order <= kMaxOrder);
    // The recursion's triangle, one level per order, bottom up: level q holds the
    // functions of order q starting at firstIndex, 2 x order - q of them, each
    // computed once instead of once per path through the recursion.
    double n[2 * kMaxOrder];
    double d[2 * kMaxOrder];
    const double* t = knots + firstIndex;
    for (int32_t i = 0; i < 2 * order - 1; ++i) {
        n[i] = t[i] <= x && x < t[i + 1] ? 1.0 : 0.0;
        d[i] = 0.0;
    }
    for (int32_t q = 2; q <= order; ++q) {
        // Works in place: ascending i overwrites n[i] only after its last use, while n[i + 1]
        // still belongs to the level below.
        for (int32_t i = 0; i < 2 * order - q; ++i) {
            const double left = t[i + q - 1] - t[i];
            const double right = t[i + q] - t[i + 1];
            double value = 0.0;
            double derivative = 0.0;
            // Repeated knots make a denominator zero; the term is then dropped, not divided.
            if (right > kSpanLength) {
                value = (t[i + q] - x) / right * n[i + 1];
                derivative = ((t[i + q] - x) * d[i + 1] - n[i + 1]) / right;
            }
            if (left > kSpanLength) {
                value += (x - t[i]) / left * n[i];
                derivative = (n[i] + (x - t[i]) * d[i]) / left + derivative;
            }
            n[i] = value;
            d[i] = derivative;
        }
    }
    for (int32_t i = 0; i < order; ++i) {
        values[i] = n[i];
        derivatives[i] = d[i];
    }
}

// Keeps the pointer, so the array must outlive every later count or build.
void FbxNurbsTessellator::SetKnots(Direction d, const double* knots, int64_t knotCount) {
    mKnots[d] = knots;
    mKnotCounts[d] = knotCount;
    MarkDirty();
}

int64_t FbxNurbsTessellator::PlannedVertexCount(Direction d) const {
    const DirectionState& s = State(d);
    if (s.order < 1 || s.order > kMaxOrder || s.count < s.order || !mKnots[d]) return 0;
    const int64_t knotCount = KnotsRead(s.count, s.order, s.closed);
    assert(knotCount <= mKnotCounts[d]);
    return DirectionVertexCount(s.steps, CountSpans(mKnots[d], knotCount, s.order), s.closed);
}

// An upper bound that needs no knots: every interval counts as a span, even one that repeated
// knots would collapse.
int64_t FbxNurbsTessellator::MostVertexCount(int32_t count, int32_t order, uint32_t steps, bool closed) {
    if (order < 1 || order > kMaxOrder || count < order) return 0;
    // The valid range of count + order knots (open) holds count - order + 1
    // intervals, that of count + 2 x order - 1 knots (closed) count of them.
    const int64_t spans = closed ? int64_t{count} : int64_t{count} - order + 1;
    return DirectionVertexCount(steps < 1 ? 1 : steps, spans, closed);
}

void FbxNurbsTessellator::BuildBasis(Direction d) {
    const DirectionState& s = State(d);
    const int32_t vertices = VertexCount(d);
    const int32_t order = s.order;
    const double* knots = mKnots[d];
    const int64_t knotCount = KnotsRead(s.count, order, s.closed);
    const int32_t spans = CountSpans(knots, knotCount, order);
    const int32_t steps = static_cast<int32_t>(s.steps);

    SampleTable& table = Samples(d);
    table.Size(vertices, order);
    int32_t vertex = 0;
    int32_t k = 0;
    for (int32_t span = 0; span < spans; ++span) {
        // Intervals too short to be a span move the first control point on.
        while (!(knots[k + order] - knots[k + order - 1] > kSpanLength)) ++k;
        assert(k + order <= knotCount - order);
        const double start = knots[k + order - 1];
        // The small addend keeps start + steps x increment below the end knot, where the half-open
        // test in EvaluateBasis would make every function zero.
        const double increment = (knots[k + order] - start) / (steps + 1e-8);
        // The end sample of an open direction stays just inside the last interval.
        const int32_t samples = steps + (!s.closed && span == spans - 1 ? 1 : 0);
        double x = start;
        for (int32_t j = 0; j < samples; ++j, ++vertex) {
            const int32_t at = vertex * order;
            EvaluateBasis(x, k, order, knots, &table.values[at], &table.derivatives[at]);
            // In a closed direction k + c runs past the last control point: with count 5 and order
            // 4 it reaches 7.
            for (int32_t c = 0; c < order; ++c) table.points[at + c] = WrapIndex(d, k + c);
            x += increment;
        }
        ++k;
    }
    assert(vertex == vertices);
}

// The result points into mHomogeneous, which the next call overwrites.
const FbxVec4* FbxNurbsTessellator::PointsToEvaluate() {
    assert(mWeights);
    const int32_t count = ControlPointCount(eU) * ControlPointCount(eV);
    mHomogeneous.Resize(count);
    const FbxVec4* points = ControlPoints();
    for (int32_t i = 0; i < count; ++i) {
        const double w = mWeights[i];
        mHomogeneous[i] = FbxVec4(w * points[i][0], w * points[i][1], w * points[i][2], w);
    }
    return mHomogeneous.Data();
}

}  // namespace vuvuvu
