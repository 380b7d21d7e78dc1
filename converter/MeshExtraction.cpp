#include "converter/MeshExtraction.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractionError.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshBytes.h"
#include "converter/SharedVertexTable.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/memory/FbxMemoryAccount.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace tarvik {

namespace {

using vuvuvu::FbxAffineMatrix;
using vuvuvu::FbxLayerChannel;
using vuvuvu::FbxLayerMappingMode;
using vuvuvu::FbxLayerReferenceMode;
using vuvuvu::FbxMesh;
using vuvuvu::FbxVec4;

// The four bone slots one control point's influences fill.
struct InfluenceSlots {
    int32_t boneIndex[4] = {-1, -1, -1, -1};
    float boneWeight[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The control points the pass reads: the first three corners of each polygon of
// three or more. A mesh may carry far more points than its polygons name: when it
// has more points than corners to take, each used point is numbered by its rank
// among them, so that the lists kept per point hold the used ones only. Otherwise
// (and when every point is used) a point is its own number and the lists stay
// within a few times what the corners take.
class UsedPoints {
public:
    UsedPoints(const FbxMesh& mesh, int32_t pointCount) {
        const int32_t polygonCount = mesh.CountPolygons();
        const vuvuvu::FbxPolygonRecord* polygons = mesh.PolygonData();
        const int32_t* corners = mesh.PolygonVertexData();
        const int32_t cornerCount = mesh.PolygonVertexCount();
        for (int32_t p = 0; p < polygonCount; ++p) {
            const vuvuvu::FbxPolygonRecord& polygon = polygons[p];
            if (polygon.size < 3) continue;
            if (polygon.start < 0 || polygon.start > cornerCount - 3)
                throw ExtractionError("a polygon lies outside its corners");
            ++mTriangles;
        }
        mCount = pointCount;
        mAll = true;
        if (int64_t{pointCount} <= 3 * int64_t{mTriangles}) return;
        const size_t words = (size_t(pointCount) + 63) / 64;
        mBits.assign(words, 0);
        for (int32_t p = 0; p < polygonCount; ++p) {
            const vuvuvu::FbxPolygonRecord& polygon = polygons[p];
            if (polygon.size < 3) continue;
            for (int32_t j = 0; j < 3; ++j) {
                const auto point = uint32_t(corners[polygon.start + j]);
                mBits[point / 64] |= uint64_t{1} << (point % 64);
            }
        }
        mRanks = LargeList<int32_t>(words);
        mCount = 0;
        for (size_t w = 0; w < words; ++w) {
            mRanks[w] = mCount;
            mCount += std::popcount(mBits[w]);
        }
        mAll = mCount == pointCount;
        if (mAll) {
            mBits = LargeList<uint64_t>();
            mRanks = LargeList<int32_t>();
        }
    }

    // The most bits and counts a mesh of this many points takes while its pass lasts.
    static uint64_t BytesFor(int32_t pointCount) {
        const uint64_t words = (uint64_t(pointCount) + 63) / 64;
        return words * (sizeof(uint64_t) + sizeof(int32_t));
    }

    // Polygons the pass takes a triangle from.
    int32_t Triangles() const { return mTriangles; }
    int32_t Count() const { return mCount; }
    bool All() const { return mAll; }
    // The number of a point, -1 for one not used. The callers' loops test All()
    // once themselves and ask this only when some points go unused.
    int32_t RankOf(int32_t point) const {
        const uint64_t word = mBits[size_t(point) / 64];
        if ((word >> (point % 64) & 1) == 0) return -1;
        return mRanks[size_t(point) / 64] + std::popcount(word & ((uint64_t{1} << (point % 64)) - 1));
    }

private:
    bool mAll = false;
    int32_t mCount = 0;
    int32_t mTriangles = 0;
    LargeList<uint64_t> mBits;
    LargeList<int32_t> mRanks;  // per word, the used points before it
};

// One layer element (a UV set or normals) read per corner: the element index is the
// control point or the corner, and items come directly or through the index array.
// Items are `Width` doubles; an element absent from the mesh reads as zeros.
template <int Width>
class ElementReader {
public:
    ElementReader(FbxLayerChannel* element, const char* what) : mWhat(what) {
        if (!element) return;
        switch (element->GetMappingMode()) {
            case FbxLayerMappingMode::eByControlPoint:
                mByControlPoint = true;
                break;
            case FbxLayerMappingMode::eByPolygonVertex:
                break;
            default:
                // Raised at the first corner read: a mesh without polygons reads none.
                mProblem = "mapping mode not supported";
        }
        mPresent = true;
        mDirect = element->GetReferenceMode() == FbxLayerReferenceMode::eDirect;
        if (const auto* storage = element->GetDirectArray().GetStorage()) {
            if (storage->Count() > 0 && storage->ItemSize() != sizeof(double) * Width)
                mProblem = "value type not supported";
            mItems = reinterpret_cast<const unsigned char*>(storage->Items());
            mItemCount = storage->Count();
        }
        if (!mDirect) {
            if (const auto* storage = element->GetIndexArray().GetStorage()) {
                if (storage->Count() > 0 && storage->ItemSize() != sizeof(int32_t))
                    mProblem = "index type not supported";
                mIndexes = reinterpret_cast<const unsigned char*>(storage->Items());
                mIndexCount = storage->Count();
            }
        }
    }

    bool Present() const { return mPresent; }

    // The value for a corner; the values of an absent element are all 0.
    void Read(int32_t controlPoint, int32_t corner, double (&value)[Width]) const {
        std::memset(value, 0, sizeof(value));
        if (!mPresent) return;
        if (mProblem) Fail(mProblem);
        const int32_t element = mByControlPoint ? controlPoint : corner;
        int32_t item = element;
        if (!mDirect) {
            // A position outside the index array reads as index 0.
            item = 0;
            if (element < mIndexCount)
                std::memcpy(&item, mIndexes + size_t(element) * sizeof(int32_t), sizeof(item));
        }
        if (item >= mItemCount) Fail("index outside its values");
        // Only an index array can give a negative item: it reads as zeros.
        if (item < 0) return;
        std::memcpy(value, mItems + size_t(item) * sizeof(value), sizeof(value));
    }

private:
    [[noreturn]] void Fail(const char* problem) const {
        throw ExtractionError(std::string(mWhat) + ": " + problem);
    }

    const char* mWhat;
    bool mPresent = false;
    bool mByControlPoint = false;
    const char* mProblem = nullptr;
    bool mDirect = true;
    const unsigned char* mItems = nullptr;
    int32_t mItemCount = 0;
    const unsigned char* mIndexes = nullptr;
    int32_t mIndexCount = 0;
};

// The node's geometric transform, applied to positions as a point and to normals
// through the inverse transpose of its 3 x 3 block, each normal keeping its length.
class GeometricTransform {
public:
    explicit GeometricTransform(const vuvuvu::FbxNode* node) {
        if (node) {
            const auto set = vuvuvu::FbxNodePivotSets::SourceSet;
            mPoint =
                FbxAffineMatrix::FromTRS(node->PivotGeometricTranslation(set),
                                         node->PivotGeometricRotation(set), node->PivotGeometricScaling(set));
        }
        mBlockIsIdentity = true;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (mPoint.ElementAt(r, c) != (r == c ? 1.0 : 0.0)) mBlockIsIdentity = false;
        // A singular block inverts to the identity.
        if (!mBlockIsIdentity) mNormal = mPoint.Inverse().Transposed();
    }

    FbxVec4 Point(const FbxVec4& point) const { return mPoint.TransformPoint(point); }

    void Normal(double (&normal)[4]) const {
        if (mBlockIsIdentity) return;
        double turned[3];
        for (int c = 0; c < 3; ++c)
            turned[c] = normal[0] * mNormal.ElementAt(0, c) + normal[1] * mNormal.ElementAt(1, c) +
                        normal[2] * mNormal.ElementAt(2, c);
        const double before =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        const double after = std::sqrt(turned[0] * turned[0] + turned[1] * turned[1] + turned[2] * turned[2]);
        const double scale = after > 0.0 ? before / after : 0.0;
        for (int c = 0; c < 3; ++c) normal[c] = turned[c] * scale;
    }

private:
    FbxAffineMatrix mPoint;
    FbxAffineMatrix mNormal;
    bool mBlockIsIdentity = true;
};

// Normals given directly, taken from a mesh whose pass consumes it: each item is
// turned, in the items' own block, into the three floats a record takes, and the
// block shrinks to 12 of its 32 bytes per item before the vertex lists grow. A
// mesh's normals are the largest array the pass holds beside those lists.
class TakenNormals {
public:
    // Nothing taken (Taken() false) unless there is an element that maps by control
    // point or by polygon vertex, directly, with items of four doubles.
    TakenNormals(FbxLayerChannel* element, const GeometricTransform& transform) {
        if (!element || element->GetReferenceMode() != FbxLayerReferenceMode::eDirect) return;
        const FbxLayerMappingMode mapping = element->GetMappingMode();
        if (mapping != FbxLayerMappingMode::eByControlPoint &&
            mapping != FbxLayerMappingMode::eByPolygonVertex)
            return;
        vuvuvu::FbxLayerChannelArray& direct = element->GetDirectArray();
        const auto* storage = direct.GetStorage();
        if (!storage || storage->Count() == 0 || storage->ItemSize() != sizeof(double) * 4) return;
        mItems = vuvuvu::FbxMakeOwned<vuvuvu::FbxLayerChannelArray>(direct.GetValueType());
        if (!mItems->SwapItems(direct)) {
            mItems.reset();
            return;
        }
        mByControlPoint = mapping == FbxLayerMappingMode::eByControlPoint;
        uint8_t* bytes = mItems->GetStorage()->Items();
        mCount = mItems->GetStorage()->Count();
        // Item i is read before its floats are written at 12 i, which never reaches
        // an item not yet read.
        for (int32_t i = 0; i < mCount; ++i) {
            double normal[4];
            std::memcpy(normal, bytes + size_t(i) * sizeof(normal), sizeof(normal));
            transform.Normal(normal);
            const float turned[3] = {static_cast<float>(-normal[0]), static_cast<float>(normal[1]),
                                     static_cast<float>(normal[2])};
            std::memcpy(bytes + size_t(i) * sizeof(turned), turned, sizeof(turned));
        }
        try {
            mItems->ReallocItems(int32_t((int64_t{mCount} * 12 + 31) / 32), true);
        } catch (const std::bad_alloc&) {
            // The block stays whole.
        }
        mFloats = mItems->GetStorage()->Items();
    }

    bool Taken() const { return mFloats != nullptr; }

    void Read(int32_t controlPoint, int32_t corner, float (&normal)[3]) const {
        const int32_t item = mByControlPoint ? controlPoint : corner;
        if (item >= mCount) throw ExtractionError("normals: index outside its values");
        std::memcpy(normal, mFloats + size_t(item) * sizeof(normal), sizeof(normal));
    }

private:
    vuvuvu::FbxOwned<vuvuvu::FbxLayerChannelArray> mItems;
    const uint8_t* mFloats = nullptr;
    int32_t mCount = 0;
    bool mByControlPoint = false;
};

// Each used control point's slots from every skin, cluster and entry in that order:
// an entry takes the first slot whose weight is 0 and is dropped when none is left.
LargeList<InfluenceSlots> GatherPointInfluences(const ConversionContext& context, const FbxMesh& mesh,
                                                int32_t pointCount, const UsedPoints& used) {
    LargeList<InfluenceSlots> points(static_cast<size_t>(used.Count()));
    const bool all = used.All();
    const int32_t skinCount = mesh.DeformerCountOfType(vuvuvu::FbxDeformer::eSkin);
    for (int32_t s = 0; s < skinCount; ++s) {
        const auto* skin =
            static_cast<const vuvuvu::FbxSkin*>(mesh.DeformerOfType(s, vuvuvu::FbxDeformer::eSkin));
        if (!skin) continue;
        ForEachClusterBone(context, *skin, [&](const vuvuvu::FbxCluster& cluster, int32_t bone) {
            const int32_t entryCount = cluster.GetControlPointIndexCount();
            const int32_t* indexes = cluster.GetControlPointIndexData();
            const double* weights = cluster.GetControlPointWeightData();
            for (int32_t e = 0; e < entryCount; ++e) {
                // The readers leave cluster indexes unchecked.
                if (indexes[e] < 0 || indexes[e] >= pointCount) continue;
                const int32_t slot = all ? indexes[e] : used.RankOf(indexes[e]);
                if (slot < 0) continue;
                InfluenceSlots& slots = points[size_t(slot)];
                for (int k = 0; k < 4; ++k) {
                    if (slots.boneWeight[k] == 0.0f) {
                        slots.boneIndex[k] = bone;
                        slots.boneWeight[k] = static_cast<float>(weights[e]);
                        break;
                    }
                }
            }
        });
    }
    return points;
}

// The account the pass spends from, and the run's line where one is open over it.
struct PassMemory {
    vuvuvu::FbxMemoryAccount& account;
    const vuvuvu::FbxMemoryLine* line = nullptr;

    bool LineCounts() const { return line && line->IsOpen(); }
    // Where the line holds the heap, a list's block of a megabyte or more is mapped by
    // itself and counted as its items fill it: room it never fills costs address
    // space only. A list of this many bytes then gets room for the most it may take,
    // so that it never moves (the old and the new block held at once); a smaller one
    // the room it most likely takes, as the large pages a block counted so may hold
    // past its items (up to three) would weigh more than the room saved.
    bool RoomIsFreeFor(uint64_t bytes) const {
        return bytes >= kRoomyListBytes && LineCounts() && vuvuvu::FbxHeapHeldToLines();
    }
    static constexpr uint64_t kRoomyListBytes = uint64_t{16} << 20;
    // No list passes what the line can hold.
    size_t MostRecords() const {
        return LineCounts() ? size_t(line->Limit()) / sizeof(ModelVertex) + 1 : SIZE_MAX;
    }
};

// Spends the bytes from the account, or ends the pass when it has no room. Under an
// open line the account starts from what the line counts live first: what the pass
// frees within a mesh reaches the line at once, the account only once the mesh is
// done, so that only a block the line would refuse too is refused.
void Spend(PassMemory memory, uint64_t bytes) {
    if (memory.LineCounts()) memory.account.Reset(memory.account.Limit(), memory.line->Live());
    if (bytes > uint64_t(INT64_MAX) || !memory.account.Spend(int64_t(bytes)))
        throw ExtractionError("model past the memory the file allows", true);
}

void Refund(PassMemory memory, uint64_t bytes) {
    memory.account.Refund(bytes > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(bytes));
}

// Bytes the account lends the pass for a scope: spent when the scope begins,
// refunded when it ends.
class LentBytes {
public:
    LentBytes(PassMemory memory, uint64_t bytes) : mMemory(memory), mBytes(bytes) { Spend(memory, bytes); }
    ~LentBytes() { Refund(mMemory, mBytes); }
    LentBytes(const LentBytes&) = delete;
    LentBytes& operator=(const LentBytes&) = delete;

private:
    PassMemory mMemory;
    uint64_t mBytes;
};

// The bytes a list's new block of `items` holds as it is made, beside the old one
// until the items have moved: under the line, the items moved (the line counts the
// rest as they fill it, and refuses there what does not fit); without it, the whole
// block, the account being all that bounds the pass.
template <typename T>
uint64_t NewBlockBytes(const LargeList<T>& list, size_t items, PassMemory memory) {
    return uint64_t(memory.LineCounts() ? list.size() : items) * sizeof(T);
}

// Room for `items` in the list, its new block spent before it is made.
template <typename T>
void ReserveSpent(LargeList<T>& list, size_t items, PassMemory memory) {
    if (items <= list.capacity()) return;
    const uint64_t before = uint64_t(list.capacity()) * sizeof(T);
    Spend(memory, NewBlockBytes(list, items, memory));
    list.reserve(items);
    Refund(memory, before);
}

// The table's search, with what it may grow by spent first: the slots when it
// would grow, the vertex list's next block when it is full. Whatever did not grow
// is given back.
int32_t FindOrAppendSpent(SharedVertexTable& table, LargeList<ModelVertex>& vertices,
                          const ModelVertex& candidate, SharedVertexTable::Probe probe, PassMemory memory) {
    // Mostly neither grows.
    if (vertices.size() != vertices.capacity() && !table.GrowsOnFind(probe))
        return table.FindOrAppend(vertices, candidate, probe);
    const uint64_t slotsBefore = table.Bytes();
    const uint64_t slotsAfter = table.BytesAfterFind(probe);
    const size_t capacity = vertices.capacity();
    // The block a full list takes next, as it grows by itself.
    const uint64_t listAfter =
        vertices.size() == capacity ? NewBlockBytes(vertices, std::max<size_t>(1, 2 * capacity), memory) : 0;
    const uint64_t slotsGrowth = slotsAfter != slotsBefore ? slotsAfter : 0;
    Spend(memory, slotsGrowth + listAfter);
    const int32_t record = table.FindOrAppend(vertices, candidate, probe);
    Refund(memory, slotsGrowth != 0 ? slotsBefore : 0);
    if (listAfter != 0)
        Refund(memory,
               vertices.capacity() != capacity ? uint64_t(capacity) * sizeof(ModelVertex) : listAfter);
    return record;
}

void ReserveTableSpent(SharedVertexTable& table, size_t records, PassMemory memory) {
    const uint64_t before = table.Bytes();
    const uint64_t after = table.BytesAfterReserve(records);
    if (after == before) return;
    Spend(memory, after);
    table.Reserve(records);
    Refund(memory, before);
}

// The room a mesh's corners take in the lists, as the corner pass bounds them: an
// index per corner of each polygon of three or more; records no more than those
// corners, and most likely no more than twice the control points.
struct MeshRoom {
    MeshRoom() = default;
    explicit MeshRoom(const FbxMesh& mesh) {
        const int32_t polygonCount = mesh.CountPolygons();
        const vuvuvu::FbxPolygonRecord* polygons = mesh.PolygonData();
        for (int32_t p = 0; p < polygonCount; ++p) indices += polygons[p].size >= 3 ? 3 : 0;
        records = std::min(indices, size_t(std::max(mesh.ControlPointCount(), 0)) * 2);
    }
    size_t indices = 0;
    size_t records = 0;
};

// Room for `more` records past the list's, but no more than the line can hold.
size_t RecordRoom(const LargeList<ModelVertex>& vertices, size_t more, PassMemory memory) {
    return std::max(vertices.size(), std::min(vertices.size() + more, memory.MostRecords()));
}

// Room for `needed` items, grown by at least a quarter but to no more than `most`
// items, and none past INT32_MAX: the pass ends with "model too large" first.
template <typename T>
void GrowSpent(LargeList<T>& list, size_t needed, size_t most, PassMemory memory) {
    constexpr size_t kMostItems = size_t(INT32_MAX);
    needed = std::min(needed, kMostItems);
    if (needed <= list.capacity()) return;
    const size_t grown = std::min(list.capacity() + list.capacity() / 4, std::min(most, kMostItems));
    ReserveSpent(list, std::max(needed, grown), memory);
}

}  // namespace

int32_t ExtractMeshCorners(ConversionContext& context, FbxMesh& mesh, SharedVertexTable& table,
                           MeshArrays arrays, vuvuvu::FbxMemoryAccount& account) {
    if (mesh.FirstCornerOutOfRange() >= 0) throw ExtractionError("a polygon corner names no control point");
    // The run's line holds over the run's account only.
    const PassMemory memory{account, &account == &context.memory ? context.memoryLine : nullptr};
    const bool consumed = arrays == MeshArrays::eConsumed;
    const GeometricTransform transform(mesh.GetNode(0));
    const ElementReader<2> uvs(mesh.UVChannelAt(0), "texture coordinates");

    // A control point shared by several corners is transformed once.
    const int32_t pointCount = mesh.ControlPointCount();
    const LentBytes usedBits(memory, UsedPoints::BytesFor(pointCount));
    const UsedPoints used(mesh, pointCount);
    const LentBytes positionList(memory, uint64_t(used.Count()) * 3 * sizeof(float));
    const FbxVec4* points = mesh.ControlPoints();
    LargeList<float> positions(size_t(used.Count()) * 3);
    const bool allUsed = used.All();
    for (int32_t i = 0; i < pointCount; ++i) {
        const int32_t slot = allUsed ? i : used.RankOf(i);
        if (slot < 0) continue;
        const FbxVec4 q = transform.Point(points[i]);
        positions[size_t(slot) * 3 + 0] = static_cast<float>(-q[0]);
        positions[size_t(slot) * 3 + 1] = static_cast<float>(q[1]);
        positions[size_t(slot) * 3 + 2] = static_cast<float>(q[2]);
    }
    if (consumed) mesh.ResetControlPoints(0);

    // Taken before the lists below are made, so that their room is what the
    // normals gave back.
    const TakenNormals taken(consumed ? mesh.NormalChannelAt(0) : nullptr, transform);
    const bool normalsTaken = taken.Taken();
    // The other lists of the used points are made once the points and normals gave
    // back their room, and spent then: spent with the positions, they would be
    // refused room that is there by the time they are made.
    const LentBytes pointLists(memory, uint64_t(used.Count()) * (sizeof(InfluenceSlots) + sizeof(int32_t)));
    const ElementReader<4> normals(normalsTaken ? nullptr : mesh.NormalChannelAt(0), "normals");
    const LargeList<InfluenceSlots> influences = GatherPointInfluences(context, mesh, pointCount, used);

    const int32_t polygonCount = mesh.CountPolygons();
    const vuvuvu::FbxPolygonRecord* polygons = mesh.PolygonData();
    const int32_t* corners = mesh.PolygonVertexData();
    // Room up front: growing the lists by doubling would copy them and touch twice
    // their memory. Every corner taken takes an index; records are bounded by those
    // corners, and, unless that room costs nothing, by twice the used points so that the
    // room stays near the mesh's own size.
    const size_t cornerBound = size_t(used.Triangles()) * 3;
    ReserveSpent(context.indices, context.indices.size() + cornerBound, memory);
    const size_t recordBound = memory.RoomIsFreeFor(uint64_t(cornerBound) * sizeof(ModelVertex))
                                   ? cornerBound
                                   : std::min(cornerBound, size_t(used.Count()) * 2);
    ReserveSpent(context.vertices, RecordRoom(context.vertices, recordBound, memory), memory);
    // Records are mostly one per used control point: the table gets room for them at
    // once instead of growing through every size below.
    ReserveTableSpent(table, std::min(cornerBound, size_t(used.Count())), memory);
    // The record each used control point last took: most corners equal it and take
    // it without a probe of the table. Equal records are never made twice, so it is
    // the one the table would find. While a group is built, -2 - k stands for the
    // record group item k will get.
    LargeList<int32_t> lastRecord(size_t(used.Count()), -1);

    // Corners go through the table a group at a time: every candidate of the group is
    // hashed first, so the slots its probes start at are loaded while the others are
    // built, not waited for one by one.
    constexpr int32_t kGroupTriangles = 16;
    ModelVertex group[kGroupTriangles * 3];
    SharedVertexTable::Probe probes[kGroupTriangles * 3];
    int32_t groupSlots[kGroupTriangles * 3];
    // The record found before the table, -2 - k for item k's, or -1.
    int32_t known[kGroupTriangles * 3];
    int32_t groupRecords[kGroupTriangles * 3];
    int32_t triangles = 0;
    // The loop is made twice, so that a mesh using every point numbers its points
    // without a test per corner.
    auto takeCorners = [&](auto everyPointUsed) {
        for (int32_t p = 0; p < polygonCount;) {
            int32_t grouped = 0;
            for (; p < polygonCount && grouped < kGroupTriangles * 3; ++p) {
                const vuvuvu::FbxPolygonRecord& polygon = polygons[p];
                if (polygon.size < 3) continue;
                for (int32_t j = 0; j < 3; ++j, ++grouped) {
                    const int32_t corner = polygon.start + j;
                    const int32_t point = corners[corner];
                    const int32_t slot = decltype(everyPointUsed)::value ? point : used.RankOf(point);
                    ModelVertex& candidate = group[grouped];
                    std::memcpy(candidate.position, &positions[size_t(slot) * 3], sizeof(candidate.position));
                    double uv[2];
                    uvs.Read(point, corner, uv);
                    candidate.uv[0] = static_cast<float>(uv[0]);
                    candidate.uv[1] = 1.0f - static_cast<float>(uv[1]);
                    if (normalsTaken) {
                        taken.Read(point, corner, candidate.normal);
                    } else {
                        double normal[4];
                        normals.Read(point, corner, normal);
                        transform.Normal(normal);
                        candidate.normal[0] = static_cast<float>(-normal[0]);
                        candidate.normal[1] = static_cast<float>(normal[1]);
                        candidate.normal[2] = static_cast<float>(normal[2]);
                    }
                    const InfluenceSlots& slots = influences[size_t(slot)];
                    std::memcpy(candidate.boneIndex, slots.boneIndex, sizeof(slots.boneIndex));
                    std::memcpy(candidate.boneWeight, slots.boneWeight, sizeof(slots.boneWeight));
                    groupSlots[grouped] = slot;
                    const int32_t last = lastRecord[size_t(slot)];
                    if (last >= 0 ? SharedVertexTable::Same(context.vertices[size_t(last)], candidate)
                                  : last < -1 && SharedVertexTable::Same(group[-2 - last], candidate)) {
                        known[grouped] = last;
                    } else {
                        known[grouped] = -1;
                        probes[grouped] = table.Prepare(candidate);
                        lastRecord[size_t(slot)] = -2 - grouped;
                    }
                }
            }
            for (int32_t k = 0; k < grouped; k += 3) {
                if (context.indices.size() > size_t(INT32_MAX) - 4) throw ExtractionError("model too large");
                for (int32_t j = k; j < k + 3; ++j) {
                    int32_t record = known[j];
                    if (record == -1) {
                        record = FindOrAppendSpent(table, context.vertices, group[j], probes[j], memory);
                        lastRecord[size_t(groupSlots[j])] = record;
                    } else if (record < -1) {
                        record = groupRecords[-2 - record];
                    }
                    groupRecords[j] = record;
                    context.indices.push_back(record);
                }
                ++triangles;
            }
        }
    };
    if (allUsed) {
        takeCorners(std::true_type{});
    } else {
        takeCorners(std::false_type{});
    }
    return triangles;
}

void ExtractMeshes(ConversionContext& context, vuvuvu::FbxScene& scene, MeshArrays arrays) {
    const PassMemory pass{context.memory, context.memoryLine};
    SharedVertexTable table;
    const int32_t meshCount = vuvuvu::FbxCountSourcesOfClass(scene, FbxMesh::ClassId);
    // Room made mesh by mesh to the item would move all the earlier meshes' records
    // each time, a cost that grows with the square of the mesh count: the lists grow
    // by at least a quarter of their room instead, but never past what the meshes
    // still to come can take, so that the index list ends exactly full.
    LargeList<MeshRoom> rooms;
    rooms.reserve(size_t(std::max(meshCount, 0)));
    size_t indexRoom = 0;
    size_t recordRoom = 0;
    for (int32_t k = 0; k < meshCount; ++k) {
        const auto* mesh =
            static_cast<const FbxMesh*>(vuvuvu::FbxSourceOfClassAt(scene, FbxMesh::ClassId, k));
        rooms.push_back(mesh ? MeshRoom(*mesh) : MeshRoom());
        indexRoom += rooms.back().indices;
        recordRoom += rooms.back().records;
    }
    // Where the records' room for every corner costs nothing, both lists take all the
    // meshes' room at once, the records one per corner: neither moves, the indices
    // being moved mesh by mesh otherwise too.
    const bool atOnce = pass.RoomIsFreeFor(uint64_t(indexRoom) * sizeof(ModelVertex));
    if (atOnce) {
        for (MeshRoom& room : rooms) room.records = room.indices;
        recordRoom = indexRoom;
    }
    for (int32_t k = 0; k < meshCount; ++k) {
        auto* mesh = static_cast<FbxMesh*>(vuvuvu::FbxSourceOfClassAt(scene, FbxMesh::ClassId, k));
        if (!mesh) continue;
        const MeshRoom& room = rooms[size_t(k)];
        GrowSpent(context.indices, context.indices.size() + (atOnce ? indexRoom : room.indices),
                  context.indices.size() + indexRoom, pass);
        GrowSpent(context.vertices, RecordRoom(context.vertices, atOnce ? recordRoom : room.records, pass),
                  RecordRoom(context.vertices, recordRoom, pass), pass);
        indexRoom -= room.indices;
        recordRoom -= room.records;
        const int64_t meshBytes = MeshArrayBytes(*mesh);
        const int32_t triangles = ExtractMeshCorners(context, *mesh, table, arrays, context.memory);
        context.polygonCount += triangles;
        MeshEntry entry = FindMeshTexture(*mesh, k);
        entry.polygonCount = triangles;
        context.materials.InsertAbsent(entry.materialName, entry.textureName);
        context.meshes.push_back(std::move(entry));
        // Its material stays with its node; what the mesh holds itself is read no
        // more, and its bytes go back to the run's account.
        if (arrays == MeshArrays::eConsumed) {
            mesh->ResetContent();
            context.memory.Refund(meshBytes);
        }
    }
    context.meshCount = meshCount;
    context.vertexCount = static_cast<int32_t>(context.vertices.size());
}

void NormalizeVertexWeights(ConversionContext& context) {
    for (ModelVertex& vertex : context.vertices) {
        int32_t count = 0;
        while (count < 4 && vertex.boneIndex[count] != -1) ++count;
        vertex.influenceCount = count;
        float sum = 0.0f;
        for (int32_t k = 0; k < count; ++k) sum += vertex.boneWeight[k];
        // A NaN sum compares unequal too and divides.
        if (sum != 0.0f)
            for (int32_t k = 0; k < count; ++k) vertex.boneWeight[k] /= sum;
    }
}

}  // namespace tarvik
