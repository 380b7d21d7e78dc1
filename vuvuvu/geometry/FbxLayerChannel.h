#pragma once
// A layer element: one typed set of per-geometry values (normals, one UV set, the
// materials of the polygons, the textures of one kind ...). It says how its values
// map onto the geometry and how they are addressed, and holds them in two arrays:
// the direct values and the 32-bit indexes that select them.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelOwner.h"
#include "vuvuvu/objects/FbxCloneParticipants.h"
#include "vuvuvu/objects/FbxDataType.h"

namespace vuvuvu {

class FbxUserStream;

// What one value is given for.
enum class FbxLayerMappingMode : int32_t {
    eNone = 0,
    eByControlPoint = 1,   // "ByVertice"
    eByPolygonVertex = 2,  // "ByPolygonVertex"
    eByPolygon = 3,        // "ByPolygon"
    eByEdge = 4,           // "ByEdge"
    eAllSame = 5,          // "AllSame"
};

// The count is private: an element leaves its owner's registry before it goes,
// which a plain release would skip.
class FbxLayerChannel : private FbxRefCounted<FbxLayerChannel, FbxFirstHolder::eUncounted> {
public:
    FbxLayerChannel(const FbxLayerChannel&) = delete;
    FbxLayerChannel& operator=(const FbxLayerChannel&) = delete;
    virtual ~FbxLayerChannel();

    // The file words; any other word reads as eNone and eDirect.
    static FbxLayerMappingMode MappingModeFromWord(const char* word);
    static FbxLayerReferenceMode ReferenceModeFromWord(const char* word);

    // Empties both arrays; true when either reports success afterwards.
    virtual bool Clear();
    // Leaves the former owner's registry and joins the new one's (none for null).
    virtual void SetOwner(FbxLayerChannelOwner* owner, int32_t nodeIndex = 0);
    // An estimate of the element's bytes.
    virtual int32_t Footprint();
    // The element record: both arrays, the two modes and the name.
    virtual bool WriteContent(FbxUserStream& stream);
    // Fails on a short or lying record, keeping what it read.
    virtual bool ReadContent(FbxUserStream& stream);

    // Leaves the owner's registry only when it goes: an element whose count was
    // 0 or 1 is destroyed; one still counted stays registered with one count less.
    void ReleaseRef();
    // A geometry layer that stores the element in a texture slot counts it.
    void AddRef() { AddReference(); }
    int32_t GetRefCount() const { return ReferenceCount(); }

    FbxLayerMappingMode GetMappingMode() const { return mMappingMode; }
    void SetMappingMode(FbxLayerMappingMode mode) { mMappingMode = mode; }
    FbxLayerReferenceMode GetReferenceMode() const { return mReferenceMode; }
    void SetReferenceMode(FbxLayerReferenceMode mode) { mReferenceMode = mode; }
    const FbxCharString& GetName() const { return mName; }
    void SetName(const char* name) { mName = name ? name : ""; }
    const FbxDataTypeRef& GetDataType() const { return mDataType; }
    void SetDataType(const FbxDataTypeRef& dataType) { mDataType = dataType; }
    FbxLayerChannelOwner* GetOwner() const { return mOwner; }
    FbxLayerChannelArray& GetDirectArray() { return *mDirect; }
    FbxLayerChannelArray& GetIndexArray() { return *mIndex; }

protected:
    FbxLayerChannel() = default;

    // Makes the element of class T: name, data type, arrays, then joins the owner.
    template <typename T>
    static T* Make(FbxLayerChannelOwner* owner, const char* name, const FbxDataTypeRef& dataType) {
        T* channel = FbxNew<T>();
        Joining joining{channel};
        channel->SetName(name);
        channel->mDataType = dataType;
        FbxLayerChannel* base = channel;
        base->AllocateArrays();
        base->SetOwner(owner, 0);
        joining.channel = nullptr;
        return channel;
    }
    // Until an element has joined its owner, whose teardown frees it, nothing else
    // would: memory running out on the way frees it here.
    struct Joining {
        FbxLayerChannel* channel;
        ~Joining() {
            if (!channel) return;
            if (channel->mOwner) channel->mOwner->UnregisterChannel(channel);
            FbxDelete(channel);
        }
    };
    // Creates the direct array of the data type's value type and the index array.
    virtual void AllocateArrays();

    FbxOwned<FbxLayerChannelArray> mDirect;
    FbxOwned<FbxLayerChannelArray> mIndex;

private:
    FbxLayerMappingMode mMappingMode = FbxLayerMappingMode::eNone;
    FbxLayerReferenceMode mReferenceMode = FbxLayerReferenceMode::eDirect;
    FbxCharString mName;
    FbxDataTypeRef mDataType;
    FbxLayerChannelOwner* mOwner = nullptr;
};

// Normals, binormals and tangents: one class, told apart by the data type.
class FbxLayerChannelNormal : public FbxLayerChannel {
public:
    static FbxLayerChannelNormal* CreateNormal(FbxLayerChannelOwner* owner, const char* name);
    static FbxLayerChannelNormal* CreateBinormal(FbxLayerChannelOwner* owner, const char* name);
    static FbxLayerChannelNormal* CreateTangent(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelPolygonGroup : public FbxLayerChannel {
public:
    static FbxLayerChannelPolygonGroup* CreatePolygonGroup(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelUV : public FbxLayerChannel {
public:
    static FbxLayerChannelUV* CreateUV(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelVertexColor : public FbxLayerChannel {
public:
    static FbxLayerChannelVertexColor* CreateVertexColor(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelSmoothing : public FbxLayerChannel {
public:
    static FbxLayerChannelSmoothing* CreateSmoothing(FbxLayerChannelOwner* owner, const char* name);
};

// Vertex and edge creases.
class FbxLayerChannelCrease : public FbxLayerChannel {
public:
    static FbxLayerChannelCrease* CreateCrease(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelHole : public FbxLayerChannel {
public:
    static FbxLayerChannelHole* CreateHole(FbxLayerChannelOwner* owner, const char* name);
};

class FbxLayerChannelVisibility : public FbxLayerChannel {
public:
    static FbxLayerChannelVisibility* CreateVisibility(FbxLayerChannelOwner* owner, const char* name);
};

// The materials of the polygons; its direct array follows the bound node's
// materials (see FbxMaterialBoundStorage).
class FbxLayerChannelMaterial : public FbxLayerChannel {
public:
    static FbxLayerChannelMaterial* CreateMaterial(FbxLayerChannelOwner* owner, const char* name);

    // Also binds the direct array to the owner's nodeIndex-th node.
    void SetOwner(FbxLayerChannelOwner* owner, int32_t nodeIndex = 0) override;
    void SetNodeIndex(int32_t nodeIndex) { SetOwner(GetOwner(), nodeIndex); }

protected:
    void AllocateArrays() override;
};

// The textures of one texture kind: references to FbxTexture objects, addressed
// through indexes by default.
class FbxLayerChannelTexture : public FbxLayerChannel {
public:
    static FbxLayerChannelTexture* CreateTexture(FbxLayerChannelOwner* owner, const char* name);

    int32_t Footprint() override;

    int32_t GetBlendMode() const { return mBlendMode; }
    void SetBlendMode(int32_t mode) { mBlendMode = mode; }
    double GetAlpha() const { return mAlpha; }
    void SetAlpha(double alpha) { mAlpha = alpha; }

private:
    int32_t mBlendMode = 0;
    double mAlpha = 1.0;
};

}  // namespace vuvuvu
