// Skinning and shapes of FBX 6 and FBX 5 files. Clusters come as "Deformer" objects
// or as "Link" records inside a geometry; shapes only as "Shape" records. Indices from
// the file are counted against the values the file holds before anything is sized.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxBlendShapeAssembly.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxClusterBindMatrices.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyRecordReads.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyShapeNormals.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyShapeWeights.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// Reads clusters, skins and blend shapes of legacy files from the open fields of the context's
// file into scene objects, with the fbx5 flag choosing between the two sets of rules. Clusters
// come in through ReadLegacyCluster or, nested in a geometry, through ReadLegacyLinkCluster, and
// both share ReadInfluences. For shapes, ReadLegacyGeometryShapes makes the objects, and
// ReadLegacyGeometryShape brings the indices inside the base's points before the point and normal
// readers use them, so the base geometry must hold its control points first. The file is a shared
// cursor: a field or block that was opened has to be closed on early exits too.
// ConvertLegacyDeformers is a separate pass over a scene's blend shapes.
struct ShapeTexts {
    int32_t indexCode;
    const char* index;
    const char* points;
    const char* indexCount;
};

// FBX 6 reports a bad index under its own code but gives both count failures the same text. The
// struct carries a single code because the count failures use eFbxInvalidParameter for both
// versions.
constexpr ShapeTexts kShapeTextsV6 = {eFbxIndexOutOfRange,
                                      "Bad value in array (Shape) would cause an out of bounds access",
                                      "[Shape] Bad number of elements in array (Control Points)",
                                      "[Shape] Bad number of elements in array (Control Points)"};
constexpr ShapeTexts kShapeTextsV5 = {eFbxInvalidParameter, "Invalid parameter while reading shape indices",
                                      "Invalid shape control points size",
                                      "Invalid shape control points size greater than indices array"};

// "Mode", "UserData", "Indexes" and "Weights", common to clusters and links.
void ReadInfluences(FbxFieldFile& file, FbxCluster& cluster) {
    ReadClusterModeAndUserData(file, cluster);
    // Stays 0 when "Indexes" is missing or its storage is refused, and then "Weights" is not
    // looked at: a weight without an index has no point to act on.
    int32_t count = 0;
    if (file.OpenReadField("Indexes")) {
        count = LegacyNumberCount(file);
        // Unfilled: both reads below write every entry, missing numbers as 0.
        if (!SpendBuilt(file, FbxBuiltForm::eInfluenceWeight, count) ||
            !cluster.ResizeInfluencesUnfilled(count))
            count = 0;
        LegacyReadInts(file, cluster.GetControlPointIndexData(), count);
        file.CloseReadField();
    }
    // The number of indices decides how many weights are read, not the length of "Weights". With 5
    // indices and 3 stored weights, the last two influences get weight 0.
    if (count > 0 && file.OpenReadField("Weights")) {
        LegacyReadDoubles(file, cluster.GetControlPointWeightData(), count);
        file.CloseReadField();
    } else if (count > 0) {
        // The arrays were sized without being filled, so the weights have to be written here as
        // well; otherwise they would hold whatever was in memory.
        std::fill_n(cluster.GetControlPointWeightData(), count, 0.0);
    }
}

// Outside FBX 5 the result is the stored pointer itself, so the caller has to use it while the
// file's text is still valid.
const char* LinkName(const char* stored, bool fbx5) {
    return fbx5 ? RemoveNameSpacePrefix(stored) : stored;
}

// A template because clusters and skins both offer SetMultiLayer. For FBX 6 the field is not read
// and the object keeps the value it had.
template <typename Deformer>
void ReadMultiLayer(FbxFieldFile& file, Deformer& deformer, bool fbx5) {
    if (fbx5) deformer.SetMultiLayer(ReadStoredIntField(file, "MultiLayer", 0) != 0);
}

// The deltas of "Vertices" added to the shape's copy of the base's points.
void ReadShapePoints(const FbxLegacySectionContext& context, FbxShape& shape, const FbxGeometry& geometry,
                     const FbxDynArray<int32_t>& indices, const ShapeTexts& texts) {
    FbxFieldFile& file = context.file;
    // Without "Vertices" the shape gets no points from here, not even the copy of the base.
    if (!file.OpenReadField("Vertices")) return;
    const int32_t baseCount = geometry.ControlPointCount();
    // Every shape is a whole copy of its base's points, however few the file moves.
    if (!SpendBuilt(file, FbxBuiltForm::eShapePoint, baseCount)) {
        file.CloseReadField();
        return;
    }
    shape.ResetControlPoints(baseCount);
    FbxVec4* points = baseCount > 0 ? shape.ControlPointData() : nullptr;
    // Starting from the base makes the result absolute positions: a base point (1, 2, 3) with the
    // delta (0.5, 0, 0) ends as (1.5, 2, 3). The fourth component is copied and not touched by the
    // deltas.
    if (points) std::memcpy(points, geometry.ControlPoints(), sizeof(FbxVec4) * size_t(baseCount));
    // Three numbers make one delta, and an incomplete one at the end is dropped: 7 numbers give 2
    // deltas.
    int32_t count = LegacyNumberCount(file) / 3;
    // Too many deltas are reported but do not stop the read: with 4 base points and 6 deltas the
    // status is set and 4 are applied. A base without points is reported even when there are no
    // deltas.
    if (shape.ControlPointCount() == 0 || shape.ControlPointCount() < count) {
        context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", texts.points);
        count = shape.ControlPointCount();
    }
    // The loop below takes one index per delta, so the shorter of the two lists sets the limit. A
    // record without "Indexes" ends with count 0 and keeps the plain copy of the base.
    if (indices.Count() < count) {
        context.status.SetCodeAndMessage(eFbxInvalidParameter, "%s", texts.indexCount);
        count = indices.Count();
    }
    FbxDynArray<double> deltas;
    if (count > 0 && points && deltas.Resize(3 * count)) {
        LegacyReadDoubles(file, deltas.Data(), 3 * count);
        for (int32_t i = 0; i < count; ++i) {
            // No range check is needed here: ReadLegacyGeometryShape has already held each index
            // below the same base count that sized this copy. An index that occurs twice collects
            // both deltas.
            FbxVec4& point = points[indices[i]];
            for (int32_t c = 0; c < 3; ++c) point[c] += deltas[3 * i + c];
        }
    }
    file.CloseReadField();
}

// The normal deltas, added to the items the indices name; an item past the array
// has nothing to add to.
void AddNormalDeltas(FbxFieldFile& file, FbxLayerChannelArray& normals, const FbxDynArray<int32_t>& indices) {
    int32_t count = LegacyNumberCount(file) / 3;
    // Surplus normal deltas are dropped without a status, unlike surplus point deltas in
    // ReadShapePoints.
    if (count > indices.Count()) count = indices.Count();
    FbxDynArray<double> deltas;
    if (count <= 0 || !deltas.Resize(3 * count)) return;
    LegacyReadDoubles(file, deltas.Data(), 3 * count);
    const int32_t items = normals.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        // The indices were checked against control points, while the normal array can be shorter.
        // With 8 points and 6 normals, index 7 is valid for a point but is skipped here.
        if (indices[i] < 0 || indices[i] >= items) continue;
        FbxVec4 normal;
        normals.GetAt(indices[i], normal);
        for (int32_t c = 0; c < 3; ++c) normal[c] += deltas[3 * i + c];
        normals.SetAt(indices[i], &normal);
    }
}

// Copies the normals of the base's layer 0 into the shape and adds the deltas to the copy. The
// mapping mode is set even when the record has no "Normals".
void ReadShapeNormalsV6(const FbxLegacySectionContext& context, FbxShape& shape, const FbxMesh& mesh,
                        const FbxDynArray<int32_t>& indices) {
    FbxFieldFile& file = context.file;
    FbxLayerChannelNormal* normals = &FbxLayerZeroNormalsOf(shape);
    normals->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    const FbxGeometryLayer* baseLayer = mesh.LayerAt(0);
    FbxLayerChannelNormal* baseNormals = baseLayer ? baseLayer->GetNormalChannel() : nullptr;
    FbxLayerChannelArray& direct = normals->GetDirectArray();
    // The base's normals are what the deltas add to: a shape without them keeps none
    // of its own rather than a copy of every normal of its base.
    if (!file.OpenReadField("Normals")) return;
    // The address test keeps the array from being resized and copied onto itself, should shape and
    // base share it.
    if (baseNormals && &baseNormals->GetDirectArray() != &direct) {
        FbxLayerChannelArray& source = baseNormals->GetDirectArray();
        const int32_t items = source.GetCount();
        if (SpendBuilt(file, FbxBuiltForm::eShapeNormal, items) && direct.ReallocItems(items)) {
            for (int32_t i = 0; i < items; ++i) {
                FbxVec4 normal;
                source.GetAt(i, normal);
                direct.SetAt(i, &normal);
            }
        }
    }
    // Empty when the base has no normals or the copy was refused; the deltas are then left unread,
    // as there is nothing to add them to.
    if (direct.GetCount() > 0) AddNormalDeltas(file, direct, indices);
    file.CloseReadField();
}

// Does not consult the base's normals, unlike the FBX 6 reader: the array is sized by the triples
// the field holds, and a layer 0 without a normal channel leaves the field unread.
void ReadShapeNormalsV5(const FbxLegacySectionContext& context, FbxShape& shape,
                        const FbxDynArray<int32_t>& indices) {
    FbxFieldFile& file = context.file;
    if (shape.LayerCount() == 0) shape.AppendLayer();
    FbxLayerChannelNormal* normals = shape.LayerAt(0)->GetNormalChannel();
    if (!normals || !file.OpenReadField("Normals")) return;
    normals->SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    const int32_t items = LegacyNumberCount(file) / 3;
    if (!SpendBuilt(file, FbxBuiltForm::eShapeNormal, items)) {
        file.CloseReadField();
        return;
    }
    // The noZero flag is not passed, because AddNormalDeltas reads each item before adding to it
    // and needs a defined starting value.
    normals->GetDirectArray().ReallocItems(items);
    AddNormalDeltas(file, normals->GetDirectArray(), indices);
    file.CloseReadField();
}

}  // namespace

bool ReadLegacyCluster(const FbxLegacySectionContext& context, FbxCluster& cluster, bool fbx5) {
    FbxFieldFile& file = context.file;
    // The version is read and dropped; no branch here depends on it.
    ReadStoredIntField(file, "Version", 100);
    ReadMultiLayer(file, cluster, fbx5);
    context.ReadProperties(cluster);
    ReadInfluences(file, cluster);
    FbxReadClusterBindMatrices(file, cluster, &LegacyReadMatrixValue);
    return true;
}

bool ReadLegacySkin(const FbxLegacySectionContext& context, FbxSkin& skin, bool fbx5) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "Version", 100);
    ReadMultiLayer(file, skin, fbx5);
    context.ReadProperties(skin);
    // The spelling is the key looked up in the file, so correcting it would stop the field from
    // being found. When it is missing the skin keeps its accuracy.
    if (file.OpenReadField("Link_DeformAcuracy")) {
        skin.SetAccuracy(ReadStoredNumber(file));
        file.CloseReadField();
    }
    return true;
}

bool ReadLegacyDeformerLinks(const FbxLegacySectionContext& context, FbxGeometry& geometry, bool fbx5) {
    if (!context.options[FbxReadSwitches::eLink]) return true;
    FbxFieldFile& file = context.file;
    // Outlives one turn of the loop so that all links share a skin: with three links the first
    // creates it, and the other two find a count of 1 and reuse the pointer.
    FbxSkin* skin = nullptr;
    const int32_t links = file.CountFields("Link");
    for (int32_t i = 0; i < links; ++i) {
        if (!file.OpenReadFieldAt("Link", i)) continue;
        FbxCluster* cluster = context.Create<FbxCluster>("");
        if (cluster) ReadLegacyLinkCluster(context, *cluster, fbx5);
        // Only a skin made here takes the clusters: one the geometry had before keeps
        // its own.
        if (geometry.DeformerCountOfType(FbxDeformer::eSkin) < 1 && (skin = context.Create<FbxSkin>(""))) {
            // Attached at once, since the test in the next turn counts the geometry's skins and
            // would otherwise make another.
            geometry.AttachDeformer(skin);
        }
        if (skin && cluster) skin->AttachSourceObject(cluster);
        file.CloseReadField();
    }
    return true;
}

bool ReadLegacyLinkCluster(const FbxLegacySectionContext& context, FbxCluster& cluster, bool fbx5) {
    FbxFieldFile& file = context.file;
    // The name is a value of the link's own field, so it is read before entering the block. A link
    // without a block still gets its name and counts as read.
    cluster.SetLinkName(LinkName(file.ReadStringValue(), fbx5));
    if (!file.EnterReadBlock()) return true;
    ReadInfluences(file, cluster);
    if (fbx5) {
        const FbxAffineMatrix transform = LegacyReadMatrixField(file, "Transform");
        const FbxAffineMatrix link = LegacyReadMatrixField(file, "TransformLink");
        cluster.SetBindLinkMatrix(link);
        // FBX 5 stores the mesh matrix relative to the link, so the two are multiplied. The order
        // matters: with a link moved by (0, 5, 0) and a transform of (0, -5, 0) the mesh matrix is
        // the identity.
        cluster.SetBindMeshMatrix(link.MultiplyFull4x4(transform));
    } else {
        FbxReadLinkMeshMatrices(file, cluster, &LegacyReadMatrixValue);
    }
    FbxReadLinkAssociateAndParent(file, cluster, &LegacyReadMatrixValue,
                                  fbx5 ? FbxLinkModelName::eWithoutPrefix : FbxLinkModelName::eAsStored);
    file.LeaveReadBlock();
    return true;
}

// Returns false if the blend shape cannot be created. A shape or channel that cannot be created
// ends the loop early, which fails the read for FBX 6 but counts as success for FBX 5.
bool ReadLegacyGeometryShapes(const FbxLegacySectionContext& context, FbxGeometry& geometry, bool fbx5) {
    if (!context.options[FbxReadSwitches::eShape]) return true;
    FbxFieldFile& file = context.file;
    FbxBlendShape* blendShape = context.Create<FbxBlendShape>("");
    if (!blendShape) return false;
    // FBX 5 attaches the blend shape first and keeps it even without channels.
    if (fbx5) geometry.AttachDeformer(blendShape);
    FbxCharString prefix;
    const int32_t shapes = file.CountFields("Shape");
    for (int32_t i = 0; i < shapes; ++i) {
        if (!file.OpenReadFieldAt("Shape", i)) continue;
        const FbxShapeRecordName name = FbxSplitShapeRecordName(file.ReadStringValue());
        // FBX 5 channels have no names, and its blend shape keeps its own.
        const FbxCharString channelName = fbx5 ? FbxCharString() : name.channel;
        // The first record alone names the blend shape; a different prefix in a later record is
        // ignored.
        if (i == 0 && !fbx5) prefix = name.blendShape;
        FbxShape* shape = context.Create<FbxShape>(name.shape.Text());
        if (!shape) {
            // The field is closed before leaving so the cursor is back at the geometry's level.
            // For FBX 6 this exit also skips the attaching step after the loop.
            file.CloseReadField();
            return fbx5;
        }
        ReadLegacyGeometryShape(context, *shape, geometry, fbx5);
        FbxBlendShapeChannel* channel = context.Create<FbxBlendShapeChannel>(channelName.Text());
        if (!channel) {
            file.CloseReadField();
            return fbx5;
        }
        FbxAttachShapeChannel(*blendShape, *channel, *shape);
        file.CloseReadField();
    }
    // Has to follow the loop, because whether the blend shape is kept depends on the channels
    // attached there.
    if (!fbx5) FbxKeepBlendShapeWithChannels(geometry, *blendShape, prefix.Text());
    return true;
}

bool ReadLegacyGeometryShape(const FbxLegacySectionContext& context, FbxShape& shape, FbxGeometry& geometry,
                             bool fbx5) {
    FbxFieldFile& file = context.file;
    if (!file.EnterReadBlock()) return true;
    const ShapeTexts& texts = fbx5 ? kShapeTextsV5 : kShapeTextsV6;
    FbxDynArray<int32_t> indices;
    if (file.OpenReadField("Indexes")) {
        const int32_t count = LegacyNumberCount(file);
        if (count > 0 && indices.Resize(count)) {
            LegacyReadInts(file, indices.Data(), count);
            const int32_t baseCount = geometry.ControlPointCount();
            for (int32_t& index : indices) {
                if (index >= 0 && index < baseCount) continue;
                context.status.SetCodeAndMessage(texts.indexCode, "%s", texts.index);
                // A bad index is replaced, not removed, so that the later ones stay paired with
                // their deltas. With 4 base points the indices 1, 9, 3 become 1, 0, 3, and the
                // third delta still reaches point 3.
                index = 0;
            }
        }
        file.CloseReadField();
    }
    ReadShapePoints(context, shape, geometry, indices, texts);
    // Normals are read for meshes only, and only when the option asks for them; other geometries
    // get just the points.
    if (auto* mesh = dynamic_cast<FbxMesh*>(&geometry); mesh && context.options[FbxReadSwitches::eNormal]) {
        if (fbx5) {
            ReadShapeNormalsV5(context, shape, indices);
        } else {
            ReadShapeNormalsV6(context, shape, *mesh, indices);
        }
    }
    file.LeaveReadBlock();
    return true;
}

// Walks each geometry's blend shapes and channels and hands the channel's first target shape to
// MoveLegacyShapeWeight. Channels without a target are passed over, and further targets are not
// visited.
void ConvertLegacyDeformers(FbxScene& scene) {
    const FbxPropertyRef root = scene.RootProperty();
    const auto geometries = FbxObjectFilter::ForClass(FbxGeometry::ClassId);
    for (int32_t g = 0; g < root.GetSourceObjectCount(geometries); ++g) {
        auto* geometry = static_cast<FbxGeometry*>(root.GetSourceObject(geometries, g));
        for (int32_t b = 0; b < geometry->DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
            auto* blendShape =
                static_cast<FbxBlendShape*>(geometry->DeformerOfType(b, FbxDeformer::eBlendShape));
            for (int32_t c = 0; blendShape && c < blendShape->ChannelCount(); ++c) {
                FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
                FbxShape* shape = channel ? channel->TargetShapeAt(0) : nullptr;
                if (shape) MoveLegacyShapeWeight(scene, *shape, *channel, *geometry);
            }
        }
    }
}

// Passes on the result of the property read, which ReadLegacyVersionedObject drops in order to
// report success regardless.
bool ReadLegacyCollection(const FbxLegacySectionContext& context, FbxObject& object) {
    ReadStoredIntField(context.file, "Version", 100);
    return context.ReadProperties(object);
}

bool ReadLegacyVersionedObject(const FbxLegacySectionContext& context, FbxObject& object) {
    ReadLegacyCollection(context, object);
    return true;
}

// Leaves the object untouched: no properties are read for it.
bool ReadLegacyGenericNodeV5(const FbxLegacySectionContext& context, FbxObject&) {
    ReadStoredIntField(context.file, "Version", 100);
    return true;
}

}  // namespace vuvuvu
