/*
 * Evaluates a grid of control points as a curved surface, giving a position and an unnormalised
 * normal for each grid vertex. The setters fill one state per direction and mark what depends on
 * it as stale. Tessellate then rebuilds the sample tables if stale, looks for poles if new points
 * were set, and evaluates. A direction's table lists, for each of its vertices, the control points
 * that take part with their weights and derivative weights; Evaluate and FillMapping combine the U
 * and V tables in the same vertex order. Control points and output arrays must be set before
 * Tessellate runs.
 */
#include "vuvuvu/geomconv/internal/FbxSurfaceTessellator.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

namespace vuvuvu {
namespace {

// Compared with each axis on its own, as an absolute distance in the units of the control points;
// it does not scale with the surface.
constexpr double kCollapsedSpread = 1e-8;

// Row k of the matrix is the polynomial of a span's k-th control point, with coefficients for t^3,
// t^2, t and 1. The order is how many control points a span uses, and the span step how far the
// first point moves from one span to the next.
struct PatchBasis {
    double matrix[4][4];
    int32_t order;
    int32_t spanStep;
};

// By patch type; the cardinal row is a placeholder, SetCardinalTension makes it.
constexpr double kSixth = 1.0 / 6.0;
// SetPatchBasis indexes this with the patch type itself, so the rows must stay in the order of the
// type values. BuildBasis reads just the first "order" rows of a matrix; the zero rows after them
// are padding.
constexpr PatchBasis kPatchBases[] = {
    // Cubic Bernstein polynomials.
    {{{-1.0, 3.0, -3.0, 1.0}, {3.0, -6.0, 3.0, 0.0}, {-3.0, 3.0, 0.0, 0.0}, {1.0, 0.0, 0.0, 0.0}}, 4, 3},
    // Quadratic Bernstein polynomials; the fourth control point has no weight.
    {{{0.0, 1.0, -2.0, 1.0}, {0.0, -2.0, 2.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}}, 3, 2},
    {{}, 4, 1},
    // Uniform cubic B-spline.
    {{{-kSixth, 3.0 * kSixth, -3.0 * kSixth, kSixth},
      {3.0 * kSixth, -6.0 * kSixth, 0.0, 4.0 * kSixth},
      {-3.0 * kSixth, 3.0 * kSixth, 3.0 * kSixth, kSixth},
      {kSixth, 0.0, 0.0, 0.0}},
     4,
     1},
    // Linear interpolation (1 - t, t).
    {{{0.0, 0.0, -1.0, 1.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}}, 2, 1},
};
constexpr int32_t kPatchStepsDefault = 4;

// The spans a polynomial direction holds; 0 when it holds none.
int64_t PatchSpanCount(int32_t count, int32_t order, int32_t spanStep, bool closed) {
    // Applies to closed directions too: with fewer points than the order, a wrapped span would use
    // the same point twice.
    if (count < order || order < 1 || spanStep < 1) return 0;
    // A closed direction takes the spans its points make up whole; the count
    // (count - order) / span step + order would run past them for span steps
    // above 1, and with a remainder the wrapped span would be cut.
    if (closed) return count % spanStep == 0 ? count / spanStep : 0;
    // Points left over after the last whole span are ignored: 8 points with order 4 and span step
    // 3 give 4 / 3 + 1 = 2 spans, which use points 0 to 6.
    return (count - order) / spanStep + 1;
}

FbxVec4 AsVector(const double (&v)[4]) {
    return FbxVec4(v[0], v[1], v[2], v[3]);
}

// Leaves the fourth component of the output as it was.
void WriteXYZ(FbxVec4& out, const FbxVec4& value) {
    out[0] = value[0];
    out[1] = value[1];
    out[2] = value[2];
}

}  // namespace

// The three arrays run in parallel: the entries of vertex i start at i * entriesPerVertex. The
// product is formed in 64 bits so that the assert sees the true size before it is narrowed.
void FbxSurfaceTessellator::SampleTable::Size(int32_t vertices, int32_t entriesPerVertex) {
    vertexCount = vertices;
    width = entriesPerVertex;
    const int64_t entries = static_cast<int64_t>(vertices) * entriesPerVertex;
    assert(entries <= std::numeric_limits<int32_t>::max());
    points.Resize(static_cast<int32_t>(entries));
    values.Resize(static_cast<int32_t>(entries));
    derivatives.Resize(static_cast<int32_t>(entries));
}

// ------------------------------------------------------------------- Patches

bool FbxSurfaceTessellator::IsPatchType(int32_t type) {
    // A plain range test, so it relies on the types between these two having consecutive values.
    return type >= FbxPatch::eBezier && type <= FbxPatch::eLinear;
}

FbxOwned<FbxSurfaceTessellator> FbxSurfaceTessellator::CreatePatchTessellator(int32_t typeU, int32_t typeV) {
    FbxOwned<FbxSurfaceTessellator> tessellator = FbxMakeOwned<FbxSurfaceTessellator>();
    // An unknown type leaves its direction unconfigured without any report, so callers test both
    // types with IsPatchType first.
    tessellator->SetPatchBasisU(typeU);
    tessellator->SetPatchBasisV(typeV);
    return tessellator;
}

void FbxSurfaceTessellator::SetPatchBasis(Direction d, int32_t type) {
    if (!IsPatchType(type)) return;
    if (type == FbxPatch::eCardinal) {
        SetCardinalTension(d, 1.0);
    } else {
        const PatchBasis& basis = kPatchBases[type];
        SetBasis(d, basis.matrix);
        SetOrder(d, basis.order);
        SetSpanStep(d, basis.spanStep);
    }
    // Overwrites any earlier step count, so SetSteps has to come after the basis is chosen.
    SetSteps(d, kPatchStepsDefault);
}

// ------------------------------------------------------------- Configuration

void FbxSurfaceTessellator::SetClosed(Direction d, bool closed) {
    mDirections[d].closed = closed;
    ForgetVertexCount(d);
    MarkDirty();
}

uint32_t FbxSurfaceTessellator::SetSteps(Direction d, uint32_t steps) {
    // At least one step is needed, because BuildBasis divides by the samples per span. The caller
    // gets back the value really used.
    mDirections[d].steps = steps == 0 ? 1 : steps;
    ForgetVertexCount(d);
    MarkDirty();
    return mDirections[d].steps;
}

// The value is not checked here; BuildBasis asserts that it lies between 1 and 4, the rows a basis
// matrix has.
void FbxSurfaceTessellator::SetOrder(Direction d, int32_t order) {
    mDirections[d].order = order;
    ForgetVertexCount(d);
    MarkDirty();
}

void FbxSurfaceTessellator::SetSpanStep(Direction d, int32_t spanStep) {
    mDirections[d].spanStep = spanStep;
    ForgetVertexCount(d);
    MarkDirty();
}

// The coefficients change the table entries but not how many vertices there are, so the cached
// vertex count stays valid.
void FbxSurfaceTessellator::SetBasis(Direction d, const double (&matrix)[4][4]) {
    for (int32_t k = 0; k < 4; ++k) {
        for (int32_t p = 0; p < 4; ++p) mDirections[d].basis[k][p] = matrix[k][p];
    }
    MarkDirty();
}

// Replaces the direction's basis, order and span step together, but keeps its steps and closed
// flag.
void FbxSurfaceTessellator::SetCardinalTension(Direction d, double x) {
    mDirections[d].tension = x;
    const double s = x / 2.0;
    // Each power's coefficients add up to 0 over the four rows and the constants to 1, so the
    // weights sum to 1 for any x. With x = 1, s is 0.5 and this is the Catmull-Rom matrix: the
    // curve runs from the second control point at t = 0 to the third at t = 1.
    const double cardinal[4][4] = {
        {-s, x, -s, 0.0}, {2.0 - s, s - 3.0, 0.0, 1.0}, {s - 2.0, 3.0 - x, s, 0.0}, {s, -s, 0.0, 0.0}};
    SetBasis(d, cardinal);
    SetOrder(d, 4);
    SetSpanStep(d, 1);
}

void FbxSurfaceTessellator::SetControlPoints(const FbxVec4* points, int32_t countU, int32_t countV) {
    // The pointer is kept and the points are not copied, so they must outlive the evaluation.
    // Poles depend on the positions, so they are looked for again even when the counts are
    // unchanged.
    mControlPoints = points;
    mAnalyse = true;
    // Shapes hand over points of the same counts: the tables stay.
    if (countU != mDirections[eU].count || countV != mDirections[eV].count) MarkDirty();
    // Stored after the comparison above, which needs the previous counts.
    mDirections[eU].count = countU;
    mDirections[eV].count = countV;
    ForgetVertexCount(eU);
    ForgetVertexCount(eV);
}

// -------------------------------------------------------------------- Counts

int64_t FbxSurfaceTessellator::DirectionVertexCount(int64_t samplesPerSpan, int64_t spans, bool closed) {
    // An open direction has one vertex more than its samples, for the far end; a closed one ends
    // where it began. Three spans of 4 samples give 13 vertices open and 12 closed.
    if (spans <= 0 || samplesPerSpan <= 0) return 0;
    // One below the maximum, so that the extra vertex of an open direction cannot overflow the
    // sum.
    const int64_t limit = std::numeric_limits<int64_t>::max() - 1;
    if (samplesPerSpan > limit / spans) return limit;
    return samplesPerSpan * spans + (closed ? 0 : 1);
}

// Works from the settings alone, without building a table, so a caller can reject a size before
// VertexCount asserts on it. Four Bezier points with 4 steps make one span of 3 * 4 = 12 samples,
// so 13 vertices when open; a result of 0 means there is no span.
int64_t FbxSurfaceTessellator::PlannedVertexCount(Direction d) const {
    const DirectionState& s = mDirections[d];
    const int64_t spans = PatchSpanCount(s.count, s.order, s.spanStep, s.closed);
    return DirectionVertexCount(static_cast<int64_t>(s.spanStep) * s.steps, spans, s.closed);
}

int32_t FbxSurfaceTessellator::VertexCount(Direction d) {
    DirectionState& s = mDirections[d];
    // Zero stands for "not computed yet", which is unambiguous because a valid count is above 0.
    if (s.cachedVertexCount == 0) {
        const int64_t planned = PlannedVertexCount(d);
        assert(planned > 0 && planned <= kMaxDirectionVertices);
        s.cachedVertexCount = static_cast<int32_t>(planned);
    }
    return s.cachedVertexCount;
}

// ------------------------------------------------------------------- Running

void FbxSurfaceTessellator::BuildBasis(Direction d) {
    DirectionState& s = mDirections[d];
    const int32_t vertices = VertexCount(d);
    const int32_t samplesPerSpan = static_cast<int32_t>(static_cast<int64_t>(s.spanStep) * s.steps);
    const int32_t spans = static_cast<int32_t>(PatchSpanCount(s.count, s.order, s.spanStep, s.closed));
    const int32_t width = s.order;
    assert(width >= 1 && width <= 4);

    // One span's samples, shared by every span. The parameter is accumulated,
    // so the last sample lies close to, not exactly at, 1.
    FbxDynArray<double> values;
    FbxDynArray<double> derivatives;
    values.Resize((samplesPerSpan + 1) * width);
    derivatives.Resize((samplesPerSpan + 1) * width);
    const double increment = 1.0 / samplesPerSpan;
    // The tangents come out scaled by 0.5 / S.
    const double tangentScale = 0.5 / samplesPerSpan;
    double t = 0.0;
    // Runs one past the samples of a span to include its end near t = 1, which the last vertex of
    // an open direction needs.
    for (int32_t j = 0; j <= samplesPerSpan; ++j) {
        for (int32_t k = 0; k < width; ++k) {
            const double* m = s.basis[k];
            values[j * width + k] = m[0] * t * t * t + m[1] * t * t + m[2] * t + m[3];
            // The derivative of the cubic above, term by term: 3at^2 + 2bt + c.
            derivatives[j * width + k] = (3.0 * m[0] * t * t + 2.0 * m[1] * t + m[2]) * tangentScale;
        }
        t += increment;
    }

    s.samples.Size(vertices, width);
    for (int32_t i = 0; i < vertices; ++i) {
        // The final vertex of an open direction is the last span's sample S.
        const int32_t span = i / samplesPerSpan < spans ? i / samplesPerSpan : spans - 1;
        // With 12 samples per span and 2 open spans, vertex 24 would fall in span 2; it is held to
        // span 1 and becomes sample 12.
        const int32_t sample = i - span * samplesPerSpan;
        const int32_t first = span * s.spanStep;
        for (int32_t k = 0; k < width; ++k) {
            // The remainder matters for closed directions, whose last span wraps: with 6 points,
            // order 4 and span step 3, span 1 takes points 3, 4, 5 and 0. In an open direction the
            // index is already below the count.
            s.samples.points[i * width + k] = (first + k) % s.count;
            s.samples.values[i * width + k] = values[sample * width + k];
            s.samples.derivatives[i * width + k] = derivatives[sample * width + k];
        }
    }
}

void FbxSurfaceTessellator::Tessellate(FbxWeightedMappingTable* mapping) {
    assert(mControlPoints && mPositions && mNormals);
    // Another set of points with the same counts skips this block and reuses the tables, so it
    // costs just the evaluation.
    if (mDirty) {
        BuildBasis(eU);
        BuildBasis(eV);
        const int64_t vertices = static_cast<int64_t>(VertexCountU()) * VertexCountV();
        assert(vertices <= std::numeric_limits<int32_t>::max());
        mTangentsU.Resize(static_cast<int32_t>(vertices));
        mTangentsV.Resize(static_cast<int32_t>(vertices));
        mDirty = false;
    }
    // Has to precede Evaluate, which ends by correcting normals according to the pole flags.
    if (mAnalyse) AnalysePoles();
    Evaluate();
    if (mapping) FillMapping(*mapping);
}

void FbxSurfaceTessellator::Evaluate() {
    const FbxVec4* points = PointsToEvaluate();
    // The rational branch below divides the summed x, y and z by the summed fourth component. That
    // is a weighted mean only if the points evaluated here already have x, y and z multiplied by
    // their weight.
    const bool rational = PointWeights() != nullptr;
    const SampleTable& us = mDirections[eU].samples;
    const SampleTable& vs = mDirections[eV].samples;
    const int32_t countU = mDirections[eU].count;
    int32_t vertex = 0;
    for (int32_t row = 0; row < vs.vertexCount; ++row) {
        const int32_t* rows = &vs.points[row * vs.width];
        const double* bv = &vs.values[row * vs.width];
        const double* dv = &vs.derivatives[row * vs.width];
        for (int32_t column = 0; column < us.vertexCount; ++column, ++vertex) {
            const int32_t* columns = &us.points[column * us.width];
            const double* bu = &us.values[column * us.width];
            const double* du = &us.derivatives[column * us.width];
            // Each control-point row is combined along U first (values and
            // derivatives), then the rows along V.
            double a[4] = {0.0, 0.0, 0.0, 0.0};
            double au[4] = {0.0, 0.0, 0.0, 0.0};
            double av[4] = {0.0, 0.0, 0.0, 0.0};
            for (int32_t l = 0; l < vs.width; ++l) {
                // Control points are stored with U running fastest, so a row along U starts at its
                // V index times the U count.
                const FbxVec4* rowPoints = points + static_cast<int64_t>(rows[l]) * countU;
                double s[4] = {0.0, 0.0, 0.0, 0.0};
                double t[4] = {0.0, 0.0, 0.0, 0.0};
                for (int32_t k = 0; k < us.width; ++k) {
                    const double* p = rowPoints[columns[k]].Data();
                    for (int32_t c = 0; c < 4; ++c) {
                        s[c] += bu[k] * p[c];
                        t[c] += du[k] * p[c];
                    }
                }
                for (int32_t c = 0; c < 4; ++c) {
                    a[c] += bv[l] * s[c];
                    au[c] += bv[l] * t[c];
                    av[c] += dv[l] * s[c];
                }
            }
            FbxVec4 position = AsVector(a);
            FbxVec4 tangentU = AsVector(au);
            FbxVec4 tangentV = AsVector(av);
            if (rational) {
                // The weights sum to w; a zero sum leaves no position.
                const double w = a[3];
                if (w == 0.0) {
                    const double nan = std::numeric_limits<double>::quiet_NaN();
                    position = tangentU = tangentV = FbxVec4(nan, nan, nan, nan);
                } else {
                    position = position.Divided(w);
                    // The quotient rule: for P = A / w the derivative is (A' - P * w') / w. The
                    // position must therefore be divided first, while the fourth component of each
                    // tangent still holds w'.
                    tangentU = tangentU.Difference(position.Scaled(au[3])).Divided(w);
                    tangentV = tangentV.Difference(position.Scaled(av[3])).Divided(w);
                }
            }
            mTangentsU[vertex] = tangentU;
            mTangentsV[vertex] = tangentV;
            WriteXYZ(mPositions[vertex], position);
            // V cross U, in that order, sets the side the normal points to; FixPoleNormals keeps
            // the same order. The length is not brought to 1.
            WriteXYZ(mNormals[vertex], tangentV.Cross3(tangentU));
        }
    }
    // Needs the tangents of the finished grid, since it borrows them from neighbouring vertices.
    FixPoleNormals();
}

// Records how much each control point contributes to each vertex, walking the grid as Evaluate
// does so that the vertex numbers agree. For a rational surface the weights are not divided by
// their sum at the vertex.
void FbxSurfaceTessellator::FillMapping(FbxWeightedMappingTable& mapping) const {
    const double* pointWeights = PointWeights();
    const SampleTable& us = mDirections[eU].samples;
    const SampleTable& vs = mDirections[eV].samples;
    const int32_t countU = mDirections[eU].count;
    int32_t vertex = 0;
    for (int32_t row = 0; row < vs.vertexCount; ++row) {
        for (int32_t column = 0; column < us.vertexCount; ++column, ++vertex) {
            for (int32_t l = 0; l < vs.width; ++l) {
                const double bv = vs.values[row * vs.width + l];
                const int32_t rowStart = vs.points[row * vs.width + l] * countU;
                for (int32_t k = 0; k < us.width; ++k) {
                    const int32_t point = rowStart + us.points[column * us.width + k];
                    double weight = us.values[column * us.width + k] * bv;
                    if (pointWeights) weight *= pointWeights[point];
                    // Skipping zeros keeps the table small: at the first corner of an open cubic
                    // Bezier patch, one of the 16 pairs remains.
                    if (weight != 0.0) mapping.Add(point, vertex, weight);
                }
            }
        }
    }
}

// --------------------------------------------------------------------- Poles

bool FbxSurfaceTessellator::Pole(PoleFlag flag) {
    // Lets a caller ask for a pole before Tessellate has run; the control points must be set by
    // then.
    if (mAnalyse) AnalysePoles();
    return mPoles[flag];
}

void FbxSurfaceTessellator::AnalysePoles() {
    const int32_t countU = mDirections[eU].count;
    const int32_t countV = mDirections[eV].count;
    // A run of control points is collapsed when the summed steps between
    // neighbours stay below the tolerance in x, y and z.
    auto collapsed = [&](int32_t first, int32_t stride, int32_t length) {
        // Steps are added as absolute values, so a run that goes out and comes back, such as x =
        // 0, 1, 0, has a spread of 2 and is not collapsed. A run of one point has no steps and
        // counts as collapsed.
        double spread[3] = {0.0, 0.0, 0.0};
        for (int32_t i = 1; i < length; ++i) {
            const FbxVec4& a = mControlPoints[first + (i - 1) * stride];
            const FbxVec4& b = mControlPoints[first + i * stride];
            for (int32_t c = 0; c < 3; ++c) spread[c] += std::fabs(b[c] - a[c]);
        }
        return spread[0] < kCollapsedSpread && spread[1] < kCollapsedSpread && spread[2] < kCollapsedSpread;
    };
    // The range test comes first, so asking for the second or second-to-last row of a one-row grid
    // gives false instead of reading outside the points.
    auto row = [&](int32_t v) { return v >= 0 && v < countV && collapsed(v * countU, 1, countU); };
    auto column = [&](int32_t u) { return u >= 0 && u < countU && collapsed(u, countU, countV); };
    // A collapsed line right next to the edge sets the flag as well as one on the edge itself.
    mPoles[ePoleVStart] = row(0) || row(1);
    mPoles[ePoleVEnd] = row(countV - 1) || row(countV - 2);
    mPoles[ePoleUStart] = column(0) || column(1);
    mPoles[ePoleUEnd] = countU == 1 || column(countU - 1) || column(countU - 2);
    mAnalyse = false;
}

// Where an edge shrinks to a point, the tangent along it vanishes and the cross product has no
// direction. The vanished tangent is taken from the neighbouring row or column instead, the other
// one from the pole, and the resulting normal is written to the whole edge so that its coinciding
// vertices agree.
void FbxSurfaceTessellator::FixPoleNormals() {
    const int32_t columns = mDirections[eU].samples.vertexCount;
    const int32_t rows = mDirections[eV].samples.vertexCount;
    const int32_t lastColumn = columns - 1;
    const int32_t lastRow = rows - 1;
    // Neighbours clamp into the grid, which may be one vertex wide.
    const int32_t secondColumn = columns > 1 ? 1 : 0;
    const int32_t secondRow = rows > 1 ? 1 : 0;
    const int32_t beforeLastColumn = lastColumn > 0 ? lastColumn - 1 : 0;
    const int32_t beforeLastRow = lastRow > 0 ? lastRow - 1 : 0;
    auto at = [columns](int32_t row, int32_t column) { return row * columns + column; };
    auto setColumn = [&](int32_t column, const FbxVec4& normal) {
        for (int32_t r = 0; r < rows; ++r) WriteXYZ(mNormals[at(r, column)], normal);
    };
    auto setRow = [&](int32_t row, const FbxVec4& normal) {
        for (int32_t c = 0; c < columns; ++c) WriteXYZ(mNormals[at(row, c)], normal);
    };
    // In this order: a corner shared by two poles takes the later one.
    if (mPoles[ePoleUStart]) setColumn(0, mTangentsV[at(0, secondColumn)].Cross3(mTangentsU[at(0, 0)]));
    if (mPoles[ePoleUEnd])
        setColumn(lastColumn, mTangentsV[at(0, beforeLastColumn)].Cross3(mTangentsU[at(0, lastColumn)]));
    // Here the U tangent is the one that vanishes, so it comes from the second row. In a grid 13
    // columns wide that is vertex 13, paired with the V tangent of vertex 0.
    if (mPoles[ePoleVStart]) setRow(0, mTangentsV[at(0, 0)].Cross3(mTangentsU[at(secondRow, 0)]));
    if (mPoles[ePoleVEnd])
        setRow(lastRow, mTangentsV[at(lastRow, 0)].Cross3(mTangentsU[at(beforeLastRow, 0)]));
}

}  // namespace vuvuvu
