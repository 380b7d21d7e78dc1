// Shapes of an FBX 7 file: "Geometry" objects of subtype "Shape", the legacy "Shape"
// records of a geometry block, and the completion after the read that gives every
// shape its base's full point set with its own points applied. No index from the
// file is followed before it is checked against the base it points into.

#include <algorithm>
#include <cstring>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimCurveNode.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxBlendShapeAssembly.h"
#include "vuvuvu/fileio/records/internal/FbxBuiltForms.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyShapeNormals.h"
#include "vuvuvu/fileio/records/internal/FbxLegacyShapeWeights.h"
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"
#include "vuvuvu/fileio/records/internal/FbxShapeLayerConversion.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

constexpr const char* kShapeIndexText = "Bad value in array (Shape) would cause an out of bounds access";

// Layer 0's normal element, made when missing, mapped by control point.
FbxLayerChannelNormal& ShapeNormals(FbxShape& shape) {
    FbxLayerChannelNormal& normals = FbxLayerZeroNormalsOf(shape);
    normals.SetMappingMode(FbxLayerMappingMode::eByControlPoint);
    return normals;
}

// The normals a legacy shape of the mesh ends with: one per item of the base's, or
// per corner or point when they are generated.
int64_t LegacyShapeNormalItems(const FbxMesh& mesh) {
    const FbxGeometryLayer* layer = mesh.LayerCount() > 0 ? mesh.LayerAt(0) : nullptr;
    FbxLayerChannelNormal* normals = layer ? layer->GetNormalChannel() : nullptr;
    if (!normals || normals->GetMappingMode() == FbxLayerMappingMode::eByControlPoint)
        return std::max<int64_t>(mesh.ControlPointCount(),
                                 normals ? normals->GetDirectArray().GetCount() : 0);
    return std::max<int64_t>(mesh.PolygonVertexCount(), normals->GetDirectArray().GetCount());
}

bool IsZeroPoint(const FbxVec4& point) {
    return ZeroIfTiny(point[0]) == 0.0 && ZeroIfTiny(point[1]) == 0.0 && ZeroIfTiny(point[2]) == 0.0;
}

}  // namespace

bool FbxFileReaderV7::ReadShape(FbxShape& shape) {
    const int32_t version = ReadStoredIntField(*mPrivate->fieldFile, "Version", 100);
    ReadObjectProperties(shape);
    if (version > 100) {
        const bool vertices = ReadShapeVertices(shape);
        ReadGeometryLayers(shape);
        return vertices;
    }
    const bool vertices = ReadShapeVertices(shape);
    const bool normals = ReadShapeNormals(shape);
    return vertices || normals;
}

bool FbxFileReaderV7::ReadShapeVertices(FbxShape& shape) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (file.OpenReadField("Indexes")) {
        // A point is made for every stored index.
        int32_t count = file.ArrayValueCount();
        if (!SpendBuilt(file, FbxBuiltForm::eShapePoint, count, int64_t(count) * int64_t(sizeof(int32_t))))
            count = 0;
        shape.ResizePointIndices(count);
        if (count > 0 && file.ReadIntArrayInto(shape.PointIndexData(), count) != count)
            shape.ResizePointIndices(0);
        shape.ResetControlPoints(shape.PointIndexCount());
        file.CloseReadField();
    }
    if (!file.OpenReadField("Vertices")) return true;
    int32_t length = 0;
    const double* values = file.ReadDoubleArrayValue(length);
    const int32_t count = length / 3;
    if (count > shape.ControlPointCount()) {
        state.status->SetCodeAndMessage(eFbxInvalidParameter,
                                        "Invalid parameter while reading shape vertices");
        file.CloseReadField();
        return false;
    }
    FbxVec4* points = shape.ControlPointData();
    for (int32_t i = 0; i < count; ++i)
        points[i] = FbxVec4(ZeroIfTiny(values[3 * i]), ZeroIfTiny(values[3 * i + 1]),
                            ZeroIfTiny(values[3 * i + 2]), 0.0);
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV7::ReadShapeNormals(FbxShape& shape) {
    FbxFileReaderV7Private& state = *mPrivate;
    if (!state.options[eNormal]) return true;
    FbxFieldFile& file = *state.fieldFile;
    if (!file.OpenReadField("Normals")) return false;
    int32_t length = 0;
    const double* values = file.ReadDoubleArrayValue(length);
    int32_t count = length / 3;
    if (!SpendBuilt(file, FbxBuiltForm::eShapeNormal, count)) count = 0;
    FbxLayerChannelArray& direct = ShapeNormals(shape).GetDirectArray();
    const int32_t first = direct.GetCount();
    if (count > 0 && direct.AddItems(count, /*noZero=*/true)) {
        for (int32_t i = 0; i < count; ++i) {
            const FbxVec4 normal(ZeroIfTiny(values[3 * i]), ZeroIfTiny(values[3 * i + 1]),
                                 ZeroIfTiny(values[3 * i + 2]), 0.0);
            direct.SetAt(first + i, &normal);
        }
    }
    file.CloseReadField();
    return true;
}

bool FbxFileReaderV7::ReadGeometryShapes(FbxGeometry& geometry) {
    FbxFileReaderV7Private& state = *mPrivate;
    if (!state.options[eShape]) return true;
    FbxFieldFile& file = *state.fieldFile;
    FbxObject* container = state.scene;
    // Inside the scene being read; in the manager when sections are read alone.
    FbxBlendShape* blendShape = container ? FbxBlendShape::CreateInContainer(container, "")
                                          : FbxBlendShape::Create(state.manager, "");
    if (!blendShape) return false;
    FbxCharString prefix;
    for (int32_t i = 0; file.OpenReadField("Shape"); ++i) {
        const FbxShapeRecordName name = FbxSplitShapeRecordName(file.ReadStringValue());
        if (i == 0) prefix = name.blendShape;
        FbxShape* shape = container ? FbxShape::CreateInContainer(container, name.shape.Text())
                                    : FbxShape::Create(state.manager, name.shape.Text());
        if (!shape) return false;
        ReadGeometryShape(*shape, geometry);
        FbxBlendShapeChannel* channel =
            container ? FbxBlendShapeChannel::CreateInContainer(container, name.channel.Text())
                      : FbxBlendShapeChannel::Create(state.manager, name.channel.Text());
        if (!channel) return false;
        FbxAttachShapeChannel(*blendShape, *channel, *shape);
        file.CloseReadField();
    }
    FbxKeepBlendShapeWithChannels(geometry, *blendShape, prefix.Text());
    return true;
}

bool FbxFileReaderV7::ReadGeometryShape(FbxShape& shape, FbxGeometry& geometry) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (!file.EnterReadBlock()) return true;
    // An index outside the base is dropped with its point and normal: the file's
    // positions map to the kept ones.
    FbxDynArray<int32_t> kept;
    int32_t stored = 0;
    if (file.OpenReadField("Indexes")) {
        int32_t count = 0;
        const int32_t* values = file.ReadIntArrayValue(count);
        const int32_t baseCount = geometry.ControlPointCount();
        // Beside the decoded indices: the kept positions and the shape's own indices,
        // then a point and a normal for every kept one.
        if (count > 0 && (!SpendBuilt(file, FbxBuiltForm::eShapeIndex, 2 * int64_t(count)) ||
                          !SpendBuilt(file, FbxBuiltForm::eShapePoint, count) ||
                          !SpendBuilt(file, FbxBuiltForm::eShapeNormal, count)))
            count = 0;
        if (count > 0 && shape.ResizePointIndices(count) && kept.Resize(count)) {
            int32_t* indices = shape.PointIndexData();
            for (int32_t i = 0; i < count; ++i) {
                kept[i] = -1;
                if (values[i] < 0 || values[i] >= baseCount) {
                    state.status->SetCodeAndMessage(eFbxIndexOutOfRange, "%s", kShapeIndexText);
                    continue;
                }
                kept[i] = stored;
                indices[stored++] = values[i];
            }
        }
        shape.ResizePointIndices(stored);
        shape.ResetControlPoints(stored);
        shape.InitNormalChannel(stored);
        file.CloseReadField();
    }
    if (file.OpenReadField("Vertices")) {
        int32_t length = 0;
        const double* values = file.ReadDoubleArrayValue(length);
        int32_t count = length / 3;
        if (count > kept.Count()) {
            state.status->SetCodeAndMessage(eFbxInvalidParameter,
                                            "[Shape] Bad number of elements in array (Control Points)");
            count = kept.Count();
        }
        FbxVec4* points = shape.ControlPointData();
        for (int32_t i = 0; i < count; ++i) {
            if (kept[i] >= 0) std::memcpy(points[kept[i]].Data(), values + 3 * i, 3 * sizeof(double));
        }
        file.CloseReadField();
    }
    if (state.options[eNormal] && file.OpenReadField("Normals")) {
        int32_t length = 0;
        const double* values = file.ReadDoubleArrayValue(length);
        FbxLayerChannelArray& direct = ShapeNormals(shape).GetDirectArray();
        // Surplus triples have no item to go to.
        const int32_t count = std::min(length / 3, kept.Count());
        const int32_t items = direct.GetCount();
        for (int32_t i = 0; i < count; ++i) {
            if (kept[i] < 0 || kept[i] >= items) continue;
            FbxVec4 normal;
            direct.GetAt(kept[i], normal);
            std::memcpy(normal.Data(), values + 3 * i, 3 * sizeof(double));
            direct.SetAt(kept[i], &normal);
        }
        file.CloseReadField();
    }
    file.LeaveReadBlock();
    return true;
}

void FbxFileReaderV7::ComputeShapeNormals(FbxScene& scene) {
    FbxFileReaderV7Private& state = *mPrivate;
    const FbxPropertyRef root = scene.RootProperty();
    const auto shapes = FbxObjectFilter::ForClass(FbxShape::ClassId);
    const int32_t count = root.GetSourceObjectCount(shapes);
    if (count == 0) return;
    const bool legacyNormals = state.options[eNormal] && state.options[eCalculateLegacyShapeNormal];
    FbxLegacyShapeNormals normals(*state.manager, *state.status);
    int64_t workingItems = 0;
    FbxDynArray<FbxVec4> own;
    FbxDynArray<int32_t> indices;
    for (int32_t s = 0; s < count; ++s) {
        auto* shape = static_cast<FbxShape*>(root.GetSourceObject(shapes, s));
        FbxBlendShapeChannel* channel = shape->GetOwnerChannel();
        FbxBlendShape* blendShape = channel ? channel->GetBlendShape() : nullptr;
        FbxGeometry* base = blendShape ? blendShape->GetGeometry() : nullptr;
        if (!base) continue;
        const int32_t n = std::min(shape->PointIndexCount(), shape->ControlPointCount());
        const int32_t baseCount = base->ControlPointCount();
        // The shape's own points and indices are set aside while it takes a copy of
        // its base's points.
        if (state.fieldFile &&
            (!SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapePoint, int64_t(n) + baseCount) ||
             !SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapeIndex, n)))
            continue;
        if (!own.Resize(n) || !indices.Resize(n)) continue;
        std::copy_n(shape->ControlPoints(), n, own.Data());
        std::copy_n(shape->PointIndexData(), n, indices.Data());
        shape->AssignControlPoints(*base);
        const bool absolute = shape->IsAbsoluteMode();
        // One point at index 0 (-1 when absolute) that moves nothing marks a shape
        // equal to its base.
        const bool unchanged = n == 1 && indices[0] == (absolute ? -1 : 0) && IsZeroPoint(own[0]);
        FbxVec4* points = shape->ControlPointData();
        for (int32_t j = 0; j < n && !unchanged; ++j) {
            const int32_t index = indices[j];
            if (index < 0 || index >= baseCount) {
                state.status->SetCodeAndMessage(eFbxIndexOutOfRange, "%s", kShapeIndexText);
                continue;
            }
            FbxVec4& point = points[index];
            for (int32_t c = 0; c < 3; ++c) point[c] = absolute ? own[j][c] : point[c] + own[j][c];
        }
        if (!shape->IsLegacyStyle()) {
            if (!state.fieldFile ||
                SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapeLayerItem, ShapeLayerItemsToRebuild(*shape)))
                CopyMeshLayerElements(*base, *shape);
        } else if (auto* mesh = dynamic_cast<FbxMesh*>(base); mesh && legacyNormals) {
            // The shape's normal offsets are set aside while its normals are computed.
            const FbxGeometryLayer* layer = shape->LayerAt(0);
            FbxLayerChannelNormal* offsets = layer ? layer->GetNormalChannel() : nullptr;
            const int32_t offsetCount = offsets ? offsets->GetDirectArray().GetCount() : 0;
            // The computed normals stay, in the layout of the base's. The computation's
            // own copies, sized by the largest base (a scratch mesh, its point tables,
            // the generated, the base's and the result normals: six normals and four
            // ints an item), are spent once.
            const int64_t items = LegacyShapeNormalItems(*mesh);
            const int64_t working = std::max<int64_t>(items - workingItems, 0);
            bool spent = !state.fieldFile;
            if (!spent && SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapeNormal, 6 * working) &&
                SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapeIndex, 4 * working)) {
                workingItems += working;
                spent =
                    SpendBuilt(*state.fieldFile, FbxBuiltForm::eShapeNormal, int64_t(offsetCount) + items);
            }
            if (spent) normals.Compute(*shape, *mesh, indices);
        }
        MoveLegacyShapeWeight(scene, *shape, *channel, *base);
    }
}

}  // namespace vuvuvu
