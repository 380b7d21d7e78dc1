/*
 * Keeps the elements of one layer in three groups of slots: plain kinds, textures by texture kind
 * and UV sets by texture kind. The slots are raw pointers, so setting, creating, copying and
 * releasing have to agree on who holds a reference. The diffuse UV set sits in two slots at once,
 * the plain UV one and the first UV set, so releasing and measuring go over distinct elements
 * instead of slots. The content record walks the slots in a fixed order, and reading relies on the
 * order writing used.
 */
#include "vuvuvu/geometry/FbxGeometryLayer.h"

#include <cstring>

#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxLayerContainer.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {

namespace {

// Indexed by kind - 1, so the order is the numeric order of the plain kinds: kind 1 takes entry 0
// and kind 13 the last. A forgotten entry would compile and leave a null at the end.
const char* const kElementNames[FbxLayerKind::kPlainCount] = {
    "LayerElementNormal",       "LayerElementBinormal",   "LayerElementTangent", "LayerElementMaterial",
    "LayerElementPolygonGroup", "LayerElementUV",         "LayerElementColor",   "LayerElementSmoothing",
    "LayerElementVertexCrease", "LayerElementEdgeCrease", "LayerElementHole",    "LayerElementUserData",
    "LayerElementVisibility",
};

// Indexed by kind - eDiffuseTexture: kind 14 takes entry 0 and kind 30 entry 16. The UV set names
// and the data types below use the same index, so a new texture kind goes into the same place in
// all of these tables.
const char* const kTextureElementNames[FbxLayerKind::kTextureCount] = {
    "LayerElementTexture",
    "LayerElementDiffuseFactorTextures",
    "LayerElementEmissive_Textures",
    "LayerElementEmissiveFactorTextures",
    "LayerElementAmbientTextures",
    "LayerElementAmbientFactorTextures",
    "LayerElementSpecularTextures",
    "LayerElementSpecularFactorTextures",
    "LayerElementShininessTextures",
    "LayerElementNormalMapTextures",
    "LayerElementBumpTextures",
    "LayerElementTransparentTextures",
    "LayerElementTransparencyFactorTextures",
    "LayerElementReflectionTextures",
    "LayerElementReflectionFactorTextures",
    "LayerElementDisplacementTextures",
    "LayerElementVectorDisplacementTextures",
};

// Entry 0 repeats the plain UV name, in keeping with the diffuse UV set and the plain UV slot
// being one element.
const char* const kUVSetNames[FbxLayerKind::kTextureCount] = {
    "LayerElementUV",
    "LayerElementDiffuseFactorUV",
    "LayerElementEmissiveUV",
    "LayerElementEmissiveFactorUV",
    "LayerElementAmbientUV",
    "LayerElementAmbientFactorUV",
    "LayerElementSpecularUV",
    "LayerElementSpecularFactorUV",
    "LayerElementShininessUV",
    "LayerElementNormalMapUV",
    "LayerElementBumpUV",
    "LayerElementTransparentUV",
    "LayerElementTransparencyFactorUV",
    "LayerElementReflectionUV",
    "LayerElementReflectionFactorUV",
    "LayerElementDisplacementUV",
    "LayerElementVectorDisplacementUV",
};

// The static handles are filled only while a manager lives, so they are read
// at the call, never kept.
const FbxDataTypeRef* const kTextureDataTypes[FbxLayerKind::kTextureCount] = {
    &FbxDiffuseDataType,
    &FbxDiffuseFactorDataType,
    &FbxEmissiveDataType,
    &FbxEmissiveFactorDataType,
    &FbxAmbientDataType,
    &FbxAmbientFactorDataType,
    &FbxSpecularDataType,
    &FbxSpecularFactorDataType,
    &FbxShininessDataType,
    &FbxNormalMapDataType,
    &FbxBumpDataType,
    &FbxTransparentDataType,
    &FbxTransparencyFactorDataType,
    &FbxReflectionDataType,
    &FbxReflectionFactorDataType,
    &FbxDisplacementDataType,
    &FbxVectorDisplacementDataType,
};

// Copies the items of one array into another of the same item type, the
// destination resized to the source's count first.
void CopyArray(FbxLayerChannelArray& destination, FbxLayerChannelArray& source) {
    const int32_t count = source.GetCount();
    // The resize comes before the test for zero, so an empty source also empties the destination,
    // and no buffer is then requested.
    if (count < 0 || !destination.ReallocItems(count, true) || count == 0) return;
    // Items of different sizes can't be copied bytewise; the destination keeps its new count but
    // receives nothing from the source.
    if (destination.ItemSize() != source.ItemSize()) return;
    void* from = source.GetBuffer(FbxLayerChannelArray::eRead);
    void* to = destination.GetBuffer(FbxLayerChannelArray::eReadWrite);
    // The count is widened before the multiplication, so the byte size is not computed in 32 bits.
    if (from && to) std::memcpy(to, from, static_cast<size_t>(count) * source.ItemSize());
    // Each buffer is released on its own test, so one that was obtained is given back even when
    // the other request returned null.
    if (to) destination.ReleaseBuffer(to);
    if (from) source.ReleaseBuffer(from);
}

// The arrays by the source's reference mode, less those the filter leaves
// empty, then both modes.
void CopyContent(FbxLayerChannel& destination, FbxLayerChannel& source, int32_t kind,
                 const FbxLayerCopyFilter* filter) {
    const FbxLayerReferenceMode mode = source.GetReferenceMode();
    // The flag picks the array the filter is asked about: false for the direct one, true for the
    // index one. Without a filter both are copied, as far as the mode uses them.
    const auto copied = [&](bool index) { return !filter || !filter->LeavesEmpty(source, kind, index); };
    if ((mode == FbxLayerReferenceMode::eDirect || mode == FbxLayerReferenceMode::eIndexToDirect) &&
        copied(false)) {
        CopyArray(destination.GetDirectArray(), source.GetDirectArray());
    }
    if ((mode == FbxLayerReferenceMode::eIndex || mode == FbxLayerReferenceMode::eIndexToDirect) &&
        copied(true)) {
        CopyArray(destination.GetIndexArray(), source.GetIndexArray());
    }
    // Both modes are copied even when the filter held an array back, so an index-to-direct copy
    // may have one array without items.
    destination.SetMappingMode(source.GetMappingMode());
    destination.SetReferenceMode(mode);
}

// The creator of a plain kind other than UV and user data.
FbxLayerChannel* CreatePlain(FbxLayerChannelOwner* owner, int32_t kind, const char* name) {
    switch (kind) {
        case FbxLayerKind::eNormal:
            return FbxLayerChannelNormal::CreateNormal(owner, name);
        case FbxLayerKind::eBinormal:
            return FbxLayerChannelNormal::CreateBinormal(owner, name);
        case FbxLayerKind::eTangent:
            return FbxLayerChannelNormal::CreateTangent(owner, name);
        case FbxLayerKind::eMaterial:
            return FbxLayerChannelMaterial::CreateMaterial(owner, name);
        case FbxLayerKind::ePolygonGroup:
            return FbxLayerChannelPolygonGroup::CreatePolygonGroup(owner, name);
        case FbxLayerKind::eVertexColor:
            return FbxLayerChannelVertexColor::CreateVertexColor(owner, name);
        case FbxLayerKind::eSmoothing:
            return FbxLayerChannelSmoothing::CreateSmoothing(owner, name);
        // Both crease kinds share one creator; the slot the caller stores the element in is what
        // tells them apart.
        case FbxLayerKind::eVertexCrease:
        case FbxLayerKind::eEdgeCrease:
            return FbxLayerChannelCrease::CreateCrease(owner, name);
        case FbxLayerKind::eHole:
            return FbxLayerChannelHole::CreateHole(owner, name);
        case FbxLayerKind::eVisibility:
            return FbxLayerChannelVisibility::CreateVisibility(owner, name);
        default:
            // UV, user data and numbers outside the plain kinds end here, so a caller that hasn't
            // ruled them out must test for null.
            return nullptr;
    }
}

// Calls visit once per distinct element in the slots.
template <typename PlainSlots, typename TextureSlots, typename Visit>
void ForEachDistinct(const PlainSlots& plain, const TextureSlots& uvSets, const TextureSlots& textures,
                     Visit visit) {
    // One place for each slot, 13 + 2 * 17 = 47, so the list can't overflow even when no element
    // is shared.
    FbxLayerChannel* seen[FbxLayerKind::kPlainCount + 2 * FbxLayerKind::kTextureCount];
    int32_t seenCount = 0;
    auto offer = [&](FbxLayerChannel* channel) {
        if (!channel) return;
        for (int32_t i = 0; i < seenCount; ++i) {
            if (seen[i] == channel) return;
        }
        seen[seenCount++] = channel;
    };
    for (FbxLayerChannel* channel : plain) offer(channel);
    for (int32_t i = 0; i < FbxLayerKind::kTextureCount; ++i) {
        offer(textures[i]);
        offer(uvSets[i]);
    }
    // Visiting waits until the slots have been gone through, because the visitor may release
    // elements. The diffuse UV set, for example, is met in the plain slots, skipped among the UV
    // sets and visited once.
    for (int32_t i = 0; i < seenCount; ++i) visit(seen[i]);
}

}  // namespace

// --- Kind tables ---

const char* FbxLayerKind::ElementName(int32_t kind) {
    return IsPlain(kind) ? kElementNames[kind - 1] : nullptr;
}

const char* FbxLayerKind::TextureElementName(int32_t kind) {
    return IsTexture(kind) ? kTextureElementNames[kind - eDiffuseTexture] : nullptr;
}

const char* FbxLayerKind::UVSetName(int32_t kind) {
    return IsTexture(kind) ? kUVSetNames[kind - eDiffuseTexture] : nullptr;
}

FbxDataTypeRef FbxLayerKind::TextureDataType(int32_t kind) {
    return IsTexture(kind) ? *kTextureDataTypes[kind - eDiffuseTexture] : FbxDataTypeRef();
}

// --- The layer ---

FbxGeometryLayer::FbxGeometryLayer(FbxLayerContainer& owner) : mOwner(owner) {}

// Destroying the raw pointers releases no element; ReleaseAllChannels has to run first for the
// layer to drop its references.
FbxGeometryLayer::~FbxGeometryLayer() = default;

// The kind must be a plain or a texture kind: anything else would index outside the arrays, which
// is why GetChannel checks before calling. For plain kinds the slot argument is ignored.
FbxLayerChannel*& FbxGeometryLayer::Slot(int32_t kind, FbxLayerSlot slot) {
    if (FbxLayerKind::IsPlain(kind)) return mPlain[kind - 1];
    const int32_t texture = kind - FbxLayerKind::eDiffuseTexture;
    return slot == FbxLayerSlot::eUVSet ? mUVSets[texture] : mTextures[texture];
}

FbxLayerChannel* FbxGeometryLayer::GetChannel(int32_t kind, FbxLayerSlot slot) const {
    if (FbxLayerKind::IsPlain(kind)) return mPlain[kind - 1];
    if (!FbxLayerKind::IsTexture(kind)) return nullptr;
    return const_cast<FbxGeometryLayer*>(this)->Slot(kind, slot);
}

FbxLayerChannelTexture* FbxGeometryLayer::GetTextureChannelOfType(int32_t kind) const {
    return static_cast<FbxLayerChannelTexture*>(
        FbxLayerKind::IsTexture(kind) ? mTextures[kind - FbxLayerKind::eDiffuseTexture] : nullptr);
}

FbxLayerChannelUV* FbxGeometryLayer::GetUVSetOfType(int32_t kind) const {
    return static_cast<FbxLayerChannelUV*>(
        FbxLayerKind::IsTexture(kind) ? mUVSets[kind - FbxLayerKind::eDiffuseTexture] : nullptr);
}

FbxLayerChannelUserData* FbxGeometryLayer::GetUserDataChannel() const {
    return Plain<FbxLayerChannelUserData>(FbxLayerKind::eUserData);
}

// Stores the pointer without adding a reference and without releasing the element it replaces.
void FbxGeometryLayer::SetUserDataChannel(FbxLayerChannelUserData* channel) {
    mPlain[FbxLayerKind::eUserData - 1] = channel;
}

void FbxGeometryLayer::SetTextureChannel(int32_t kind, FbxLayerChannelTexture* channel) {
    if (!FbxLayerKind::IsTexture(kind)) return;
    mTextures[kind - FbxLayerKind::eDiffuseTexture] = channel;
    if (!channel) return;
    // The slot takes a reference of its own here, which ReleaseAllChannels later gives back; the
    // caller's reference stays the caller's.
    channel->AddRef();
    channel->SetDataType(FbxLayerKind::TextureDataType(kind));
}

// Unlike SetTextureChannel this adds no reference, so the slot takes over the one the caller
// passes in, as CreateChannel does with a new element.
void FbxGeometryLayer::SetUVSet(FbxLayerChannelUV* channel, int32_t kind) {
    if (!FbxLayerKind::IsTexture(kind)) return;
    mUVSets[kind - FbxLayerKind::eDiffuseTexture] = channel;
    // Keeps the plain UV slot and the diffuse UV set the same element; null clears both. CopyFrom
    // and ReadContent depend on this pairing.
    if (kind == FbxLayerKind::eDiffuseTexture) mPlain[FbxLayerKind::eUV - 1] = channel;
}

// A new element replaces the slot's pointer without releasing the old one, so callers look at the
// slot first, as ReadContent does.
FbxLayerChannel* FbxGeometryLayer::CreateChannel(int32_t kind, FbxLayerSlot slot) {
    FbxLayerChannelOwner* owner = &mOwner;
    // User data is not created here: the result is whatever the slot holds, null when empty.
    // ReadContent therefore makes that element itself.
    if (kind == FbxLayerKind::eUserData) return mPlain[kind - 1];
    if (kind == FbxLayerKind::eUV || (FbxLayerKind::IsTexture(kind) && slot == FbxLayerSlot::eUVSet)) {
        FbxLayerChannelUV* channel = FbxLayerChannelUV::CreateUV(owner, "");
        if (kind == FbxLayerKind::eUV) {
            SetUVSet(channel, FbxLayerKind::eDiffuseTexture);
        } else {
            SetUVSet(channel, kind);
        }
        return channel;
    }
    if (FbxLayerKind::IsTexture(kind)) {
        FbxLayerChannelTexture* channel = FbxLayerChannelTexture::CreateTexture(owner, "");
        // Written directly, not through SetTextureChannel, which would add a second reference to
        // an element just created and also set its data type.
        mTextures[kind - FbxLayerKind::eDiffuseTexture] = channel;
        return channel;
    }
    FbxLayerChannel* channel = CreatePlain(owner, kind, "");
    // The test also protects the array: a kind without a creator, such as 0, gives null and never
    // reaches the index kind - 1.
    if (channel) mPlain[kind - 1] = channel;
    return channel;
}

void FbxGeometryLayer::ListUVSetKinds(FbxDynArray<int32_t>& kinds) const {
    // Whatever the caller's list held is dropped first; the kinds then follow in ascending order.
    kinds.Resize(0);
    for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
        if (GetUVSetOfType(kind)) kinds.Append(kind);
    }
}

int32_t FbxGeometryLayer::UVSetCount() const {
    int32_t count = 0;
    // The plain UV slot is left out, so the diffuse set counts once.
    for (const FbxLayerChannel* channel : mUVSets) count += channel ? 1 : 0;
    return count;
}

void FbxGeometryLayer::ReleaseAllChannels() {
    // An element set into two slots is released once.
    ForEachDistinct(mPlain, mUVSets, mTextures, [](FbxLayerChannel* channel) {
        // Clear has to come first, since the release may end the element's life. An element that
        // is still referenced elsewhere is cleared as well.
        channel->Clear();
        channel->ReleaseRef();
    });
    // Without this the slots would keep pointers to elements that may be gone, and a second call
    // would release them again.
    for (FbxLayerChannel*& channel : mPlain) channel = nullptr;
    for (FbxLayerChannel*& channel : mUVSets) channel = nullptr;
    for (FbxLayerChannel*& channel : mTextures) channel = nullptr;
}

void FbxGeometryLayer::CopyFrom(const FbxGeometryLayer& source, const FbxLayerCopyFilter* filter) {
    // Copying a layer onto itself must stop here, because the release below would take away the
    // elements about to be read.
    if (&source == this) return;
    ReleaseAllChannels();
    // Copies are created for this layer's container, not the source's, so the two layers may
    // belong to different ones.
    FbxLayerChannelOwner* owner = &mOwner;
    for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eVisibility; ++kind) {
        FbxLayerChannel* from = source.mPlain[kind - 1];
        // The plain UV slot is skipped because its element is copied with the UV sets; copying it
        // here too would split one element into two.
        if (!from || kind == FbxLayerKind::eUV) continue;
        if (kind == FbxLayerKind::eUserData) {
            // User data is copied by its own function, so the filter is not asked. That function
            // takes no name, hence the separate SetName.
            FbxLayerChannelUserData* copy =
                FbxLayerChannelUserData::CopyUserData(owner, *static_cast<FbxLayerChannelUserData*>(from));
            copy->SetName(from->GetName().Text());
            mPlain[kind - 1] = copy;
            continue;
        }
        FbxLayerChannel* copy = CreatePlain(owner, kind, from->GetName().Text());
        mPlain[kind - 1] = copy;
        CopyContent(*copy, *from, kind, filter);
    }
    for (int32_t i = 0; i < FbxLayerKind::kTextureCount; ++i) {
        if (auto* from = static_cast<FbxLayerChannelTexture*>(source.mTextures[i])) {
            FbxLayerChannelTexture* copy =
                FbxLayerChannelTexture::CreateTexture(owner, from->GetName().Text());
            mTextures[i] = copy;
            // The type comes from the source element, not from the table for the kind, so a type
            // changed after creation survives the copy.
            copy->SetDataType(from->GetDataType());
            CopyContent(*copy, *from, FbxLayerKind::eDiffuseTexture + i, filter);
            copy->SetBlendMode(from->GetBlendMode());
            copy->SetAlpha(from->GetAlpha());
        }
        if (FbxLayerChannel* from = source.mUVSets[i]) {
            FbxLayerChannelUV* copy = FbxLayerChannelUV::CreateUV(owner, from->GetName().Text());
            mUVSets[i] = copy;
            // The filter sees the same kind for a texture and its UV set, kind 16 for both at i =
            // 2, and can tell them apart by the source element it is given.
            CopyContent(*copy, *from, FbxLayerKind::eDiffuseTexture + i, filter);
        }
    }
    // Restores the pairing SetUVSet keeps, which the direct writes above bypass; with no diffuse
    // UV set the plain slot becomes null.
    mPlain[FbxLayerKind::eUV - 1] = mUVSets[0];
}

int32_t FbxGeometryLayer::MemoryFootprint() {
    // Added up in 64 bits, so large elements can't overflow the sum before it is turned into the
    // 32-bit result.
    int64_t bytes = sizeof(*this);
    ForEachDistinct(mPlain, mUVSets, mTextures,
                    [&bytes](FbxLayerChannel* channel) { bytes += channel->Footprint(); });
    return layerstream::FootprintInt32(bytes);
}

// --- Content record ---

bool FbxGeometryLayer::WriteContent(FbxUserStream& stream) const {
    using namespace layerstream;
    // Each slot gives its kind and a filled byte, followed by a framed record when filled. Empty
    // slots are written too, so a layer always has 47 entries and the reader needs no count.
    auto writeSlot = [&stream](int32_t kind, FbxLayerChannel* channel) {
        if (!WriteInt(stream, kind) || !WriteByte(stream, channel ? 1 : 0)) return false;
        return !channel || WriteFramedRecord(stream, *channel);
    };
    for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eVisibility; ++kind) {
        if (!writeSlot(kind, mPlain[kind - 1])) return false;
    }
    for (int32_t i = 0; i < FbxLayerKind::kTextureCount; ++i) {
        const int32_t kind = FbxLayerKind::eDiffuseTexture + i;
        // Texture first, then UV set, under the same kind number: the position alone distinguishes
        // them. The diffuse UV set is written a second time here, after its plain UV entry.
        if (!writeSlot(kind, mTextures[i]) || !writeSlot(kind, mUVSets[i])) return false;
    }
    return true;
}

bool FbxGeometryLayer::ReadContent(FbxUserStream& stream) {
    using namespace layerstream;
    auto readSlot = [this, &stream](int32_t expected, FbxLayerSlot slot) {
        int32_t kind = 0;
        uint8_t filled = 0;
        // A filled byte other than 0 or 1 means the stream is out of step or damaged, so reading
        // stops. Elements read before that stay in their slots.
        if (!ReadInt(stream, kind) || !ReadByte(stream, filled) || filled > 1) return false;
        // An empty entry leaves the slot as it is: an element already there is not removed.
        if (!filled) return true;
        int64_t length = 0;
        if (!ReadInt64(stream, length) || length < 0) return false;
        // A record under an unexpected kind is skipped by its length, and reading goes on with the
        // next slot.
        if (kind != expected) return SkipBytes(stream, length);
        // An element already in the slot is read into again. The plain UV entry creates the
        // diffuse UV set, so the later entry for kind 14 finds that element and makes no second
        // one.
        FbxLayerChannel* channel = GetChannel(kind, slot);
        if (!channel && kind == FbxLayerKind::eUserData) {
            FbxLayerChannelUserData* userData =
                FbxLayerChannelUserData::CreateUserData(&mOwner, "", 0, {}, {});
            SetUserDataChannel(userData);
            channel = userData;
        }
        if (!channel) channel = CreateChannel(kind, slot);
        // The bound keeps an element from reading past its own record into the next slot's entry.
        FbxBoundedReadStream record(stream, static_cast<uint64_t>(length));
        if (!channel || !channel->ReadContent(record)) return false;
        // A record longer than what the element takes is passed over whole.
        return SkipBytes(stream, static_cast<int64_t>(record.Left()));
    };
    for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eVisibility; ++kind) {
        // The slot argument has no effect for plain kinds; GetChannel and CreateChannel both
        // settle those by kind.
        if (!readSlot(kind, FbxLayerSlot::eTexture)) return false;
    }
    for (int32_t kind = FbxLayerKind::eDiffuseTexture; kind <= FbxLayerKind::eLastTexture; ++kind) {
        // Must match the order in WriteContent: with the two calls exchanged the kinds would still
        // agree, and texture records would be read into UV sets.
        if (!readSlot(kind, FbxLayerSlot::eTexture) || !readSlot(kind, FbxLayerSlot::eUVSet)) return false;
    }
    return true;
}

}  // namespace vuvuvu
