#include "vuvuvu/geometry/FbxLayerChannel.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/FbxByteOrder.h"
#include "vuvuvu/base/FbxDynArray.h"
#include "vuvuvu/base/FbxUserStream.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {

namespace {

// A record's arrays and name grow as their bytes arrive, never from the counts
// alone: a block is at most twice what was already read, plus this.
constexpr int64_t kFirstChunkBytes = 64 * 1024;

bool WriteInt(FbxUserStream& stream, int32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return stream.Write(bytes, 4) == 4;
}

bool ReadInt(FbxUserStream& stream, int32_t& value) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    value = static_cast<int32_t>(word);
    return true;
}

bool WriteArray(FbxUserStream& stream, FbxLayerChannelArray& array) {
    const int32_t count = array.GetCount();
    if (count < 0 || !WriteInt(stream, count)) return false;
    if (count == 0) return true;
    void* items = array.GetBuffer(FbxLayerChannelArray::eRead);
    if (!items) return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * array.ItemSize();
    const bool written = stream.Write(items, bytes) == bytes;
    array.ReleaseBuffer(items);
    return written;
}

// The count is read first; the items then arrive chunk by chunk.
bool ReadArray(FbxUserStream& stream, FbxLayerChannelArray& array) {
    int32_t count = 0;
    if (!ReadInt(stream, count) || count < 0) return false;
    if (!array.ReallocItems(0)) return false;
    const int64_t itemSize = array.ItemSize();
    int32_t done = 0;
    while (done < count) {
        const int64_t chunkItems = std::max<int64_t>(std::max<int64_t>(kFirstChunkBytes / itemSize, 1), done);
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(chunkItems, count - done));
        if (!array.AddItems(take)) return false;
        void* items = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
        if (!items) return false;
        const uint64_t bytes = static_cast<uint64_t>(take) * itemSize;
        const uint64_t read = stream.Read(static_cast<uint8_t*>(items) + static_cast<size_t>(done) * itemSize, bytes);
        array.ReleaseBuffer(items);
        if (read != bytes) return false;
        done += take;
    }
    return true;
}

bool ReadName(FbxUserStream& stream, FbxCharString& name) {
    int32_t length = 0;
    if (!ReadInt(stream, length)) return false;
    if (length < 1) return true;
    FbxDynArray<char> text;
    int32_t done = 0;
    while (done < length) {
        const int32_t take =
            static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(kFirstChunkBytes, done), length - done));
        text.Resize(done + take + 1);
        if (stream.Read(text.Data() + done, static_cast<uint64_t>(take)) != static_cast<uint64_t>(take)) return false;
        done += take;
        text[done] = '\0';
    }
    name = text.Data();
    return true;
}

}  // namespace

FbxLayerChannel::~FbxLayerChannel() = default;

FbxLayerMappingMode FbxLayerChannel::MappingModeFromWord(const char* word) {
    static const char* const kWords[] = {"ByVertice", "ByPolygonVertex", "ByPolygon", "ByEdge", "AllSame"};
    if (!word) return FbxLayerMappingMode::eNone;
    for (int32_t i = 0; i < 5; ++i) {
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
    if (mOwner) mOwner->UnregisterChannel(this);
    mOwner = owner;
    if (mOwner) mOwner->RegisterChannel(this);
}

int32_t FbxLayerChannel::Footprint() {
    const int64_t bytes = static_cast<int64_t>(mDirect->GetCount()) * mDirect->ItemSize() + 4 * mIndex->GetCount();
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

void FbxLayerChannel::ReleaseRef() {
    const int32_t before = mRefCount;
    if (mRefCount > 0) --mRefCount;
    if (before > 1) return;
    if (mOwner) mOwner->UnregisterChannel(this);
    mOwner = nullptr;
    FbxDelete(this);
}

bool FbxLayerChannel::WriteContent(FbxUserStream& stream) {
    if (!WriteArray(stream, *mDirect) || !WriteArray(stream, *mIndex)) return false;
    if (!WriteInt(stream, static_cast<int32_t>(mMappingMode)) ||
        !WriteInt(stream, static_cast<int32_t>(mReferenceMode))) {
        return false;
    }
    const size_t length = std::strlen(mName.Text());
    if (!WriteInt(stream, static_cast<int32_t>(length))) return false;
    return length == 0 || stream.Write(mName.Text(), length) == length;
}

bool FbxLayerChannel::ReadContent(FbxUserStream& stream) {
    if (!ReadArray(stream, *mDirect) || !ReadArray(stream, *mIndex)) return false;
    int32_t mapping = 0;
    int32_t reference = 0;
    if (!ReadInt(stream, mapping) || !ReadInt(stream, reference)) return false;
    mMappingMode = static_cast<FbxLayerMappingMode>(mapping);
    mReferenceMode = static_cast<FbxLayerReferenceMode>(reference);
    return ReadName(stream, mName);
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

FbxLayerChannelSmoothing* FbxLayerChannelSmoothing::CreateSmoothing(FbxLayerChannelOwner* owner, const char* name) {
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

FbxLayerChannelMaterial* FbxLayerChannelMaterial::CreateMaterial(FbxLayerChannelOwner* owner, const char* name) {
    return Make<FbxLayerChannelMaterial>(owner, name, FbxLayerElementMaterialDataType);
}

void FbxLayerChannelMaterial::AllocateArrays() {
    FbxLayerChannel::AllocateArrays();
    mDirect->ReplaceStorage(FbxMakeOwned<FbxMaterialBoundStorage>());
}

void FbxLayerChannelMaterial::SetOwner(FbxLayerChannelOwner* owner, int32_t nodeIndex) {
    FbxLayerChannel::SetOwner(owner, nodeIndex);
    if (auto* storage = dynamic_cast<FbxMaterialBoundStorage*>(mDirect->GetStorage())) {
        storage->Bind(owner ? owner->ChannelOwnerObject() : nullptr, nodeIndex);
    }
}

FbxLayerChannelTexture* FbxLayerChannelTexture::CreateTexture(FbxLayerChannelOwner* owner, const char* name) {
    FbxLayerChannelTexture* channel = Make<FbxLayerChannelTexture>(owner, name, FbxLayerElementTextureDataType);
    channel->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    return channel;
}

int32_t FbxLayerChannelTexture::Footprint() {
    const int32_t bytes = FbxLayerChannel::Footprint();
    return bytes > INT32_MAX - 12 ? INT32_MAX : bytes + 12;
}

}  // namespace vuvuvu
