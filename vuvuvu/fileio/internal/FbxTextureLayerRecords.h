#pragma once
// Internal to the texture-layer converter (and its benchmark): what one polygon
// receives from the layers of its geometry, and the tables that find equal
// records again. Records are hashed and compared field by field, pointers as
// 64-bit values, never over their raw bytes (padding is no data).

#include <bit>
#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxObject;

// The 17 texture channels: channel c is the texture-element kind 14 + c and the
// material property of that row.
inline constexpr int32_t kFbxTextureChannelCount = 17;
inline constexpr const char* kFbxTextureChannelProperties[kFbxTextureChannelCount] = {
    "DiffuseColor",
    "DiffuseFactor",
    "EmissiveColor",
    "EmissiveFactor",
    "AmbientColor",
    "AmbientFactor",
    "SpecularColor",
    "SpecularFactor",
    "ShininessExponent",
    "NormalMap",
    "Bump",
    "TransparentColor",
    "TransparencyFactor",
    "ReflectionColor",
    "ReflectionFactor",
    "DisplacementColor",
    "VectorDisplacementColor"};

// The blend mode of a channel without a texture, and of a layered texture.
inline constexpr int32_t kFbxNormalBlendMode = 5;

// Modes 0 to 30 stay; any other becomes the normal blend.
inline int32_t FbxNormaliseBlendMode(int32_t mode) {
    return mode >= 0 && mode <= 30 ? mode : kFbxNormalBlendMode;
}

struct FbxPolygonTextureRecord {
    FbxObject* material;
    FbxObject* textures[kFbxTextureChannelCount];
    int32_t blendModes[kFbxTextureChannelCount];
    int32_t materialIndex;
    // The channels holding a texture; every other one holds none and mode 5.
    uint32_t channels;

    // No material, no textures (blend mode 5 each), material index -1.
    void Init() {
        material = nullptr;
        for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) {
            textures[c] = nullptr;
            blendModes[c] = kFbxNormalBlendMode;
        }
        materialIndex = -1;
        channels = 0;
    }
};

inline uint64_t FbxMixRecordWord(uint64_t hash, uint64_t word) {
    return (hash ^ word) * 0x9E3779B97F4A7C15ull;
}

// Brings the high bits down: the tables pick slots by the low bits, which the
// multiplications above leave depending on the words' low bits only.
inline uint64_t FbxFinishRecordHash(uint64_t hash) {
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    return hash ^ (hash >> 33);
}

// Channels without a texture always hold the normal blend mode, so only the
// channels with one take part: equal records still hash alike.
inline uint64_t FbxHashTextureRecord(const FbxPolygonTextureRecord& record) {
    uint64_t hash = FbxMixRecordWord(0x2545F4914F6CDD1Dull, reinterpret_cast<uintptr_t>(record.material));
    hash = FbxMixRecordWord(hash, static_cast<uint32_t>(record.materialIndex));
    for (int32_t c = 0; c < kFbxTextureChannelCount; ++c) {
        if (!record.textures[c]) continue;
        hash = FbxMixRecordWord(hash,
                                reinterpret_cast<uintptr_t>(record.textures[c]) + static_cast<uint64_t>(c));
        hash = FbxMixRecordWord(hash, static_cast<uint32_t>(record.blendModes[c]));
    }
    return FbxFinishRecordHash(hash);
}

// Field by field; channels outside the mask hold the same (none, mode 5) in both.
inline bool FbxSameTextureRecord(const FbxPolygonTextureRecord& a, const FbxPolygonTextureRecord& b) {
    if (a.material != b.material || a.materialIndex != b.materialIndex || a.channels != b.channels)
        return false;
    for (uint32_t left = a.channels; left; left &= left - 1) {
        const int32_t c = std::countr_zero(left);
        if (a.textures[c] != b.textures[c] || a.blendModes[c] != b.blendModes[c]) return false;
    }
    return true;
}

// An open-addressing index over items kept elsewhere in insertion order: it
// finds an item's position by hash, and the items are walked in the order they
// were added, whatever their hashes or addresses, so every run gives the same
// result. Kept at most half full, so every probe ends on an empty slot.
class FbxInsertionOrderIndex {
public:
    void Clear() {
        mSlots.Free();
        mMask = 0;
    }
    // The position whose item matches, or -1.
    template <typename Matches>
    int32_t Find(uint64_t hash, Matches matches) const {
        if (mSlots.Count() == 0) return -1;
        for (uint64_t slot = hash & mMask;; slot = (slot + 1) & mMask) {
            const int32_t at = mSlots[static_cast<int32_t>(slot)];
            if (at < 0 || matches(at)) return at;
        }
    }
    // Files the position of an item added as the count-th; hashOf(i) gives item i's hash.
    template <typename HashOf>
    void Insert(uint64_t hash, int32_t position, int32_t count, HashOf hashOf) {
        if (count * 2 > mSlots.Count()) {
            const int32_t size = mSlots.Count() ? mSlots.Count() * 2 : 64;
            mSlots.Resize(size);
            for (int32_t& slot : mSlots) slot = -1;
            mMask = static_cast<uint64_t>(size - 1);
            for (int32_t i = 0; i < position; ++i) Place(hashOf(i), i);
        }
        Place(hash, position);
    }

private:
    void Place(uint64_t hash, int32_t position) {
        uint64_t slot = hash & mMask;
        while (mSlots[static_cast<int32_t>(slot)] >= 0) slot = (slot + 1) & mMask;
        mSlots[static_cast<int32_t>(slot)] = position;
    }

    FbxDynArray<int32_t> mSlots;
    uint64_t mMask = 0;
};

// Distinct records with a value each, in the order first met.
template <typename Value>
class FbxTextureRecordTable {
public:
    struct Entry {
        FbxPolygonTextureRecord record;
        Value value;
        uint64_t hash;
    };

    void Clear() {
        mEntries.Free();
        mIndex.Clear();
    }

    // The entry of an equal record, or null.
    Entry* Find(const FbxPolygonTextureRecord& record, uint64_t hash) {
        const int32_t at = mIndex.Find(hash, [&](int32_t i) {
            return mEntries[i].hash == hash && FbxSameTextureRecord(mEntries[i].record, record);
        });
        return at >= 0 ? &mEntries[at] : nullptr;
    }
    // The entry of an equal record, added with the value when there is none.
    Entry& FindOrAdd(const FbxPolygonTextureRecord& record, uint64_t hash, const Value& value) {
        if (Entry* found = Find(record, hash)) return *found;
        const int32_t position = mEntries.Append(Entry{record, value, hash});
        mIndex.Insert(hash, position, mEntries.Count(), [&](int32_t i) { return mEntries[i].hash; });
        return mEntries[position];
    }

    int32_t Count() const { return mEntries.Count(); }
    Entry& At(int32_t index) { return mEntries[index]; }

private:
    FbxDynArray<Entry> mEntries;
    FbxInsertionOrderIndex mIndex;
};

}  // namespace vuvuvu
