/*
 * Keeps a geometry's layers in order, together with a flat registry of the elements made for them.
 * Layers point at elements while the registry decides their lifetime, so clearing empties the
 * layers first and then destroys whatever is still registered. Material and texture elements hold
 * references to other objects: adding one also connects it to the scene, and joining a document or
 * being connected to a node is passed on to them. The reference hooks reach those same arrays by
 * layer and kind through one lookup, and most of them need the element to exist. Content records
 * carry the layers in index order behind a count.
 */
#include "vuvuvu/geometry/FbxLayerContainer.h"

#include <cstring>
#include <utility>

#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {

// Constant initialisation makes the handle usable before any dynamic initialiser runs, whatever
// the order of the source files.
constinit FbxClassHandle FbxLayerContainer::ClassId;

namespace {

// Gate for ReferenceChannel: material and texture elements keep object pointers in their direct
// arrays, so letting another kind through would make the hooks read its values as addresses.
bool IsReferenceKind(FbxLayerChannelKind kind) {
    const auto code = static_cast<int32_t>(kind);
    return code == FbxLayerKind::eMaterial || FbxLayerKind::IsTexture(code);
}

// Reads one object pointer out of a direct array, null when GetAt refuses the index. T is the
// caller's promise about what the array holds; the class of the object is not checked here.
template <typename T>
T* ReferenceAt(FbxLayerChannelArray& array, int32_t index) {
    T* item = nullptr;
    return array.GetAt(index, item) ? item : nullptr;
}

}  // namespace

FbxObject* FbxLayerContainer::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxLayerContainer>(manager, name, source);
}

FbxLayerContainer* FbxLayerContainer::Create(FbxObjectManager* manager, const char* name) {
    // The cast below relies on ClassId producing an FbxLayerContainer; without a manager there is
    // nothing to create it, so the answer is null.
    if (!manager) return nullptr;
    return static_cast<FbxLayerContainer*>(manager->CreateObjectOfClass(ClassId, name));
}

FbxLayerContainer::~FbxLayerContainer() {
    // Teardown has emptied both lists; this only matters for a container that
    // never went through it.
    ClearLayers();
}

FbxObject& FbxLayerContainer::CopyFrom(const FbxObject& other) {
    // Copying from itself or from an object of another class leaves this one unchanged. The class
    // check is also what makes the static_cast below valid.
    if (&other == this || !SameClassAs(other)) return *this;
    FbxNodeAttribute::CopyFrom(other);
    // A null filter copies the layers whole. CopyLayers clears first, so this container's former
    // layers and elements are gone afterwards.
    CopyLayers(static_cast<const FbxLayerContainer&>(other), mLayerCopyFilter);
    return *this;
}

void FbxLayerContainer::TearDown(bool recursive) {
    // Layers and elements are destroyed before the base teardown, while this object can still
    // serve as their owner. The destructor's later call then finds both lists empty.
    ClearLayers();
    FbxNodeAttribute::TearDown(recursive);
}

// --- Layers ---

int32_t FbxLayerContainer::AppendLayer() {
    return mLayers.Append(FbxMakeOwned<FbxGeometryLayer>(*this));
}

// Null for an index outside the list, including the -1 that AppendLayer and LayerIndexOfType
// answer on failure, so their results can be passed straight in.
FbxGeometryLayer* FbxLayerContainer::LayerAt(int32_t index) const {
    return index >= 0 && index < mLayers.Count() ? mLayers[index] : nullptr;
}

int32_t FbxLayerContainer::GetLayerCountOfType(int32_t kind, bool uvSet) const {
    int32_t count = 0;
    for (const FbxGeometryLayer* layer : mLayers) {
        const FbxLayerChannel* channel = uvSet ? layer->GetUVSetOfType(kind) : layer->GetChannel(kind, false);
        if (channel) ++count;
    }
    return count;
}

int32_t FbxLayerContainer::LayerIndexOfType(int32_t n, int32_t kind, bool uvSet) const {
    if (n < 0) return -1;
    for (int32_t index = 0; index < mLayers.Count(); ++index) {
        // The countdown moves only on layers that hold the kind, because && skips n-- for the
        // others. With n = 1 and the kind in layers 0, 2 and 3, layer 0 lowers n to 0 and layer 2
        // is the answer.
        if (mLayers[index]->GetChannel(kind, uvSet) && n-- == 0) return index;
    }
    return -1;
}

FbxGeometryLayer* FbxLayerContainer::GetLayerOfType(int32_t n, int32_t kind, bool uvSet) const {
    return LayerAt(LayerIndexOfType(n, kind, uvSet));
}

void FbxLayerContainer::ClearLayers() {
    // Layers go first, while the elements they point at still exist.
    mLayers.Clear();
    // Every element still registered goes, also one that a layer counted more
    // than once: nothing else frees it once the container is gone. The list is
    // taken first so no element's teardown sees it. Destroying frees the arrays
    // without the write hooks a clear would run, so no node is touched.
    FbxDynArray<FbxLayerChannel*> elements(std::move(mRegistry));
    for (FbxLayerChannel* element : elements) FbxDelete(element);
}

void FbxLayerContainer::CopyLayers(const FbxLayerContainer& other, const FbxLayerCopyFilter* filter) {
    // Without this check a self copy would clear the very layers it is about to read.
    if (&other == this) return;
    ClearLayers();
    for (const FbxGeometryLayer* source : other.mLayers) {
        FbxGeometryLayer* layer = LayerAt(AppendLayer());
        if (!layer) return;
        // Source and copy sit at the same index, since the list was empty and each pass appends
        // one layer. If an append fails, the copy stops and keeps the layers made so far.
        layer->CopyFrom(*source, filter);
    }
}

// Fills the gap up to the index: with one layer present and layerIndex 3, three are appended and
// the count becomes 4. Layers appended before a failure stay in the list.
bool FbxLayerContainer::ReachLayer(int32_t layerIndex) {
    if (layerIndex < 0) return false;
    while (mLayers.Count() <= layerIndex) {
        if (AppendLayer() < 0) return false;
    }
    return true;
}

// --- Registry ---

void FbxLayerContainer::RegisterChannel(FbxLayerChannel* channel) {
    if (channel) mRegistry.Append(channel);
}

void FbxLayerContainer::UnregisterChannel(FbxLayerChannel* channel) {
    const int32_t index = RegistryIndexOf(channel);
    // One entry leaves per call, so an element registered twice needs two calls. An element that
    // is not listed, as during ClearLayers after the list was taken, changes nothing.
    if (index >= 0) mRegistry.RemoveAt(index);
}

int32_t FbxLayerContainer::RegistryIndexOf(const FbxLayerChannel* channel) const {
    for (int32_t i = 0; i < mRegistry.Count(); ++i) {
        if (mRegistry[i] == channel) return i;
    }
    return -1;
}

// --- Documents and nodes ---

bool FbxLayerContainer::SetOwnerDocument(FbxObject* document) {
    // Null detaches through the base class without touching the textures. Joining the present
    // document again succeeds at once, and moving straight from one document to another is
    // refused: the caller has to detach first.
    FbxObject* current = FindOwningDocument();
    if (!document) return FbxNodeAttribute::SetOwnerDocument(nullptr);
    if (current == document) return true;
    if (current) return false;
    // Textures are gathered here and joined only after the loops, so no array is still locked
    // while SetOwnerDocument runs on them.
    FbxDynArray<FbxObject*> textures;
    for (const FbxGeometryLayer* layer : mLayers) {
        for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
            FbxLayerChannelTexture* channel = layer->GetTextureChannelOfType(kind);
            if (!channel) continue;
            const auto mode = static_cast<int32_t>(channel->GetReferenceMode());
            if (mode < 0 || mode > 2) continue;
            FbxLayerChannelArray& direct = channel->GetDirectArray();
            const int32_t count = direct.GetCount();
            // An empty array is not locked, so the early continue below has nothing to release.
            void* items = count > 0 ? direct.GetBuffer(FbxLayerChannelArray::eReadWrite) : nullptr;
            if (!items) continue;
            for (int32_t i = 0; i < count; ++i) {
                FbxObject* texture = nullptr;
                // The buffer is untyped, so each pointer is copied out by its bytes instead of
                // being read through a cast.
                std::memcpy(&texture, static_cast<uint8_t*>(items) + static_cast<size_t>(i) * sizeof texture,
                            sizeof texture);
                if (texture) textures.Append(texture);
            }
            direct.ReleaseBuffer(items);
        }
    }
    for (FbxObject* texture : textures) texture->SetOwnerDocument(document);
    return FbxNodeAttribute::SetOwnerDocument(document);
}

bool FbxLayerContainer::OnConnectionEvent(const FbxPropertyConnectionEvent& event) {
    const bool answer = FbxNodeAttribute::OnConnectionEvent(event);
    // The material elements are rebound only after the base class has accepted a completed
    // connection that has both ends.
    if (!answer || event.type != FbxConnectionEventType::eConnected || !event.source || !event.destination) {
        return answer;
    }
    const FbxPropertyRef root = RootProperty();
    // This container may be either end of the connection. The other end is the one of interest,
    // and a connection that does not touch the root property is left alone.
    const FbxPropertyRef* other = event.source->IsSameAs(root)        ? event.destination
                                  : event.destination->IsSameAs(root) ? event.source
                                                                      : nullptr;
    if (!other || other->GetId() != 0) return answer;
    FbxObject* node = other->GetOwner();
    if (!node || node == this || !node->RuntimeClassInherits(FbxNode::ClassId)) return answer;
    // Visits each layer that has a material element, by rising n; GetLayerOfType answers null once
    // there are no more, which ends the loop.
    for (int32_t i = 0; FbxGeometryLayer* layer = GetLayerOfType(i, FbxLayerKind::eMaterial, false); ++i) {
        FbxLayerChannelMaterial* material = layer->GetMaterialChannel();
        FbxLayerChannelStorage* storage = material->GetDirectArray().GetStorage();
        // Noted before rebinding, because afterwards an array filled from the node could not be
        // told from one that already had materials.
        const bool wasEmpty = !storage || storage->Count() == 0;
        // Leaving and rejoining the owner is what renews the binding, now to instance 0. It also
        // takes the element out of the registry and appends it again, so its registry index can
        // change.
        material->SetOwner(nullptr);
        material->SetOwner(this, 0);
        // Binding must not bring the node's materials into an empty array.
        if (wasEmpty && storage && storage->Count() != 0) storage->SetCount(0);
    }
    return answer;
}

// The result is null when no node was given and the container is connected to none, so callers
// test it.
FbxNode* FbxLayerContainer::NodeOrFirst(FbxNode* node) const {
    return node ? node : GetNode(0);
}

void FbxLayerContainer::ConnectToScene(FbxObject* object) {
    FbxObject* scene = GetScene();
    // The source test keeps an object that is already in the scene from being attached twice.
    // Without a scene nothing is connected, and the caller still adds the reference.
    if (scene && object && !scene->IsSourceObject(object)) scene->AttachSourceObject(object);
}

// --- Materials and textures ---

int32_t FbxLayerContainer::AddMaterial(FbxSurfaceMaterial* material, int32_t layerIndex, FbxNode* node,
                                       bool inLayer) {
    if (!material) return -1;
    // Here the node's own material list is used and layerIndex plays no part. A material the node
    // already has answers its existing index, unlike the layer path below, which answers -1 for a
    // repeat.
    if (!inLayer) {
        FbxNode* target = NodeOrFirst(node);
        if (!target) return -1;
        for (int32_t i = 0; i < target->MaterialCount(); ++i) {
            if (target->MaterialAt(i) == material) return i;
        }
        return target->AddMaterial(material);
    }
    if (!ReachLayer(layerIndex)) return -1;
    FbxGeometryLayer* layer = mLayers[layerIndex];
    FbxLayerChannelMaterial* channel = layer->GetMaterialChannel();
    if (!channel) {
        // Registered at once so the container frees it, but bound to no node
        // until the container is connected to one.
        channel = FbxLayerChannelMaterial::CreateMaterial(this, "");
        if (auto* storage = dynamic_cast<FbxMaterialBoundStorage*>(channel->GetDirectArray().GetStorage())) {
            storage->Bind(nullptr, 0);
        }
        layer->SetMaterialChannel(channel);
    }
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    // The array stores pointers, so lookups and additions take the address of a pointer variable.
    // The FbxObject* copy gives it the base type that the readers in this class expect.
    FbxObject* item = material;
    if (direct.IndexOfValue(&item) >= 0) return -1;
    // One material for the whole surface no longer fits once a second arrives. The first material
    // leaves eAllSame in place; adding another to an array of one switches the mapping to
    // eByPolygon. No index items are written here.
    if (channel->GetMappingMode() == FbxLayerMappingMode::eAllSame && direct.GetCount() > 0) {
        channel->SetMappingMode(FbxLayerMappingMode::eByPolygon);
    }
    ConnectToScene(material);
    return direct.Add(&item);
}

int32_t FbxLayerContainer::AddTexture(FbxTexture* texture, int32_t layerIndex, int32_t kind) {
    // ReachLayer stands last on purpose: a null texture or a kind that is not a texture is refused
    // before any layer is appended.
    if (!texture || !FbxLayerKind::IsTexture(kind) || !ReachLayer(layerIndex)) return -1;
    FbxGeometryLayer* layer = mLayers[layerIndex];
    FbxLayerChannelTexture* channel = layer->GetTextureChannelOfType(kind);
    if (!channel) {
        channel = FbxLayerChannelTexture::CreateTexture(this, "");
        layer->SetTextureChannel(kind, channel);
    }
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    FbxObject* item = texture;
    const int32_t known = direct.IndexOfValue(&item);
    // A repeated texture answers its present position, so adding is idempotent for a given layer
    // and kind.
    if (known >= 0) return known;
    ConnectToScene(texture);
    return direct.Add(&item);
}

int32_t FbxLayerContainer::NodeMaterialCount(FbxNode* node) const {
    const FbxNode* target = NodeOrFirst(node);
    return target ? target->MaterialCount() : 0;
}

FbxSurfaceMaterial* FbxLayerContainer::NodeMaterialAt(int32_t index, FbxNode* node) const {
    const FbxNode* target = NodeOrFirst(node);
    FbxObject* material = target ? target->MaterialAt(index) : nullptr;
    // A material slot holding an object of another class answers null, which keeps the downcast
    // valid. A null result therefore does not prove that the index is out of range.
    return material && material->RuntimeClassInherits(FbxSurfaceMaterial::ClassId)
               ? static_cast<FbxSurfaceMaterial*>(material)
               : nullptr;
}

int32_t FbxLayerContainer::NodeMaterialIndexByName(const char* name, FbxNode* node) const {
    const FbxNode* target = NodeOrFirst(node);
    return target && name ? target->FindMaterialByName(name) : -1;
}

FbxTexture* FbxLayerContainer::LayerTextureAt(int32_t index, int32_t layerIndex, int32_t kind) const {
    const FbxGeometryLayer* layer = LayerAt(layerIndex);
    FbxLayerChannelTexture* channel = layer ? layer->GetTextureChannelOfType(kind) : nullptr;
    if (!channel || index < 0) return nullptr;
    // In eIndex mode the textures come from the first node's connected texture sources, and index
    // counts among those; in other modes it is a position in the element's direct array.
    if (channel->GetReferenceMode() == FbxLayerReferenceMode::eIndex) {
        const FbxNode* node = GetNode(0);
        if (!node) return nullptr;
        const FbxFilterHandle textures = FbxObjectFilter::ForClass(FbxTexture::ClassId);
        if (index >= node->RootProperty().GetSourceObjectCount(textures)) return nullptr;
        return static_cast<FbxTexture*>(node->RootProperty().GetSourceObject(textures, index));
    }
    return ReferenceAt<FbxTexture>(channel->GetDirectArray(), index);
}

int32_t FbxLayerContainer::LayerTextureCount(int32_t layerIndex, int32_t kind) const {
    const FbxGeometryLayer* layer = LayerAt(layerIndex);
    FbxLayerChannelTexture* channel = layer ? layer->GetTextureChannelOfType(kind) : nullptr;
    if (!channel) return 0;
    if (channel->GetReferenceMode() != FbxLayerReferenceMode::eIndex) {
        const int32_t count = channel->GetDirectArray().GetCount();
        return count > 0 ? count : 0;
    }
    const FbxNode* node = GetNode(0);
    if (!node) return 0;
    const int32_t sources =
        node->RootProperty().GetSourceObjectCount(FbxObjectFilter::ForClass(FbxTexture::ClassId));
    FbxLayerChannelArray& indices = channel->GetIndexArray();
    const int32_t indexCount = indices.GetCount();
    FbxDynArray<int32_t> distinct;
    // Counts different index values, not items, and stops once there are as many as the node has
    // textures. Items 0, 0, 1, 2, 1 give 3 with five textures connected, but 2 with two connected,
    // where the loop ends after the third item.
    for (int32_t i = 0; i < indexCount && distinct.Count() < sources; ++i) {
        int32_t value = 0;
        if (!indices.GetAt(i, value)) continue;
        bool seen = false;
        for (int32_t known : distinct) seen = seen || known == value;
        if (!seen) distinct.Append(value);
    }
    return distinct.Count() < sources ? distinct.Count() : sources;
}

int32_t FbxLayerContainer::LayerTextureIndexByName(const char* name, int32_t layerIndex, int32_t kind) const {
    const FbxGeometryLayer* layer = LayerAt(layerIndex);
    FbxLayerChannelTexture* channel = layer ? layer->GetTextureChannelOfType(kind) : nullptr;
    if (!channel || !name) return -1;
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    const int32_t count = direct.GetCount();
    void* items = count > 0 ? direct.GetBuffer(FbxLayerChannelArray::eReadWrite) : nullptr;
    if (!items) return -1;
    int32_t found = -1;
    // The loop ends through its condition and not by returning, so the buffer is released on a
    // match too. The first exact, case-sensitive match wins, and null entries are passed over.
    for (int32_t i = 0; i < count && found < 0; ++i) {
        const FbxObject* texture = nullptr;
        std::memcpy(&texture, static_cast<uint8_t*>(items) + static_cast<size_t>(i) * sizeof texture,
                    sizeof texture);
        if (texture && std::strcmp(texture->GetName(), name) == 0) found = i;
    }
    direct.ReleaseBuffer(items);
    return found;
}

// --- Reference hooks for cloning, collecting and the scene's fix-ups ---

FbxLayerChannel* FbxLayerContainer::ReferenceChannel(int32_t layer, FbxLayerChannelKind kind) const {
    // Null for a layer out of range, a kind without references or an absent element; the hooks
    // below share this one lookup.
    const FbxGeometryLayer* held = LayerAt(layer);
    return held && IsReferenceKind(kind) ? held->GetChannel(static_cast<int32_t>(kind), false) : nullptr;
}

bool FbxLayerContainer::GetLayerReferenceMode(int32_t layer, FbxLayerChannelKind kind,
                                              FbxLayerReferenceMode& mode) const {
    const FbxLayerChannel* channel = ReferenceChannel(layer, kind);
    if (!channel) return false;
    mode = channel->GetReferenceMode();
    return true;
}

bool FbxLayerContainer::AcquireLayerReferences(int32_t layer, FbxLayerChannelKind kind,
                                               FbxLayerReferenceBlock& block) {
    FbxLayerChannel* channel = ReferenceChannel(layer, kind);
    if (!channel) return false;
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    const int32_t count = direct.GetCount();
    // The block is reset before anything can fail, so the caller does not keep an earlier call's
    // items or count.
    block = FbxLayerReferenceBlock{};
    // An empty array has no block to hand out and takes no lock.
    if (count <= 0) return true;
    // The lock taken here outlives the call: the caller may use the block until it calls
    // ReleaseLayerReferences for the same layer and kind.
    void* items = direct.GetBuffer(FbxLayerChannelArray::eReadWrite);
    if (!items) return false;
    block.items = static_cast<FbxObject**>(items);
    block.count = count;
    return true;
}

void FbxLayerContainer::ReleaseLayerReferences(int32_t layer, FbxLayerChannelKind kind) {
    FbxLayerChannel* channel = ReferenceChannel(layer, kind);
    if (!channel) return;
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    FbxLayerChannelStorage* storage = direct.GetStorage();
    // Without write access there is nothing to give back, so a release after acquiring an empty
    // array is harmless.
    if (!storage || !storage->Items() || (direct.GetAccessFlags() & FbxLayerChannelArray::eWrite) == 0)
        return;
    void* items = storage->Items();
    direct.ReleaseBuffer(items);
}

// The check to make before the calls below: they use the element without testing for null, so this
// must be true for the same layer and kind.
bool FbxLayerContainer::HasChannel(int32_t layer, FbxLayerChannelKind kind) const {
    return ReferenceChannel(layer, kind) != nullptr;
}

FbxLayerReferenceMode FbxLayerContainer::GetReferenceMode(int32_t layer, FbxLayerChannelKind kind) const {
    return ReferenceChannel(layer, kind)->GetReferenceMode();
}

void FbxLayerContainer::SetReferenceMode(int32_t layer, FbxLayerChannelKind kind,
                                         FbxLayerReferenceMode mode) {
    ReferenceChannel(layer, kind)->SetReferenceMode(mode);
}

int32_t FbxLayerContainer::GetDirectCount(int32_t layer, FbxLayerChannelKind kind) const {
    const int32_t count = ReferenceChannel(layer, kind)->GetDirectArray().GetCount();
    // Folds a negative answer from the array into 0, so callers can use the result as a loop
    // bound. GetIndexCount does the same.
    return count > 0 ? count : 0;
}

FbxObject* FbxLayerContainer::GetDirectAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const {
    return ReferenceAt<FbxObject>(ReferenceChannel(layer, kind)->GetDirectArray(), index);
}

int32_t FbxLayerContainer::IndexOfDirect(int32_t layer, FbxLayerChannelKind kind,
                                         const FbxObject* object) const {
    return ReferenceChannel(layer, kind)->GetDirectArray().IndexOfValue(&object);
}

int32_t FbxLayerContainer::AddDirect(int32_t layer, FbxLayerChannelKind kind, FbxObject* object) {
    return ReferenceChannel(layer, kind)->GetDirectArray().Add(&object);
}

void FbxLayerContainer::ClearDirect(int32_t layer, FbxLayerChannelKind kind) {
    ReferenceChannel(layer, kind)->GetDirectArray().Clear();
}

int32_t FbxLayerContainer::GetIndexCount(int32_t layer, FbxLayerChannelKind kind) const {
    const int32_t count = ReferenceChannel(layer, kind)->GetIndexArray().GetCount();
    return count > 0 ? count : 0;
}

int32_t FbxLayerContainer::GetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index) const {
    // Stays -1 when GetAt does not fill it, so -1 tells the caller there was no item to read.
    int32_t value = -1;
    ReferenceChannel(layer, kind)->GetIndexArray().GetAt(index, value);
    return value;
}

void FbxLayerContainer::SetIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) {
    ReferenceChannel(layer, kind)->GetIndexArray().SetAt(index, &value);
}

void FbxLayerContainer::InsertIndexAt(int32_t layer, FbxLayerChannelKind kind, int32_t index, int32_t value) {
    ReferenceChannel(layer, kind)->GetIndexArray().InsertAt(index, &value);
}

void FbxLayerContainer::AttachChannelToInstance(int32_t layer, FbxLayerChannelKind kind, int32_t instance) {
    // Only a material element's direct array follows a node; textures have no binding.
    FbxLayerChannel* channel = ReferenceChannel(layer, kind);
    auto* storage = dynamic_cast<FbxMaterialBoundStorage*>(channel->GetDirectArray().GetStorage());
    if (!storage) return;
    // A negative instance unbinds the array from its node; from 0 up, it is bound to the node at
    // that position among this container's nodes.
    if (instance < 0) {
        storage->Bind(nullptr, 0);
    } else {
        storage->Bind(this, instance);
    }
}

void FbxLayerContainer::DestroyChannel(int32_t layer, FbxLayerChannelKind kind) {
    FbxLayerChannel* channel = ReferenceChannel(layer, kind);
    FbxGeometryLayer* held = mLayers[layer];
    const auto code = static_cast<int32_t>(kind);
    if (code == FbxLayerKind::eMaterial) {
        // The layer lets go of the element first, so it does not keep a pointer to freed memory.
        held->SetMaterialChannel(nullptr);
    } else {
        held->SetTextureChannel(code, nullptr);
    }
    // Takes the element out of the registry before it is deleted; otherwise ClearLayers would
    // destroy it a second time.
    channel->SetOwner(nullptr);
    FbxDelete(channel);
}

// --- Content records ---

bool FbxLayerContainer::WriteLayers(FbxUserStream& stream) const {
    // The count leads the record because ReadLayers needs it to know how many layers follow.
    if (!layerstream::WriteInt(stream, mLayers.Count())) return false;
    for (const FbxGeometryLayer* layer : mLayers) {
        if (!layer->WriteContent(stream)) return false;
    }
    return true;
}

bool FbxLayerContainer::ReadLayers(FbxUserStream& stream) {
    int32_t count = 0;
    if (!layerstream::ReadInt(stream, count) || count < 0) return false;
    // Layers join one at a time, each only once the one before read whole.
    for (int32_t index = 0; index < count; ++index) {
        // Existing layers are reused in place and only missing ones appended: with one layer
        // present and a count of 3, layer 0 is read into and two are added. Layers past the count
        // are left as they are, and a failure keeps what was read before it.
        FbxGeometryLayer* layer = index < mLayers.Count() ? mLayers[index] : LayerAt(AppendLayer());
        if (!layer || !layer->ReadContent(stream)) return false;
    }
    return true;
}

}  // namespace vuvuvu
