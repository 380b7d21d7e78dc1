#pragma once
// Builds a mesh topology from polygons written as lists of control points, and
// reads its arrays back as vectors for comparison.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxMeshTopology.h"

namespace vuvuvu {

using Polygons = std::vector<std::vector<int32_t>>;

inline void BuildPolygons(FbxMeshTopology& topology, const Polygons& polygons) {
    for (const std::vector<int32_t>& polygon : polygons) {
        topology.StartPolygon(-1);
        for (int32_t point : polygon) topology.AppendPolygonVertex(point);
    }
}

inline std::vector<int32_t> ToVector(const FbxDynArray<int32_t>& array) {
    return std::vector<int32_t>(array.begin(), array.end());
}

inline std::vector<int32_t> ToVector(const int32_t* data, int32_t count) {
    return data ? std::vector<int32_t>(data, data + count) : std::vector<int32_t>();
}

inline void SetEdges(FbxMeshTopology& topology, std::initializer_list<int32_t> corners) {
    topology.ResizeEdges(static_cast<int32_t>(corners.size()));
    int32_t e = 0;
    for (int32_t corner : corners) topology.EdgeData()[e++] = corner;
}

}  // namespace vuvuvu
