// Edge smoothing (smooth or hard per edge) and polygon smoothing groups (a
// 32-bit mask per polygon) turned into each other. Triangulation changes the
// edges but keeps an old polygon's triangles together, so the groups survive it
// where the edge values would not.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/FbxLayerValueCopier.h"
#include "vuvuvu/geomconv/FbxReusableArray.h"
#include "vuvuvu/geomconv/FbxSmoothingGroups.h"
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

// The region growing of EdgeToPolygonSmoothing: every region of polygons joined
// by smooth edges takes the lowest group no polygon across its hard edges has;
// polygons that meet a region member across a hard edge start regions of their
// own, and region members joined through a hard-edged path to an earlier member
// get one more shared group.
class SmoothingGrouper {
public:
    SmoothingGrouper(const FbxEdgePolygonTable& edgePolygons, const FbxEdgePolygonTable& polygonEdges,
                     const int32_t* edgeValues, int32_t edgeValueCount, int32_t polygonCount)
        : mEdgePolygons(edgePolygons),
          mPolygonEdges(polygonEdges),
          mEdgeValues(edgeValues),
          mEdgeValueCount(edgeValueCount) {
        mMasks.Resize(polygonCount);
        mAssigned.Resize(polygonCount);
        mQueued.Resize(polygonCount);
        mRegionOf.Resize(polygonCount);
        for (int32_t p = 0; p < polygonCount; ++p) {
            mMasks[p] = 0;
            mAssigned[p] = 0;
            mQueued[p] = 0;
            mRegionOf[p] = -1;
        }
    }

    // False when a region's groups run out.
    bool Run() {
        for (int32_t p = 0; p < mMasks.Count(); ++p) {
            if (!mAssigned[p] && !GrowRegion(p)) return false;
        }
        return true;
    }
    const FbxDynArray<int32_t>& Masks() const { return mMasks; }

private:
    struct Pair {
        int32_t earlier;
        int32_t current;
    };

    // A missing value counts as hard.
    bool IsSmooth(int32_t edge) const {
        return edge >= 0 && edge < mEdgeValueCount && mEdgeValues && mEdgeValues[edge] != 0;
    }
    int32_t EdgeCountOf(int32_t polygon) const {
        return mPolygonEdges.offsets[polygon + 1] - mPolygonEdges.offsets[polygon];
    }
    int32_t EdgeOf(int32_t polygon, int32_t k) const {
        return mPolygonEdges.values[mPolygonEdges.offsets[polygon] + k];
    }
    template <typename Visit>
    void ForPolygonsOn(int32_t edge, Visit&& visit) const {
        if (edge < 0 || edge + 1 >= mEdgePolygons.offsets.Count()) return;
        for (int32_t i = mEdgePolygons.offsets[edge]; i < mEdgePolygons.offsets[edge + 1]; ++i)
            visit(mEdgePolygons.values[i]);
    }
    bool InRegion(int32_t polygon) const { return mRegionOf[polygon] == mRegionNumber; }

    bool GrowRegion(int32_t start) {
        mRegion.Resize(0);
        mPairs.Resize(0);
        ++mRegionNumber;
        int32_t usedAcross = 0;
        bool noSmoothEdge = true;
        mStack.Resize(0);
        mStack.Append(start);
        while (mStack.Count() > 0) {
            const int32_t polygon = mStack[mStack.Count() - 1];
            mStack.Resize(mStack.Count() - 1);
            mRegion.Append(polygon);
            mRegionOf[polygon] = mRegionNumber;
            mAssigned[polygon] = 1;
            mSmoothEdges.Resize(0);
            int32_t collected = 0;
            bool conflict = false;
            for (int32_t k = 0; k < EdgeCountOf(polygon); ++k) {
                const int32_t edge = EdgeOf(polygon, k);
                if (IsSmooth(edge)) {
                    mSmoothEdges.Append(edge);
                    noSmoothEdge = false;
                    continue;
                }
                ForPolygonsOn(edge, [&](int32_t other) {
                    if (other == polygon || !mAssigned[other]) return;
                    if (InRegion(other)) conflict = true;
                    collected |= mMasks[other];
                });
            }
            if (conflict) {
                // It starts a region of its own later.
                mRegion.Resize(mRegion.Count() - 1);
                mRegionOf[polygon] = -1;
                mAssigned[polygon] = 0;
                continue;
            }
            usedAcross |= collected;
            for (int32_t edge : mSmoothEdges) {
                ForPolygonsOn(edge, [&](int32_t other) {
                    if (other == polygon || mQueued[other]) return;
                    if (mAssigned[other]) {
                        mPairs.Append({other, polygon});
                        return;
                    }
                    mStack.Append(other);
                    mQueued[other] = 1;
                    mQueuedList.Append(other);
                });
            }
        }
        // Only the polygons queued for this region are cleared: a range from the
        // lowest to the highest would cost the whole mesh per region where a
        // region's polygons lie far apart.
        for (int32_t queued : mQueuedList) mQueued[queued] = 0;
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
        bool found = false;
        for (int32_t k = 0; k < EdgeCountOf(polygon) && !found; ++k) {
            const int32_t edge = EdgeOf(polygon, k);
            if (IsSmooth(edge)) continue;
            ForPolygonsOn(edge, [&](int32_t other) {
                if (other != polygon && (mMasks[other] & group) != 0) found = true;
            });
        }
        return found;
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

    const FbxEdgePolygonTable& mEdgePolygons;
    const FbxEdgePolygonTable& mPolygonEdges;
    const int32_t* mEdgeValues;
    int32_t mEdgeValueCount;
    FbxDynArray<int32_t> mMasks;
    FbxDynArray<uint8_t> mAssigned;
    FbxDynArray<uint8_t> mQueued;
    // Lists refilled for every region, their blocks kept.
    FbxReusableArray<int32_t> mRegion;
    // The region each polygon joined, -1 for none yet.
    FbxDynArray<int32_t> mRegionOf;
    int32_t mRegionNumber = 0;
    FbxReusableArray<int32_t> mSmoothEdges;
    FbxReusableArray<Pair> mPairs;
    FbxReusableArray<int32_t> mStack;
    FbxReusableArray<int32_t> mQueuedList;
};

// The groups of the element's edge values over the tables; false when they run out.
bool StoreGroups(FbxLayerChannel& element, FbxLayerChannel& valuesFrom,
                 const FbxEdgePolygonTable& edgePolygons, const FbxEdgePolygonTable& polygonEdges,
                 int32_t polygonCount) {
    // Values of another element are read where they are; the element's own are
    // copied out, as they are replaced below.
    const bool own = &valuesFrom == &element;
    FbxLayerArrayReader values(own ? nullptr : &valuesFrom.GetDirectArray());
    const int32_t* edgeValues = values.As<int32_t>();
    int32_t edgeValueCount = values.Count();
    FbxDynArray<int32_t> copied;
    if (own) {
        FbxLayerArrayReader ownValues(&valuesFrom.GetDirectArray());
        copied.Resize(ownValues.Count());
        if (ownValues.Count() > 0)
            std::memcpy(copied.Data(), ownValues.As<int32_t>(), sizeof(int32_t) * size_t(ownValues.Count()));
        edgeValues = copied.Data();
        edgeValueCount = copied.Count();
    }
    SmoothingGrouper grouper(edgePolygons, polygonEdges, edgeValues, edgeValueCount, polygonCount);
    if (!grouper.Run()) return false;
    StoreValues(element, FbxLayerMappingMode::eByPolygon, grouper.Masks());
    return true;
}

}  // namespace

bool FbxGeometryConversion::EdgeToPolygonSmoothing(FbxMesh* mesh, int32_t layer) {
    FbxLayerChannel* element = mesh ? mesh->SmoothingChannelAt(layer) : nullptr;
    if (!IsMapped(element, FbxLayerMappingMode::eByEdge)) return false;
    FbxEdgePolygonTable edgePolygons;
    FbxEdgePolygonTable polygonEdges;
    if (!BuildTables(*mesh, edgePolygons, polygonEdges) || mesh->CountPolygons() == 0) return false;
    return StoreGroups(*element, *element, edgePolygons, polygonEdges, mesh->CountPolygons());
}

void FbxConvertCopiedEdgeSmoothing(FbxMesh& old, FbxMesh& copy) {
    const FbxMeshTopology& topology = old.Topology();
    // Built at the first element that needs them, then shared.
    FbxDynArray<int32_t> rebuiltEdges;
    FbxEdgePolygonTable edgePolygons;
    FbxEdgePolygonTable polygonEdges;
    bool tablesBuilt = false;
    for (int32_t n = 0; n < copy.SmoothingChannelCount(); ++n) {
        FbxLayerChannel* element = copy.SmoothingChannelAt(n);
        FbxLayerChannel* source = old.SmoothingChannelAt(n);
        if (!element || !source || element->GetMappingMode() != FbxLayerMappingMode::eByEdge) continue;
        if (!tablesBuilt && IsMapped(source, FbxLayerMappingMode::eByEdge)) {
            if (topology.EdgeCount() == 0) topology.ListRebuiltEdges(rebuiltEdges);
            const FbxDynArray<int32_t>& edges = topology.EdgeCount() > 0 ? topology.Edges() : rebuiltEdges;
            topology.BuildEdgePolygonTablesFor(edges, edgePolygons, polygonEdges, old.ControlPointCount());
            tablesBuilt = true;
        }
        const int32_t polygonCount = old.CountPolygons();
        const bool converted = IsMapped(source, FbxLayerMappingMode::eByEdge) && polygonCount > 0 &&
                               edgePolygons.offsets.Count() > 1 &&
                               StoreGroups(*element, *source, edgePolygons, polygonEdges, polygonCount);
        if (converted) continue;
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
        element->SetReferenceMode(FbxLayerReferenceMode::eDirect);
        FbxLayerChannelArray& direct = element->GetDirectArray();
        direct.Clear();
        direct.ReallocItems(polygonCount);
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
