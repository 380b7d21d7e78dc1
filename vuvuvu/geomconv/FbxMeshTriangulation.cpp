// Meshes into triangle meshes: a copy of the mesh whose polygons become
// triangles, cut by the polygon triangulator (TriangulateMesh) or as strips
// (TriangulateMeshStrips), with every layer element rewritten for them.
//
// Both first list, per new corner, the old corner it came from and, per new
// triangle, its old polygon; the new polygons and every layer element are then
// gathered through those lists. Polygons never repeat a control point (such
// meshes are refused), so the old corner a new corner came from is the one of
// its control point within its polygon.

#include "vuvuvu/geomconv/internal/FbxMeshTriangulation.h"

#include <cmath>
#include <cstdint>
#include <span>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxPolygonTriangulator.h"
#include "vuvuvu/geomconv/internal/FbxQuadTriangulator.h"
#include "vuvuvu/geomconv/internal/FbxReusableArray.h"
#include "vuvuvu/geomconv/internal/FbxSkinInfluenceHandover.h"
#include "vuvuvu/geomconv/internal/FbxSmoothingGroups.h"
#include "vuvuvu/geomconv/internal/FbxTargetPointHandover.h"
#include "vuvuvu/geomconv/internal/FbxTriangleLayerRemap.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {

FbxVec3d FbxNewellNormal(const FbxVec4* points, int32_t pointCount, const int32_t* corners, int32_t n) {
    // A corner naming no control point counts as the origin.
    static const FbxVec4 origin(0.0, 0.0, 0.0, 0.0);
    const auto at = [&](int32_t i) -> const FbxVec4& {
        const int32_t point = corners[i];
        return point >= 0 && point < pointCount ? points[point] : origin;
    };
    FbxVec3d normal;
    const auto addSide = [&normal](const FbxVec4& a, const FbxVec4& b) {
        normal.x += (a[2] + b[2]) * (a[1] - b[1]);
        normal.y += (a[0] + b[0]) * (a[2] - b[2]);
        normal.z += (a[0] - b[0]) * (a[1] + b[1]);
    };
    if (n <= 0) return normal;
    // Each corner looked up once; the sides are summed in corner order, the
    // closing side last.
    const FbxVec4& first = at(0);
    const FbxVec4* previous = &first;
    for (int32_t i = 1; i < n; ++i) {
        const FbxVec4& current = at(i);
        addSide(*previous, current);
        previous = &current;
    }
    addSide(*previous, first);
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (length > 0.0) {
        normal.x /= length;
        normal.y /= length;
        normal.z /= length;
    }
    return normal;
}

FbxDominantAxis FbxDominantAxisOf(const FbxVec3d& normal) {
    const double x = std::fabs(normal.x);
    const double y = std::fabs(normal.y);
    const double z = std::fabs(normal.z);
    const double e = kFbxAxisTie;
    if (z - y > e && z - x > e) return FbxDominantAxis::Z;
    if (y - x > e && y - z > e) return FbxDominantAxis::Y;
    if (x - y > e && x - z > e) return FbxDominantAxis::X;
    if (z - y > e) return FbxDominantAxis::Z;
    if (x - z > e) return FbxDominantAxis::X;
    return FbxDominantAxis::Y;
}

FbxProjection FbxProjectionOf(const FbxVec3d& normal) {
    const double e = kFbxAxisTie;
    switch (FbxDominantAxisOf(normal)) {
        case FbxDominantAxis::Z:
            if (normal.z > e) return FbxProjection::XY;
            if (-normal.z > e) return FbxProjection::XMinusY;
            break;
        case FbxDominantAxis::Y:
            if (normal.y > e) return FbxProjection::MinusXZ;
            if (-normal.y > e) return FbxProjection::XZ;
            break;
        case FbxDominantAxis::X:
            if (normal.x > e) return FbxProjection::YZ;
            if (-normal.x > e) return FbxProjection::MinusYZ;
            break;
    }
    return FbxProjection::MinusXZ;
}

void FbxStripPositions(int32_t n, int32_t* positions) {
    int32_t written = 0;
    const auto triangle = [&](int32_t a, int32_t b, int32_t c) {
        positions[written++] = a;
        positions[written++] = b;
        positions[written++] = c;
    };
    triangle(0, 1, 2);
    triangle(2, 3, 0);
    if (n == 4) return;
    int32_t front = 3;
    int32_t back = n - 1;
    triangle(0, front, back);
    for (bool frontTurn = true; written < 3 * n - 6; frontTurn = !frontTurn) {
        if (frontTurn) {
            triangle(front, front + 1, back);
            ++front;
        } else {
            triangle(back, front, back - 1);
            --back;
        }
    }
}

namespace {

// Past this many corners the triangulator's point location could take
// quadratic time; such polygons take the strips at once.
constexpr int32_t kMaxTriangulatorCorners = 65536;

// The conversion state of one mesh, reused for every polygon: the triangulator
// with its lists, the projected corners and the coverage check.
class PolygonCutter {
public:
    explicit PolygonCutter(const FbxMesh& mesh)
        : mPoints(mesh.ControlPoints()), mPointCount(mesh.ControlPointCount()) {}

    // The corner positions of the polygon's triangles, three per triangle.
    // A polygon of fewer than three corners gives none.
    std::span<const int32_t> Cut(const int32_t* corners, int32_t n) {
        if (n < 3) return {};
        if (n == 3) return Identity(n);
        if (n > kMaxTriangulatorCorners) return Strip(n);
        const FbxProjection projection = FbxProjectionOf(FbxNewellNormal(mPoints, mPointCount, corners, n));
        mProjected.Resize(n);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t point = corners[i];
            mProjected[i] = point >= 0 && point < mPointCount ? FbxProject(mPoints[point], projection)
                                                              : FbxVec2d(0.0, 0.0);
        }
        if (n == 4 && mQuads.Triangulate(mProjected.Data(), mQuad)) return {mQuad, 6};
        if (mTriangulator.TriangulatePolygon({mProjected.Data(), size_t(n)}, mOutput) && Covers(n))
            return {mOutput.Data(), size_t(mOutput.Count())};
        return Strip(n);
    }

private:
    std::span<const int32_t> Identity(int32_t n) {
        mStrip.Resize(n);
        for (int32_t i = 0; i < n; ++i) mStrip[i] = i;
        return {mStrip.Data(), size_t(n)};
    }
    std::span<const int32_t> Strip(int32_t n) {
        mStrip.Resize(3 * n - 6);
        FbxStripPositions(n, mStrip.Data());
        return {mStrip.Data(), size_t(mStrip.Count())};
    }
    // Every corner among the triangles. A polygon never repeats a control point,
    // so corners stand for their control points.
    bool Covers(int32_t n) {
        if (mCoverage.Count() < n) mCoverage.Resize(n);
        ++mStamp;
        int32_t covered = 0;
        for (int32_t position : mOutput) {
            if (position < 0 || position >= n || mCoverage[position] == mStamp) continue;
            mCoverage[position] = mStamp;
            ++covered;
        }
        return covered == n;
    }

    const FbxVec4* mPoints;
    int32_t mPointCount;
    FbxPolygonTriangulator mTriangulator;
    FbxQuadTriangulator mQuads;
    FbxReusableArray<int32_t> mOutput;
    FbxReusableArray<FbxVec2d> mProjected;
    FbxReusableArray<int32_t> mStrip;
    FbxReusableArray<uint32_t> mCoverage;
    uint32_t mStamp = 0;
    int32_t mQuad[6] = {};
};

// Appends each polygon's triangles to the sources, written straight into room
// reserved for them; the arrays' counts are set only when the room runs out and
// at the end.
class TriangleAppender {
public:
    explicit TriangleAppender(FbxTriangleSources& sources)
        : mSources(sources),
          mCornerCount(sources.corners.Count()),
          mTriangleCount(sources.polygons.Count()) {}

    int32_t CornerCount() const { return mCornerCount; }

    // False when the corners would pass what an int32 counts.
    bool Append(std::span<const int32_t> positions, int32_t start, int32_t polygon) {
        if (int64_t{mCornerCount} + int64_t(positions.size()) > INT32_MAX) return false;
        const int32_t added = static_cast<int32_t>(positions.size());
        if (added == 0) return true;
        const int32_t triangles = added / 3;
        if (mSources.corners.Capacity() - mCornerCount < added ||
            mSources.polygons.Capacity() - mTriangleCount < triangles)
            Grow(added, triangles);
        int32_t* corners = mSources.corners.Data() + mCornerCount;
        for (int32_t i = 0; i < added; ++i) corners[i] = start + positions[size_t(i)];
        int32_t* polygons = mSources.polygons.Data() + mTriangleCount;
        for (int32_t t = 0; t < triangles; ++t) polygons[t] = polygon;
        mCornerCount += added;
        mTriangleCount += triangles;
        return true;
    }

    // The arrays counted up to the last triangle appended.
    void Finish() {
        if (mSources.corners.Count() != mCornerCount) mSources.corners.Resize(mCornerCount, true);
        if (mSources.polygons.Count() != mTriangleCount) mSources.polygons.Resize(mTriangleCount, true);
    }

private:
    // Twice the room needed, within what an int32 counts; the items written so
    // far are counted first, so that the larger block keeps them.
    static int32_t Doubled(int32_t count, int32_t added) {
        const int64_t room = 2 * (int64_t{count} + added);
        return room > INT32_MAX ? INT32_MAX : static_cast<int32_t>(room);
    }
    void Grow(int32_t added, int32_t triangles) {
        Finish();
        if (mSources.corners.Capacity() - mCornerCount < added)
            mSources.corners.Reserve(Doubled(mCornerCount, added));
        if (mSources.polygons.Capacity() - mTriangleCount < triangles)
            mSources.polygons.Reserve(Doubled(mTriangleCount, triangles));
    }

    FbxTriangleSources& mSources;
    int32_t mCornerCount;
    int32_t mTriangleCount;
};

// The corner budget: 3n - 6 per polygon of n > 2 corners, summed in 64 bits.
int64_t CornerBudget(const FbxMesh& mesh) {
    int64_t budget = 0;
    const FbxPolygonRecord* records = mesh.PolygonData();
    for (int32_t p = 0; p < mesh.CountPolygons(); ++p)
        if (records[p].size > 2) budget += 3 * int64_t{records[p].size} - 6;
    return budget;
}

// The new mesh's polygons become the triangles the sources list. The list of
// old corners turns into the new corners in place and is handed over whole, so
// that the new corners take no room of their own while the old mesh still
// lives; the records come last, when the per-triangle list is gone.
void BuildTriangles(FbxMesh& mesh, const FbxMesh& old, FbxDynArray<int32_t>& corners) {
    const int32_t triangleCount = corners.Count() / 3;
    const int32_t* oldCorners = old.PolygonVertexData();
    for (int32_t& corner : corners) corner = oldCorners[corner];
    FbxDynArray<FbxPolygonRecord> polygons;
    // Reserved first, so that sizing writes nothing before the triangles do.
    polygons.Reserve(triangleCount);
    polygons.Resize(triangleCount, true);
    for (int32_t t = 0; t < triangleCount; ++t) polygons[t] = FbxPolygonRecord{3 * t, 3, -1};
    FbxMeshTopology& topology = mesh.Topology();
    topology.Reset();
    topology.AdoptPolygons(polygons, corners);
}

// The old mesh's first direct material element is index-to-direct while the
// copy is made and rewritten, so that the copy's triangles index its values.
class MaterialSwitch {
public:
    explicit MaterialSwitch(FbxMesh& mesh) : mElement(FbxIndexMaterialElement(mesh)) {}
    ~MaterialSwitch() { FbxRestoreMaterialElement(mElement); }
    MaterialSwitch(const MaterialSwitch&) = delete;
    MaterialSwitch& operator=(const MaterialSwitch&) = delete;

private:
    FbxLayerChannel* mElement;
};

void ReserveSources(FbxTriangleSources& sources, int64_t budget) {
    sources.corners.Reserve(static_cast<int32_t>(budget));
    sources.polygons.Reserve(static_cast<int32_t>(budget / 3));
}

// Every element rewritten for the new triangles, then the triangles themselves;
// the sources are used up.
void FinishTriangles(FbxMesh& mesh, FbxMesh& old, FbxTriangleSources& sources,
                     FbxOldLayerArrays oldArrays = FbxOldLayerArrays::eKept) {
    FbxRemapTriangleLayers(old, mesh, sources, oldArrays);
    FbxRemapTargetShapeNormals(mesh, sources);
    BuildTriangles(mesh, old, sources.corners);
}

}  // namespace

FbxMesh* FbxGeometryConversion::CopyForStrips(FbxMesh* old) {
    FbxMesh* mesh = FbxMesh::Create(mManager, "");
    if (!mesh) return nullptr;
    mesh->CopyFrom(*old);
    // A failed conversion keeps its edge values: the strips keep the old edges.
    for (int32_t n = 0; n < mesh->SmoothingChannelCount(); ++n) EdgeToPolygonSmoothing(mesh, n);
    return mesh;
}

FbxMesh* FbxGeometryConversion::TriangulateMesh(FbxMesh* old) {
    return CutIntoTriangles(old, OldMeshFate::eKept, nullptr);
}

FbxMesh* FbxGeometryConversion::CutIntoTriangles(FbxMesh* old, OldMeshFate fate,
                                                 const FbxOrphanOutlook* outlook) {
    const int64_t budget = old ? CornerBudget(*old) : 0;
    if (!old || budget > INT32_MAX) return nullptr;
    MaterialSwitch materials(*old);
    const FbxOldLayerArrays oldArrays =
        fate == OldMeshFate::eDestroyed ? FbxOldLayerArrays::eTakenOver : FbxOldLayerArrays::eKept;
    // Everything but what is written anew below: the polygons, the arrays the
    // triangles' layers are gathered into and the edge smoothing the groups
    // replace. A mesh about to go keeps its other layer arrays until the end,
    // when the new mesh takes them, and its control points, which the caller
    // takes once it is done with the old mesh.
    FbxMesh* mesh = FbxMesh::Create(mManager, "");
    if (!mesh) return nullptr;
    // The old skins' clusters go with a mesh about to go: their influences move.
    FbxSkinInfluenceHandover influences;
    if (fate == OldMeshFate::eDestroyed) influences.SetAside(*old);
    // So do the points of its targets that the scene pass destroys after it.
    FbxTargetPointHandover targetPoints;
    if (fate == OldMeshFate::eDestroyed && outlook) targetPoints.SetAside(*old, *outlook);
    mesh->CopyAllButPolygons(*old, FbxTriangleLayerFilter(oldArrays));
    influences.HandTo(*mesh);
    targetPoints.HandTo(*mesh);
    FbxConvertCopiedEdgeSmoothing(*old, *mesh);

    FbxTriangleSources sources;
    ReserveSources(sources, budget);
    PolygonCutter cutter(*old);
    TriangleAppender appender(sources);
    const FbxPolygonRecord* records = old->PolygonData();
    const int32_t* corners = old->PolygonVertexData();
    bool fits = true;
    for (int32_t p = 0; p < old->CountPolygons() && fits; ++p) {
        const FbxPolygonRecord& record = records[p];
        fits = appender.Append(cutter.Cut(corners + record.start, record.size), record.start, p);
    }
    appender.Finish();
    if (!fits) {
        targetPoints.GiveBack();
        influences.GiveBack();
        FbxObject::Destroy(mesh);
        return nullptr;
    }
    FinishTriangles(*mesh, *old, sources, oldArrays);
    if (old->EdgeCount() > 0) mesh->RebuildEdges();
    if (oldArrays == FbxOldLayerArrays::eTakenOver) FbxTakeCarriedLayerArrays(*old, *mesh);
    influences.Commit();
    targetPoints.Commit();
    return mesh;
}

FbxMesh* FbxGeometryConversion::TriangulateMeshStrips(FbxMesh* old) {
    const int64_t budget = old ? CornerBudget(*old) : 0;
    if (!old || budget > INT32_MAX) return nullptr;
    MaterialSwitch materials(*old);
    FbxMesh* mesh = CopyForStrips(old);
    if (!mesh) return nullptr;

    const int32_t oldEdgeCount = old->EdgeCount();
    // Per old corner, the new corner where the same polygon side starts; then
    // the strips' diagonals.
    FbxDynArray<int32_t> sideStart;
    FbxDynArray<int32_t> diagonals;
    if (oldEdgeCount > 0) {
        // A side of a polygon too small for a triangle starts nowhere.
        sideStart.Resize(old->PolygonVertexCount());
        for (int32_t& start : sideStart) start = -1;
    }

    FbxTriangleSources sources;
    ReserveSources(sources, budget);
    TriangleAppender appender(sources);
    FbxReusableArray<int32_t> positions;
    const FbxPolygonRecord* records = old->PolygonData();
    for (int32_t p = 0; p < old->CountPolygons(); ++p) {
        const FbxPolygonRecord& record = records[p];
        const int32_t n = record.size;
        positions.Resize(n < 3 ? 0 : n == 3 ? 3 : 3 * n - 6);
        if (n <= 3) {
            for (int32_t i = 0; i < positions.Count(); ++i) positions[i] = i;
        } else {
            FbxStripPositions(n, positions.Data());
        }
        const int32_t first = appender.CornerCount();
        appender.Append({positions.Data(), size_t(positions.Count())}, record.start, p);
        if (oldEdgeCount == 0) continue;
        for (int32_t i = 0; i < positions.Count(); ++i) {
            const int32_t from = positions[i];
            const int32_t to = positions[i % 3 == 2 ? i - 2 : i + 1];
            if (to == (from + 1) % n) sideStart[record.start + from] = first + i;
        }
        if (n >= 4) {
            diagonals.Append(first + 2);
            for (int32_t t = 1; t <= n - 4; ++t) diagonals.Append(first + 3 * t + 1);
        }
    }
    appender.Finish();

    FinishTriangles(*mesh, *old, sources);
    if (oldEdgeCount > 0 && mesh->ResizeEdges(oldEdgeCount + diagonals.Count())) {
        int32_t* edges = mesh->EdgeData();
        const int32_t* oldEdges = old->EdgeData();
        const int32_t cornerCount = old->PolygonVertexCount();
        for (int32_t e = 0; e < oldEdgeCount; ++e) {
            const int32_t corner = oldEdges[e];
            edges[e] = corner >= 0 && corner < cornerCount ? sideStart[corner] : -1;
        }
        for (int32_t d = 0; d < diagonals.Count(); ++d) edges[oldEdgeCount + d] = diagonals[d];
    }
    return mesh;
}

}  // namespace vuvuvu
