// Edge smoothing (smooth or hard per edge) and polygon smoothing groups (a
// 32-bit mask per polygon) turned into each other. Triangulation changes the
// edges but keeps an old polygon's triangles together, so the groups survive it
// where the edge values would not.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxLayerValueCopier.h"
#include "vuvuvu/geomconv/internal/FbxReusableArray.h"
#include "vuvuvu/geomconv/internal/FbxSmoothingGroups.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu {
namespace {

bool IsMapped(FbxLayerChannel* element, FbxLayerMappingMode mapping) {
    return element && element->GetMappingMode() == mapping &&
           element->GetReferenceMode() == FbxLayerReferenceMode::eDirect;
}

// The mesh's edge tables, its edges built first when it has none; false when it
// still has none.
bool BuildTables(FbxMesh& mesh, FbxEdgePolygonTable& edgePolygons, FbxEdgePolygonTable& polygonEdges) {
    if (mesh.EdgeCount() == 0) mesh.RebuildEdges();
    if (mesh.EdgeCount() == 0) return false;
    mesh.BuildEdgePolygonTables(edgePolygons, polygonEdges);
    return true;
}

// The element's direct array replaced by the values, mapped as given.
void StoreValues(FbxLayerChannel& element, FbxLayerMappingMode mapping, const FbxDynArray<int32_t>& values) {
    FbxLayerChannelArray& direct = element.GetDirectArray();
    direct.Clear();
    element.SetMappingMode(mapping);
    if (!direct.ReallocItems(values.Count(), true) || values.Count() == 0) return;
    void* buffer = direct.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) return;
    std::memcpy(buffer, values.Data(), sizeof(int32_t) * size_t(values.Count()));
    direct.ReleaseBuffer(buffer);
}

// Each edge's polygons, as a range of the edge table.
class PolygonsOnTableEdges {
public:
    explicit PolygonsOnTableEdges(const FbxEdgePolygonTable& table)
        : mOffsets(table.offsets.Data()),
          mPolygons(table.values.Data()),
          mEdgeCount(table.offsets.Count() > 0 ? table.offsets.Count() - 1 : 0) {}
    // Calls visit with each entry on the edge but the polygon, in table order;
    // an edge not in the table has none.
    template <typename Visit>
    void ForEachOther(int32_t edge, int32_t polygon, Visit&& visit) const {
        if (uint32_t(edge) >= uint32_t(mEdgeCount)) return;
        for (const int32_t *other = mPolygons + mOffsets[edge], *last = mPolygons + mOffsets[edge + 1];
             other < last; ++other)
            if (*other != polygon) visit(*other);
    }

private:
    const int32_t* mOffsets;
    const int32_t* mPolygons;
    int32_t mEdgeCount;
};

// Each edge's polygons from its pair of slots, -1 in those left over.
class PolygonsOnPairedEdges {
public:
    explicit PolygonsOnPairedEdges(const FbxDynArray<int32_t>& pairs)
        : mPairs(pairs.Data()), mEdgeCount(pairs.Count() / 2) {}
    // As the table's: the first slot, then the second, each skipped when it is
    // the polygon or left over. The polygon sits in one slot of each of its
    // edges, which side is a coin toss; a choice rather than a branch on it.
    template <typename Visit>
    void ForEachOther(int32_t edge, int32_t polygon, Visit&& visit) const {
        if (uint32_t(edge) >= uint32_t(mEdgeCount)) return;
        const int32_t first = mPairs[2 * int64_t{edge}];
        const int32_t second = mPairs[2 * int64_t{edge} + 1];
        if (first < 0) return;
        const int32_t other = first == polygon ? second : first;
        if (other >= 0 && other != polygon) visit(other);
        if (first != polygon && second >= 0 && second != polygon) visit(second);
    }

private:
    const int32_t* mPairs;
    int32_t mEdgeCount;
};

// The region growing of EdgeToPolygonSmoothing: every region of polygons joined
// by smooth edges takes the lowest group no polygon across its hard edges has;
// polygons that meet a region member across a hard edge start regions of their
// own, and region members joined through a hard-edged path to an earlier member
// get one more shared group. Works over the tables' flat arrays; the masks are
// written where the caller wants them, all 0 on entry.
template <typename PolygonsOnEdges>
class SmoothingGrouper {
public:
    SmoothingGrouper(const PolygonsOnEdges& edgePolygons, const FbxEdgePolygonTable& polygonEdges,
                     const int32_t* edgeValues, int32_t edgeValueCount, int32_t* masks, int32_t polygonCount)
        : mEdgePolygons(edgePolygons),
          mPolygonOffsets(polygonEdges.offsets.Data()),
          mPolygonEdges(polygonEdges.values.Data()),
          mEdgeValues(edgeValues),
          mEdgeValueCount(edgeValues ? edgeValueCount : 0),
          mMasks(masks),
          mPolygonCount(polygonCount) {
        // Assigned polygons are those with a region; -1 for none yet.
        SizeOnce(mRegionOf, polygonCount);
        std::memset(mRegionOf.Data(), 0xff, sizeof(int32_t) * size_t(polygonCount));
        SizeOnce(mQueued, polygonCount);
        std::memset(mQueued.Data(), 0, size_t(polygonCount));
        // A polygon enters the stack, the queued list and the region at most
        // once per region.
        mStack.Reserve(polygonCount);
        mQueuedList.Reserve(polygonCount);
        mRegion.Reserve(polygonCount);
    }

    // False when a region's groups run out.
    bool Run() {
        for (int32_t p = 0; p < mPolygonCount; ++p) {
            if (mRegionOf[p] < 0 && !GrowRegion(p)) return false;
        }
        return true;
    }

private:
    struct Pair {
        int32_t earlier;
        int32_t current;
    };

    template <typename T>
    static void SizeOnce(FbxDynArray<T>& array, int32_t count) {
        if (count <= 0) return;
        array.Reserve(count);
        array.Resize(count, true);
    }

    // A missing value counts as hard.
    bool IsSmooth(int32_t edge) const {
        return uint32_t(edge) < uint32_t(mEdgeValueCount) && mEdgeValues[edge] != 0;
    }

    bool GrowRegion(int32_t start) {
        mRegion.Clear();
        mPairs.Clear();
        ++mRegionNumber;
        int32_t* regionOf = mRegionOf.Data();
        uint8_t* queued = mQueued.Data();
        int32_t* stack = mStack.Data();
        int32_t top = 0;
        int32_t usedAcross = 0;
        bool noSmoothEdge = true;
        stack[top++] = start;
        while (top > 0) {
            const int32_t polygon = stack[--top];
            regionOf[polygon] = mRegionNumber;
            const int32_t* edges = mPolygonEdges + mPolygonOffsets[polygon];
            const int32_t* edgesEnd = mPolygonEdges + mPolygonOffsets[polygon + 1];
            int32_t collected = 0;
            bool conflict = false;
            for (const int32_t* e = edges; e < edgesEnd; ++e) {
                if (IsSmooth(*e)) {
                    noSmoothEdge = false;
                    continue;
                }
                mEdgePolygons.ForEachOther(*e, polygon, [&](int32_t other) {
                    if (regionOf[other] < 0) return;
                    if (regionOf[other] == mRegionNumber) conflict = true;
                    collected |= mMasks[other];
                });
            }
            if (conflict) {
                // It starts a region of its own later.
                regionOf[polygon] = -1;
                continue;
            }
            mRegion.Append(polygon);
            usedAcross |= collected;
            for (const int32_t* e = edges; e < edgesEnd; ++e) {
                if (!IsSmooth(*e)) continue;
                mEdgePolygons.ForEachOther(*e, polygon, [&](int32_t other) {
                    if (queued[other]) return;
                    if (regionOf[other] >= 0) {
                        mPairs.Append({other, polygon});
                        return;
                    }
                    stack[top++] = other;
                    queued[other] = 1;
                    mQueuedList.Append(other);
                });
            }
        }
        // Only the polygons queued for this region are cleared: a range from the
        // lowest to the highest would cost the whole mesh per region where a
        // region's polygons lie far apart.
        for (int32_t polygon : mQueuedList) queued[polygon] = 0;
        mQueuedList.Clear();
        if (noSmoothEdge) return true;

        const int32_t group = LowestFreeBit(usedAcross);
        if (group == 0) return false;
        for (int32_t member : mRegion) mMasks[member] = group;
        for (const Pair& pair : mPairs) {
            if (!JoinPair(pair, usedAcross)) return false;
        }
        return true;
    }

    static int32_t LowestFreeBit(int32_t used) {
        for (int32_t bit = 0; bit < 32; ++bit) {
            const int32_t mask = static_cast<int32_t>(uint32_t{1} << bit);
            if ((used & mask) == 0) return mask;
        }
        return 0;
    }

    // Whether a polygon across a hard edge of the polygon (other than itself) has the group.
    bool HardNeighbourHas(int32_t polygon, int32_t group) const {
        for (int32_t i = mPolygonOffsets[polygon]; i < mPolygonOffsets[polygon + 1]; ++i) {
            const int32_t edge = mPolygonEdges[i];
            if (IsSmooth(edge)) continue;
            bool has = false;
            mEdgePolygons.ForEachOther(edge, polygon,
                                       [&](int32_t other) { has = has || (mMasks[other] & group) != 0; });
            if (has) return true;
        }
        return false;
    }

    bool JoinPair(const Pair& pair, int32_t usedAcross) {
        for (int32_t bit = 0; bit < 32; ++bit) {
            const int32_t group = static_cast<int32_t>(uint32_t{1} << bit);
            if ((usedAcross & group) != 0) continue;
            if ((mMasks[pair.earlier] & group) == 0) {
                if (HardNeighbourHas(pair.earlier, group)) continue;
                mMasks[pair.earlier] |= group;
            }
            mMasks[pair.current] |= group;
            return true;
        }
        return false;
    }

    PolygonsOnEdges mEdgePolygons;
    const int32_t* mPolygonOffsets;
    const int32_t* mPolygonEdges;
    const int32_t* mEdgeValues;
    int32_t mEdgeValueCount;
    int32_t* mMasks;
    int32_t mPolygonCount;
    // The region each polygon joined, -1 for none yet.
    FbxDynArray<int32_t> mRegionOf;
    int32_t mRegionNumber = 0;
    FbxDynArray<uint8_t> mQueued;
    FbxReusableArray<int32_t> mStack;
    FbxReusableArray<int32_t> mQueuedList;
    FbxReusableArray<int32_t> mRegion;
    FbxReusableArray<Pair> mPairs;
};

// The groups of the edge values over the tables into masks, which hold the
// polygon count, all 0; false when they run out.
template <typename PolygonsOnEdges>
bool GroupPolygons(const PolygonsOnEdges& edgePolygons, const FbxEdgePolygonTable& polygonEdges,
                   FbxLayerChannel& valuesFrom, int32_t* masks, int32_t polygonCount) {
    FbxLayerArrayReader values(&valuesFrom.GetDirectArray());
    SmoothingGrouper<PolygonsOnEdges> grouper(edgePolygons, polygonEdges, values.As<int32_t>(),
                                              values.Count(), masks, polygonCount);
    return grouper.Run();
}

}  // namespace

bool FbxGeometryConversion::EdgeToPolygonSmoothing(FbxMesh* mesh, int32_t layer) {
    FbxLayerChannel* element = mesh ? mesh->SmoothingChannelAt(layer) : nullptr;
    if (!IsMapped(element, FbxLayerMappingMode::eByEdge)) return false;
    FbxEdgePolygonTable edgePolygons;
    FbxEdgePolygonTable polygonEdges;
    if (!BuildTables(*mesh, edgePolygons, polygonEdges) || mesh->CountPolygons() == 0) return false;
    // The element keeps its edge values when the groups run out.
    FbxDynArray<int32_t> masks;
    masks.Resize(mesh->CountPolygons());
    if (!GroupPolygons(PolygonsOnTableEdges(edgePolygons), polygonEdges, *element, masks.Data(),
                       masks.Count()))
        return false;
    StoreValues(*element, FbxLayerMappingMode::eByPolygon, masks);
    return true;
}

void FbxConvertCopiedEdgeSmoothing(FbxMesh& old, FbxMesh& copy) {
    const FbxMeshTopology& topology = old.Topology();
    // Built at the first element that needs them, then shared: each edge's
    // polygons as pairs where the sides pair up, else as a table.
    FbxDynArray<int32_t> rebuiltEdges;
    FbxDynArray<int32_t> edgePairs;
    FbxEdgePolygonTable edgePolygons;
    FbxEdgePolygonTable polygonEdges;
    bool tablesBuilt = false;
    bool paired = false;
    int32_t tableEdgeCount = 0;
    const int32_t polygonCount = old.CountPolygons();
    for (int32_t n = 0; n < copy.SmoothingChannelCount(); ++n) {
        FbxLayerChannel* element = copy.SmoothingChannelAt(n);
        FbxLayerChannel* source = old.SmoothingChannelAt(n);
        if (!element || !source || element->GetMappingMode() != FbxLayerMappingMode::eByEdge) continue;
        const bool convertible = IsMapped(source, FbxLayerMappingMode::eByEdge);
        if (!tablesBuilt && convertible) {
            if (topology.EdgeCount() == 0) topology.ListRebuiltEdges(rebuiltEdges);
            const FbxDynArray<int32_t>& edges = topology.EdgeCount() > 0 ? topology.Edges() : rebuiltEdges;
            paired =
                topology.BuildEdgePolygonPairsFor(edges, edgePairs, polygonEdges, old.ControlPointCount());
            if (!paired)
                topology.BuildEdgePolygonTablesFor(edges, edgePolygons, polygonEdges,
                                                   old.ControlPointCount());
            tableEdgeCount = edges.Count();
            tablesBuilt = true;
        }
        // The groups go straight into the copy's emptied array, all 0 to start
        // with and all 0 again when they run out.
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
        FbxLayerChannelArray& direct = element->GetDirectArray();
        direct.Clear();
        direct.ReallocItems(polygonCount);
        const bool groupable =
            convertible && polygonCount > 0 && tableEdgeCount > 0 && direct.GetCount() == polygonCount;
        void* buffer = groupable ? direct.GetBuffer(FbxLayerChannelArray::eReadWrite) : nullptr;
        if (buffer) {
            int32_t* masks = static_cast<int32_t*>(buffer);
            const bool grouped = paired ? GroupPolygons(PolygonsOnPairedEdges(edgePairs), polygonEdges,
                                                        *source, masks, polygonCount)
                                        : GroupPolygons(PolygonsOnTableEdges(edgePolygons), polygonEdges,
                                                        *source, masks, polygonCount);
            if (!grouped) std::memset(masks, 0, sizeof(int32_t) * size_t(polygonCount));
            direct.ReleaseBuffer(buffer);
            if (grouped) continue;
        }
        element->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    }
}

bool FbxGeometryConversion::PolygonToEdgeSmoothing(FbxMesh* mesh, int32_t layer) {
    FbxLayerChannel* element = mesh ? mesh->SmoothingChannelAt(layer) : nullptr;
    if (!IsMapped(element, FbxLayerMappingMode::eByPolygon)) return false;
    FbxEdgePolygonTable edgePolygons;
    FbxEdgePolygonTable polygonEdges;
    if (!BuildTables(*mesh, edgePolygons, polygonEdges)) return false;
    FbxDynArray<int32_t> smooth;
    smooth.Resize(mesh->EdgeCount());
    {
        FbxLayerArrayReader values(&element->GetDirectArray());
        const int32_t* masks = values.As<int32_t>();
        for (int32_t edge = 0; edge < smooth.Count(); ++edge) {
            int32_t shared = ~0;
            for (int32_t i = edgePolygons.offsets[edge]; i < edgePolygons.offsets[edge + 1]; ++i) {
                const int32_t polygon = edgePolygons.values[i];
                // A polygon without a mask is in no group.
                shared &= polygon < values.Count() ? masks[polygon] : 0;
            }
            smooth[edge] = shared != 0 ? 1 : 0;
        }
    }
    StoreValues(*element, FbxLayerMappingMode::eByEdge, smooth);
    return true;
}

}  // namespace vuvuvu
