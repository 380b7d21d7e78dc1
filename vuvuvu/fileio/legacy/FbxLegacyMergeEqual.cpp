#include "vuvuvu/fileio/legacy/FbxLegacyMergeEqual.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvuvu/fileio/legacy/FbxLegacyReader.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {

namespace {

// The objects to remove, in the order the walk found them, and the equal one kept for
// each. Nothing is destroyed while they are gathered.
struct FbxMergeReplacements {
    std::vector<FbxObject*> removed;
    std::unordered_map<const FbxObject*, FbxObject*> keptFor;

    void Add(FbxObject* object, FbxObject* kept) {
        removed.push_back(object);
        keptFor.emplace(object, kept);
    }
    FbxObject* KeptFor(const FbxObject* object) const {
        const auto found = keptFor.find(object);
        return found == keptFor.end() ? nullptr : found->second;
    }
};

void MixHash(size_t& seed, size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

size_t TextHash(const char* text, size_t length) {
    return std::hash<std::string_view>{}(std::string_view(text, length));
}

size_t TextHash(const char* text) {
    return TextHash(text, std::strlen(text));
}

// 0 and -0 compare equal, so they hash alike; NaN never compares equal, any hash will do.
size_t DoubleHash(double value) {
    return std::hash<double>{}(value == 0.0 ? 0.0 : value);
}

// What TypedValueEquals compares, for the types materials carry by the dozen; the
// others count by name only.
size_t PropertyValueHash(const FbxPropertyRef& property) {
    const FbxValueType type = property.GetValueType();
    size_t seed = TextHash(property.GetNameText());
    int doubles = 0;
    switch (type) {
        case FbxValueType::Number:
            doubles = 1;
            break;
        case FbxValueType::Vector2:
            doubles = 2;
            break;
        case FbxValueType::Vector:
            doubles = 3;
            break;
        case FbxValueType::Vector4:
            doubles = 4;
            break;
        case FbxValueType::Integer:
        case FbxValueType::UInteger:
        case FbxValueType::Enum: {
            uint32_t bits = 0;
            if (property.GetValueTyped(&bits, type)) MixHash(seed, bits);
            return seed;
        }
        default:
            return seed;
    }
    double values[4] = {0.0, 0.0, 0.0, 0.0};
    if (!property.GetValueTyped(values, type)) return seed;
    for (int i = 0; i < doubles; ++i) MixHash(seed, DoubleHash(values[i]));
    return seed;
}

// Agrees with FbxObject::HasSamePropertyValues: the class, the property count and
// the non-reference properties by name and value, summed so their order does not count.
size_t MaterialContentHash(const FbxObject& material) {
    size_t seed = std::hash<const void*>{}(material.GetClassHandle().Info());
    const FbxPropertyRef root = material.RootProperty();
    size_t count = 0;
    size_t sum = 0;
    for (FbxPropertyRef p = root.GetFirstDescendant(); p.IsValid(); p = root.GetNextDescendant(p)) {
        ++count;
        if (p.GetValueType() != FbxValueType::Reference) sum += PropertyValueHash(p);
    }
    MixHash(seed, count);
    MixHash(seed, sum);
    return seed;
}

// The strings FbxFileTexture::IsEqual compares exactly, and the material-use code.
size_t TextureContentHash(const FbxFileTexture& texture) {
    const char* name = texture.GetName();
    size_t seed = TextHash(name, FbxTexture::ComparedNameLength(name));
    MixHash(seed, TextHash(texture.FileNameText().Text()));
    MixHash(seed, TextHash(texture.MediaNameString().Text()));
    MixHash(seed, static_cast<size_t>(texture.MaterialUseCode()));
    return seed;
}

// Equal objects hash alike, so only a bucket's members are compared. Within a bucket
// the walk is the all-pairs one: each remaining object in scene order takes every
// later equal one, the last first, so the earliest of a group survives. An object not
// equal to itself (a NaN, a value that does not read) equals nothing and stays out.
template <typename Hash, typename Equal>
FbxMergeReplacements FindEqualObjects(const std::vector<FbxObject*>& objects, const Hash& hash,
                                      const Equal& equal) {
    constexpr size_t kAlone = SIZE_MAX;
    std::vector<size_t> hashes(objects.size());
    std::unordered_map<size_t, std::vector<size_t>> buckets;
    std::vector<size_t> placeInBucket(objects.size(), kAlone);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!equal(*objects[i], *objects[i])) continue;
        hashes[i] = hash(*objects[i]);
        std::vector<size_t>& bucket = buckets[hashes[i]];
        placeInBucket[i] = bucket.size();
        bucket.push_back(i);
    }
    std::vector<bool> gone(objects.size(), false);
    FbxMergeReplacements replacements;
    for (size_t j = 0; j < objects.size(); ++j) {
        if (gone[j] || placeInBucket[j] == kAlone) continue;
        const std::vector<size_t>& bucket = buckets[hashes[j]];
        for (size_t k = bucket.size() - 1; k > placeInBucket[j]; --k) {
            const size_t i = bucket[k];
            if (gone[i] || !equal(*objects[i], *objects[j])) continue;
            gone[i] = true;
            replacements.Add(objects[i], objects[j]);
        }
    }
    return replacements;
}

// The items are rewritten under one write lock per element: a material element hands
// its items to the node on every write, which must see only live objects.
template <typename ChannelOf>
void RedirectLayerItems(FbxScene& scene, const FbxMergeReplacements& replacements,
                        const ChannelOf& channelOf) {
    std::vector<std::pair<int32_t, FbxObject*>> changes;
    const int32_t geometryCount = scene.GetGeometryCount();
    for (int32_t g = 0; g < geometryCount; ++g) {
        FbxObject* object = scene.GetGeometry(g);
        if (!object || !object->IsA(FbxGeometry::ClassId)) continue;
        FbxGeometry& geometry = *static_cast<FbxGeometry*>(object);
        for (int32_t l = 0; l < geometry.LayerCount(); ++l) {
            FbxGeometryLayer* layer = geometry.LayerAt(l);
            FbxLayerChannel* channel = layer ? channelOf(*layer) : nullptr;
            if (!channel) continue;
            FbxLayerChannelArray& direct = channel->GetDirectArray();
            changes.clear();
            const int32_t count = direct.GetCount();
            for (int32_t i = 0; i < count; ++i) {
                FbxObject* item = nullptr;
                if (!direct.GetAt(i, item)) continue;
                if (FbxObject* kept = replacements.KeptFor(item)) changes.emplace_back(i, kept);
            }
            if (changes.empty() || !direct.AcquireWrite()) continue;
            for (const auto& [index, kept] : changes) {
                void* address = nullptr;
                direct.ItemAddressLocked(index, address);
                if (address) std::memcpy(address, &kept, sizeof kept);
            }
            direct.ReleaseWrite();
        }
    }
}

// Every reference is moved to the kept objects before any removed one is destroyed:
// the layer elements, and the reader's names, which connections and takes read later
// and must find the kept object under the removed one's name.
template <typename ChannelOf>
void ReplaceMergedObjects(FbxLegacyReader& reader, FbxScene& scene, const FbxMergeReplacements& replacements,
                          const ChannelOf& channelOf) {
    if (replacements.removed.empty()) return;
    RedirectLayerItems(scene, replacements, channelOf);
    reader.ReplaceNamedObjects(
        [&replacements](const FbxObject* object) { return replacements.KeptFor(object); });
    for (FbxObject* object : replacements.removed) {
        scene.DetachSourceObject(object);
        FbxObject::Destroy(object);
    }
}

}  // namespace

void FbxV5MergeEqualMaterials(FbxLegacyReader& reader, FbxScene& scene) {
    std::vector<FbxObject*> materials;
    const int32_t count = scene.GetMaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        if (FbxObject* material = scene.GetMaterial(i)) materials.push_back(material);
    }
    const FbxMergeReplacements replacements = FindEqualObjects(
        materials, MaterialContentHash, [](const FbxObject& candidate, const FbxObject& keep) {
            return candidate.HasSamePropertyValues(keep);
        });
    ReplaceMergedObjects(reader, scene, replacements, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetMaterialChannel();
    });
}

void FbxV5MergeEqualTextures(FbxLegacyReader& reader, FbxScene& scene) {
    std::vector<FbxObject*> textures;
    const int32_t count = scene.GetTextureCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* texture = scene.GetTexture(i);
        if (texture && texture->IsA(FbxFileTexture::ClassId)) textures.push_back(texture);
    }
    const FbxMergeReplacements replacements = FindEqualObjects(
        textures,
        [](const FbxObject& texture) {
            return TextureContentHash(static_cast<const FbxFileTexture&>(texture));
        },
        [](const FbxObject& candidate, const FbxObject& keep) {
            return static_cast<const FbxFileTexture&>(candidate).IsEqual(
                static_cast<const FbxFileTexture&>(keep));
        });
    ReplaceMergedObjects(reader, scene, replacements, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
    });
}

}  // namespace vuvuvu
