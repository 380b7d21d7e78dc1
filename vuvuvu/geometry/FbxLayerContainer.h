#pragma once
// The node attribute that holds a geometry's layers, in order, and the registry
// of every layer element made for it. An element belongs to the registry until
// it is destroyed: the container frees every element still registered when its
// layers go (teardown, layer copy, content clearing), so none outlives it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannelOwner.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/scenegraph/FbxLayerChannelEditor.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"

namespace vuvuvu {

class FbxNode;
class FbxSurfaceMaterial;
class FbxTexture;

class FbxLayerContainer : public FbxNodeAttribute,
                          public FbxLayerChannelOwner,
                          public FbxLayerReferenceHolder,
                          public FbxLayerChannelEditor {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxLayerContainer* Create(FbxObjectManager* manager, const char* name);

    FbxLayerContainer(FbxObjectManager* manager, const char* name) : FbxNodeAttribute(manager, name) {}
    // Frees the lists only: teardown has destroyed the layers and elements.
    ~FbxLayerContainer() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Between objects of one class: the base copy, then the layers.
    FbxObject& CopyFrom(const FbxObject& other) override;
    void TearDown(bool recursive) override;
    // Joining a document brings the textures of the layers along first.
    bool SetOwnerDocument(FbxObject* document) override;
    // Connected to a node, the material elements bind to it.
    bool OnConnectionEvent(const FbxPropertyConnectionEvent& event) override;

    // --- Layers ---
    // The index of a new empty layer at the end, -1 when the list cannot grow.
    int32_t AppendLayer();
    int32_t LayerCount() const { return mLayers.Count(); }
    FbxGeometryLayer* LayerAt(int32_t index) const;
    // Layers holding an element of the kind: the UV set of a texture kind with
    // uvSet, else what GetChannel(kind, false) finds.
    int32_t GetLayerCountOfType(int32_t kind, bool uvSet) const;
    // The n-th layer (from 0) whose GetChannel(kind, uvSet) is filled; -1 / null when fewer.
    int32_t LayerIndexOfType(int32_t n, int32_t kind, bool uvSet) const;
    FbxGeometryLayer* GetLayerOfType(int32_t n, int32_t kind, bool uvSet) const;
    // Destroys every layer, then every element still registered.
    void ClearLayers();
    // This container's layers become copies of the other's, less the arrays the
    // filter leaves empty.
    void CopyLayers(const FbxLayerContainer& other, const FbxLayerCopyFilter* filter = nullptr);

    // --- Element registry (elements join and leave it through SetOwner) ---
    int32_t RegisteredCount() const { return mRegistry.Count(); }
    // The element's position in the registry, -1 when it is not there.
    int32_t RegistryIndexOf(const FbxLayerChannel* channel) const;

    // --- Materials and textures ---
    // Without inLayer: connects the material to the node (the first node using
    // the container when null) and answers its index there. With inLayer: adds
    // it to the material element of the layer (made, and layers appended, when
    // missing); -1 when it is there already.
    int32_t AddMaterial(FbxSurfaceMaterial* material, int32_t layerIndex = 0, FbxNode* node = nullptr,
                        bool inLayer = false);
    // The texture's position in the kind's texture element of the layer, added
    // when absent.
    int32_t AddTexture(FbxTexture* texture, int32_t layerIndex = 0,
                       int32_t kind = FbxLayerKind::eDiffuseTexture);
    int32_t NodeMaterialCount(FbxNode* node = nullptr) const;
    FbxSurfaceMaterial* NodeMaterialAt(int32_t index, FbxNode* node = nullptr) const;
    int32_t NodeMaterialIndexByName(const char* name, FbxNode* node = nullptr) const;
    FbxTexture* LayerTextureAt(int32_t index, int32_t layerIndex = 0,
                               int32_t kind = FbxLayerKind::eDiffuseTexture) const;
    int32_t LayerTextureCount(int32_t layerIndex = 0, int32_t kind = FbxLayerKind::eDiffuseTexture) const;
    int32_t LayerTextureIndexByName(const char* name, int32_t layerIndex = 0,
                                    int32_t kind = FbxLayerKind::eDiffuseTexture) const;

    // --- FbxLayerChannelOwner ---
    FbxObject* ChannelOwnerObject() override { return this; }
    // Appended at the end; null changes nothing.
    void RegisterChannel(FbxLayerChannel* channel) override;
    // The first occurrence leaves; nothing when absent.
    void UnregisterChannel(FbxLayerChannel* channel) override;

    // --- FbxLayerReferenceHolder ---
    int32_t GetReferenceLayerCount() const override { return LayerCount(); }
    bool GetLayerReferenceMode(int32_t layer, FbxLayerChannelKind kind,
                               FbxLayerReferenceMode& mode) const override;
    bool AcquireLayerReferences(int32_t layer, FbxLayerChannelKind kind,
                                FbxLayerReferenceBlock& block) override;
    void ReleaseLayerReferences(int32_t layer, FbxLayerChannelKind kind) override;

    // --- FbxLayerChannelEditor ---
    int32_t GetChannelLayerCount() const override { return LayerCount(); }
    bool HasChannel(int32_t layer, FbxLayerChannelKind kind) const override;
    FbxLayerReferenceMode GetReferenceMode(int32_t layer, FbxLayerChannelKind kind) const override;
    void SetReferenceMode(int32_t layer, FbxLayerChannelKind kind, FbxLayerReferenceMode mode) override;
    int32_t GetDirectCount(int32_t layer, FbxLayerChannelKind kind) const override;
    FbxObject* GetDirectAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const override;
    int32_t IndexOfDirect(int32_t layer, FbxLayerChannelKind kind, const FbxObject* object) const override;
    int32_t AddDirect(int32_t layer, FbxLayerChannelKind kind, FbxObject* object) override;
    void ClearDirect(int32_t layer, FbxLayerChannelKind kind) override;
    int32_t GetIndexCount(int32_t layer, FbxLayerChannelKind kind) const override;
    int32_t GetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const override;
    void SetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) override;
    void InsertIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) override;
    void AttachChannelToInstance(int32_t layer, FbxLayerChannelKind kind, int32_t instance) override;
    void DestroyChannel(int32_t layer, FbxLayerChannelKind kind) override;

protected:
    // While set, CopyFrom copies the layers through it.
    const FbxLayerCopyFilter* mLayerCopyFilter = nullptr;

    // The layers' records, in index order, for the geometry's content stream.
    bool WriteLayers(FbxUserStream& stream) const;
    bool ReadLayers(FbxUserStream& stream);

private:
    // The material or texture element of a layer for the hooks above; null when absent.
    FbxLayerChannel* ReferenceChannel(int32_t layer, FbxLayerChannelKind kind) const;
    // Appends layers until the index exists; false when the list cannot grow.
    bool ReachLayer(int32_t layerIndex);
    FbxNode* NodeOrFirst(FbxNode* node) const;
    void ConnectToScene(FbxObject* object);

    FbxOwningArray<FbxGeometryLayer> mLayers;
    FbxDynArray<FbxLayerChannel*> mRegistry;
};

}  // namespace vuvuvu
