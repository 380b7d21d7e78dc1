#include "vuvuvu/fileio/internal/FbxTextureLayerConverter.h"

#include <bit>
#include <cassert>
#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerRecords.h"
#include "vuvuvu/fileio/internal/FbxTextureLayerSteps.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayeredTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxPointerSet.h"

namespace vuvuvu {

using namespace texture_layers;

// Named, so that a node's conversion may hold them.
namespace texture_layers {

// A stack of textures on one channel: the textures in layer order with their
// normalised blend modes, up to one per layer. Sized once for the layers, it is
// refilled for every polygon without allocating.
struct TextureStack {
    FbxDynArray<FbxObject*> textures;
    FbxDynArray<int32_t> modes;
    int32_t count = 0;

    void Size(int32_t layers) {
        textures.Resize(layers);
        modes.Resize(layers);
        count = 0;
    }
    void Push(FbxObject* texture, int32_t mode) {
        assert(count < textures.Count());
        textures.Data()[count] = texture;
        modes.Data()[count] = mode;
        ++count;
    }

    uint64_t Hash() const {
        const FbxObject* const* stackTextures = textures.Data();
        const int32_t* stackModes = modes.Data();
        uint64_t hash = 0;
        for (int32_t i = 0; i < count; ++i) {
            hash = FbxMixRecordWord(hash, reinterpret_cast<uintptr_t>(stackTextures[i]));
            hash = FbxMixRecordWord(hash, static_cast<uint32_t>(stackModes[i]));
        }
        return FbxFinishRecordHash(hash);
    }
};

}  // namespace texture_layers

namespace {

// The stack a layered texture holds now: its texture sources and their modes.
void StackOf(const FbxLayeredTexture& layered, TextureStack& stack) {
    stack.Size(layered.TextureSourceCount());
    for (int32_t i = 0; i < layered.TextureSourceCount(); ++i) {
        int32_t mode = 0;
        layered.LayerBlendModeAt(i, mode);
        stack.Push(layered.TextureSourceAt(i), mode);
    }
}

}  // namespace

namespace texture_layers {

// One texture element of a layer, read once per node: its indices, and its
// items as a run of the conversion's item list.
struct ChannelSource {
    int32_t layer;
    int32_t channel;
    int32_t blendMode;
    const int32_t* indices;
    int32_t indexCount;
    int32_t firstItem;
    int32_t itemCount;
};

}  // namespace texture_layers

namespace {

// What the conversion holds for what it builds, in the optimised program with the
// heap's headers, spent before each is made. Measured over meshes of 50,000 and
// 100,000 polygons, each with a stack of two textures of its own: a layered texture
// (the object, its properties, the connections to what it stacks and its entry in
// the tables) with its polygon's input and record, 1,760 to 1,830 bytes; a material
// copy with a texture on its channel, 1,820.
constexpr int64_t kLayeredTextureBytes = 1280;
constexpr int64_t kStackedTextureBytes = 128;  // each texture the layered one stacks
constexpr int64_t kMaterialCopyBytes = 2048;

// A distinct input of a geometry's polygons: the input (`width` ints), its hash, its
// index slots and its record in the node's table, each array grown by doubling.
int64_t DistinctInputBytes(int32_t width) {
    const int64_t one = int64_t(width) * int64_t(sizeof(int32_t)) + int64_t(sizeof(uint64_t)) +
                        2 * int64_t(sizeof(int32_t)) + int64_t(sizeof(FbxPolygonTextureRecord)) + 16;
    return 2 * one;
}

uint64_t HashInputs(const int32_t* inputs, int32_t width) {
    uint64_t hash = 0x2545F4914F6CDD1Dull;
    for (int32_t i = 0; i < width; ++i) hash = FbxMixRecordWord(hash, static_cast<uint32_t>(inputs[i]));
    return FbxFinishRecordHash(hash);
}

bool SameInputs(const int32_t* a, const int32_t* b, int32_t width) {
    for (int32_t i = 0; i < width; ++i) {
        if (a[i] != b[i]) return false;
    }
    return true;
}

}  // namespace

struct FbxTextureLayerConverter::Tables {
    // Every distinct record met, with the material made for it.
    FbxTextureRecordTable<FbxObject*> materials;

    // Layered textures in the order they were met, each with the stack it held
    // then (its run of keyTextures and keyModes), found again by the stack.
    struct LayeredEntry {
        uint64_t hash;
        FbxLayeredTexture* texture;
        int32_t firstKey;
        int32_t keyLength;
    };
    FbxDynArray<LayeredEntry> layered;
    FbxDynArray<FbxObject*> keyTextures;
    FbxDynArray<int32_t> keyModes;
    FbxInsertionOrderIndex layeredIndex;

    // Layered textures of the file that an equal earlier one replaced: still
    // named by texture elements until the scene is done, then destroyed.
    FbxDynArray<FbxLayeredTexture*> replaced;

    void Clear() {
        materials.Clear();
        layered.Free();
        keyTextures.Free();
        keyModes.Free();
        layeredIndex.Clear();
    }

    bool HoldsStack(const LayeredEntry& entry, const TextureStack& stack) const {
        if (entry.keyLength != stack.count) return false;
        for (int32_t i = 0; i < entry.keyLength; ++i) {
            if (keyTextures[entry.firstKey + i] != stack.textures[i] ||
                keyModes[entry.firstKey + i] != stack.modes[i])
                return false;
        }
        return true;
    }

    // Layered textures holding the stack, in the order met: each answers by
    // visit(texture) whether the search ends there.
    template <typename Visit>
    FbxLayeredTexture* FindLayered(uint64_t hash, const TextureStack& stack, Visit visit) const {
        // Equal stacks sit in one probe run, so the walk goes on past a refusal.
        FbxLayeredTexture* found = nullptr;
        layeredIndex.Find(hash, [&](int32_t i) {
            const LayeredEntry& entry = layered[i];
            if (entry.hash != hash || !HoldsStack(entry, stack) || !visit(entry.texture)) return false;
            found = entry.texture;
            return true;
        });
        return found;
    }

    void AddLayered(uint64_t hash, FbxLayeredTexture* texture, const TextureStack& stack) {
        const int32_t firstKey = keyTextures.Count();
        for (int32_t i = 0; i < stack.count; ++i) {
            keyTextures.Append(stack.textures[i]);
            keyModes.Append(stack.modes[i]);
        }
        const int32_t position = layered.Append({hash, texture, firstKey, stack.count});
        layeredIndex.Insert(hash, position, layered.Count(), [&](int32_t i) { return layered[i].hash; });
    }
};

FbxTextureLayerConverter::FbxTextureLayerConverter(FbxObjectManager* container, FbxObject* defaultMaterial)
    : mContainer(container), mDefaultMaterial(defaultMaterial), mTables(FbxNew<Tables>()) {}

FbxTextureLayerConverter::~FbxTextureLayerConverter() = default;

int32_t FbxTextureLayerConverter::GetMaterialCount() const {
    return mTables->materials.Count();
}

FbxObject* FbxTextureLayerConverter::DefaultMaterial(FbxObject* scene) {
    if (!mDefaultMaterial && mContainer) {
        mDefaultMaterial =
            mContainer->CreateObjectOfClass(FbxSurfaceMaterial::ClassId, "DefaultMaterial", scene);
    }
    return mDefaultMaterial;
}

bool FbxTextureLayerConverter::Charge(int64_t bytes) {
    if (mRefused) return false;
    if (!mPayer || FbxFieldReadProtocol::Spend(*mPayer, bytes)) return true;
    mRefused = true;
    return false;
}

bool FbxTextureLayerConverter::ConvertScene(FbxScene* scene) {
    mRefused = false;
    if (!scene) return false;
    mTables->Clear();
    scene->ConnectMaterialLayersToNodes();

    bool converted = true;
    FbxDynArray<FbxObject*> oldMaterials;
    FbxPointerSet listed;
    const FbxSourcesOfClass nodes(FbxNode::ClassId);
    for (int32_t i = 0; i < nodes.Count(*scene); ++i) {
        auto* node = static_cast<FbxNode*>(nodes.At(*scene, i));
        if (!node || !node->GetGeometry()) continue;
        for (int32_t m = 0; m < node->MaterialCount(); ++m) {
            FbxObject* material = node->MaterialAt(m);
            if (material && listed.Insert(material)) oldMaterials.Append(material);
        }
        converted = ConvertNode(*node) && converted;
        if (mRefused) break;
    }
    for (FbxObject* material : oldMaterials) {
        if (material->CountDestinationNodes() == 0) FbxObject::Destroy(material);
    }
    // After a refusal the node it stopped in still names them.
    if (!mRefused) {
        for (FbxLayeredTexture* texture : mTables->replaced) FbxObject::Destroy(texture);
    }
    mTables->replaced.Free();
    return converted && !mRefused;
}

// The conversion of one geometry of a node: the records of its polygons, the
// layered textures they stack, and the materials made of them.
class FbxTextureLayerConverter::NodeConversion {
public:
    NodeConversion(FbxTextureLayerConverter& converter, FbxNode& node, FbxLayerContainer& geometry)
        : mConverter(converter),
          mTables(*converter.mTables),
          mNode(node),
          mGeometry(geometry),
          mScene(node.GetScene()) {}

    void Run(int32_t polygonCount);

private:
    void ReadLayers();
    // The polygon's inputs: its material index, then the item index each
    // texture element gives it (-1 for none).
    void ReadInputs(int32_t p, int32_t* inputs) const;
    void FillRecord(const int32_t* inputs, FbxPolygonTextureRecord& record);
    FbxObject* StackedTexture(const TextureStack& stack);
    FbxObject* ResolveFileLayered(FbxLayeredTexture& layered);
    FbxObject* ResolveKnown(FbxLayeredTexture& layered);
    FbxObject* MaterialFor(const FbxPolygonTextureRecord& record);
    void ReplaceNodeMaterials(FbxTextureRecordTable<int32_t>& nodeTable);

    FbxTextureLayerConverter& mConverter;
    Tables& mTables;
    FbxNode& mNode;
    FbxLayerContainer& mGeometry;
    FbxObject* mScene;
    int32_t mLayeredCount = 0;  // names "NewLayeredTexture" + count, per geometry

    // Layer 0's material indices and the node's materials, read once.
    FbxLayerChannel* mMaterialElement = nullptr;
    const int32_t* mMaterialIndices = nullptr;
    int32_t mMaterialIndexCount = 0;
    FbxDynArray<FbxObject*> mNodeMaterials;
    // The texture elements in layer order, their items in one list, each
    // marked when it is a layered texture (asked once, not per polygon).
    FbxDynArray<ChannelSource> mSources;
    FbxDynArray<FbxObject*> mItems;
    FbxDynArray<uint8_t> mItemIsLayered;
    // Per channel, the stack the current polygon builds (two layers or more).
    TextureStack mStacks[kFbxTextureChannelCount];
    // What each layered texture of the file met so far resolved to, until a
    // later layer's texture joins it.
    struct Resolved {
        FbxLayeredTexture* texture;
        FbxObject* resolved;
    };
    FbxDynArray<Resolved> mResolved;
};

void FbxTextureLayerConverter::NodeConversion::ReadLayers() {
    for (TextureStack& stack : mStacks) stack.Size(mGeometry.LayerCount());
    FbxGeometryLayer* first = mGeometry.LayerAt(0);
    mMaterialElement = first ? first->GetMaterialChannel() : nullptr;
    if (mMaterialElement) {
        FbxLayerChannelArray& indices = mMaterialElement->GetIndexArray();
        mMaterialIndexCount = indices.GetCount();
        mMaterialIndices = static_cast<const int32_t*>(indices.ItemAddress(0));
        if (!mMaterialIndices) mMaterialIndexCount = 0;
    }
    for (int32_t m = 0; m < mNode.MaterialCount(); ++m) mNodeMaterials.Append(mNode.MaterialAt(m));
    for (int32_t i = 0; i < mGeometry.LayerCount(); ++i) {
        const FbxGeometryLayer* layer = mGeometry.LayerAt(i);
        for (int32_t c = 0; layer && c < kFbxTextureChannelCount; ++c) {
            auto* element = static_cast<FbxLayerChannelTexture*>(TextureElement(*layer, c));
            if (!element) continue;
            FbxLayerChannelArray& indices = element->GetIndexArray();
            FbxLayerChannelArray& direct = element->GetDirectArray();
            ChannelSource source{i,
                                 c,
                                 element->GetBlendMode(),
                                 nullptr,
                                 indices.GetCount(),
                                 mItems.Count(),
                                 direct.GetCount()};
            source.indices = static_cast<const int32_t*>(indices.ItemAddress(0));
            if (!source.indices) source.indexCount = 0;
            for (int32_t k = 0; k < source.itemCount; ++k) {
                FbxObject* item = nullptr;
                direct.GetAt(k, item);
                mItems.Append(item);
                mItemIsLayered.Append(item && item->IsA(FbxLayeredTexture::ClassId) ? 1 : 0);
            }
            mSources.Append(source);
        }
    }
}

// What polygon p receives: layer 0's material and textures, then each later
// layer's textures stacked onto them channel by channel. Only layer 0 holds a
// material element (the layers were checked), so a polygon has one record.
// The record comes filled as the previous one left it (initialised for the
// first); the channels that one filled are put back first.
void FbxTextureLayerConverter::NodeConversion::ReadInputs(int32_t p, int32_t* inputs) const {
    inputs[0] = p < mMaterialIndexCount ? mMaterialIndices[p] : -1;
    const ChannelSource* sources = mSources.Data();
    for (int32_t s = 0; s < mSources.Count(); ++s) {
        const ChannelSource& source = sources[s];
        const int32_t index = p < source.indexCount ? source.indices[p] : -1;
        inputs[1 + s] = index >= 0 && index < source.itemCount ? index : -1;
    }
}

void FbxTextureLayerConverter::NodeConversion::FillRecord(const int32_t* inputs,
                                                          FbxPolygonTextureRecord& record) {
    for (uint32_t touched = record.channels; touched; touched &= touched - 1) {
        const int32_t c = std::countr_zero(touched);
        record.textures[c] = nullptr;
        record.blendModes[c] = kFbxNormalBlendMode;
    }
    record.channels = 0;
    const int32_t materialIndex = inputs[0];
    record.materialIndex = materialIndex;
    record.material =
        materialIndex < 0
            ? mConverter.DefaultMaterial(mScene)
            : (materialIndex < mNodeMaterials.Count() ? mNodeMaterials[materialIndex] : nullptr);
    uint32_t stacked = 0;      // channels whose stack holds two textures or more
    uint32_t fileLayered = 0;  // channels holding a layered texture of the file
    const ChannelSource* sources = mSources.Data();
    FbxObject* const* items = mItems.Data();
    const uint8_t* itemIsLayered = mItemIsLayered.Data();
    for (int32_t s = 0; s < mSources.Count(); ++s) {
        const ChannelSource& source = sources[s];
        const int32_t index = inputs[1 + s];
        if (index < 0) continue;
        FbxObject* texture = items[source.firstItem + index];
        const int32_t c = source.channel;
        const uint32_t bit = 1u << c;
        if (source.layer == 0 || !record.textures[c]) {
            record.channels |= bit;
            record.textures[c] = texture;
            record.blendModes[c] = source.blendMode;
            if (itemIsLayered[source.firstItem + index]) fileLayered |= bit;
            continue;
        }
        if (fileLayered & bit) {
            // A layered texture of the file takes the later layers' textures itself.
            auto* layered = static_cast<FbxLayeredTexture*>(record.textures[c]);
            if (!layered->IsSourceObject(texture)) {
                layered->AttachSourceObject(texture);
                for (Resolved& known : mResolved) {
                    if (known.texture == layered) known.resolved = nullptr;
                }
            }
            layered->SetLayerModeCode(layered->TextureSourceCount() - 1,
                                      FbxNormaliseBlendMode(source.blendMode));
            continue;
        }
        TextureStack& stack = mStacks[c];
        if (!(stacked & bit)) {
            stacked |= bit;
            stack.count = 0;
            stack.Push(record.textures[c], FbxNormaliseBlendMode(record.blendModes[c]));
        }
        stack.Push(texture, FbxNormaliseBlendMode(source.blendMode));
    }
    for (uint32_t pending = stacked | fileLayered; pending; pending &= pending - 1) {
        const int32_t c = std::countr_zero(pending);
        record.textures[c] = (stacked >> c) & 1u
                                 ? StackedTexture(mStacks[c])
                                 : ResolveFileLayered(*static_cast<FbxLayeredTexture*>(record.textures[c]));
        record.blendModes[c] = kFbxNormalBlendMode;
    }
}

// The layered texture of a stack: one made for an equal stack before, or a new
// one. None is made only to be thrown away.
FbxObject* FbxTextureLayerConverter::NodeConversion::StackedTexture(const TextureStack& stack) {
    const uint64_t hash = stack.Hash();
    if (FbxLayeredTexture* found = mTables.FindLayered(hash, stack, [](FbxLayeredTexture*) { return true; }))
        return found;
    if (!mConverter.Charge(kLayeredTextureBytes + stack.count * kStackedTextureBytes)) return nullptr;
    FbxCharString name("NewLayeredTexture");
    name += FbxCharString::FromInt(mLayeredCount++);
    auto* layered = static_cast<FbxLayeredTexture*>(
        mConverter.mContainer->CreateObjectOfClass(FbxLayeredTexture::ClassId, name.Text(), mScene));
    if (!layered) return nullptr;
    for (int32_t i = 0; i < stack.count; ++i) {
        layered->AttachSourceObject(stack.textures[i]);
        layered->SetLayerModeCode(i, stack.modes[i]);
    }
    mTables.AddLayered(hash, layered, stack);
    return layered;
}

FbxObject* FbxTextureLayerConverter::NodeConversion::ResolveKnown(FbxLayeredTexture& layered) {
    for (Resolved& known : mResolved) {
        if (known.texture != &layered) continue;
        if (!known.resolved) known.resolved = ResolveFileLayered(layered);
        return known.resolved;
    }
    FbxObject* resolved = ResolveFileLayered(layered);
    mResolved.Append({&layered, resolved});
    return resolved;
}

// A layered texture of the file: the first met of its equals stands for all.
FbxObject* FbxTextureLayerConverter::NodeConversion::ResolveFileLayered(FbxLayeredTexture& layered) {
    TextureStack stack;
    StackOf(layered, stack);
    const uint64_t hash = stack.Hash();
    FbxLayeredTexture* equal = mTables.FindLayered(
        hash, stack, [&](FbxLayeredTexture* known) { return known == &layered || known->IsEqual(layered); });
    if (!equal) {
        mTables.AddLayered(hash, &layered, stack);
        return &layered;
    }
    if (equal != &layered) {
        bool listed = false;
        for (const FbxLayeredTexture* replaced : mTables.replaced) listed = listed || replaced == &layered;
        if (!listed) mTables.replaced.Append(&layered);
    }
    return equal;
}

void FbxTextureLayerConverter::NodeConversion::Run(int32_t polygonCount) {
    ReadLayers();
    // Polygons with equal inputs get equal records: each distinct input is
    // turned into its record once, in the order the polygons first show it, so
    // the records enter the node table in polygon order as well. A polygon
    // costs only the read and the lookup of its inputs.
    const int32_t width = 1 + mSources.Count();
    FbxDynArray<int32_t> inputs;  // the distinct inputs, width ints each
    FbxDynArray<uint64_t> hashes;
    FbxInsertionOrderIndex index;
    FbxDynArray<int32_t> current;
    current.Resize(width);
    const int64_t inputBytes = DistinctInputBytes(width);
    for (int32_t p = 0; p < polygonCount; ++p) {
        ReadInputs(p, current.Data());
        const uint64_t hash = HashInputs(current.Data(), width);
        const int32_t found = index.Find(hash, [&](int32_t i) {
            return hashes[i] == hash &&
                   SameInputs(inputs.Data() + static_cast<int64_t>(i) * width, current.Data(), width);
        });
        if (found >= 0) continue;
        if (!mConverter.Charge(inputBytes)) return;
        for (const int32_t value : current) inputs.Append(value);
        const int32_t position = hashes.Append(hash);
        index.Insert(hash, position, hashes.Count(), [&](int32_t i) { return hashes[i]; });
    }
    // Each record's table value is its own material index: a polygon's index
    // never changes here, only what the indices name (ReplaceNodeMaterials).
    FbxTextureRecordTable<int32_t> nodeTable;
    FbxPolygonTextureRecord record;
    record.Init();
    for (int32_t i = 0; i < hashes.Count(); ++i) {
        FillRecord(inputs.Data() + static_cast<int64_t>(i) * width, record);
        if (mConverter.mRefused) return;
        nodeTable.FindOrAdd(record, FbxHashTextureRecord(record), record.materialIndex);
    }
    if (mMaterialElement) ReplaceNodeMaterials(nodeTable);
}

// A copy of the record's material with its textures on their channels, made
// once per distinct record for the whole scene, its price spent already.
FbxObject* FbxTextureLayerConverter::NodeConversion::MaterialFor(const FbxPolygonTextureRecord& record) {
    const uint64_t hash = FbxHashTextureRecord(record);
    if (auto* known = mTables.materials.Find(record, hash)) return known->value;
    FbxObject* copy = nullptr;
    if (record.material) {
        copy = mConverter.mContainer->CreateObjectOfClass(record.material->GetRuntimeClassHandle(),
                                                          record.material->GetName(), mScene);
    }
    if (copy && copy->IsA(FbxSurfaceMaterial::ClassId)) {
        copy->CopyFrom(*record.material);
        for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) {
            FbxObject* texture = record.textures[c];
            if (!texture) continue;
            const FbxPropertyRef channel =
                copy->RootProperty().FindChildByName(kFbxTextureChannelProperties[c], FbxNameMatch::eExact);
            if (!channel.IsValid()) continue;
            channel.ConnectSourceObject(texture, 0);
            FbxObject* scene = copy->GetScene();
            if (scene && !texture->FirstDestinationOfClass(FbxScene::ClassId))
                scene->AttachSourceObject(texture);
        }
    } else {
        copy = nullptr;  // a copy that is no material counts as none
    }
    mTables.materials.FindOrAdd(record, hash, copy);
    return copy;
}

// The node's materials become the copies: slot v takes the material of the last
// record (in the order records were met) whose index is v, and no other record
// gets a copy; each filled slot is added to the node, and layer 0's indices follow.
void FbxTextureLayerConverter::NodeConversion::ReplaceNodeMaterials(
    FbxTextureRecordTable<int32_t>& nodeTable) {
    const int32_t slotCount = mNode.MaterialCount();
    FbxDynArray<int32_t> keepers;  // per slot, the entry whose copy it keeps
    keepers.Resize(slotCount);
    for (int32_t& keeper : keepers) keeper = -1;
    for (int32_t e = 0; e < nodeTable.Count(); ++e) {
        const int32_t slot = nodeTable.At(e).value;
        if (slot >= 0 && slot < slotCount) keepers[slot] = e;
    }
    int64_t copies = 0;
    for (const int32_t keeper : keepers) {
        if (keeper < 0) continue;
        const FbxPolygonTextureRecord& record = nodeTable.At(keeper).record;
        copies += mTables.materials.Find(record, FbxHashTextureRecord(record)) ? 0 : 1;
    }
    if (!mConverter.Charge(copies * kMaterialCopyBytes)) return;
    mNode.DetachAllMaterials();
    FbxDynArray<FbxObject*> slots;
    slots.Resize(slotCount);
    for (FbxObject*& slot : slots) slot = nullptr;
    // Made in the order the records were met, as every record's copy once was.
    for (int32_t e = 0; e < nodeTable.Count(); ++e) {
        auto& entry = nodeTable.At(e);
        if (entry.value >= 0 && entry.value < slotCount && keepers[entry.value] == e)
            slots[entry.value] = MaterialFor(entry.record);
    }
    FbxDynArray<int32_t> remap;
    remap.Resize(slotCount);
    for (int32_t j = 0; j < slotCount; ++j) remap[j] = slots[j] ? mNode.AddMaterial(slots[j]) : j;
    FbxLayerChannelArray& indices = mMaterialElement->GetIndexArray();
    const int32_t count = indices.GetCount();
    auto* values = static_cast<int32_t*>(indices.ItemAddress(0));
    for (int32_t i = 0; values && i < count; ++i) {
        if (values[i] >= 0 && values[i] < slotCount) values[i] = remap[values[i]];
    }
}

bool FbxTextureLayerConverter::ConvertNode(FbxNode& node) {
    for (int32_t a = 0; a < node.GetNodeAttributeCount(); ++a) {
        FbxNodeAttribute* attribute = node.GetNodeAttributeByIndex(a);
        if (!attribute || !attribute->IsA(FbxGeometry::ClassId) ||
            attribute->GetAttributeType() == FbxNodeAttribute::eSubDiv) {
            continue;
        }
        auto& geometry = static_cast<FbxLayerContainer&>(*attribute);
        bool anyMaterialElement = false;
        for (int32_t i = 0; i < geometry.LayerCount(); ++i) {
            anyMaterialElement = anyMaterialElement || geometry.LayerAt(i)->GetMaterialChannel();
        }
        if ((!anyMaterialElement || node.MaterialCount() == 0) && HasTextureElements(geometry)) {
            // Textures with nothing to hang on: a material of the node's own.
            FbxCharString name(node.GetName());
            name += "Mat";
            FbxObject* material = FbxSurfacePhong::CreateInContainer(node.GetScene(), name.Text());
            if (!material) material = FbxSurfacePhong::Create(mContainer, name.Text());
            FbxGeometryLayer* first = geometry.LayerAt(0);
            FbxLayerChannel* element = first->GetMaterialChannel();
            if (!element) element = first->CreateChannel(FbxLayerKind::eMaterial);
            element->SetMappingMode(FbxLayerMappingMode::eAllSame);
            element->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
            if (!node.RootProperty().HasSourceObject(material)) node.AddMaterial(material);
            FbxLayerChannelArray& indices = element->GetIndexArray();
            indices.Clear();
            const int32_t zero = 0;
            indices.Add(&zero);
        }
        if (!CanConvertLayers(node, geometry)) return false;
        if (!HasTextureElements(geometry)) return true;
        const bool byPolygon = HasElementsByPolygon(geometry);
        NameUVSets(geometry);
        int32_t polygonCount = 1;
        if (byPolygon) {
            if (!geometry.IsA(FbxMesh::ClassId)) return false;
            auto& mesh = static_cast<FbxMesh&>(geometry);
            polygonCount = mesh.CountPolygons();
            SpreadAllSameElements(mesh);
        }
        NodeConversion(*this, node, geometry).Run(polygonCount);
        if (mRefused) return false;
        RemoveTextureLayers(node, geometry);
    }
    return true;
}

}  // namespace vuvuvu
