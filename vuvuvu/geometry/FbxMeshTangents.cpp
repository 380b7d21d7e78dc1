// Tangent frames of a mesh from its normals and UV sets: a frame per triangle (per
// fan triangle of larger polygons), then the corners of each control point that
// share a normal, a UV and a handedness averaged into one frame.

#include <algorithm>
#include <cmath>

#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"

namespace vuvuvu {

namespace {

constexpr double kSameTangentNormal = 1e-6;
constexpr double kFlatUV = 1e-6;

FbxVec4 Normalised(FbxVec4 vector) {
    vector.Normalise3();
    return vector;
}

}  // namespace

void ComputeTriangleTangentFrame(FbxVec4 tangents[3], FbxVec4 binormals[3], const FbxVec4 positions[3],
                                 const FbxVec4 normals[3], const FbxVec2d uvs[3]) {
    FbxVec4 tangent;
    FbxVec4 binormal;
    for (int axis = 0; axis < 3; ++axis) {
        const FbxVec4 e1{positions[1][axis] - positions[0][axis], uvs[1][0] - uvs[0][0],
                         uvs[1][1] - uvs[0][1], 0};
        const FbxVec4 e2{positions[2][axis] - positions[0][axis], uvs[2][0] - uvs[0][0],
                         uvs[2][1] - uvs[0][1], 0};
        FbxVec4 c = Normalised(e1.Cross3(e2));
        // A triangle flat in UV space gives no direction; 1 keeps the division finite.
        if (std::fabs(c[0]) <= kFlatUV) c[0] = 1.0;
        tangent[axis] = -c[1] / c[0];
        binormal[axis] = -c[2] / c[0];
    }
    double handedness = 0.0;
    for (int i = 0; i < 3; ++i) {
        const FbxVec4& normal = normals[i];
        tangents[i] = Normalised(tangent.Difference(normal.Scaled(tangent.Dot3(normal))));
        handedness += tangents[i].Cross3(binormal).Dot3(normal);
    }
    for (int i = 0; i < 3; ++i) {
        tangents[i][3] = handedness >= 0.0 ? 1.0 : -1.0;
        binormals[i] = Normalised(normals[i].Cross3(tangents[i]));
        if (handedness < 0.0) {
            for (int c = 0; c < 3; ++c) binormals[i][c] = -binormals[i][c];
        }
        binormals[i][3] = 1.0;
    }
}

namespace {

struct FbxTangentCornerRecord {
    bool pending;
    int32_t group;
    int32_t polygon;
    int32_t polygonVertex;
    int32_t uvIndex;
    int32_t controlPoint;
    FbxVec4 normal;
    FbxVec4 tangent;
    FbxVec4 binormal;
};

bool SameGroupKey(const FbxTangentCornerRecord& a, const FbxTangentCornerRecord& b, bool mergeHandedness) {
    if (a.uvIndex != b.uvIndex) return false;
    if (!mergeHandedness && a.tangent[3] != b.tangent[3]) return false;
    for (int c = 0; c < 4; ++c) {
        if (!(std::fabs(a.normal[c] - b.normal[c]) <= kSameTangentNormal)) return false;
    }
    return true;
}

// Orders the records of one point by UV index, handedness (unless merged), then
// normal, so records that could share a group lie near each other.
struct RecordOrder {
    const FbxTangentCornerRecord* records;
    bool mergeHandedness;

    bool operator()(int32_t a, int32_t b) const {
        const FbxTangentCornerRecord& ra = records[a];
        const FbxTangentCornerRecord& rb = records[b];
        if (ra.uvIndex != rb.uvIndex) return ra.uvIndex < rb.uvIndex;
        if (!mergeHandedness && ra.tangent[3] != rb.tangent[3]) return ra.tangent[3] < rb.tangent[3];
        for (int c = 0; c < 4; ++c) {
            if (ra.normal[c] != rb.normal[c]) return ra.normal[c] < rb.normal[c];
        }
        return a < b;
    }
};

bool HasNaN(const FbxVec4& v) {
    return std::isnan(v[0]) || std::isnan(v[1]) || std::isnan(v[2]) || std::isnan(v[3]);
}

bool SameKey(const FbxTangentCornerRecord& a, const FbxTangentCornerRecord& b, bool mergeHandedness) {
    return a.uvIndex == b.uvIndex && (mergeHandedness || a.tangent[3] == b.tangent[3]) &&
           a.normal[0] == b.normal[0] && a.normal[1] == b.normal[1] && a.normal[2] == b.normal[2] &&
           a.normal[3] == b.normal[3];
}

// Gives each record of one point (records[list[0..count)], in creation order) its
// group: a record joins the group of the last earlier record it matches, or starts
// a group. Taking each record in turn and pulling every later match into its group
// ends the same way, but costs every pair. Sorted, records of exactly equal key form
// runs in creation order, and a run can only match runs of the same UV index and
// handedness whose normal's x lies within the tolerance, so thousands of corners
// sharing a frame cost a sort.
void GroupRecords(FbxTangentCornerRecord* records, const int32_t* list, int32_t count, bool mergeHandedness,
                  int32_t& nextGroup, FbxDynArray<int32_t>& order, FbxDynArray<int32_t>& lastMatch) {
    FbxResizeExact(lastMatch, count);
    for (int32_t i = 0; i < count; ++i) lastMatch[i] = -1;
    // Positions in the point's list; NaN normals match nothing and stay out.
    order.Resize(0, true);
    for (int32_t i = 0; i < count; ++i) {
        if (!HasNaN(records[list[i]].normal)) order.Append(i);
    }
    const int32_t sorted = order.Count();
    const RecordOrder less{records, mergeHandedness};
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return less(list[a], list[b]); });
    auto recordAt = [&](int32_t s) -> const FbxTangentCornerRecord& { return records[list[order[s]]]; };
    FbxDynArray<int32_t> runStarts;
    for (int32_t s = 0; s < sorted; ++s) {
        if (s > 0 && SameKey(recordAt(s), recordAt(s - 1), mergeHandedness)) {
            lastMatch[order[s]] = order[s - 1];
        } else {
            runStarts.Append(s);
        }
    }
    const int32_t runCount = runStarts.Count();
    auto runEnd = [&](int32_t r) { return r + 1 < runCount ? runStarts[r + 1] : sorted; };
    // Every member of run `to` takes the last member of run `from` before it.
    auto link = [&](int32_t to, int32_t from) {
        const int32_t* fromBegin = order.Data() + runStarts[from];
        const int32_t* fromEnd = order.Data() + runEnd(from);
        for (int32_t s = runStarts[to]; s < runEnd(to); ++s) {
            const int32_t* after = std::lower_bound(fromBegin, fromEnd, order[s]);
            if (after != fromBegin) lastMatch[order[s]] = std::max(lastMatch[order[s]], *(after - 1));
        }
    };
    for (int32_t r = 0; r < runCount; ++r) {
        const FbxTangentCornerRecord& first = recordAt(runStarts[r]);
        for (int32_t u = r + 1; u < runCount; ++u) {
            const FbxTangentCornerRecord& other = recordAt(runStarts[u]);
            if (other.uvIndex != first.uvIndex || (!mergeHandedness && other.tangent[3] != first.tangent[3]))
                break;
            if (other.normal[0] - first.normal[0] > kSameTangentNormal) break;
            if (!SameGroupKey(first, other, mergeHandedness)) continue;
            link(r, u);
            link(u, r);
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        FbxTangentCornerRecord& record = records[list[i]];
        record.group = lastMatch[i] >= 0 ? records[list[lastMatch[i]]].group : nextGroup++;
    }
}

}  // namespace

bool FbxMesh::GenerateTangentsForUVSet(FbxLayerChannelUV* uvSet, int32_t layerIndex, bool overwrite,
                                       bool mergeHandedness) {
    const FbxGeometryLayer* layer = LayerAt(0);
    if (!layer || !layer->GetNormalChannel() || !uvSet) return false;
    if (!overwrite && layer->GetTangentChannel()) return true;

    const int32_t polygonCount = CountPolygons();
    const int32_t cornerCount = PolygonVertexCount();
    const int32_t pointCount = ControlPointCount();
    const int32_t* corners = PolygonVertexData();
    for (int32_t i = 0; i < cornerCount; ++i) {
        if (corners[i] < 0) return false;
    }
    const char* uvName = uvSet->GetName().Text();

    // One record per corner of a polygon of three or more corners, kept at the
    // corner's index; hasRecord tells which.
    FbxDynArray<FbxTangentCornerRecord> records;
    FbxDynArray<uint8_t> hasRecord;
    if (!FbxResizeExact(records, cornerCount) || !FbxResizeExact(hasRecord, cornerCount)) return false;
    FbxDynArray<FbxVec4> normals;
    FbxDynArray<FbxVec4> positions;
    FbxDynArray<FbxVec2d> uvs;
    for (int32_t p = 0; p < polygonCount; ++p) {
        const int32_t start = PolygonStart(p);
        const int32_t size = PolygonSize(p);
        if (size < 3) continue;
        FbxResizeExact(normals, size);
        FbxResizeExact(positions, size);
        FbxResizeExact(uvs, size);
        for (int32_t k = 0; k < size; ++k) {
            FbxTangentCornerRecord& record = records[start + k];
            record.pending = true;
            record.group = -1;
            record.polygon = p;
            record.polygonVertex = start + k;
            ElementIndexAtCorner(uvSet, p, k, record.uvIndex);
            record.controlPoint = corners[start + k];
            if (!CornerNormal(p, k, record.normal)) record.normal = FbxVec4();
            normals[k] = record.normal;
            positions[k] = ControlPointAt(record.controlPoint);
            bool unmapped = false;
            if (!CornerUVByName(p, k, uvName, uvs[k], unmapped) || unmapped) uvs[k] = FbxVec2d();
        }
        // Fan triangles (0, t + 1, t + 2): corners 0 and 1 take the first one's
        // frame, corner t + 2 that of triangle t. A triangle is its own only fan.
        for (int32_t t = 0; t + 2 < size; ++t) {
            const int32_t fan[3] = {0, t + 1, t + 2};
            const FbxVec4 triPositions[3] = {positions[fan[0]], positions[fan[1]], positions[fan[2]]};
            const FbxVec4 triNormals[3] = {normals[fan[0]], normals[fan[1]], normals[fan[2]]};
            const FbxVec2d triUVs[3] = {uvs[fan[0]], uvs[fan[1]], uvs[fan[2]]};
            FbxVec4 tangents[3];
            FbxVec4 binormals[3];
            ComputeTriangleTangentFrame(tangents, binormals, triPositions, triNormals, triUVs);
            for (int v = t == 0 ? 0 : 2; v < 3; ++v) {
                records[start + fan[v]].tangent = tangents[v];
                records[start + fan[v]].binormal = binormals[v];
            }
        }
        for (int32_t k = 0; k < size; ++k) hasRecord[start + k] = corners[start + k] < pointCount ? 1 : 0;
    }

    // The target layer is settled first, so the tangents and binormals land in the
    // same one even when it has to be appended.
    int32_t target = layerIndex;
    if (!LayerAt(target)) target = AppendLayer();
    if (target < 0) return false;
    InitTangentChannel(cornerCount, target, uvName);
    InitBinormalChannel(cornerCount, target, uvName);
    FbxGeometryLayer* targetLayer = LayerAt(target);
    FbxLayerChannel* tangentElement = targetLayer->GetTangentChannel();
    FbxLayerChannel* binormalElement = targetLayer->GetBinormalChannel();
    if (!tangentElement || !binormalElement) return false;
    // Items are per corner, even when there are as many corners as control points.
    tangentElement->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    binormalElement->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    if (cornerCount == 0) return true;

    // Per control point, its records in creation order (increasing corner).
    FbxDynArray<int32_t> offsets;
    FbxDynArray<int32_t> lists;
    if (!FbxResizeExact(offsets, pointCount + 1)) return false;
    for (int32_t i = 0; i < cornerCount; ++i) {
        if (hasRecord[i]) ++offsets[corners[i] + 1];
    }
    for (int32_t c = 0; c < pointCount; ++c) offsets[c + 1] += offsets[c];
    if (!FbxResizeExact(lists, std::max(offsets[pointCount], 1))) return false;
    {
        FbxDynArray<int32_t> filled;
        FbxResizeExact(filled, pointCount);
        for (int32_t i = 0; i < cornerCount; ++i) {
            if (hasRecord[i]) lists[offsets[corners[i]] + filled[corners[i]]++] = i;
        }
    }

    FbxLayerChannelArray& tangentArray = tangentElement->GetDirectArray();
    FbxLayerChannelArray& binormalArray = binormalElement->GetDirectArray();
    void* tangentBuffer = tangentArray.GetBuffer(FbxLayerChannelArray::eReadWrite);
    void* binormalBuffer =
        tangentBuffer ? binormalArray.GetBuffer(FbxLayerChannelArray::eReadWrite) : nullptr;
    if (!binormalBuffer) {
        if (tangentBuffer) tangentArray.ReleaseBuffer(tangentBuffer);
        return false;
    }
    auto* tangentItems = static_cast<FbxVec4*>(tangentBuffer);
    auto* binormalItems = static_cast<FbxVec4*>(binormalBuffer);

    FbxDynArray<int32_t> order;
    FbxDynArray<int32_t> lastMatch;
    FbxDynArray<int32_t> groupFirst;
    int32_t nextGroup = 0;
    for (int32_t c = 0; c < pointCount; ++c) {
        const int32_t* list = lists.Data() + offsets[c];
        const int32_t count = offsets[c + 1] - offsets[c];
        if (count == 0) continue;
        const int32_t firstGroup = nextGroup;
        GroupRecords(records.Data(), list, count, mergeHandedness, nextGroup, order, lastMatch);
        // A group's sums run over its records in list order, starting at its first.
        FbxResizeExact(groupFirst, nextGroup - firstGroup);
        for (int32_t g = 0; g < nextGroup - firstGroup; ++g) groupFirst[g] = -1;
        FbxDynArray<FbxVec4> tangentSums;
        FbxDynArray<FbxVec4> binormalSums;
        FbxResizeExact(tangentSums, nextGroup - firstGroup);
        FbxResizeExact(binormalSums, nextGroup - firstGroup);
        for (int32_t i = 0; i < count; ++i) {
            FbxTangentCornerRecord& record = records[list[i]];
            const int32_t g = record.group - firstGroup;
            tangentSums[g].AddInPlace(record.tangent);
            binormalSums[g].AddInPlace(record.binormal);
            record.pending = groupFirst[g] < 0;
            if (groupFirst[g] < 0) groupFirst[g] = i;
        }
        for (int32_t g = 0; g < nextGroup - firstGroup; ++g) {
            FbxVec4& tangent = tangentSums[g];
            FbxVec4& binormal = binormalSums[g];
            tangent.Normalise3();
            binormal.Normalise3();
            tangent[3] = tangent[3] >= 0.0 ? 1.0 : -1.0;
            binormal[3] = binormal[3] >= 0.0 ? 1.0 : -1.0;
        }
        for (int32_t i = 0; i < count; ++i) {
            const FbxTangentCornerRecord& record = records[list[i]];
            const int32_t g = record.group - firstGroup;
            tangentItems[record.polygonVertex] = tangentSums[g];
            binormalItems[record.polygonVertex] = binormalSums[g];
        }
    }
    binormalArray.ReleaseBuffer(binormalBuffer);
    tangentArray.ReleaseBuffer(tangentBuffer);
    return true;
}

bool FbxMesh::GenerateTangents(bool overwrite, bool mergeHandedness) {
    const int32_t layerCount = LayerCount();
    if (layerCount == 0) return false;
    bool result = false;
    for (int32_t l = 0; l < layerCount; ++l) {
        const FbxGeometryLayer* layer = LayerAt(l);
        for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
            FbxLayerChannelUV* uvSet = layer->GetUVSetOfType(kind);
            if (!uvSet) continue;
            result = GenerateTangentsForUVSet(uvSet, l, overwrite, mergeHandedness);
            if (!result) break;
        }
    }
    return result;
}

}  // namespace vuvuvu
