/*
 * Creates layer elements, ties them to an owner's registry and streams their content. The Create
 * functions hand a data type to Make, which allocates the arrays and then calls SetOwner; the
 * material kind depends on that order, since its SetOwner reaches into the direct array's storage.
 * An element stays known to its owner until SetOwner moves it or ReleaseRef destroys it.
 * WriteContent and ReadContent share one field order, so a change to either needs the same change
 * in the other.
 */
#include "vuvuvu/geometry/FbxLayerChannel.h"

#include <cstring>

#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {

using namespace layerstream;

FbxLayerChannel::~FbxLayerChannel() = default;

FbxLayerMappingMode FbxLayerChannel::MappingModeFromWord(const char* word) {
    static const char* const kWords[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
    if (!word) return FbxLayerMappingMode::eNone;
    for (int32_t i = 0; i < 5; ++i) {
        // The words stand in enum order without eNone, so the mode is the position plus one:
        // "ByPolygon" at 2 gives 3, eByPolygon.
        if (std::strcmp(word, kWords[i]) == 0) return static_cast<FbxLayerMappingMode>(i + 1);
    }
    return FbxLayerMappingMode::eNone;
}

FbxLayerReferenceMode FbxLayerChannel::ReferenceModeFromWord(const char* word) {
    if (word && std::strcmp(word, "Index") == 0) return FbxLayerReferenceMode::eIndex;
    if (word && std::strcmp(word, "IndexToDirect") == 0) return FbxLayerReferenceMode::eIndexToDirect;
    return FbxLayerReferenceMode::eDirect;
}

void FbxLayerChannel::AllocateArrays() {
    // The data type must be set before this runs, because its value type fixes the item size of
    // the direct array. A later SetDataType does not rebuild the arrays.
    mDirect = FbxMakeOwned<FbxLayerChannelArray>(mDataType.GetValueType());
    mIndex = FbxMakeOwned<FbxLayerChannelArray>(FbxValueType::Integer);
}

bool FbxLayerChannel::Clear() {
    mDirect->Clear();
    mIndex->Clear();
    return mDirect->GetStatus() == FbxLayerChannelArray::eSuccess ||
           mIndex->GetStatus() == FbxLayerChannelArray::eSuccess;
}

void FbxLayerChannel::SetOwner(FbxLayerChannelOwner* owner, int32_t) {
    // The old registry is left before mOwner changes, since afterwards nothing here would remember
    // which one to leave. Passing the current owner again leaves its registry and rejoins it.
    if (mOwner) mOwner->UnregisterChannel(this);
    mOwner = owner;
    if (mOwner) mOwner->RegisterChannel(this);
}

int32_t FbxLayerChannel::Footprint() {
    // Counts the items in use, not the reserved capacity: 100 direct values of 32 bytes with 300
    // indexes give 3200 + 1200 = 4400.
    const int64_t bytes =
        static_cast<int64_t>(mDirect->GetCount()) * mDirect->ItemSize() + 4 * mIndex->GetCount();
    return layerstream::FootprintInt32(bytes);
}

void FbxLayerChannel::ReleaseRef() {
    if (!IsGone(DropHolder())) return;
    // Leaving the registry comes before the delete, so that the owner does not keep a pointer to a
    // destroyed element.
    if (mOwner) mOwner->UnregisterChannel(this);
    mOwner = nullptr;
    FbxDelete(this);
}

bool FbxLayerChannel::WriteContent(FbxUserStream& stream) {
    // The record has no field tags, so position alone identifies a field: direct array, index
    // array, mapping mode, reference mode, name.
    if (!WriteArray(stream, *mDirect) || !WriteArray(stream, *mIndex)) return false;
    if (!WriteInt(stream, static_cast<int32_t>(mMappingMode)) ||
        !WriteInt(stream, static_cast<int32_t>(mReferenceMode))) {
        return false;
    }
    return WriteText(stream, mName.Text());
}

bool FbxLayerChannel::ReadContent(FbxUserStream& stream) {
    if (!ReadArray(stream, *mDirect) || !ReadArray(stream, *mIndex)) return false;
    int32_t mapping = 0;
    int32_t reference = 0;
    // Both modes are read into locals first, so a record ending between them leaves the two old
    // modes in place, although the arrays have already been read into.
    if (!ReadInt(stream, mapping) || !ReadInt(stream, reference)) return false;
    mMappingMode = static_cast<FbxLayerMappingMode>(mapping);
    mReferenceMode = static_cast<FbxLayerReferenceMode>(reference);
    return ReadText(stream, mName);
}

// --- The kinds ---

FbxLayerChannelNormal* FbxLayerChannelNormal::CreateNormal(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelNormal>(owner, name, FbxLayerElementNormalDataType);
}

FbxLayerChannelNormal* FbxLayerChannelNormal::CreateBinormal(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelNormal>(owner, name, FbxLayerElementBinormalDataType);
}

FbxLayerChannelNormal* FbxLayerChannelNormal::CreateTangent(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelNormal>(owner, name, FbxLayerElementTangentDataType);
}

FbxLayerChannelPolygonGroup* FbxLayerChannelPolygonGroup::CreatePolygonGroup(FbxLayerChannelOwner* owner,
                                                                             const char* name) {
    return Make<FbxLayerChannelPolygonGroup>(owner, name, FbxLayerElementPolygonGroupDataType);
}

FbxLayerChannelUV* FbxLayerChannelUV::CreateUV(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelUV>(owner, name, FbxLayerElementUVDataType);
}

FbxLayerChannelVertexColor* FbxLayerChannelVertexColor::CreateVertexColor(FbxLayerChannelOwner* owner,
                                                                          const char* name) {
    return Make<FbxLayerChannelVertexColor>(owner, name, FbxLayerElementVertexColorDataType);
}

FbxLayerChannelSmoothing* FbxLayerChannelSmoothing::CreateSmoothing(FbxLayerChannelOwner* owner,
                                                                    const char* name) {
    return Make<FbxLayerChannelSmoothing>(owner, name, FbxLayerElementSmoothingDataType);
}

FbxLayerChannelCrease* FbxLayerChannelCrease::CreateCrease(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelCrease>(owner, name, FbxLayerElementCreaseDataType);
}

FbxLayerChannelHole* FbxLayerChannelHole::CreateHole(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelHole>(owner, name, FbxLayerElementHoleDataType);
}

FbxLayerChannelVisibility* FbxLayerChannelVisibility::CreateVisibility(FbxLayerChannelOwner* owner,
                                                                       const char* name) {
    return Make<FbxLayerChannelVisibility>(owner, name, FbxLayerElementVisibilityDataType);
}

FbxLayerChannelMaterial* FbxLayerChannelMaterial::CreateMaterial(FbxLayerChannelOwner* owner,
                                                                 const char* name) {
    return Make<FbxLayerChannelMaterial>(owner, name, FbxLayerElementMaterialDataType);
}

void FbxLayerChannelMaterial::AllocateArrays() {
    FbxLayerChannel::AllocateArrays();
    // The base class has just made an ordinary storage for the direct array; it is swapped here,
    // before SetOwner runs, so that the binding there finds a FbxMaterialBoundStorage.
    mDirect->ReplaceStorage(FbxMakeOwned<FbxMaterialBoundStorage>());
}

void FbxLayerChannelMaterial::SetOwner(FbxLayerChannelOwner* owner, int32_t nodeIndex) {
    FbxLayerChannel::SetOwner(owner, nodeIndex);
    // The cast yields null when the direct array carries another kind of storage, and then nothing
    // is bound. A null owner binds the storage to no object, which ends its tie to the former
    // owner.
    if (auto* storage = dynamic_cast<FbxMaterialBoundStorage*>(mDirect->GetStorage())) {
        storage->Bind(owner ? owner->ChannelOwnerObject() : nullptr, nodeIndex);
    }
}

FbxLayerChannelTexture* FbxLayerChannelTexture::CreateTexture(FbxLayerChannelOwner* owner, const char* name) {
    FbxLayerChannelTexture* channel =
        Make<FbxLayerChannelTexture>(owner, name, FbxLayerElementTextureDataType);
    // Elements start out as eDirect, so the indexed default of textures has to be set once Make
    // has returned.
    channel->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    return channel;
}

int32_t FbxLayerChannelTexture::Footprint() {
    // The base figure is widened before the addition, so a value near the int32 limit cannot
    // overflow ahead of the narrowing in FootprintInt32.
    return layerstream::FootprintInt32(int64_t{FbxLayerChannel::Footprint()} + 12);
}

}  // namespace vuvuvu
