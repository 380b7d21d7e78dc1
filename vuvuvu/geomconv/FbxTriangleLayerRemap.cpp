#include "vuvuvu/geomconv/internal/FbxTriangleLayerRemap.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geomconv/internal/FbxLayerValueCopier.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"

namespace vuvuvu {
namespace {

// The largest plain item an element holds (four doubles).
constexpr uint32_t kMaxItemSize = 64;
constexpr int32_t kPlainKinds[] = {
    FbxLayerKind::eNormal,       FbxLayerKind::eBinormal,    FbxLayerKind::eTangent,  FbxLayerKind::eMaterial,
    FbxLayerKind::ePolygonGroup, FbxLayerKind::eVertexColor, FbxLayerKind::eSmoothing};

bool IsIndexed(const FbxLayerChannel& element) {
    return FbxMesh::IsIndexed(element);
}

// The array an element's mapping addresses.
FbxLayerChannelArray& AddressedArray(FbxLayerChannel& element) {
    return IsIndexed(element) ? element.GetIndexArray() : element.GetDirectArray();
}

// The items of an array copied out, for an element that is rewritten from its
// own values.
// Counted in 64 bits: an array of a few hundred million items passes 2 GB.
FbxOwnedBlock<uint8_t> Snapshot(FbxLayerChannelArray& array, int32_t& count) {
    FbxLayerArrayReader reader(&array);
    count = reader.Count();
    const uint64_t size = FbxCheckedSize(uint64_t(count), array.ItemSize());
    if (size == 0) return nullptr;
    FbxOwnedBlock<uint8_t> bytes(static_cast<uint8_t*>(FbxAllocBytes(size)));
    std::memcpy(bytes.get(), reader.As<uint8_t>(), size);
    return bytes;
}

// An item with no source: -1 for an index, else zero.
void WriteMissing(uint8_t* item, bool index, uint32_t itemSize) {
    if (index) {
        const int32_t none = -1;
        std::memcpy(item, &none, sizeof none);
    } else {
        std::memset(item, 0, itemSize);
    }
}

// The items gathered; with kSize set, the size is fixed at compile time so
// that every item is copied in registers, else it is itemSize.
template <uint32_t kSize>
void GatherItems(uint8_t* out, const uint8_t* source, int32_t sourceCount, const int32_t* from, int32_t count,
                 bool index, uint32_t itemSize) {
    const uint32_t size = kSize != 0 ? kSize : itemSize;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* item = out + size_t(i) * size;
        const int32_t s = from[i];
        if (static_cast<uint32_t>(s) < static_cast<uint32_t>(sourceCount)) {
            std::memcpy(item, source + size_t(s) * size, size);
        } else {
            WriteMissing(item, index, size);
        }
    }
}

// Calls gather with the item size as a compile-time constant (0 for a size
// read at run time), so that the common sizes copy each item in registers.
template <typename Gatherer>
void WithItemSize(uint32_t itemSize, Gatherer&& gather) {
    switch (itemSize) {
        case 32:
            gather(std::integral_constant<uint32_t, 32>());
            break;
        case 16:
            gather(std::integral_constant<uint32_t, 16>());
            break;
        case 8:
            gather(std::integral_constant<uint32_t, 8>());
            break;
        case 4:
            gather(std::integral_constant<uint32_t, 4>());
            break;
        default:
            gather(std::integral_constant<uint32_t, 0>());
            break;
    }
}

// target[i] = source[from[i]], -1 for an index or zero for a value where from[i]
// lies beyond the source. The target is sized once to the count, in its own
// block when it has one: the copy's pages are already there, and every item is
// written below.
void Gather(FbxLayerChannelArray& target, const uint8_t* source, int32_t sourceCount, uint32_t itemSize,
            const int32_t* from, int32_t count, bool index) {
    if (count == 0) target.Clear();
    if (!target.ReallocItems(count, true) || count == 0) return;
    void* buffer = target.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) return;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    WithItemSize(itemSize, [&](auto size) {
        GatherItems<decltype(size)::value>(out, source, sourceCount, from, count, index, itemSize);
    });
    target.ReleaseBuffer(buffer);
}

// Gather within the target's own items: target[i] = target[from[i]], the
// block grown to the count. Written from the end down, an item is read before
// it is overwritten wherever no new item comes from an old item after it; only
// the first polygons' corners may, and the old items they read are set aside
// first.
template <uint32_t kSize>
void GatherItemsInPlace(uint8_t* items, const uint8_t* saved, int32_t sourceCount, const int32_t* from,
                        int32_t count, int32_t lastAhead, bool index, uint32_t itemSize) {
    const uint32_t size = kSize != 0 ? kSize : itemSize;
    const auto valid = [sourceCount](int32_t s) {
        return static_cast<uint32_t>(s) < static_cast<uint32_t>(sourceCount);
    };
    for (int32_t i = count - 1; i > lastAhead; --i) {
        uint8_t* item = items + size_t(i) * size;
        const int32_t s = from[i];
        if (!valid(s)) {
            WriteMissing(item, index, size);
        } else if (s != i) {
            std::memcpy(item, items + size_t(s) * size, size);
        }
    }
    for (int32_t i = lastAhead; i >= 0; --i) {
        uint8_t* item = items + size_t(i) * size;
        const int32_t s = from[i];
        if (valid(s)) {
            std::memcpy(item, saved + size_t(s) * size, size);
        } else {
            WriteMissing(item, index, size);
        }
    }
}

// False, changing nothing, when the count is below the old one.
bool GatherInPlace(FbxLayerChannelArray& target, uint32_t itemSize, const int32_t* from, int32_t count,
                   bool index) {
    const int32_t sourceCount = target.GetCount();
    if (count == 0 || sourceCount < 0 || count < sourceCount) return false;
    // The last new item whose old item lies after it, and how far the items up
    // to it read.
    int32_t lastAhead = -1;
    int32_t reach = -1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t s = from[i];
        if (s > i && s < sourceCount) lastAhead = i;
    }
    for (int32_t i = 0; i <= lastAhead; ++i)
        if (from[i] >= 0 && from[i] < sourceCount && from[i] > reach) reach = from[i];
    // The copy set aside counts its bytes in 32 bits: a larger one, on a mesh
    // of tens of millions of corners, takes the plain gather instead.
    const int64_t savedBytes = (int64_t{reach} + 1) * itemSize;
    if (savedBytes > INT32_MAX) return false;
    FbxDynArray<uint8_t> saved;
    if (reach >= 0) {
        const int32_t bytes = static_cast<int32_t>(savedBytes);
        saved.Reserve(bytes);
        saved.Resize(bytes, true);
        FbxLayerArrayReader reader(&target);
        std::memcpy(saved.Data(), reader.As<uint8_t>(), size_t(bytes));
    }
    if (!target.ReallocItems(count, true)) return false;
    void* buffer = target.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!buffer) {
        target.ReallocItems(sourceCount, true);
        return false;
    }
    uint8_t* items = static_cast<uint8_t*>(buffer);
    WithItemSize(itemSize, [&](auto size) {
        GatherItemsInPlace<decltype(size)::value>(items, saved.Data(), sourceCount, from, count, lastAhead,
                                                  index, itemSize);
    });
    target.ReleaseBuffer(buffer);
    return true;
}

// Object references are not plain bytes: item by item through the array.
void GatherReferences(FbxLayerChannelArray& target, FbxLayerChannelArray& source, const int32_t* from,
                      int32_t count) {
    const uint32_t itemSize = source.ItemSize();
    target.Clear();
    if (itemSize == 0 || itemSize > kMaxItemSize || itemSize != target.ItemSize() ||
        !target.ReallocItems(count))
        return;
    const int32_t sourceCount = source.GetCount();
    alignas(16) uint8_t item[kMaxItemSize];
    for (int32_t i = 0; i < count; ++i) {
        if (from[i] < 0 || from[i] >= sourceCount || !source.GetAt(from[i], item, itemSize)) continue;
        target.SetAt(i, item);
    }
}

void RemapElement(FbxLayerChannel& oldElement, FbxLayerChannel& newElement, const FbxTriangleSources& sources,
                  FbxOldLayerArrays oldArrays) {
    const FbxLayerMappingMode mapping = newElement.GetMappingMode();
    const FbxDynArray<int32_t>* from = nullptr;
    if (mapping == FbxLayerMappingMode::eByPolygonVertex) {
        from = &sources.corners;
    } else if (mapping == FbxLayerMappingMode::eByPolygon) {
        from = &sources.polygons;
    } else {
        return;
    }
    const bool index = IsIndexed(newElement);
    FbxLayerChannelArray& target = AddressedArray(newElement);
    // The copy converted this element (edge smoothing into groups): its own
    // values are the ones to hand down.
    const bool ownValues = oldElement.GetMappingMode() != mapping ||
                           oldElement.GetReferenceMode() != newElement.GetReferenceMode();
    FbxLayerChannelArray& source = ownValues ? target : AddressedArray(oldElement);
    if (!index && source.GetValueType() == FbxValueType::Reference) {
        GatherReferences(target, source, from->Data(), from->Count());
        return;
    }
    const uint32_t itemSize = target.ItemSize();
    if (itemSize == 0 || itemSize != source.ItemSize()) return;
    if (ownValues) {
        int32_t count = 0;
        const FbxOwnedBlock<uint8_t> bytes = Snapshot(source, count);
        Gather(target, bytes.get(), count, itemSize, from->Data(), from->Count(), index);
        return;
    }
    // A mesh about to go hands over a block with room for the new items: they
    // are gathered where the old ones lie, and no fresh pages are taken for
    // what the old items already held.
    if (oldArrays == FbxOldLayerArrays::eTakenOver && from->Count() >= source.GetCount() &&
        source.GrowsInPlaceTo(from->Count()) && target.SwapItems(source)) {
        if (GatherInPlace(target, itemSize, from->Data(), from->Count(), index)) return;
        // Not taken after all: the old items go back where they were.
        target.SwapItems(source);
    }
    {
        FbxLayerArrayReader reader(&source);
        Gather(target, reader.As<uint8_t>(), reader.Count(), itemSize, from->Data(), from->Count(), index);
    }
    // A mesh about to go lets its items go once they are gathered: old and new
    // are held together only as long as a grown block would hold them.
    if (oldArrays == FbxOldLayerArrays::eTakenOver) source.Clear();
}

bool IsRemappedKind(int32_t kind) {
    for (int32_t plain : kPlainKinds)
        if (kind == plain) return true;
    return FbxLayerKind::IsTexture(kind);
}

// Whether an array a copy carries as it is can move instead: plain values only
// (object references keep connections of their own), and not the smoothing,
// which the copy converts in place.
bool IsMovable(const FbxLayerChannel& element, int32_t kind, bool index) {
    if (kind == FbxLayerKind::eSmoothing) return false;
    auto& channel = const_cast<FbxLayerChannel&>(element);
    return (index ? channel.GetIndexArray() : channel.GetDirectArray()).GetValueType() !=
           FbxValueType::Reference;
}

// The array of the element, by the copy's rule: by the element's reference mode.
FbxLayerChannelArray* CarriedArray(FbxLayerChannel& element, bool index) {
    const FbxLayerReferenceMode mode = element.GetReferenceMode();
    if (index) {
        return mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect
                   ? &element.GetIndexArray()
                   : nullptr;
    }
    return mode == FbxLayerReferenceMode::eDirect || mode == FbxLayerReferenceMode::eIndexToDirect
               ? &element.GetDirectArray()
               : nullptr;
}

// The old array moved into the new one, or copied where it cannot move.
void TakeArray(FbxLayerChannelArray& target, FbxLayerChannelArray& source) {
    if (target.GetCount() != 0 || target.SwapItems(source)) return;
    const int32_t count = source.GetCount();
    if (count <= 0 || target.ItemSize() != source.ItemSize() || !target.ReallocItems(count, true)) return;
    FbxLayerArrayReader reader(&source);
    void* to = target.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!to) return;
    if (reader.As<uint8_t>()) std::memcpy(to, reader.As<uint8_t>(), size_t(count) * source.ItemSize());
    target.ReleaseBuffer(to);
}

}  // namespace

bool FbxTriangleLayerFilter::LeavesEmpty(const FbxLayerChannel& element, int32_t kind, bool index) const {
    if (IsRewritten(element, kind, index)) return true;
    return mOldArrays == FbxOldLayerArrays::eTakenOver && IsMovable(element, kind, index);
}

bool FbxTriangleLayerFilter::IsRewritten(const FbxLayerChannel& element, int32_t kind, bool index) {
    if (!IsRemappedKind(kind)) return false;
    const FbxLayerMappingMode mapping = element.GetMappingMode();
    if (kind == FbxLayerKind::eSmoothing && mapping == FbxLayerMappingMode::eByEdge) return !index;
    if (mapping != FbxLayerMappingMode::eByPolygonVertex && mapping != FbxLayerMappingMode::eByPolygon)
        return false;
    return index == IsIndexed(element);
}

void FbxRemapTriangleLayers(FbxMesh& oldMesh, FbxMesh& newMesh, FbxTriangleSources& sources,
                            FbxOldLayerArrays oldArrays) {
    const int32_t layerCount =
        oldMesh.LayerCount() < newMesh.LayerCount() ? oldMesh.LayerCount() : newMesh.LayerCount();
    const auto remapAll = [&](FbxLayerMappingMode mapping) {
        for (int32_t l = 0; l < layerCount; ++l) {
            const FbxGeometryLayer* from = oldMesh.LayerAt(l);
            const FbxGeometryLayer* to = newMesh.LayerAt(l);
            const auto remap = [&](FbxLayerChannel* oldElement, FbxLayerChannel* newElement) {
                if (oldElement && newElement && newElement->GetMappingMode() == mapping)
                    RemapElement(*oldElement, *newElement, sources, oldArrays);
            };
            for (int32_t kind : kPlainKinds) remap(from->GetChannel(kind), to->GetChannel(kind));
            for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
                remap(from->GetChannel(kind, FbxLayerSlot::eTexture),
                      to->GetChannel(kind, FbxLayerSlot::eTexture));
                remap(from->GetChannel(kind, FbxLayerSlot::eUVSet),
                      to->GetChannel(kind, FbxLayerSlot::eUVSet));
            }
        }
    };
    // The per-triangle list goes before the larger per-corner arrays are made.
    remapAll(FbxLayerMappingMode::eByPolygon);
    sources.polygons.Free();
    remapAll(FbxLayerMappingMode::eByPolygonVertex);
}

void FbxTakeCarriedLayerArrays(FbxMesh& oldMesh, FbxMesh& newMesh) {
    const int32_t layerCount =
        oldMesh.LayerCount() < newMesh.LayerCount() ? oldMesh.LayerCount() : newMesh.LayerCount();
    for (int32_t l = 0; l < layerCount; ++l) {
        const FbxGeometryLayer* from = oldMesh.LayerAt(l);
        const FbxGeometryLayer* to = newMesh.LayerAt(l);
        const auto take = [](FbxLayerChannel* oldElement, FbxLayerChannel* newElement, int32_t kind) {
            if (!oldElement || !newElement) return;
            for (bool index : {false, true}) {
                FbxLayerChannelArray* source = CarriedArray(*oldElement, index);
                FbxLayerChannelArray* target = CarriedArray(*newElement, index);
                if (source && target && !FbxTriangleLayerFilter::IsRewritten(*oldElement, kind, index) &&
                    IsMovable(*oldElement, kind, index))
                    TakeArray(*target, *source);
            }
        };
        for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eVisibility; ++kind) {
            if (kind == FbxLayerKind::eUV || kind == FbxLayerKind::eUserData) continue;
            take(from->GetChannel(kind), to->GetChannel(kind), kind);
        }
        for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
            take(from->GetChannel(kind, FbxLayerSlot::eTexture), to->GetChannel(kind, FbxLayerSlot::eTexture),
                 kind);
            take(from->GetChannel(kind, FbxLayerSlot::eUVSet), to->GetChannel(kind, FbxLayerSlot::eUVSet),
                 kind);
        }
    }
}

void FbxRemapTargetShapeNormals(FbxMesh& newMesh, const FbxTriangleSources& sources) {
    const int32_t blendShapeCount = newMesh.DeformerCountOfType(FbxDeformer::eBlendShape);
    for (int32_t b = 0; b < blendShapeCount; ++b) {
        auto* blendShape = static_cast<FbxBlendShape*>(newMesh.DeformerOfType(b, FbxDeformer::eBlendShape));
        for (int32_t c = 0; blendShape && c < blendShape->ChannelCount(); ++c) {
            FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            for (int32_t t = 0; channel && t < channel->TargetShapeCount(); ++t) {
                FbxShape* shape = channel->TargetShapeAt(t);
                for (int32_t l = 0; shape && l < shape->LayerCount(); ++l) {
                    FbxLayerChannel* normals = shape->LayerAt(l)->GetNormalChannel();
                    if (!normals || normals->GetMappingMode() != FbxLayerMappingMode::eByPolygonVertex)
                        continue;
                    FbxLayerChannelArray& direct = normals->GetDirectArray();
                    const uint32_t itemSize = direct.ItemSize();
                    // Index-to-direct values are read through their index: by
                    // position they would be the wrong normals.
                    FbxDynArray<int32_t> from;
                    from.Resize(sources.corners.Count());
                    {
                        FbxLayerArrayReader index(IsIndexed(*normals) ? &normals->GetIndexArray() : nullptr);
                        const int32_t* indexes = index.As<int32_t>();
                        for (int32_t i = 0; i < from.Count(); ++i) {
                            const int32_t corner = sources.corners[i];
                            if (!IsIndexed(*normals)) {
                                from[i] = corner;
                            } else {
                                from[i] = corner >= 0 && corner < index.Count() ? indexes[corner] : -1;
                            }
                        }
                    }
                    int32_t count = 0;
                    const FbxOwnedBlock<uint8_t> bytes = Snapshot(direct, count);
                    Gather(direct, bytes.get(), count, itemSize, from.Data(), from.Count(), false);
                    normals->GetIndexArray().Clear();
                    normals->SetReferenceMode(FbxLayerReferenceMode::eDirect);
                }
            }
        }
    }
}

FbxLayerChannel* FbxIndexMaterialElement(FbxMesh& mesh) {
    for (int32_t l = 0; l < mesh.LayerCount(); ++l) {
        FbxLayerChannel* element = mesh.LayerAt(l)->GetMaterialChannel();
        if (!element || element->GetReferenceMode() != FbxLayerReferenceMode::eDirect) continue;
        int32_t count = 0;
        switch (element->GetMappingMode()) {
            case FbxLayerMappingMode::eByControlPoint:
                count = mesh.ControlPointCount();
                break;
            case FbxLayerMappingMode::eByPolygonVertex:
                count = mesh.PolygonVertexCount();
                break;
            case FbxLayerMappingMode::eByPolygon:
                count = mesh.CountPolygons();
                break;
            case FbxLayerMappingMode::eByEdge:
                count = mesh.EdgeCount();
                break;
            case FbxLayerMappingMode::eAllSame:
                count = 1;
                break;
            default:
                break;
        }
        element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        FbxLayerChannelArray& index = element->GetIndexArray();
        index.Clear();
        if (index.ReallocItems(count, true) && count > 0) {
            if (void* buffer = index.GetBuffer(FbxLayerChannelArray::eReadWrite)) {
                int32_t* items = static_cast<int32_t*>(buffer);
                for (int32_t i = 0; i < count; ++i) items[i] = i;
                index.ReleaseBuffer(buffer);
            }
        }
        return element;
    }
    return nullptr;
}

void FbxRestoreMaterialElement(FbxLayerChannel* element) {
    if (!element) return;
    element->GetIndexArray().Clear();
    element->SetReferenceMode(FbxLayerReferenceMode::eDirect);
}

}  // namespace vuvuvu
