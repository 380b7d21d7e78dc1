// The passes the readers run over a scene after reading a document: material
// and texture channels between index form and node connections, and the inherit
// type of skeletons read from old model records.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxRedBlackMap.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/internal/FbxUpperClasses.h"
#include "vuvuvu/scenegraph/FbxLayerChannelEditor.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

constexpr FbxLayerChannelKind kMaterial = FbxLayerChannelKind::eMaterial;
// The texture passes walk from the first to the last code, both included, so the texture kinds
// must have consecutive values.
constexpr int32_t kFirstTexture = static_cast<int32_t>(FbxLayerChannelKind::eFirstTexture);
constexpr int32_t kLastTexture = static_cast<int32_t>(FbxLayerChannelKind::eLastTexture);
constexpr FbxLayerChannelKind kDiffuseTexture = FbxLayerChannelKind::eFirstTexture;
constexpr const char* kAssetReference = "VAZUAssetReferenceID";

// A geometry of the scene with what the passes need of it; empty when the member
// is no geometry with layers.
struct LayeredGeometry {
    // Two views of the same object, neither of them owned. A cast of null gives null, so a missing
    // member needs no test of its own before it is wrapped.
    FbxNodeAttribute* attribute = nullptr;
    FbxLayerChannelEditor* layers = nullptr;

    explicit LayeredGeometry(FbxObject* geometry)
        : attribute(dynamic_cast<FbxNodeAttribute*>(geometry)),
          layers(dynamic_cast<FbxLayerChannelEditor*>(geometry)) {}
    // Must hold before layers is dereferenced; the attribute alone can be set for an object that
    // has no layers.
    bool IsUsable() const { return attribute && layers; }
};

// The node's sources of one class, as the channel passes index them.
class NodeSources {
public:
    // Keeps a reference to the node, which must outlive this object. Nothing is cached: Count and
    // At ask the node on each call, so an index may name another object after a source is attached
    // or detached.
    NodeSources(const FbxNode& node, FbxClassHandle objectClass) : mNode(node), mClass(objectClass) {}
    int32_t Count() const { return FbxCountSourcesOfClass(mNode, mClass); }
    FbxObject* At(int32_t index) const { return FbxSourceOfClassAt(mNode, mClass, index); }

private:
    const FbxNode& mNode;
    FbxClassHandle mClass;
};

FbxClassHandle MaterialClass() {
    return FbxUpper().surfaceMaterial.Get();
}

FbxClassHandle TextureClass() {
    return FbxUpper().texture.Get();
}

// Appends the node's objects at the array's count until the array holds as many
// as the node has.
void PadDirectArray(FbxLayerChannelEditor& layers, int32_t layer, FbxLayerChannelKind kind,
                    const NodeSources& sources) {
    // Goes by number only and does not compare the entries already there. With 1 direct entry and
    // 3 node materials, the node's materials 1 and 2 are appended.
    const int32_t wanted = sources.Count();
    for (int32_t count = layers.GetDirectCount(layer, kind); count < wanted;) {
        if (layers.AddDirect(layer, kind, sources.At(count)) < 0) return;
        const int32_t grown = layers.GetDirectCount(layer, kind);
        // Without this test an add that reports success but leaves the count unchanged would
        // repeat forever.
        if (grown <= count) return;
        count = grown;
    }
}

// Every index entry names the node's object at that index; the entry becomes
// that object's place in the direct array (added when absent), or -1.
void ResolveIndices(FbxLayerChannelEditor& layers, int32_t layer, FbxLayerChannelKind kind,
                    const NodeSources& sources) {
    // Example: the node has A, B, C, the direct array holds C and the indices are 2, 0, 2, 5. The
    // 2 finds C at 0, the 0 adds A at 1, the next 2 finds C again and the 5 is out of range, so
    // the indices become 0, 1, 0, -1. Entries are read as node indices and written as array
    // places, so a second run over the same channel would misread them.
    const int32_t sourceCount = sources.Count();
    const int32_t indexCount = layers.GetIndexCount(layer, kind);
    for (int32_t j = 0; j < indexCount; ++j) {
        const int32_t value = layers.GetIndexAt(layer, kind, j);
        FbxObject* object = value >= 0 && value < sourceCount ? sources.At(value) : nullptr;
        int32_t position = -1;
        if (object) {
            position = layers.IndexOfDirect(layer, kind, object);
            // The object is searched for first, so several entries that name one object share a
            // single place in the array.
            if (position < 0) position = layers.AddDirect(layer, kind, object);
        }
        layers.SetIndexAt(layer, kind, j, position);
    }
}

// With indexFormOnly set, only channels in plain index form are changed; direct and
// index-to-direct ones are left as read. Otherwise direct arrays are padded and both index forms
// are resolved.
void ResolveMaterials(FbxScene& scene, bool indexFormOnly) {
    const FbxClassHandle materials = MaterialClass();
    const int32_t geometryCount = scene.GetGeometryCount();
    for (int32_t g = 0; g < geometryCount; ++g) {
        LayeredGeometry geometry(scene.GetGeometry(g));
        // Indices are resolved against the geometry's first node, even when several nodes share
        // the geometry. A geometry without a node is skipped, as there is nothing to resolve
        // against.
        FbxNode* node = geometry.attribute ? geometry.attribute->GetNode(0) : nullptr;
        if (!geometry.IsUsable() || !node) continue;
        const NodeSources nodeMaterials(*node, materials);
        FbxLayerChannelEditor& layers = *geometry.layers;
        for (int32_t layer = 0; layer < layers.GetChannelLayerCount(); ++layer) {
            if (!layers.HasChannel(layer, kMaterial)) continue;
            const FbxLayerReferenceMode mode = layers.GetReferenceMode(layer, kMaterial);
            if (mode == FbxLayerReferenceMode::eDirect) {
                if (!indexFormOnly) PadDirectArray(layers, layer, kMaterial, nodeMaterials);
            } else if (mode == FbxLayerReferenceMode::eIndex ||
                       (mode == FbxLayerReferenceMode::eIndexToDirect && !indexFormOnly)) {
                // The entries will point into the channel's direct array and no longer into the
                // node's list, so the mode has to say so.
                layers.SetReferenceMode(layer, kMaterial, FbxLayerReferenceMode::eIndexToDirect);
                ResolveIndices(layers, layer, kMaterial, nodeMaterials);
            }
        }
    }
}

// Direct references become index form over the same array: 0 .. n-1 in front.
void IndexDirectChannel(FbxLayerChannelEditor& layers, int32_t layer, FbxLayerChannelKind kind) {
    // Other modes are left alone, so callers run this on any channel and test the mode afterwards.
    if (layers.GetReferenceMode(layer, kind) != FbxLayerReferenceMode::eDirect) return;
    layers.SetReferenceMode(layer, kind, FbxLayerReferenceMode::eIndexToDirect);
    const int32_t count = layers.GetDirectCount(layer, kind);
    // Three direct entries give 0, 1, 2, so each index names the entry that stood at that place.
    // Entries already in the index array move behind them.
    for (int32_t k = 0; k < count; ++k) layers.InsertIndexAt(layer, kind, k, k);
}

void ConnectDirectObjects(FbxLayerChannelEditor& layers, int32_t layer, FbxLayerChannelKind kind,
                          FbxNode& node) {
    const int32_t count = layers.GetDirectCount(layer, kind);
    for (int32_t k = 0; k < count; ++k) {
        FbxObject* object = layers.GetDirectAt(layer, kind, k);
        // The test keeps an object that is used by several layers or entries from being attached
        // to the node twice.
        if (object && !node.RootProperty().HasSourceObject(object)) node.AttachSourceObject(object);
    }
}

// A geometry that no node uses keeps no channels of the kinds.
void DestroyChannels(FbxLayerChannelEditor& layers, int32_t firstKind, int32_t lastKind) {
    for (int32_t layer = 0; layer < layers.GetChannelLayerCount(); ++layer) {
        // Both ends are included, so passing the same kind twice clears just that kind.
        for (int32_t kindCode = firstKind; kindCode <= lastKind; ++kindCode) {
            const auto kind = static_cast<FbxLayerChannelKind>(kindCode);
            if (layers.HasChannel(layer, kind)) layers.DestroyChannel(layer, kind);
        }
    }
}

FbxObject* AssetReferenceStandIn(FbxScene& scene, FbxObject& material) {
    const FbxPropertyRef reference =
        material.RootProperty().FindChildByName(kAssetReference, FbxNameMatch::eExact);
    // Null tells the caller to keep the material: it has no such property, or the property is not
    // a string.
    if (!reference.IsValid() || reference.GetValueType() != FbxValueType::String) return nullptr;
    // Made under the scene with the material's name, so the reference can still be found by that
    // name once the material is gone.
    FbxObject* standIn = FbxObject::Create(static_cast<FbxObject*>(&scene), material.GetName());
    if (!standIn) return nullptr;
    const FbxCharString text = reference.GetStringValue();
    const FbxPropertyRef made = FbxPropertyRef::FindOrCreate(standIn->RootProperty(), FbxKStringDataType,
                                                             kAssetReference, "", true, nullptr);
    // Passes the address of a local string, which has to stay in scope until this call is done.
    made.SetValueTyped(&text, FbxValueType::String, false);
    return standIn;
}

}  // namespace

void FbxScene::ResolveMaterialLayerReferences() {
    // The full form: direct arrays are padded from the node and index-to-direct entries are
    // resolved again as node indices.
    ResolveMaterials(*this, false);
}

void FbxScene::ResolveMaterialIndexReferences() {
    // Touches only channels in plain index form.
    ResolveMaterials(*this, true);
}

void FbxScene::ResolveTextureLayerReferences() {
    const FbxClassHandle textures = TextureClass();
    const int32_t geometryCount = GetGeometryCount();
    for (int32_t g = 0; g < geometryCount; ++g) {
        LayeredGeometry geometry(GetGeometry(g));
        FbxNode* node = geometry.attribute ? geometry.attribute->GetNode(0) : nullptr;
        if (!geometry.IsUsable() || !node) continue;
        const NodeSources nodeTextures(*node, textures);
        FbxLayerChannelEditor& layers = *geometry.layers;
        for (int32_t kindCode = kFirstTexture; kindCode <= kLastTexture; ++kindCode) {
            const auto kind = static_cast<FbxLayerChannelKind>(kindCode);
            for (int32_t layer = 0; layer < layers.GetChannelLayerCount(); ++layer) {
                if (!layers.HasChannel(layer, kind)) continue;
                const FbxLayerReferenceMode mode = layers.GetReferenceMode(layer, kind);
                if (mode == FbxLayerReferenceMode::eDirect) {
                    // Only the first texture kind is filled up from the node's textures; direct
                    // arrays of the other texture kinds stay as read.
                    if (kind == kDiffuseTexture) PadDirectArray(layers, layer, kind, nodeTextures);
                } else if (mode == FbxLayerReferenceMode::eIndex ||
                           mode == FbxLayerReferenceMode::eIndexToDirect) {
                    ResolveIndices(layers, layer, kind, nodeTextures);
                    layers.SetReferenceMode(layer, kind, FbxLayerReferenceMode::eIndexToDirect);
                }
            }
        }
    }
}

void FbxScene::ConnectMaterialLayersToNodes() {
    const FbxClassHandle materials = MaterialClass();
    // Materials that carry an asset reference give way to a plain object that
    // carries only the reference; each is replaced once for the whole pass.
    FbxRedBlackMap<const FbxObject*, FbxObject*> replacements;
    // The map answers whether a material was already replaced, while this list keeps the materials
    // to destroy at the end. A material enters both at the same time and only once.
    FbxDynArray<FbxObject*> replaced;
    const int32_t geometryCount = GetGeometryCount();
    for (int32_t g = 0; g < geometryCount; ++g) {
        LayeredGeometry geometry(GetGeometry(g));
        if (!geometry.IsUsable()) continue;
        FbxLayerChannelEditor& layers = *geometry.layers;
        const int32_t nodeCount = geometry.attribute->GetNodeCount();
        // With no node to connect to, the material channels are removed and the geometry is
        // finished.
        if (nodeCount == 0) {
            const auto material = static_cast<int32_t>(kMaterial);
            DestroyChannels(layers, material, material);
            continue;
        }
        for (int32_t instance = 0; instance < nodeCount; ++instance) {
            FbxNode* node = geometry.attribute->GetNode(instance);
            if (!node) continue;
            for (int32_t layer = 0; layer < layers.GetChannelLayerCount(); ++layer) {
                if (!layers.HasChannel(layer, kMaterial)) continue;
                layers.AttachChannelToInstance(layer, kMaterial, FbxLayerChannelEditor::kNoInstance);
                // Counted while the channel is attached to no instance, so this tells of the
                // channel's own array. It must be read before the switch to the instance below,
                // and it decides whether that array is cleared afterwards.
                const bool ownArrayEmpty = layers.GetDirectCount(layer, kMaterial) == 0;
                layers.AttachChannelToInstance(layer, kMaterial, instance);
                IndexDirectChannel(layers, layer, kMaterial);
                if (layers.GetReferenceMode(layer, kMaterial) == FbxLayerReferenceMode::eIndexToDirect) {
                    // Runs before the node's materials are listed, so that materials known only to
                    // the direct array are in that list too.
                    ConnectDirectObjects(layers, layer, kMaterial, *node);
                    // Taken before any is replaced: a replacement leaves the
                    // node's materials, which would move the later ones down.
                    const NodeSources nodeMaterials(*node, materials);
                    const int32_t count = layers.GetDirectCount(layer, kMaterial);
                    FbxDynArray<FbxObject*> present;
                    // Takes as many of the node's materials as the direct array has entries; null
                    // ones are skipped below.
                    for (int32_t k = 0; k < count; ++k) present.Append(nodeMaterials.At(k));
                    for (FbxObject* material : present) {
                        if (!material) continue;
                        if (const auto* earlier = replacements.Find(material)) {
                            node->AttachSourceObject(earlier->value);
                            continue;
                        }
                        FbxObject* standIn = AssetReferenceStandIn(*this, *material);
                        if (!standIn) continue;
                        node->DetachSourceObject(material);
                        replacements.Insert(material, standIn);
                        // Not destroyed yet: later nodes may still list this material, and its
                        // address is the key in the map.
                        replaced.Append(material);
                        node->AttachSourceObject(standIn);
                    }
                }
                if (ownArrayEmpty) {
                    layers.AttachChannelToInstance(layer, kMaterial, FbxLayerChannelEditor::kNoInstance);
                    // An own array that was empty before this round is emptied again.
                    layers.ClearDirect(layer, kMaterial);
                }
                // The channel is left attached to the first instance, whichever instance was
                // handled last.
                layers.AttachChannelToInstance(layer, kMaterial, 0);
            }
        }
    }
    for (FbxObject* material : replaced) {
        const FbxPropertyRef root = material->RootProperty();
        root.DisconnectAllSources();
        root.DisconnectAllDestinations();
        FbxObject::Destroy(material);
    }
}

void FbxScene::ConnectTextureLayersToNodes() {
    const int32_t geometryCount = GetGeometryCount();
    for (int32_t g = 0; g < geometryCount; ++g) {
        LayeredGeometry geometry(GetGeometry(g));
        if (!geometry.IsUsable()) continue;
        FbxLayerChannelEditor& layers = *geometry.layers;
        const int32_t nodeCount = geometry.attribute->GetNodeCount();
        // As with materials, a geometry that no node uses loses its channels of these kinds.
        if (nodeCount == 0) {
            DestroyChannels(layers, kFirstTexture, kLastTexture);
            continue;
        }
        for (int32_t instance = 0; instance < nodeCount; ++instance) {
            FbxNode* node = geometry.attribute->GetNode(instance);
            if (!node) continue;
            for (int32_t kindCode = kFirstTexture; kindCode <= kLastTexture; ++kindCode) {
                const auto kind = static_cast<FbxLayerChannelKind>(kindCode);
                for (int32_t layer = 0; layer < layers.GetChannelLayerCount(); ++layer) {
                    if (!layers.HasChannel(layer, kind)) continue;
                    IndexDirectChannel(layers, layer, kind);
                    // Direct channels were converted just above, so this passes over those in any
                    // other form, and nothing is connected for them.
                    if (layers.GetReferenceMode(layer, kind) != FbxLayerReferenceMode::eIndexToDirect)
                        continue;
                    ConnectDirectObjects(layers, layer, kind, *node);
                    const int32_t directCount = layers.GetDirectCount(layer, kind);
                    const int32_t indexCount = layers.GetIndexCount(layer, kind);
                    for (int32_t j = 0; j < indexCount; ++j) {
                        // With 2 direct entries, an index of 2 or more names nothing and becomes
                        // -1; values that are already negative stay as they are.
                        if (layers.GetIndexAt(layer, kind, j) >= directCount)
                            layers.SetIndexAt(layer, kind, j, -1);
                    }
                }
            }
        }
    }
}

int32_t FbxScene::FixSkeletonInheritTypes(FbxNode* node) {
    if (!node) return 0;
    auto isSkeleton = [](const FbxNode& candidate) { return candidate.GetSkeleton() != nullptr; };
    // Each level keeps its node and the next child to visit, so any depth is walked.
    struct Level {
        FbxNode* node;
        int32_t next;
    };
    FbxDynArray<Level> levels;
    // The starting node is only ever looked at as a parent, so its own inherit type is not
    // changed.
    levels.Append({node, 0});
    while (!levels.IsEmpty()) {
        // A reference into the array, which the Append below may move. The step to the next child
        // is therefore made before the Append, and level is not used after it.
        Level& level = levels[levels.Count() - 1];
        if (level.next >= level.node->GetChildCount()) {
            levels.RemoveAt(levels.Count() - 1);
            continue;
        }
        FbxNode* parent = level.node;
        FbxNode* child = parent->ChildAt(level.next++);
        if (!child) continue;
        // Applies to the top of a skeleton chain only. For a plain root with hip and knee below
        // it, both old skeleton nodes of type 2, the hip becomes 1 and the knee keeps 2, because
        // its parent is a skeleton.
        if (child->IsLegacyModelVersion() && isSkeleton(*child) && child->GetInheritType() == 2 &&
            !isSkeleton(*parent)) {
            child->SetInheritType(1);
        }
        levels.Append({child, 0});
    }
    // The number of direct children of the starting node, not the number of nodes changed.
    return node->GetChildCount();
}

}  // namespace vuvuvu
