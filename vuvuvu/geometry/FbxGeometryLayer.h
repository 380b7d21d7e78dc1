#pragma once
// One layer of a geometry: a fixed table of slots, one per element kind, each
// holding at most one layer element. Kinds 1 to 13 have one slot each; the
// texture kinds 14 to 30 have two, the texture element and the UV set that gives
// its texture coordinates. The UV slot (kind 6) and the UV set of kind 14 always
// hold the same element. Slots do not own their elements: every element belongs
// to the registry of the layer container that made it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/objects/FbxDataType.h"

namespace vuvuvu {

class FbxLayerContainer;
class FbxLayerChannelUserData;
class FbxUserStream;

// Picks the arrays of a source layer's elements that a layer copy leaves empty,
// for a caller that writes them anew at once; the elements keep their modes.
class FbxLayerCopyFilter {
public:
    virtual ~FbxLayerCopyFilter() = default;
    // The element's index array with index set, else its direct array. The
    // element is filed under kind (the texture kind for texture elements and UV
    // sets alike).
    virtual bool LeavesEmpty(const FbxLayerChannel& element, int32_t kind, bool index) const = 0;
    // Whether a geometry's copy leaves its control points out as well, for a
    // caller that takes the source's own (FbxGeometryBase::TakeControlPoints).
    virtual bool LeavesControlPoints() const { return false; }
};

// The element kinds, with the numbers files and callers use.
struct FbxLayerKind {
    enum : int32_t {
        eNormal = 1,
        eBinormal = 2,
        eTangent = 3,
        eMaterial = 4,
        ePolygonGroup = 5,
        eUV = 6,
        eVertexColor = 7,
        eSmoothing = 8,
        eVertexCrease = 9,
        eEdgeCrease = 10,
        eHole = 11,
        eUserData = 12,
        eVisibility = 13,
        eDiffuseTexture = 14,
        eLastTexture = 30,
    };
    static constexpr int32_t kPlainCount = 13;
    static constexpr int32_t kTextureCount = 17;

    static bool IsPlain(int32_t kind) { return kind >= eNormal && kind <= eVisibility; }
    static bool IsTexture(int32_t kind) { return kind >= eDiffuseTexture && kind <= eLastTexture; }
    // The words files name the elements by; null outside the kinds.
    static const char* ElementName(int32_t kind);
    static const char* TextureElementName(int32_t kind);
    static const char* UVSetName(int32_t kind);
    // The data type a texture element of the kind takes in its layer ("Diffuse" ...).
    static FbxDataTypeRef TextureDataType(int32_t kind);
};

// Which slot of a texture kind: the texture element or its UV set.
enum class FbxLayerSlot : int32_t {
    eTexture = 0,
    eUVSet = 1,
};

class FbxGeometryLayer {
public:
    explicit FbxGeometryLayer(FbxLayerContainer& owner);
    FbxGeometryLayer(const FbxGeometryLayer&) = delete;
    FbxGeometryLayer& operator=(const FbxGeometryLayer&) = delete;
    // Releases no element: they belong to the container.
    virtual ~FbxGeometryLayer();
    // The layer and the elements in its slots, each counted once.
    virtual int32_t MemoryFootprint();

    FbxLayerContainer& GetOwner() const { return mOwner; }

    // Plain kinds ignore the slot; null for any other kind.
    FbxLayerChannel* GetChannel(int32_t kind, FbxLayerSlot slot = FbxLayerSlot::eTexture) const;
    FbxLayerChannel* GetChannel(int32_t kind, bool uvSet) const {
        return GetChannel(kind, uvSet ? FbxLayerSlot::eUVSet : FbxLayerSlot::eTexture);
    }
    FbxLayerChannelTexture* GetTextureChannelOfType(int32_t kind) const;
    FbxLayerChannelUV* GetUVSetOfType(int32_t kind) const;

    // Plain reads and stores of one slot: no reference is counted and what the
    // slot held is not released.
    FbxLayerChannelNormal* GetNormalChannel() const {
        return Plain<FbxLayerChannelNormal>(FbxLayerKind::eNormal);
    }
    void SetNormalChannel(FbxLayerChannelNormal* channel) { mPlain[FbxLayerKind::eNormal - 1] = channel; }
    FbxLayerChannelNormal* GetBinormalChannel() const {
        return Plain<FbxLayerChannelNormal>(FbxLayerKind::eBinormal);
    }
    void SetBinormalChannel(FbxLayerChannelNormal* channel) { mPlain[FbxLayerKind::eBinormal - 1] = channel; }
    FbxLayerChannelNormal* GetTangentChannel() const {
        return Plain<FbxLayerChannelNormal>(FbxLayerKind::eTangent);
    }
    void SetTangentChannel(FbxLayerChannelNormal* channel) { mPlain[FbxLayerKind::eTangent - 1] = channel; }
    FbxLayerChannelMaterial* GetMaterialChannel() const {
        return Plain<FbxLayerChannelMaterial>(FbxLayerKind::eMaterial);
    }
    void SetMaterialChannel(FbxLayerChannelMaterial* channel) {
        mPlain[FbxLayerKind::eMaterial - 1] = channel;
    }
    FbxLayerChannelPolygonGroup* GetPolygonGroupChannel() const {
        return Plain<FbxLayerChannelPolygonGroup>(FbxLayerKind::ePolygonGroup);
    }
    void SetPolygonGroupChannel(FbxLayerChannelPolygonGroup* channel) {
        mPlain[FbxLayerKind::ePolygonGroup - 1] = channel;
    }
    FbxLayerChannelVertexColor* GetVertexColorChannel() const {
        return Plain<FbxLayerChannelVertexColor>(FbxLayerKind::eVertexColor);
    }
    void SetVertexColorChannel(FbxLayerChannelVertexColor* channel) {
        mPlain[FbxLayerKind::eVertexColor - 1] = channel;
    }
    FbxLayerChannelSmoothing* GetSmoothingChannel() const {
        return Plain<FbxLayerChannelSmoothing>(FbxLayerKind::eSmoothing);
    }
    void SetSmoothingChannel(FbxLayerChannelSmoothing* channel) {
        mPlain[FbxLayerKind::eSmoothing - 1] = channel;
    }
    FbxLayerChannelCrease* GetVertexCreaseChannel() const {
        return Plain<FbxLayerChannelCrease>(FbxLayerKind::eVertexCrease);
    }
    void SetVertexCreaseChannel(FbxLayerChannelCrease* channel) {
        mPlain[FbxLayerKind::eVertexCrease - 1] = channel;
    }
    FbxLayerChannelCrease* GetEdgeCreaseChannel() const {
        return Plain<FbxLayerChannelCrease>(FbxLayerKind::eEdgeCrease);
    }
    void SetEdgeCreaseChannel(FbxLayerChannelCrease* channel) {
        mPlain[FbxLayerKind::eEdgeCrease - 1] = channel;
    }
    FbxLayerChannelHole* GetHoleChannel() const { return Plain<FbxLayerChannelHole>(FbxLayerKind::eHole); }
    void SetHoleChannel(FbxLayerChannelHole* channel) { mPlain[FbxLayerKind::eHole - 1] = channel; }
    FbxLayerChannelUserData* GetUserDataChannel() const;
    void SetUserDataChannel(FbxLayerChannelUserData* channel);
    FbxLayerChannelVisibility* GetVisibilityChannel() const {
        return Plain<FbxLayerChannelVisibility>(FbxLayerKind::eVisibility);
    }
    void SetVisibilityChannel(FbxLayerChannelVisibility* channel) {
        mPlain[FbxLayerKind::eVisibility - 1] = channel;
    }

    // Counts one reference to a non-null element, which takes the kind's texture
    // data type. Other kinds change nothing.
    void SetTextureChannel(int32_t kind, FbxLayerChannelTexture* channel);
    // Kind 14 also fills the UV slot (kind 6). Other kinds change nothing.
    void SetUVSet(FbxLayerChannelUV* channel, int32_t kind);

    // A new unnamed element of the container, stored in its slot: kind 6 and the
    // UV set of kind 14 fill both shared slots. Kind 12 makes nothing and answers
    // what the slot holds; unknown kinds answer null. What the slot held is not
    // released, so callers create only into empty slots.
    FbxLayerChannel* CreateChannel(int32_t kind, FbxLayerSlot slot = FbxLayerSlot::eTexture);
    FbxLayerChannel* CreateChannel(int32_t kind, bool uvSet) {
        return CreateChannel(kind, uvSet ? FbxLayerSlot::eUVSet : FbxLayerSlot::eTexture);
    }

    // The texture kinds whose UV set is filled, ascending.
    void ListUVSetKinds(FbxDynArray<int32_t>& kinds) const;
    int32_t UVSetCount() const;

    // Empties every slot, clearing each element and dropping one reference.
    void ReleaseAllChannels();
    // Releases this layer's elements, then fills the slots with new elements of
    // this layer's container holding copies of the source's, less the arrays the
    // filter leaves empty.
    void CopyFrom(const FbxGeometryLayer& source, const FbxLayerCopyFilter* filter = nullptr);

    // The layer record: for kinds 1 to 30 (texture kinds twice, texture element
    // first), int32 kind and a byte telling whether the slot is filled; a filled
    // slot follows with an int64 byte length and the element record.
    bool WriteContent(FbxUserStream& stream) const;
    // A record of another kind than expected is skipped. False on a short or
    // malformed record; what was read so far stays.
    bool ReadContent(FbxUserStream& stream);

private:
    template <typename T>
    T* Plain(int32_t kind) const {
        return static_cast<T*>(mPlain[kind - 1]);
    }
    FbxLayerChannel*& Slot(int32_t kind, FbxLayerSlot slot);

    FbxLayerContainer& mOwner;
    FbxLayerChannel* mPlain[FbxLayerKind::kPlainCount] = {};
    FbxLayerChannel* mUVSets[FbxLayerKind::kTextureCount] = {};
    FbxLayerChannel* mTextures[FbxLayerKind::kTextureCount] = {};
};

}  // namespace vuvuvu
