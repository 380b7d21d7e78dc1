/*
 * Stores a geometry's control points and ties them to the layers that carry normals, tangents,
 * binormals and UV sets. Vector channels are set up by one shared routine that chooses their
 * mapping by comparing the requested count with the current number of points, so the points have
 * to be sized first. The content stream holds the point count, the raw points and then the layers,
 * and reading must follow the same order.
 */
#include "vuvuvu/geometry/FbxGeometryBase.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "vuvuvu/geometry/internal/FbxDeformerArrays.h"
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu {

constinit FbxClassHandle FbxGeometryBase::ClassId;

namespace {

// What the record says a geometry is before the layers: a fixed part and one
// block per control point.
constexpr int32_t kRecordBytes = 240;
constexpr int32_t kPointBytes = 32;
// The content stream moves points as raw memory in units of this size, so a different FbxVec4
// layout would break both the byte counts and stored data.
static_assert(sizeof(FbxVec4) == kPointBytes, "a control point is four doubles");

// Grows an array to index + 1 items (new ones zero) when index is past its end.
bool ReachItem(FbxLayerChannelArray& array, int32_t index) {
    // Writing item 5 of an array of 3 adds 5 + 1 - 3 = 3 items. A negative count is treated as a
    // failure.
    const int32_t count = array.GetCount();
    if (count < 0) return false;
    return index < count || array.AddItems(index + 1 - count);
}

}  // namespace

FbxObject* FbxGeometryBase::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxGeometryBase>(manager, name, source);
}

FbxGeometryBase* FbxGeometryBase::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxGeometryBase*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxGeometryBase::DeclareProperties(bool firstInstance) {
    FbxLayerContainer::DeclareProperties(firstInstance);
    const FbxAttributeDeclarer d(RootProperty(), firstInstance);
    BBoxMin = d.Vector("BBoxMin", 0.0, 0.0, 0.0);
    BBoxMax = d.Vector("BBoxMax", 0.0, 0.0, 0.0);
    PrimaryVisibility = d.Bool("Primary Visibility", true);
    CastShadows = d.Bool("Casts Shadows", true);
    ReceiveShadows = d.Bool("Receive Shadows", true);
}

FbxObject& FbxGeometryBase::CopyFrom(const FbxObject& other) {
    if (!SameClassAs(other)) return *this;
    FbxLayerContainer::CopyFrom(other);
    // A self-copy gets as far as the base class but must not touch the points, which the filter
    // branch below would free.
    if (&other == this) return *this;
    if (mLayerCopyFilter && mLayerCopyFilter->LeavesControlPoints()) {
        // The old points are dropped, not kept, since they would not belong to the layers just
        // copied.
        mControlPoints.Free();
    } else {
        FbxCopyExact(mControlPoints, static_cast<const FbxGeometryBase&>(other).mControlPoints);
    }
    return *this;
}

void FbxGeometryBase::ClearContent() {
    mControlPoints.Free();
    ClearLayers();
}

void FbxGeometryBase::ShrinkToFit() {
    // Resizing to the present count trims spare capacity and keeps the points.
    if (mControlPoints.Capacity() != mControlPoints.Count())
        FbxResizeExact(mControlPoints, mControlPoints.Count());
}

// --- Control points ---

void FbxGeometryBase::TakeControlPoints(FbxGeometryBase& other) {
    if (&other != this) mControlPoints = std::move(other.mControlPoints);
}

void FbxGeometryBase::ResetControlPoints(int32_t n) {
    // Freed first so that no old point survives into the new array; zero or a negative n leaves it
    // empty.
    mControlPoints.Free();
    if (n > 0) FbxResizeExact(mControlPoints, n);
}

bool FbxGeometryBase::ResizeControlPoints(int32_t n) {
    return FbxResizeExact(mControlPoints, n);
}

bool FbxGeometryBase::ResizeControlPointsUnfilled(int32_t n) {
    // Counts of zero or less take the ordinary path, which also supplies the answer. Above that,
    // the caller has to write each added point before reading it.
    if (n <= 0) return ResizeControlPoints(n);
    // Sized to exactly n before the count is set, so nothing is zeroed.
    mControlPoints.Reserve(n);
    return mControlPoints.Resize(n);
}

void FbxGeometryBase::PutControlPoint(const FbxVec4& point, int32_t index) {
    if (index < 0) return;
    // Growth is exact: writing index 9 into 4 points makes 10. Filling a large array one point at
    // a time from empty therefore resizes at every step, so size it beforehand.
    if (index >= mControlPoints.Count() && !ResizeControlPoints(index + 1)) return;
    mControlPoints[index] = point;
}

FbxVec4 FbxGeometryBase::ControlPointAt(int32_t index) const {
    return index >= 0 && index < mControlPoints.Count() ? mControlPoints[index] : FbxVec4();
}

FbxVec4* FbxGeometryBase::ControlPointData(FbxErrorState*) {
    // The pointer is into the array's own storage, so fetch it again after any call that resizes,
    // frees or takes over the points.
    return mControlPoints.Data();
}

void FbxGeometryBase::PutControlPointNormal(const FbxVec4& normal, int32_t index, bool reuse) {
    const FbxGeometryLayer* layer = LayerAt(0);
    FbxLayerChannelNormal* channel = layer ? layer->GetNormalChannel() : nullptr;
    if (!channel || index < 0) return;
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    if (channel->GetReferenceMode() == FbxLayerReferenceMode::eDirect) {
        if (ReachItem(direct, index)) direct.SetAt(index, normal.Data());
        return;
    }
    // In the indexed modes the value goes into the direct array and its position into the index
    // array. With 3 normals stored, a reused match at 1 writes index 1, while a new value is
    // appended and writes 3. An existing direct item is never overwritten, because other indices
    // may refer to it.
    int32_t position = reuse ? direct.IndexOfValue(normal.Data()) : -1;
    if (position < 0) position = direct.Add(normal.Data());
    FbxLayerChannelArray& indices = channel->GetIndexArray();
    if (position >= 0 && ReachItem(indices, index)) indices.SetAt(index, &position);
}

void FbxGeometryBase::PutControlPointAndNormal(const FbxVec4& point, const FbxVec4& normal, int32_t index,
                                               bool reuse) {
    const FbxGeometryLayer* layer = LayerAt(0);
    // Without a layer 0 not even the point is written; with a layer but no normal channel, the
    // point alone is.
    if (!layer) return;
    PutControlPoint(point, index);
    if (layer->GetNormalChannel()) PutControlPointNormal(normal, index, reuse);
}

int32_t FbxGeometryBase::MemoryFootprint() {
    // Summed in 64 bits because 100 million points already take 3.2 billion bytes, more than an
    // int32 holds; the total is narrowed once at the end.
    int64_t bytes = kRecordBytes + static_cast<int64_t>(kPointBytes) * mControlPoints.Count();
    for (int32_t i = 0; i < LayerCount(); ++i) bytes += LayerAt(i)->MemoryFootprint();
    return layerstream::FootprintInt32(bytes);
}

// --- Element queries ---

FbxLayerChannel* FbxGeometryBase::ChannelOfKindAt(int32_t kind, int32_t n) const {
    const FbxGeometryLayer* layer = GetLayerOfType(n, kind, false);
    return layer ? layer->GetChannel(kind, false) : nullptr;
}

FbxLayerChannelUV* FbxGeometryBase::UVChannelAt(int32_t n, int32_t textureKind) const {
    if (n < 0 || (textureKind != 0 && !FbxLayerKind::IsTexture(textureKind))) return nullptr;
    // Kind 0 stands for the whole range of texture kinds; any other value narrows the search to
    // itself.
    const int32_t first = textureKind == 0 ? FbxLayerKind::eDiffuseTexture : textureKind;
    const int32_t last = textureKind == 0 ? FbxLayerKind::eLastTexture : textureKind;
    for (int32_t index = 0; index < LayerCount(); ++index) {
        const FbxGeometryLayer* layer = LayerAt(index);
        for (int32_t kind = first; kind <= last; ++kind) {
            FbxLayerChannelUV* uvSet = layer->GetUVSetOfType(kind);
            // `n` counts down over the sets that exist, layer by layer and by kind within a layer.
            // If layer 0 has two sets and layer 1 has one, n = 2 reaches the one in layer 1.
            if (uvSet && n-- == 0) return uvSet;
        }
    }
    return nullptr;
}

int32_t FbxGeometryBase::UVChannelCount(int32_t textureKind) const {
    if (textureKind != 0 && !FbxLayerKind::IsTexture(textureKind)) return 0;
    int32_t count = 0;
    for (int32_t index = 0; index < LayerCount(); ++index) {
        const FbxGeometryLayer* layer = LayerAt(index);
        // A single kind adds at most one per layer, in step with what UVChannelAt can find.
        count += textureKind == 0 ? layer->UVSetCount() : (layer->GetUVSetOfType(textureKind) ? 1 : 0);
    }
    return count;
}

FbxLayerChannelUV* FbxGeometryBase::FindUVSetByName(const char* name) const {
    if (!name) return nullptr;
    // The first null ends the search, and of several sets with the same name the lowest-numbered
    // one is returned.
    for (int32_t n = 0; FbxLayerChannelUV* uvSet = UVChannelAt(n); ++n) {
        if (std::strcmp(uvSet->GetName().Text(), name) == 0) return uvSet;
    }
    return nullptr;
}

namespace {

bool DirectArrayOf(FbxLayerChannel* channel, FbxLayerChannelArray** out) {
    if (!out) return false;
    *out = channel ? &channel->GetDirectArray() : nullptr;
    // The caller's pointer has been overwritten even when this answers false, so it is null then
    // and not stale.
    return channel != nullptr;
}

}  // namespace

bool FbxGeometryBase::FirstNormalArray(FbxLayerChannelArray** out) const {
    const FbxGeometryLayer* layer = LayerAt(0);
    return DirectArrayOf(layer ? layer->GetNormalChannel() : nullptr, out);
}

bool FbxGeometryBase::TangentArrayOfLayer(FbxLayerChannelArray** out, int32_t layer) const {
    const FbxGeometryLayer* held = LayerAt(layer);
    return DirectArrayOf(held ? held->GetTangentChannel() : nullptr, out);
}

bool FbxGeometryBase::BinormalArrayOfLayer(FbxLayerChannelArray** out, int32_t layer) const {
    const FbxGeometryLayer* held = LayerAt(layer);
    return DirectArrayOf(held ? held->GetBinormalChannel() : nullptr, out);
}

void FbxGeometryBase::InitVectorChannel(int32_t kind, int32_t count, int32_t layer, const char* name,
                                        bool skipZeroFill, FbxNormalLayout layout) {
    FbxGeometryLayer* held = LayerAt(layer);
    if (!held) held = LayerAt(AppendLayer());
    if (!held) return;
    FbxLayerChannel* channel = held->GetChannel(kind, false);
    if (!channel) {
        channel = held->CreateChannel(kind, false);
        if (!channel) return;
        // Only a new channel takes the name; an existing one keeps its own and has just its layout
        // and items replaced.
        channel->SetName(name);
    }
    const int32_t points = ControlPointCount();
    // With 8 control points, a count of 24 maps by polygon vertex, and 8 or 0 by control point. A
    // mesh with as many corners as points cannot be told apart by count, so the layout argument
    // can force the corner mapping.
    const bool perCorner = layout == FbxNormalLayout::eByPolygonVertex || (count > 0 && count != points);
    channel->SetMappingMode(perCorner ? FbxLayerMappingMode::eByPolygonVertex
                                      : FbxLayerMappingMode::eByControlPoint);
    if (channel->GetReferenceMode() != FbxLayerReferenceMode::eDirect) {
        // The items are now addressed by position, so indices into the old direct array would mean
        // nothing.
        channel->GetIndexArray().Clear();
        channel->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    }
    FbxLayerChannelArray& direct = channel->GetDirectArray();
    direct.Clear();
    // Without a count, a per-point channel is sized to the points, but a per-corner one stays
    // empty because the number of corners is not known here.
    const int32_t items = count > 0 ? count : layout == FbxNormalLayout::eByPolygonVertex ? 0 : points;
    if (items > 0) direct.ReallocItems(items, skipZeroFill);
}

void FbxGeometryBase::InitNormalChannel(int32_t count, bool skipZeroFill, FbxNormalLayout layout) {
    InitVectorChannel(FbxLayerKind::eNormal, count, 0, "", skipZeroFill, layout);
}

void FbxGeometryBase::InitTangentChannel(int32_t count, int32_t layer, const char* name) {
    InitVectorChannel(FbxLayerKind::eTangent, count, layer, name, false, FbxNormalLayout::eByCount);
}

void FbxGeometryBase::InitBinormalChannel(int32_t count, int32_t layer, const char* name) {
    InitVectorChannel(FbxLayerKind::eBinormal, count, layer, name, false, FbxNormalLayout::eByCount);
}

// --- Content stream ---

bool FbxGeometryBase::WriteContent(FbxUserStream& stream) const {
    const int32_t count = mControlPoints.Count();
    if (!layerstream::WriteInt(stream, count)) return false;
    // Widened before multiplying so that a large count cannot overflow. With no points, only the
    // count goes out ahead of the layers.
    const uint64_t bytes = static_cast<uint64_t>(count) * kPointBytes;
    if (count > 0 && stream.Write(mControlPoints.Data(), bytes) != bytes) return false;
    return WriteLayers(stream);
}

bool FbxGeometryBase::ReadControlPoints(FbxUserStream& stream) {
    int32_t count = 0;
    // Checked before the old points are freed, so an unreadable or negative count leaves them in
    // place.
    if (!layerstream::ReadInt(stream, count) || count < 0) return false;
    mControlPoints.Free();
    // The points arrive in blocks that grow with what was read, so a count the
    // stream cannot back costs no more than the bytes that are there.
    int32_t done = 0;
    while (done < count) {
        // Each block is as large as everything read so far. If the first held 1000 points, a count
        // of 5000 would arrive as 1000, 1000, 2000 and a last 1000.
        const int64_t chunk = std::max<int64_t>(layerstream::kFirstChunkBytes / kPointBytes, done);
        const auto take = static_cast<int32_t>(std::min<int64_t>(chunk, count - done));
        if (!FbxResizeExact(mControlPoints, done + take)) return false;
        const uint64_t bytes = static_cast<uint64_t>(take) * kPointBytes;
        if (stream.Read(mControlPoints.Data() + done, bytes) != bytes) {
            // Cuts off the block that came up short, leaving only points from complete blocks.
            FbxResizeExact(mControlPoints, done);
            return false;
        }
        done += take;
    }
    return true;
}

bool FbxGeometryBase::ReadContent(FbxUserStream& stream) {
    // The layers follow the points in the stream, so they are tried only once the points have been
    // read in full.
    return ReadControlPoints(stream) && ReadLayers(stream);
}

}  // namespace vuvuvu
