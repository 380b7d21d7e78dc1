/*
 * Builds per-key tables as a counting sort: one pass counts the values of each key, a running sum
 * turns the counts into start offsets, and a second pass over the same input drops each value into
 * its slot. Both passes must see the same keys, because the slots fit only the counts they came
 * from. The mesh overloads forward to the topology ones, and the readers find the end of a run
 * from the next key's offset.
 */
#include "vuvuvu/geometry/FbxDynArrayPair.h"

#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"

namespace vuvuvu {

void FbxDynArrayPair::Free() {
    mOffsets.Free();
    mValues.Free();
}

void FbxDynArrayPair::BuildPointCorners(const FbxMeshTopology& topology, int32_t controlPointCount) {
    Free();
    if (controlPointCount <= 0) return;
    const int32_t cornerCount = topology.PolygonVertexCount();
    FbxDynArray<int32_t> counts;
    FbxResizeExact(counts, controlPointCount);
    for (int32_t i = 0; i < cornerCount; ++i) ++counts[topology.ClampedCornerPoint(i, controlPointCount)];
    mOffsets.Resize(controlPointCount);
    int32_t running = 0;
    for (int32_t c = 0; c < controlPointCount; ++c) {
        mOffsets[c] = running;
        running += counts[c];
        // Zeroed for reuse as the fill position within each run; counts of 2, 0 and 1 have by now
        // given offsets 0, 2 and 2.
        counts[c] = 0;
    }
    mValues.Resize(cornerCount);
    for (int32_t i = 0; i < cornerCount; ++i) {
        const int32_t point = topology.ClampedCornerPoint(i, controlPointCount);
        mValues[mOffsets[point] + counts[point]++] = i;
    }
}

bool FbxDynArrayPair::BuildPointNeighbours(FbxMeshTopology& topology, int32_t count) {
    Free();
    if (count < 1) return false;
    FbxResizeExact(mOffsets, count);
    topology.BuildClosingCornerCache();
    const int32_t edgeCount = topology.EdgeCount();
    bool valid = true;
    for (int32_t e = 0; e < edgeCount && valid; ++e) {
        int32_t a;
        int32_t b;
        topology.EdgePoints(e, a, b);
        // Every edge is checked before a value is written, so the fill pass below can index
        // without tests.
        valid = a >= 0 && a < count && b >= 0 && b < count;
        if (valid) {
            ++mOffsets[a];
            ++mOffsets[b];
        }
    }
    if (valid) {
        // Counts become start offsets; `filled` counts what each key holds so far.
        FbxDynArray<int32_t> filled;
        FbxResizeExact(filled, count);
        int32_t running = 0;
        for (int32_t c = 0; c < count; ++c) {
            const int32_t keyCount = mOffsets[c];
            mOffsets[c] = running;
            running += keyCount;
        }
        mValues.Resize(running);
        for (int32_t e = 0; e < edgeCount; ++e) {
            int32_t a;
            int32_t b;
            topology.EdgePoints(e, a, b);
            // Each edge is entered from both ends and nothing is merged, so an edge listed twice
            // gives its neighbours twice.
            mValues[mOffsets[a] + filled[a]++] = b;
            mValues[mOffsets[b] + filled[b]++] = a;
        }
    } else {
        Free();
    }
    topology.FreeClosingCornerCache();
    return valid;
}

void FbxDynArrayPair::BuildPointCorners(const FbxMesh* mesh) {
    if (!mesh) {
        Free();
        return;
    }
    BuildPointCorners(mesh->Topology(), mesh->ControlPointCount());
}

bool FbxDynArrayPair::BuildPointNeighbours(FbxMesh* mesh, int32_t count) {
    if (!mesh) {
        Free();
        return false;
    }
    return BuildPointNeighbours(mesh->Topology(), count);
}

int32_t FbxDynArrayPair::CountOf(int32_t i) const {
    const int32_t keys = mOffsets.Count();
    if (i < 0 || i >= keys) return 0;
    const int32_t end = i + 1 < keys ? mOffsets[i + 1] : mValues.Count();
    return end - mOffsets[i];
}

int32_t FbxDynArrayPair::ValueAt(int32_t i, int32_t j) const {
    // CountOf is 0 for a bad key, so this test also guards the offset read below.
    if (j < 0 || j >= CountOf(i)) return -1;
    return mValues[mOffsets[i] + j];
}

}  // namespace vuvuvu
