#include "vuvuvu/fileio/legacy/FbxLegacyMergeEqual.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_map>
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

// Destroyed object -> the equal one kept. The destroyed pointers are only compared.
using FbxMergeReplacements = std::unordered_map<const FbxObject*, FbxObject*>;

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

// The entry under the object's full name goes only when it names this object: a
// survivor read earlier under the same name keeps its entry, so what refers to that
// name later still finds it. An object the file filed under another spelling (its
// name changed since, say) is looked for by value: no entry may outlive the object,
// or the connections read after the merge would reach freed memory.
void DropMergedObject(FbxLegacyReader& reader, FbxScene& scene, FbxObject* object) {
    const FbxCharString fullName = object->GetNameWithPrefix();
    if (reader.FindObjectByFullName(fullName.Text()) == object)
        reader.ForgetObjectName(fullName.Text());
    else
        reader.ForgetObject(object);
    scene.DetachSourceObject(object);
    FbxObject::Destroy(object);
}

// Equal objects hash alike, so only a bucket's members are compared. Within a bucket
// the walk is the all-pairs one: each remaining object in scene order takes every
// later equal one, the last first, so the earliest of a group survives.
template <typename Equal>
FbxMergeReplacements MergeEqualObjects(FbxLegacyReader& reader, FbxScene& scene,
                                       const std::vector<FbxObject*>& objects,
                                       const std::vector<size_t>& hashes, const Equal& equal) {
    std::unordered_map<size_t, std::vector<size_t>> buckets;
    std::vector<size_t> placeInBucket(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) {
        std::vector<size_t>& bucket = buckets[hashes[i]];
        placeInBucket[i] = bucket.size();
        bucket.push_back(i);
    }
    std::vector<bool> gone(objects.size(), false);
    FbxMergeReplacements replaced;
    for (size_t j = 0; j < objects.size(); ++j) {
        if (gone[j]) continue;
        const std::vector<size_t>& bucket = buckets[hashes[j]];
        for (size_t k = bucket.size() - 1; k > placeInBucket[j]; --k) {
            const size_t i = bucket[k];
            if (gone[i] || !equal(*objects[i], *objects[j])) continue;
            gone[i] = true;
            replaced.emplace(objects[i], objects[j]);
            DropMergedObject(reader, scene, objects[i]);
        }
    }
    return replaced;
}

template <typename ChannelOf>
void RedirectLayerItems(FbxScene& scene, const FbxMergeReplacements& replaced, const ChannelOf& channelOf) {
    if (replaced.empty()) return;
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
            const int32_t count = direct.GetCount();
            for (int32_t i = 0; i < count; ++i) {
                FbxObject* item = nullptr;
                if (!direct.GetAt(i, item)) continue;
                const auto found = replaced.find(item);
                if (found != replaced.end()) direct.SetAt(i, &found->second);
            }
        }
    }
}

}  // namespace

void FbxV5MergeEqualMaterials(FbxLegacyReader& reader, FbxScene& scene) {
    std::vector<FbxObject*> materials;
    std::vector<size_t> hashes;
    const int32_t count = scene.GetMaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* material = scene.GetMaterial(i);
        if (!material) continue;
        materials.push_back(material);
        hashes.push_back(MaterialContentHash(*material));
    }
    const FbxMergeReplacements replaced = MergeEqualObjects(
        reader, scene, materials, hashes, [](const FbxObject& candidate, const FbxObject& keep) {
            return candidate.HasSamePropertyValues(keep);
        });
    RedirectLayerItems(scene, replaced, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetMaterialChannel();
    });
}

void FbxV5MergeEqualTextures(FbxLegacyReader& reader, FbxScene& scene) {
    std::vector<FbxObject*> textures;
    std::vector<size_t> hashes;
    const int32_t count = scene.GetTextureCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* texture = scene.GetTexture(i);
        if (!texture || !texture->IsA(FbxFileTexture::ClassId)) continue;
        textures.push_back(texture);
        hashes.push_back(TextureContentHash(*static_cast<FbxFileTexture*>(texture)));
    }
    const FbxMergeReplacements replaced = MergeEqualObjects(
        reader, scene, textures, hashes, [](const FbxObject& candidate, const FbxObject& keep) {
            return static_cast<const FbxFileTexture&>(candidate).IsEqual(
                static_cast<const FbxFileTexture&>(keep));
        });
    RedirectLayerItems(scene, replaced, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
    });
}

}  // namespace vuvuvu
