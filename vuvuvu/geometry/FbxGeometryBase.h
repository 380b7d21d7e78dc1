#pragma once
// The base of every geometry: the layer container with five display
// properties, the control points and the content stream that hands both to
// the temporary-file peripheral and back.

#include <cstdint>
#include <utility>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxVector.h"
#include "vuvuvu/geometry/FbxLayerContainer.h"

namespace vuvuvu {

class FbxErrorState;

// How InitNormalChannel maps the normals it sizes.
enum class FbxNormalLayout : int32_t {
    // By control point, unless a positive count differs from the control-point
    // count, then by polygon vertex.
    eByCount = 0,
    // By polygon vertex whatever the count: for callers whose items are per
    // corner, even when there happen to be as many corners as points.
    eByPolygonVertex = 1,
};

class FbxGeometryBase : public FbxLayerContainer {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxGeometryBase* Create(FbxObjectManager* manager, const char* name);

    using FbxLayerContainer::FbxLayerContainer;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Between objects of one class: the layers, then the control points.
    FbxObject& CopyFrom(const FbxObject& other) override;
    // int32 point count, the points (four doubles each), int32 layer count,
    // then each layer's record.
    bool WriteContent(FbxUserStream& stream) const override;
    // False on a short or malformed stream; what was read so far stays.
    bool ReadContent(FbxUserStream& stream) override;
    void ShrinkToFit() override;
    void DeclareProperties(bool firstInstance) override;
    // Releases the control points and destroys the layers and their elements.
    void ClearContent() override;

    // --- Control points ---
    // Exactly n points, all zero.
    virtual void ResetControlPoints(int32_t n);
    // Grows to index + 1 when needed; a negative index changes nothing.
    virtual void PutControlPoint(const FbxVec4& point, int32_t index);
    // Only with a layer 0: the point, then the normal when layer 0 has normals.
    virtual void PutControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int32_t index,
                                          bool reuse);
    // The zero vector outside the points.
    virtual FbxVec4 ControlPointAt(int32_t index) const;
    // Into layer 0's normal element: at index in the direct array, or, when
    // indexed, appended (or found, with reuse) and referred to from index.
    virtual void PutControlPointNormal(const FbxVec4& normal, int32_t index, bool reuse);
    virtual int32_t ControlPointCount() const { return mControlPoints.Count(); }
    // Null while there are none; callers write the points through it after
    // sizing them. The status is not touched.
    virtual FbxVec4* ControlPointData(FbxErrorState* status = nullptr);
    // Exactly n points, the first ones kept, new ones zero; 0 releases the
    // storage. False, changing nothing, for a negative n.
    virtual bool ResizeControlPoints(int32_t n);
    // The same, but points past the old count are left unwritten: for a reader
    // that writes every point right after, so the storage is not zeroed first.
    bool ResizeControlPointsUnfilled(int32_t n);
    // Exactly the other's points, copied in one pass.
    void AssignControlPoints(const FbxGeometryBase& other) {
        mControlPoints.AssignVec4(other.mControlPoints);
    }
    // The other's points themselves, for a copy of a geometry about to go: the
    // other is left without points.
    void TakeControlPoints(FbxGeometryBase& other);
    // Exchanges the points with the array's, block and all.
    void SwapControlPoints(FbxDynArray<FbxVec4>& points) { std::swap(mControlPoints, points); }
    virtual int32_t MemoryFootprint();
    const FbxVec4* ControlPoints() const { return mControlPoints.Data(); }

    // --- Elements over the layers, in layer order (null / 0 when none) ---
    // The n-th element of a plain kind, counting only layers that hold one.
    FbxLayerChannel* ChannelOfKindAt(int32_t kind, int32_t n) const;
    int32_t ChannelOfKindCount(int32_t kind) const { return GetLayerCountOfType(kind, false); }
    FbxLayerChannelNormal* NormalChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelNormal>(FbxLayerKind::eNormal, n);
    }
    int32_t NormalChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eNormal); }
    FbxLayerChannelNormal* BinormalChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelNormal>(FbxLayerKind::eBinormal, n);
    }
    int32_t BinormalChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eBinormal); }
    FbxLayerChannelNormal* TangentChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelNormal>(FbxLayerKind::eTangent, n);
    }
    int32_t TangentChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eTangent); }
    FbxLayerChannelMaterial* MaterialChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelMaterial>(FbxLayerKind::eMaterial, n);
    }
    int32_t MaterialChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eMaterial); }
    FbxLayerChannelPolygonGroup* PolygonGroupChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelPolygonGroup>(FbxLayerKind::ePolygonGroup, n);
    }
    int32_t PolygonGroupChannelCount() const { return ChannelOfKindCount(FbxLayerKind::ePolygonGroup); }
    FbxLayerChannelVertexColor* VertexColorChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelVertexColor>(FbxLayerKind::eVertexColor, n);
    }
    int32_t VertexColorChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eVertexColor); }
    FbxLayerChannelSmoothing* SmoothingChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelSmoothing>(FbxLayerKind::eSmoothing, n);
    }
    int32_t SmoothingChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eSmoothing); }
    FbxLayerChannelCrease* VertexCreaseChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelCrease>(FbxLayerKind::eVertexCrease, n);
    }
    int32_t VertexCreaseChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eVertexCrease); }
    FbxLayerChannelCrease* EdgeCreaseChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelCrease>(FbxLayerKind::eEdgeCrease, n);
    }
    int32_t EdgeCreaseChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eEdgeCrease); }
    FbxLayerChannelHole* HoleChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelHole>(FbxLayerKind::eHole, n);
    }
    int32_t HoleChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eHole); }
    FbxLayerChannelVisibility* VisibilityChannelAt(int32_t n) const {
        return Kind<FbxLayerChannelVisibility>(FbxLayerKind::eVisibility, n);
    }
    int32_t VisibilityChannelCount() const { return ChannelOfKindCount(FbxLayerKind::eVisibility); }

    // UV sets of one texture kind, or with kind 0 of every kind, taken within a
    // layer in kind order 14 to 30.
    FbxLayerChannelUV* UVChannelAt(int32_t n, int32_t textureKind = 0) const;
    int32_t UVChannelCount(int32_t textureKind = 0) const;
    // The first UV set, in the same order, whose name is exactly the text.
    FbxLayerChannelUV* FindUVSetByName(const char* name) const;

    // The direct array of layer 0's normals (of the layer's tangents or
    // binormals); false, with null, when absent or without an out argument.
    bool FirstNormalArray(FbxLayerChannelArray** out) const;
    bool TangentArrayOfLayer(FbxLayerChannelArray** out, int32_t layer) const;
    bool BinormalArrayOfLayer(FbxLayerChannelArray** out, int32_t layer) const;

    // Gives layer 0 a direct normal element of count items (the control-point
    // count for count <= 0), zero unless skipZeroFill, mapped by the layout.
    void InitNormalChannel(int32_t count, bool skipZeroFill = false,
                           FbxNormalLayout layout = FbxNormalLayout::eByCount);
    // The same for the tangents or binormals of the layer; a layer index that
    // does not exist appends one layer and uses it. Items are always zero.
    void InitTangentChannel(int32_t count, int32_t layer, const char* name);
    void InitBinormalChannel(int32_t count, int32_t layer, const char* name);

    FbxPropertyRef PrimaryVisibility;
    FbxPropertyRef CastShadows;
    FbxPropertyRef ReceiveShadows;
    FbxPropertyRef BBoxMin;
    FbxPropertyRef BBoxMax;

private:
    template <typename T>
    T* Kind(int32_t kind, int32_t n) const {
        return static_cast<T*>(ChannelOfKindAt(kind, n));
    }
    bool ReadControlPoints(FbxUserStream& stream);
    void InitVectorChannel(int32_t kind, int32_t count, int32_t layer, const char* name, bool skipZeroFill,
                           FbxNormalLayout layout);

    FbxDynArray<FbxVec4> mControlPoints;
};

}  // namespace vuvuvu
