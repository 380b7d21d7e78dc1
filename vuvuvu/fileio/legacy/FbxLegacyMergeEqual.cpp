#include "vuvuvu/fileio/legacy/internal/FbxLegacyMergeEqual.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxBlobValue.h"
#include "vuvuvu/objects/FbxCalendarTime.h"
#include "vuvuvu/objects/FbxLength.h"
#include "vuvuvu/objects/FbxPropertyRef.h"
#include "vuvuvu/objects/FbxValueType.h"
#include "vuvuvu/objects/internal/FbxScratchValue.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/internal/FbxPropertyDeclare.h"

namespace vuvuvu {

namespace {

// The objects to remove, in the order the walk found them, and the equal one kept for
// each. Nothing is destroyed while they are gathered.
struct FbxMergeReplacements {
    FbxHandlerVector<FbxObject*> removed;
    FbxHandlerUnorderedMap<const FbxObject*, FbxObject*> keptFor;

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

template <typename T>
size_t BitsHash(const void* value) {
    T bits;
    std::memcpy(&bits, value, sizeof bits);
    return std::hash<T>{}(bits);
}

size_t DoublesHash(const void* value, int count) {
    const double* numbers = static_cast<const double*>(value);
    size_t seed = 0;
    for (int i = 0; i < count; ++i) MixHash(seed, DoubleHash(numbers[i]));
    return seed;
}

// Agrees with TypedValueEquals: values it finds equal hash alike, and every part of the
// value it compares goes in, so that objects differing anywhere land apart.
size_t TypedValueHash(const void* value, FbxValueType type) {
    switch (type) {
        case FbxValueType::Byte:
        case FbxValueType::UByte:
        case FbxValueType::Bool:
            return BitsHash<uint8_t>(value);
        case FbxValueType::Short:
        case FbxValueType::UShort:
        case FbxValueType::HalfFloat:
            return BitsHash<uint16_t>(value);
        case FbxValueType::UInteger:
        case FbxValueType::Integer:
        case FbxValueType::Enum:
        case FbxValueType::StringListEnum:
            return BitsHash<uint32_t>(value);
        case FbxValueType::LongLong:
        case FbxValueType::ULongLong:
        case FbxValueType::Time:
            return BitsHash<uint64_t>(value);
        case FbxValueType::Float: {
            float number;
            std::memcpy(&number, value, sizeof number);
            return DoubleHash(number);
        }
        case FbxValueType::Number:
            return DoublesHash(value, 1);
        case FbxValueType::Vector2:
            return DoublesHash(value, 2);
        case FbxValueType::Vector:
            return DoublesHash(value, 3);
        case FbxValueType::Vector4:
            return DoublesHash(value, 4);
        case FbxValueType::Matrix:
            return DoublesHash(value, 16);
        case FbxValueType::String:
            return TextHash(static_cast<const FbxCharString*>(value)->Text());
        case FbxValueType::Blob: {
            const auto& blob = *static_cast<const FbxBlobValue*>(value);
            size_t seed = std::hash<int32_t>{}(blob.GetSize());
            if (blob.GetSize() > 0 && blob.GetData())
                MixHash(seed, TextHash(static_cast<const char*>(blob.GetData()), size_t(blob.GetSize())));
            return seed;
        }
        case FbxValueType::Distance:
            // The units compare within a tolerance: only the number can go in.
            return DoubleHash(static_cast<const FbxLength*>(value)->GetValue());
        case FbxValueType::DateTime: {
            const auto& time = *static_cast<const FbxCalendarTime*>(value);
            size_t seed = 0;
            for (int field : {time.Year(), time.Month(), time.Day(), time.Hour(), time.Minute(),
                              time.Second(), time.Millisecond()})
                MixHash(seed, std::hash<int>{}(field));
            return seed;
        }
        default:
            return 0;
    }
}

size_t PropertyValueHash(const FbxPropertyRef& property) {
    size_t seed = TextHash(property.GetNameText());
    const FbxValueType type = property.GetValueType();
    const FbxScratchValue value(type);
    if (value.Get() && property.GetValueTyped(value.Get(), type))
        MixHash(seed, TypedValueHash(value.Get(), type));
    return seed;
}

}  // namespace

// Agrees with FbxObject::HasSamePropertyValues: the class, the property count and
// the non-reference properties by name and value, summed so their order does not count.
size_t FbxV5MaterialContentHash(const FbxObject& material) {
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

// Everything FbxFileTexture::IsEqual compares.
size_t FbxV5TextureContentHash(const FbxFileTexture& texture) {
    const char* name = texture.GetName();
    size_t seed = TextHash(name, FbxTexture::ComparedNameLength(name));
    const FbxVec4 translation = texture.TranslationVector();
    const FbxVec4 rotation = texture.RotationVector();
    const FbxVec4 scaling = texture.ScalingVector();
    const double numbers[] = {translation.X(),
                              translation.Y(),
                              rotation.X(),
                              rotation.Y(),
                              rotation.Z(),
                              scaling.X(),
                              scaling.Y(),
                              texture.AlphaValue(),
                              texture.ModelUVScaling().X(),
                              texture.ModelUVScaling().Y(),
                              texture.ModelUVTranslation().X(),
                              texture.ModelUVTranslation().Y()};
    for (double number : numbers) MixHash(seed, DoubleHash(number));
    const int32_t codes[] = {texture.GetCropping0(),
                             texture.GetCropping1(),
                             texture.GetCropping2(),
                             texture.GetCropping3(),
                             texture.AlphaSourceCode(),
                             texture.MappingTypeCode(),
                             texture.PlanarNormalCode(),
                             FbxReadProperty<int32_t>(texture.TextureTypeUse(), FbxValueType::Enum),
                             texture.IsUVSwapped() ? 1 : 0,
                             FbxReadProperty<bool>(texture.PremultiplyAlpha(), FbxValueType::Bool) ? 1 : 0,
                             texture.MaterialUseCode()};
    for (int32_t code : codes) MixHash(seed, std::hash<int32_t>{}(code));
    MixHash(seed, TextHash(texture.FileNameText().Text()));
    MixHash(seed, TextHash(texture.MediaNameString().Text()));
    return seed;
}

namespace {

// Equal objects hash alike, so only a bucket's members are compared. Within a bucket
// the walk is the all-pairs one: each remaining object in scene order takes every
// later equal one, the last first, so the earliest of a group survives. An object not
// equal to itself (a NaN, a value that does not read) equals nothing and stays out.
template <typename Hash, typename Equal>
FbxMergeReplacements FindEqualObjects(const FbxHandlerVector<FbxObject*>& objects, const Hash& hash,
                                      const Equal& equal) {
    constexpr size_t kAlone = SIZE_MAX;
    FbxHandlerVector<size_t> hashes(objects.size());
    FbxHandlerUnorderedMap<size_t, FbxHandlerVector<size_t>> buckets;
    FbxHandlerVector<size_t> placeInBucket(objects.size(), kAlone);
    for (size_t i = 0; i < objects.size(); ++i) {
        if (!equal(*objects[i], *objects[i])) continue;
        hashes[i] = hash(*objects[i]);
        FbxHandlerVector<size_t>& bucket = buckets[hashes[i]];
        placeInBucket[i] = bucket.size();
        bucket.push_back(i);
    }
    FbxHandlerVector<bool> gone(objects.size(), false);
    FbxMergeReplacements replacements;
    for (size_t j = 0; j < objects.size(); ++j) {
        if (gone[j] || placeInBucket[j] == kAlone) continue;
        const FbxHandlerVector<size_t>& bucket = buckets[hashes[j]];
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
    FbxHandlerVector<std::pair<int32_t, FbxObject*>> changes;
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

// Properties of other objects whose value is a removed object (a camera's "Background
// Texture", linked by name before the merge) take the kept one instead. Links to a
// whole object (the scene's members, a node's materials) are the layer elements' and
// the names' to move.
void MovePropertyLinks(FbxObject& removed, FbxObject& kept) {
    const FbxPropertyRef root = removed.RootProperty();
    FbxHandlerVector<FbxPropertyRef> holders;
    const int32_t count = root.CountDestinations();
    for (int32_t i = 0; i < count; ++i) {
        const FbxPropertyRef holder = root.GetDestination(i);
        FbxObject* owner = holder.GetOwner();
        if (owner && !holder.IsSameAs(owner->RootProperty())) holders.push_back(holder);
    }
    for (const FbxPropertyRef& holder : holders) {
        holder.DisconnectSourceObject(&removed);
        if (!holder.HasSourceObject(&kept)) holder.ConnectSourceObject(&kept, 0);
    }
}

// Every reference is moved to the kept objects before any removed one is destroyed:
// the layer elements, the properties that hold them, and the reader's names, which
// connections and takes read later and must find the kept object under the removed
// one's name.
template <typename ChannelOf>
void ReplaceMergedObjects(FbxLegacyReader& reader, FbxScene& scene, const FbxMergeReplacements& replacements,
                          const ChannelOf& channelOf) {
    if (replacements.removed.empty()) return;
    RedirectLayerItems(scene, replacements, channelOf);
    for (FbxObject* object : replacements.removed) MovePropertyLinks(*object, *replacements.KeptFor(object));
    reader.ReplaceNamedObjects(
        [&replacements](const FbxObject* object) { return replacements.KeptFor(object); });
    for (FbxObject* object : replacements.removed) {
        scene.DetachSourceObject(object);
        FbxObject::Destroy(object);
    }
}

}  // namespace

void FbxV5MergeEqualMaterials(FbxLegacyReader& reader, FbxScene& scene) {
    FbxHandlerVector<FbxObject*> materials;
    const int32_t count = scene.GetMaterialCount();
    for (int32_t i = 0; i < count; ++i) {
        if (FbxObject* material = scene.GetMaterial(i)) materials.push_back(material);
    }
    const FbxMergeReplacements replacements = FindEqualObjects(
        materials, FbxV5MaterialContentHash, [](const FbxObject& candidate, const FbxObject& keep) {
            return candidate.HasSamePropertyValues(keep);
        });
    ReplaceMergedObjects(reader, scene, replacements, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetMaterialChannel();
    });
}

void FbxV5MergeEqualTextures(FbxLegacyReader& reader, FbxScene& scene) {
    FbxHandlerVector<FbxObject*> textures;
    const int32_t count = scene.GetTextureCount();
    for (int32_t i = 0; i < count; ++i) {
        FbxObject* texture = scene.GetTexture(i);
        if (texture && texture->IsA(FbxFileTexture::ClassId)) textures.push_back(texture);
    }
    const FbxMergeReplacements replacements = FindEqualObjects(
        textures,
        [](const FbxObject& texture) {
            return FbxV5TextureContentHash(static_cast<const FbxFileTexture&>(texture));
        },
        [](const FbxObject& candidate, const FbxObject& keep) {
            return static_cast<const FbxFileTexture&>(candidate).IsEqual(
                static_cast<const FbxFileTexture&>(keep));
        });
    ReplaceMergedObjects(reader, scene, replacements, [](const FbxGeometryLayer& layer) -> FbxLayerChannel* {
        return layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
    });
}

namespace {

int32_t NodeMaterialSlot(const FbxNode& node, const FbxObject* material) {
    const int32_t count = node.MaterialCount();
    for (int32_t slot = 0; slot < count; ++slot) {
        if (node.MaterialAt(slot) == material) return slot;
    }
    return -1;
}

// Indexes outside the file's slots stay for the validation to judge.
void RenumberGeometrySlots(FbxGeometry& geometry, const FbxHandlerVector<int32_t>& slotOf) {
    for (int32_t e = 0; e < geometry.MaterialChannelCount(); ++e) {
        FbxLayerChannel* element = geometry.MaterialChannelAt(e);
        if (!element) continue;
        FbxLayerChannelArray& indexes = element->GetIndexArray();
        const int32_t count = indexes.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = -1;
            if (!indexes.GetAt(i, index) || index < 0 || static_cast<size_t>(index) >= slotOf.size())
                continue;
            if (slotOf[static_cast<size_t>(index)] != index)
                indexes.SetAt(i, &slotOf[static_cast<size_t>(index)]);
        }
    }
}

}  // namespace

void FbxV5RenumberMaterialSlots(const FbxHandlerVector<FbxV5MaterialLink>& links) {
    FbxHandlerUnorderedMap<FbxNode*, FbxHandlerVector<const FbxObject*>> linkedTo;
    for (const FbxV5MaterialLink& link : links) linkedTo[link.node].push_back(link.material);
    for (const auto& [node, materials] : linkedTo) {
        FbxHandlerVector<int32_t> slotOf(materials.size());
        bool moved = false;
        for (size_t k = 0; k < materials.size(); ++k) {
            // A material the node does not hold keeps its number.
            const int32_t slot = NodeMaterialSlot(*node, materials[k]);
            slotOf[k] = slot < 0 ? static_cast<int32_t>(k) : slot;
            moved = moved || slotOf[k] != static_cast<int32_t>(k);
        }
        if (!moved) continue;
        for (int32_t a = 0; a < node->GetNodeAttributeCount(); ++a) {
            FbxObject* attribute = node->GetNodeAttributeByIndex(a);
            if (!attribute || !attribute->IsA(FbxGeometry::ClassId)) continue;
            auto& geometry = static_cast<FbxGeometry&>(*attribute);
            // The indexes count in the slots of the geometry's first node.
            if (geometry.GetNode(0) == node) RenumberGeometrySlots(geometry, slotOf);
        }
    }
}

}  // namespace vuvuvu
