/*
 * Checks and rewrites a geometry's layers around the conversion of texture layers into node
 * materials. ConvertNode first calls CanConvertLayers, which turns down layouts the conversion
 * does not handle and pads short texture index arrays. NameUVSets then ties textures to UV sets by
 * name, and SpreadAllSameElements gives elements one index per polygon when some element is mapped
 * that way. Once the materials are built, RemoveTextureLayers strips the texture elements and
 * gathers the UV sets under the first texture kind. The state shared between these steps is the
 * geometry itself, so their order matters.
 */
#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerRecords.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerSteps.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerContainer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::texture_layers {
namespace {

// Texture channels are counted from 0 here. Adding a channel number to this base gives its layer
// kind, so channel 0 is this kind itself.
constexpr int32_t kFirstTextureKind = FbxLayerKind::eDiffuseTexture;

bool IsPolygonOrAllSame(const FbxLayerChannel& element) {
    const FbxLayerMappingMode mapping = element.GetMappingMode();
    return mapping == FbxLayerMappingMode::eByPolygon || mapping == FbxLayerMappingMode::eAllSame;
}

// Mapped by polygon, an element must index every polygon; for the whole
// geometry, at least one.
bool HasEnoughIndices(FbxLayerChannel& element, int32_t polygonCount) {
    const int32_t count = element.GetIndexArray().GetCount();
    return element.GetMappingMode() == FbxLayerMappingMode::eByPolygon ? count >= polygonCount : count >= 1;
}

// Every index is -1 or names a usable item (usable[index] set).
bool EveryIndex(FbxLayerChannel& element, const FbxDynArray<uint8_t>& usable) {
    FbxLayerChannelArray& indices = element.GetIndexArray();
    const int32_t count = indices.GetCount();
    const auto* values = static_cast<const int32_t*>(indices.ItemAddress(0));
    // A null item address skips the loop, so an element without index data passes.
    for (int32_t i = 0; values && i < count; ++i) {
        const int32_t index = values[i];
        // The range tests come before the lookup, which keeps usable[index] within bounds. With
        // usable {1, 0}, the indices 0 and -1 pass, while 1, 2 and -2 fail.
        if (index != -1 && (index < 0 || index >= usable.Count() || !usable[index])) return false;
    }
    return true;
}

// Material indices are checked against the node's material list, not against the element's direct
// array. That is why RemoveTextureLayers can later clear the direct array and leave the indices
// meaningful.
bool CanConvertMaterialElement(const FbxNode& node, FbxLayerChannel& element, int32_t polygonCount) {
    if (element.GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect || !IsPolygonOrAllSame(element) ||
        !HasEnoughIndices(element, polygonCount)) {
        return false;
    }
    // The node's materials are asked once, not once per index.
    FbxDynArray<uint8_t> usable;
    for (int32_t m = 0; m < node.MaterialCount(); ++m) {
        const FbxObject* material = node.MaterialAt(m);
        // A null or foreign object still takes a place, as 0, so that positions in usable stay
        // equal to material indices.
        usable.Append(material && material->IsA(FbxSurfaceMaterial::ClassId) ? 1 : 0);
    }
    return EveryIndex(element, usable);
}

// Unlike a material element, a texture element may have too few indices: it is filled up rather
// than refused. This changes the element even if a later test makes the caller return false.
bool CanConvertTextureElement(FbxLayerChannel& element, int32_t polygonCount) {
    if (element.GetReferenceMode() != FbxLayerReferenceMode::eIndexToDirect || !IsPolygonOrAllSame(element)) {
        return false;
    }
    FbxLayerChannelArray& indices = element.GetIndexArray();
    if (element.GetMappingMode() == FbxLayerMappingMode::eByPolygon) {
        const int32_t none = -1;
        // -1 means no texture for that polygon. Three indices on a mesh of five polygons get two
        // entries of -1 appended.
        for (int32_t i = indices.GetCount(); i < polygonCount; ++i) indices.Add(&none);
    }
    FbxLayerChannelArray& direct = element.GetDirectArray();
    FbxDynArray<uint8_t> usable;
    for (int32_t k = 0; k < direct.GetCount(); ++k) {
        FbxObject* texture = nullptr;
        direct.GetAt(k, texture);
        usable.Append(texture && texture->IsA(FbxTexture::ClassId) ? 1 : 0);
    }
    return EveryIndex(element, usable);
}

}  // namespace

FbxLayerChannel* TextureElement(const FbxGeometryLayer& layer, int32_t channel) {
    return layer.GetChannel(kFirstTextureKind + channel, FbxLayerSlot::eTexture);
}

bool HasTextureElements(const FbxLayerContainer& geometry) {
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = geometry.LayerAt(i);
        for (int32_t c = 0; layer && c < kFbxTextureChannelCount; ++c) {
            if (TextureElement(*layer, c)) return true;
        }
    }
    return false;
}

// Tells the converter whether polygons can differ. If nothing is mapped by polygon, one record
// stands for the whole geometry and no indices need spreading.
bool HasElementsByPolygon(const FbxLayerContainer& geometry) {
    const auto byPolygon = [](const FbxLayerChannel* element) {
        return element && element->GetMappingMode() == FbxLayerMappingMode::eByPolygon;
    };
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = geometry.LayerAt(i);
        if (!layer) continue;
        if (byPolygon(layer->GetMaterialChannel())) return true;
        for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) {
            if (byPolygon(TextureElement(*layer, c))) return true;
        }
    }
    return false;
}

bool CanConvertLayers(const FbxNode& node, FbxLayerContainer& geometry) {
    // The class test must come first, as the next line casts to FbxMesh to count polygons.
    if (!geometry.IsA(FbxMesh::ClassId)) return false;
    const int32_t polygonCount = static_cast<FbxMesh&>(geometry).CountPolygons();
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        FbxGeometryLayer* layer = geometry.LayerAt(i);
        if (!layer) return false;
        FbxLayerChannel* materials = layer->GetMaterialChannel();
        // Layer 0 must have a material element and later layers must have none. The converter
        // relies on this to give each polygon a single record.
        if ((i == 0) != (materials != nullptr)) return false;
        if (materials && !CanConvertMaterialElement(node, *materials, polygonCount)) return false;
        for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) {
            FbxLayerChannel* textures = TextureElement(*layer, c);
            if (textures && !CanConvertTextureElement(*textures, polygonCount)) return false;
        }
    }
    // A geometry without layers passes through the loop untested, so it is refused here.
    return geometry.LayerCount() > 0;
}

// Must run while the texture elements still exist, since it finds through them which textures use
// which UV set. The name keeps that link after RemoveTextureLayers moves UV sets to other layers.
void NameUVSets(FbxLayerContainer& geometry) {
    // Counts across layers and channels, so two unnamed sets become UVSet0 and UVSet1 even on
    // different layers.
    int32_t unnamed = 0;
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        FbxGeometryLayer* layer = geometry.LayerAt(i);
        for (int32_t c = 0; layer && c < kFbxTextureChannelCount; ++c) {
            FbxLayerChannel* uvSet = layer->GetChannel(kFirstTextureKind + c, FbxLayerSlot::eUVSet);
            if (!uvSet || !uvSet->GetName().IsEmpty()) continue;
            FbxCharString name("UVSet");
            name += FbxCharString::FromInt(unnamed++);
            uvSet->SetName(name.Text());
        }
    }
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        FbxGeometryLayer* layer = geometry.LayerAt(i);
        for (int32_t c = 0; layer && c < kFbxTextureChannelCount; ++c) {
            FbxLayerChannel* textures = TextureElement(*layer, c);
            if (!textures) continue;
            FbxLayerChannelArray& direct = textures->GetDirectArray();
            const int32_t count = direct.GetCount();
            if (count < 1) continue;
            FbxLayerChannel* uvSet = layer->GetChannel(kFirstTextureKind + c, FbxLayerSlot::eUVSet);
            // A channel without a UV set of its own uses the one of the first texture kind on the
            // same layer.
            if (!uvSet) uvSet = layer->GetChannel(kFirstTextureKind, FbxLayerSlot::eUVSet);
            if (!uvSet) continue;
            const FbxCharString& name = uvSet->GetName();
            for (int32_t k = 0; k < count; ++k) {
                FbxObject* item = nullptr;
                direct.GetAt(k, item);
                if (item && item->IsA(FbxTexture::ClassId)) {
                    static_cast<FbxTexture*>(item)->UVSet().SetValueTyped(&name, FbxValueType::String, true);
                }
            }
        }
    }
}

// Afterwards the converter can read any of these elements by polygon number. An element with the
// single index 2 on a mesh of four polygons becomes 2, 2, 2, 2.
void SpreadAllSameElements(FbxMesh& mesh) {
    const int32_t polygonCount = mesh.CountPolygons();
    const auto spread = [&](FbxLayerChannel* element) {
        if (!element || element->GetMappingMode() != FbxLayerMappingMode::eAllSame) return;
        FbxLayerChannelArray& indices = element->GetIndexArray();
        // Read before the array is resized. An empty array leaves -1, so each polygon gets no
        // item.
        int32_t first = -1;
        if (indices.GetCount() > 0) indices.GetAt(0, first);
        indices.ReallocItems(polygonCount);
        for (int32_t p = 0; p < polygonCount; ++p) indices.SetAt(p, &first);
        element->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    };
    for (int32_t i = 0; i < mesh.LayerCount(); ++i) {
        FbxGeometryLayer* layer = mesh.LayerAt(i);
        if (!layer) continue;
        spread(layer->GetMaterialChannel());
        for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) spread(TextureElement(*layer, c));
    }
}

void RemoveTextureLayers(FbxNode& node, FbxLayerContainer& geometry) {
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        FbxGeometryLayer* layer = geometry.LayerAt(i);
        for (int32_t c = 0; layer && c < kFbxTextureChannelCount; ++c) {
            FbxLayerChannel* textures = TextureElement(*layer, c);
            if (!textures) continue;
            // The layer lets go of the element first; the reference is released last because Clear
            // still needs the element.
            layer->SetTextureChannel(kFirstTextureKind + c, nullptr);
            textures->Clear();
            textures->ReleaseRef();
        }
    }
    const FbxSourcesOfClass textureSources(FbxTexture::ClassId);
    // Counting down keeps the positions still to be visited unchanged while sources are detached.
    for (int32_t k = textureSources.Count(node) - 1; k >= 0; --k)
        node.DetachSourceObject(textureSources.At(node, k));

    // Only kind 14's UV set is read from now on: the others move there.
    const int32_t layerCount = geometry.LayerCount();
    // The count is taken before layers are appended. Appended layers hold just a UV set already at
    // the first kind, so they need no visit.
    for (int32_t i = 0; i < layerCount; ++i) {
        for (int32_t kind = kFirstTextureKind + 1; kind <= FbxLayerKind::eLastTexture; ++kind) {
            // Fetched anew on each pass, so that no layer pointer is kept across an earlier
            // AppendLayer.
            FbxGeometryLayer* layer = geometry.LayerAt(i);
            auto* uvSet = static_cast<FbxLayerChannelUV*>(layer->GetChannel(kind, FbxLayerSlot::eUVSet));
            if (!uvSet) continue;
            FbxGeometryLayer* target = layer;
            // A layer has one place for the first kind. If it is taken, the set goes to a new
            // layer: a layer with sets on three kinds, the first among them, leads to two appended
            // layers.
            if (layer->GetChannel(kFirstTextureKind, FbxLayerSlot::eUVSet)) {
                const int32_t appended = geometry.AppendLayer();
                target = appended >= 0 ? geometry.LayerAt(appended) : nullptr;
            }
            // If no layer could be appended, the UV set stays at its old kind instead of being
            // lost.
            if (!target) continue;
            // Set on the target before the old place is emptied, so a layer holds the UV set
            // throughout the move.
            target->SetUVSet(uvSet, kFirstTextureKind);
            geometry.LayerAt(i)->SetUVSet(nullptr, kind);
        }
    }
    for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
        FbxGeometryLayer* layer = geometry.LayerAt(i);
        if (FbxLayerChannel* materials = layer ? layer->GetMaterialChannel() : nullptr) {
            materials->GetDirectArray().Clear();
        }
    }
}

}  // namespace vuvuvu::texture_layers
