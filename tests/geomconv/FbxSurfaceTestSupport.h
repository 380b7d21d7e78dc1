#pragma once
// Independent evaluations of the surfaces the tessellators sample: Bernstein
// polynomials, the Catmull-Rom formula, the Cox-de Boor recursion over every
// basis function of a direction, and the textbook derivative. They share no code
// with the tessellators and mirror only where the samples lie.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

namespace vuvuvu::geomconv_test {

// Control point (u, v) of a test grid: distinct points, no row or column
// collapsed, bent out of the plane.
inline FbxVec4 GridPoint(int32_t u, int32_t v) {
    return FbxVec4(u + 0.3 * v, v + 0.2 * u * u, 0.5 * u * v + 0.1 * u * u - 0.2 * v * v, 1.0);
}

inline std::vector<FbxVec4> GridPoints(int32_t uCount, int32_t vCount) {
    std::vector<FbxVec4> points;
    for (int32_t v = 0; v < vCount; ++v) {
        for (int32_t u = 0; u < uCount; ++u) points.push_back(GridPoint(u, v));
    }
    return points;
}

inline FbxVec4 Cross(const FbxVec4& a, const FbxVec4& b) {
    return FbxVec4(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0);
}

inline void ExpectNearXYZ(const FbxVec4& got, const FbxVec4& expected, double tolerance, const char* what,
                          int32_t index) {
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(got[c], expected[c], tolerance) << what << " " << index << " component " << c;
    }
}

// What one run of a tessellator wrote.
struct TessellatedGrid {
    int32_t columns = 0;
    int32_t rows = 0;
    std::vector<FbxVec4> positions;
    std::vector<FbxVec4> normals;
};

inline TessellatedGrid RunTessellator(FbxSurfaceTessellator& tessellator,
                                      FbxWeightedMappingTable* mapping = nullptr) {
    TessellatedGrid grid;
    grid.columns = tessellator.VertexCountU();
    grid.rows = tessellator.VertexCountV();
    grid.positions.assign(static_cast<size_t>(grid.columns) * grid.rows, FbxVec4());
    grid.normals.assign(grid.positions.size(), FbxVec4());
    tessellator.SetOutputPositions(grid.positions.data());
    tessellator.SetOutputNormals(grid.normals.data());
    tessellator.Tessellate(mapping);
    return grid;
}

// ------------------------------------------------------------------- Splines

// The order-p basis function i at x, recursively.
inline double ReferenceBasis(double x, int32_t i, int32_t p, const std::vector<double>& knots) {
    if (p < 2) return knots[i] <= x && x < knots[i + 1] ? 1.0 : 0.0;
    double sum = 0.0;
    const double left = knots[i + p - 1] - knots[i];
    const double right = knots[i + p] - knots[i + 1];
    if (left > 1e-8) sum += (x - knots[i]) / left * ReferenceBasis(x, i, p - 1, knots);
    if (right > 1e-8) sum += (knots[i + p] - x) / right * ReferenceBasis(x, i + 1, p - 1, knots);
    return sum;
}

// d/dx N(i, p) = (p - 1) [N(i, p - 1) / (t(i+p-1) - t(i)) - N(i+1, p - 1) / (t(i+p) - t(i+1))].
inline double ReferenceBasisDerivative(double x, int32_t i, int32_t p, const std::vector<double>& knots) {
    if (p < 2) return 0.0;
    double sum = 0.0;
    const double left = knots[i + p - 1] - knots[i];
    const double right = knots[i + p] - knots[i + 1];
    if (left > 1e-8) sum += ReferenceBasis(x, i, p - 1, knots) / left;
    if (right > 1e-8) sum -= ReferenceBasis(x, i + 1, p - 1, knots) / right;
    return (p - 1) * sum;
}

// One NURBS direction: where its vertices lie, and every basis function there.
struct ReferenceNurbsDirection {
    int32_t count = 0;
    int32_t order = 0;
    bool closed = false;
    int32_t steps = 1;
    std::vector<double> knots;

    int32_t KnotCount() const { return closed ? count + 2 * order - 1 : count + order; }

    // The parameters of the vertices: steps per knot interval longer than
    // 1e-8, the last interval's end (just inside it) when open.
    std::vector<double> Parameters() const {
        std::vector<double> parameters;
        std::vector<int32_t> spans;
        for (int32_t i = order - 1; i <= KnotCount() - order - 1; ++i) {
            if (knots[i + 1] - knots[i] > 1e-8) spans.push_back(i);
        }
        for (size_t s = 0; s < spans.size(); ++s) {
            const double start = knots[spans[s]];
            const double length = knots[spans[s] + 1] - start;
            const int32_t samples = steps + (!closed && s + 1 == spans.size() ? 1 : 0);
            for (int32_t j = 0; j < samples; ++j) parameters.push_back(start + j * length / (steps + 1e-8));
        }
        return parameters;
    }

    // Every basis function at x, summed onto the control point it weighs
    // (closed directions wrap the functions past the count).
    void Weights(double x, std::vector<double>& values, std::vector<double>& derivatives) const {
        values.assign(count, 0.0);
        derivatives.assign(count, 0.0);
        for (int32_t i = 0; i + order < KnotCount(); ++i) {
            values[i % count] += ReferenceBasis(x, i, order, knots);
            derivatives[i % count] += ReferenceBasisDerivative(x, i, order, knots);
        }
    }
};

// Clamped uniform knots: order zeros, interior 1, 2, ..., order copies of the end.
inline std::vector<double> ClampedKnots(int32_t count, int32_t order) {
    std::vector<double> knots;
    for (int32_t i = 0; i < count + order; ++i) {
        const int32_t value = i - order + 1;
        knots.push_back(value < 0 ? 0.0 : value > count - order + 1 ? count - order + 1 : value);
    }
    return knots;
}

inline std::vector<double> UniformKnots(int32_t knotCount) {
    std::vector<double> knots;
    for (int32_t i = 0; i < knotCount; ++i) knots.push_back(i);
    return knots;
}

struct ReferenceVertex {
    FbxVec4 position;
    FbxVec4 tangentU;
    FbxVec4 tangentV;
    FbxVec4 Normal() const { return Cross(tangentV, tangentU); }
};

// The rational surface at every vertex, V rows outer.
inline std::vector<ReferenceVertex> ReferenceNurbsGrid(const ReferenceNurbsDirection& u,
                                                       const ReferenceNurbsDirection& v,
                                                       const std::vector<FbxVec4>& points,
                                                       const std::vector<double>& weights) {
    std::vector<ReferenceVertex> grid;
    std::vector<double> bu, du, bv, dv;
    for (double y : v.Parameters()) {
        v.Weights(y, bv, dv);
        for (double x : u.Parameters()) {
            u.Weights(x, bu, du);
            double a[4] = {}, au[4] = {}, av[4] = {};
            for (int32_t l = 0; l < v.count; ++l) {
                for (int32_t k = 0; k < u.count; ++k) {
                    const int32_t index = l * u.count + k;
                    const double w = weights[index];
                    const double h[4] = {w * points[index][0], w * points[index][1], w * points[index][2], w};
                    for (int c = 0; c < 4; ++c) {
                        a[c] += bu[k] * bv[l] * h[c];
                        au[c] += du[k] * bv[l] * h[c];
                        av[c] += bu[k] * dv[l] * h[c];
                    }
                }
            }
            ReferenceVertex vertex;
            for (int c = 0; c < 3; ++c) {
                vertex.position[c] = a[c] / a[3];
                vertex.tangentU[c] = (au[c] - vertex.position[c] * au[3]) / a[3];
                vertex.tangentV[c] = (av[c] - vertex.position[c] * av[3]) / a[3];
            }
            grid.push_back(vertex);
        }
    }
    return grid;
}

// ------------------------------------------------------------------- Patches

inline double Binomial(int32_t n, int32_t k) {
    double result = 1.0;
    for (int32_t i = 1; i <= k; ++i) result = result * (n - k + i) / i;
    return result;
}

// The weights of the four control points of a span at t, by patch type.
inline std::array<double, 4> ReferencePatchWeights(int32_t type, double t) {
    std::array<double, 4> w = {0.0, 0.0, 0.0, 0.0};
    switch (type) {
        case 0:  // Bernstein, degree 3
        case 1:  // Bernstein, degree 2
        {
            const int32_t degree = type == 0 ? 3 : 2;
            for (int32_t k = 0; k <= degree; ++k)
                w[k] = Binomial(degree, k) * std::pow(t, k) * std::pow(1.0 - t, degree - k);
            break;
        }
        case 2:  // Catmull-Rom: 0.5 (2 P1 + (P2 - P0) t + (2 P0 - 5 P1 + 4 P2 - P3) t^2 + (3 P1 - P0 - 3 P2 +
                 // P3) t^3)
            w = {0.5 * (-t + 2 * t * t - t * t * t), 0.5 * (2 - 5 * t * t + 3 * t * t * t),
                 0.5 * (t + 4 * t * t - 3 * t * t * t), 0.5 * (-t * t + t * t * t)};
            break;
        case 3: {  // uniform cubic B-spline: the recursion on knots 0 .. 7
            const std::vector<double> knots = UniformKnots(8);
            for (int32_t k = 0; k < 4; ++k) w[k] = ReferenceBasis(3.0 + t, k, 4, knots);
            break;
        }
        default:  // linear
            w = {1.0 - t, t, 0.0, 0.0};
            break;
    }
    return w;
}

struct ReferencePatchDirection {
    int32_t type = 0;
    int32_t count = 0;
    bool closed = false;
    int32_t steps = 4;

    int32_t Order() const { return type == 1 ? 3 : type == 4 ? 2 : 4; }
    int32_t SpanStep() const { return type == 0 ? 3 : type == 1 ? 2 : 1; }
    int32_t Spans() const { return closed ? count / SpanStep() : (count - Order()) / SpanStep() + 1; }
    int32_t SamplesPerSpan() const { return SpanStep() * steps; }
    int32_t Vertices() const { return Spans() * SamplesPerSpan() + (closed ? 0 : 1); }
    // Vertex i: its span's first control point and its parameter in the span.
    void Sample(int32_t i, int32_t& first, double& t) const {
        int32_t span = i / SamplesPerSpan();
        if (span >= Spans()) span = Spans() - 1;
        first = span * SpanStep();
        t = static_cast<double>(i - span * SamplesPerSpan()) / SamplesPerSpan();
    }
};

// The patch at (t, s) of the spans starting at control points (firstU, firstV).
inline FbxVec4 ReferencePatchPoint(const ReferencePatchDirection& u, const ReferencePatchDirection& v,
                                   const std::vector<FbxVec4>& points, int32_t firstU, int32_t firstV,
                                   double t, double s) {
    const std::array<double, 4> wu = ReferencePatchWeights(u.type, t);
    const std::array<double, 4> wv = ReferencePatchWeights(v.type, s);
    FbxVec4 sum(0.0, 0.0, 0.0, 0.0);
    for (int32_t l = 0; l < 4; ++l) {
        for (int32_t k = 0; k < 4; ++k) {
            const FbxVec4& p = points[((firstV + l) % v.count) * u.count + (firstU + k) % u.count];
            for (int c = 0; c < 3; ++c) sum[c] += wu[k] * wv[l] * p[c];
        }
    }
    return sum;
}

// Positions and tangents (central differences in the span's parameter, scaled
// by 0.5 / S as the patch tessellator scales them), V rows outer.
inline std::vector<ReferenceVertex> ReferencePatchGrid(const ReferencePatchDirection& u,
                                                       const ReferencePatchDirection& v,
                                                       const std::vector<FbxVec4>& points) {
    constexpr double h = 1e-5;
    std::vector<ReferenceVertex> grid;
    for (int32_t row = 0; row < v.Vertices(); ++row) {
        int32_t firstV = 0;
        double s = 0.0;
        v.Sample(row, firstV, s);
        for (int32_t column = 0; column < u.Vertices(); ++column) {
            int32_t firstU = 0;
            double t = 0.0;
            u.Sample(column, firstU, t);
            auto at = [&](double tt, double ss) {
                return ReferencePatchPoint(u, v, points, firstU, firstV, tt, ss);
            };
            ReferenceVertex vertex;
            vertex.position = at(t, s);
            vertex.tangentU =
                at(t + h, s).Difference(at(t - h, s)).Scaled(0.5 / (2 * h * u.SamplesPerSpan()));
            vertex.tangentV =
                at(t, s + h).Difference(at(t, s - h)).Scaled(0.5 / (2 * h * v.SamplesPerSpan()));
            grid.push_back(vertex);
        }
    }
    return grid;
}

}  // namespace vuvuvu::geomconv_test
