#pragma once
// Internal to the library: samples a surface given by a grid of control points
// on a regular grid of parameter values, writing a position and a normal per
// sample and, on request, the weight with which each control point produced it.
// This class evaluates polynomial patches (a 4 x 4 basis matrix per direction);
// FbxNurbsTessellator replaces the bases by B-splines over knot vectors.
//
// Control points lie U fastest (point (u, v) at v x count U + u); the vertices
// are written the same way, V rows outer, U columns inner. Along a direction the
// spans each give their samples 0 .. S - 1 (S = span step x steps), the last span
// of an open direction also its sample S, so a closed direction repeats no vertex.
//
// The tessellator trusts its caller: the geometry conversion checks every count,
// order and knot vector against the file's data before it configures one, and
// the preconditions are asserted here. One thread at a time.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxWeightedMappingTable;

class FbxSurfaceTessellator {
public:
    enum Direction : int32_t {
        eU = 0,
        eV = 1,
    };

    // The most vertices a direction may get: above it no table is built.
    static constexpr int64_t kMaxDirectionVertices = int64_t{1} << 24;

    FbxSurfaceTessellator() = default;
    FbxSurfaceTessellator(const FbxSurfaceTessellator&) = delete;
    FbxSurfaceTessellator& operator=(const FbxSurfaceTessellator&) = delete;
    virtual ~FbxSurfaceTessellator() = default;

    // --- Patches ---
    // Whether the patch type (FbxPatch::PatchType, 0 to 4) has a basis.
    static bool IsPatchType(int32_t type);
    // A tessellator whose directions take the bases of the two patch types.
    static FbxOwned<FbxSurfaceTessellator> CreatePatchTessellator(int32_t typeU, int32_t typeV);
    // The type's basis matrix, order and span step, then steps 4; a type outside
    // 0 to 4 changes nothing.
    void SetPatchBasisU(int32_t type) { SetPatchBasis(eU, type); }
    void SetPatchBasisV(int32_t type) { SetPatchBasis(eV, type); }
    void SetPatchBasis(Direction d, int32_t type);

    // --- Configuration ---
    void SetClosedU(bool closed) { SetClosed(eU, closed); }
    void SetClosedV(bool closed) { SetClosed(eV, closed); }
    void SetClosed(Direction d, bool closed);
    bool IsClosed(Direction d) const { return mDirections[d].closed; }
    // Samples per control-point interval; 0 stores 1. Answers the value stored.
    uint32_t SetStepsU(uint32_t steps) { return SetSteps(eU, steps); }
    uint32_t SetStepsV(uint32_t steps) { return SetSteps(eV, steps); }
    uint32_t SetSteps(Direction d, uint32_t steps);
    uint32_t Steps(Direction d) const { return mDirections[d].steps; }
    // Control points per span (1 to 24; patches use 2 to 4).
    void SetOrderU(int32_t order) { SetOrder(eU, order); }
    void SetOrderV(int32_t order) { SetOrder(eV, order); }
    void SetOrder(Direction d, int32_t order);
    int32_t Order(Direction d) const { return mDirections[d].order; }
    // Control points from one span to the next.
    void SetSpanStep(Direction d, int32_t spanStep);
    int32_t SpanStep(Direction d) const { return mDirections[d].spanStep; }
    // m[k][p]: the weight of control point k of a span in the coefficient of
    // t^3, t^2, t, 1 for p = 0 .. 3.
    void SetBasis(Direction d, const double (&matrix)[4][4]);
    // The cardinal basis of tension x: Catmull-Rom for x = 1. Order 4, span step 1.
    void SetCardinalTensionU(double x) { SetCardinalTension(eU, x); }
    void SetCardinalTensionV(double x) { SetCardinalTension(eV, x); }
    void SetCardinalTension(Direction d, double x);
    // The caller's points, at least count U x count V of them, outliving every run.
    void SetControlPoints(const FbxVec4* points, int32_t countU, int32_t countV);
    int32_t ControlPointCount(Direction d) const { return mDirections[d].count; }
    // The caller's arrays of VertexCountU x VertexCountV entries; only x, y and z
    // are written.
    void SetOutputPositions(FbxVec4* positions) { mPositions = positions; }
    void SetOutputNormals(FbxVec4* normals) { mNormals = normals; }

    // --- Counts ---
    // The vertices the direction gets, computed from the configuration in 64 bits
    // without building anything (saturating, never overflowing); 0 when the
    // direction has no span: fewer control points than its order, or a closed
    // direction whose count its span step does not divide.
    virtual int64_t PlannedVertexCount(Direction d) const;
    // The same once the caller checked it fits; cached.
    int32_t VertexCountU() { return VertexCount(eU); }
    int32_t VertexCountV() { return VertexCount(eV); }
    int32_t VertexCount(Direction d);

    // --- Running ---
    // Rebuilds the sample tables when the configuration changed, analyses the
    // poles when the control points did, evaluates every vertex and, with a
    // mapping sized control-point count x vertex count, records for each vertex
    // its control points and their weights.
    void Tessellate(FbxWeightedMappingTable* mapping);

    // A collapsed control-point row or column next to an edge of the grid (its
    // spread below 1e-8 in x, y and z): the edge's normals come from a neighbour.
    bool IsPoleUStart() { return Pole(ePoleUStart); }
    bool IsPoleUEnd() { return Pole(ePoleUEnd); }
    bool IsPoleVStart() { return Pole(ePoleVStart); }
    bool IsPoleVEnd() { return Pole(ePoleVEnd); }

protected:
    // One direction's samples, one per vertex along it, each `width` entries
    // wide: the control points it reads (wrapped into the direction), their
    // basis values and their derivatives. Built once per configuration, so a
    // vertex costs only multiply-adds.
    struct SampleTable {
        int32_t width = 0;
        int32_t vertexCount = 0;
        FbxDynArray<int32_t> points;
        FbxDynArray<double> values;
        FbxDynArray<double> derivatives;

        // Sized vertexCount x width, uninitialised.
        void Size(int32_t vertices, int32_t entriesPerVertex);
    };

    struct DirectionState {
        bool closed = false;
        int32_t order = 4;
        uint32_t steps = 4;
        int32_t spanStep = 1;
        int32_t count = 0;
        int32_t cachedVertexCount = 0;  // 0: not computed
        double tension = 0.0;
        double basis[4][4] = {};
        SampleTable samples;
    };

    // (1 when open, 0 when closed) + samples per span x spans, saturating.
    static int64_t DirectionVertexCount(int64_t samplesPerSpan, int64_t spans, bool closed);
    // An index of the direction reduced once by its count when not below it.
    int32_t WrapIndex(Direction d, int32_t index) const {
        return index >= mDirections[d].count ? index - mDirections[d].count : index;
    }
    void MarkDirty() { mDirty = true; }
    const DirectionState& State(Direction d) const { return mDirections[d]; }
    SampleTable& Samples(Direction d) { return mDirections[d].samples; }
    const FbxVec4* ControlPoints() const { return mControlPoints; }

    // Fills the direction's sample table.
    virtual void BuildBasis(Direction d);
    // The points the evaluation combines, x, y, z and (for a rational surface)
    // the weight in w; called once per run.
    virtual const FbxVec4* PointsToEvaluate() { return mControlPoints; }
    // Rational surfaces divide by the combined weight; null for polynomial ones.
    virtual const double* PointWeights() const { return nullptr; }

private:
    enum PoleFlag : int32_t {
        ePoleUStart = 0,
        ePoleUEnd = 1,
        ePoleVStart = 2,
        ePoleVEnd = 3,
    };

    void ForgetVertexCount(Direction d) { mDirections[d].cachedVertexCount = 0; }
    bool Pole(PoleFlag flag);
    void AnalysePoles();
    void Evaluate();
    void FixPoleNormals();
    void FillMapping(FbxWeightedMappingTable& mapping) const;

    DirectionState mDirections[2];
    const FbxVec4* mControlPoints = nullptr;
    FbxVec4* mPositions = nullptr;
    FbxVec4* mNormals = nullptr;
    // Per vertex, kept for the pole normals.
    FbxDynArray<FbxVec4> mTangentsU;
    FbxDynArray<FbxVec4> mTangentsV;
    bool mDirty = true;
    bool mAnalyse = true;
    bool mPoles[4] = {false, false, false, false};
};

}  // namespace vuvuvu
