// NURBS, patches, trimmed and subdivision surfaces of FBX 6 and FBX 5 files. The
// converter tessellates from the counts, orders, knots and points read here, so the
// dimensions are held against the points "Points" stores and the orders against the
// validator's range before any storage is sized from them.

#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"

#include <type_traits>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyEarlyGeometry.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyLayerElements.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/fileio/records/internal/FbxSurfaceFieldTexts.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu {
namespace {

constexpr uint32_t kStrictGeometryChecks = FbxSceneValidator::eReaderObjectChecks;
// Each level at least quadruples the faces of the one before, so a deeper table could
// never be filled by meshes an int32 counts; larger counts would only size it from a
// file number.
constexpr int32_t kMaxSubDivLevels = 16;

// One body's read: the field file, the status, and the result so far.
class SurfaceRead {
public:
    explicit SurfaceRead(const FbxLegacySectionContext& context) : mContext(context), mFile(context.file) {}

    void Fail(int32_t code, const char* text) {
        mContext.status.SetCodeAndMessage(code, "%s", text);
        mResult = false;
    }
    void Fail(const char* text) { Fail(eFbxUnknownError, text); }
    bool Result() const { return mResult; }
    FbxFieldFile& File() { return mFile; }
    const FbxLegacySectionContext& Context() const { return mContext; }

    // The numbers the field holds, looked at before anything is sized from the
    // file's dimensions. The field is left unclosed (closing moves to its next
    // occurrence), so the read that follows opens the same one.
    int64_t StoredItems(const char* name, int32_t width) {
        if (!mFile.OpenReadFieldAt(name, 0)) return 0;
        return LegacyNumberCount(mFile) / width;
    }

    // Two ints of the named field; false when absent.
    bool ReadPair(const char* name, int32_t& first, int32_t& second) {
        if (!mFile.OpenReadField(name)) return false;
        first = ReadStoredInt32(mFile);
        second = ReadStoredInt32(mFile);
        mFile.CloseReadField();
        return true;
    }

    // Exactly `count` numbers of the field (`atLeast`: the first `count` of more),
    // else the text; an absent field is no fault.
    template <typename T>
    void ReadCounted(const char* name, T* out, int64_t count, bool atLeast, const char* text) {
        if (!mFile.OpenReadField(name)) return;
        const int64_t stored = LegacyNumberCount(mFile);
        if (!out || count <= 0 || (atLeast ? stored < count : stored != count)) {
            Fail(text);
        } else if constexpr (sizeof(T) == sizeof(double)) {
            LegacyReadDoubles(mFile, out, int32_t(count));
        } else {
            LegacyReadInts(mFile, out, int32_t(count));
        }
        mFile.CloseReadField();
    }

    // "Points" as (x, y, z, w) when it holds exactly the geometry's points; a weight
    // at or below the least one is refused, once per such point, after all are read.
    void ReadWeightedPoints(FbxGeometryBase& geometry, const char* countText, const char* weightText) {
        if (!mFile.OpenReadField("Points")) return;
        const int32_t count = geometry.ControlPointCount();
        if (count <= 0 || LegacyNumberCount(mFile) != int64_t(count) * 4) {
            Fail(countText);
        } else {
            double* points = reinterpret_cast<double*>(geometry.ControlPointData());
            LegacyReadDoubles(mFile, points, count * 4);
            for (int32_t i = 0; i < count; ++i) {
                if (points[4 * i + 3] <= kFbxMinNurbsWeight) Fail(weightText);
            }
        }
        mFile.CloseReadField();
    }

private:
    const FbxLegacySectionContext& mContext;
    FbxFieldFile& mFile;
    bool mResult = true;
};

template <typename G>
void ReadDisplayAndSteps(SurfaceRead& read, G& geometry) {
    FbxFieldFile& file = read.File();
    if (file.OpenReadField("SurfaceDisplay")) {
        geometry.SetDisplayMode(ReadStoredInt32(file));
        const int32_t uStep = ReadStoredInt32(file);
        geometry.SetSteps(uStep, ReadStoredInt32(file));
        file.CloseReadField();
    }
    int32_t uStep = 0, vStep = 0;
    if (read.ReadPair("Step", uStep, vStep)) geometry.SetSteps(uStep, vStep);
}

// What differs between the NURBS of FBX 6 and 5 and the FBX 6 NURBS surface.
struct SurfaceKind {
    const char* orderField;
    FbxNurbsFormCodes codes;
    const FbxSurfaceTexts& texts;
    bool multiplicities;
    bool knotsAtLeast;
};

// Orders, forms, display, dimensions, points, multiplicities and knots. Orders out of
// range or dimensions the points cannot fill leave the geometry unsized.
template <typename G>
void ReadSurfaceBody(SurfaceRead& read, G& geometry, const SurfaceKind& kind) {
    FbxFieldFile& file = read.File();
    const FbxSurfaceTexts& texts = kind.texts;
    int32_t uOrder = 0, vOrder = 0;
    bool ordersValid = true;
    if (read.ReadPair(kind.orderField, uOrder, vOrder)) {
        ordersValid = FbxNurbsOrderInRange(uOrder) && FbxNurbsOrderInRange(vOrder);
        if (ordersValid) {
            geometry.SetOrders(uOrder, vOrder);
        } else {
            read.Fail(texts.points);
        }
    }
    int32_t uType = 0, vType = 0;
    if (file.OpenReadField("Form")) {
        if (!FbxReadNurbsFormWord(file, kind.codes, uType)) read.Fail(texts.unknownFormCode, texts.unknownU);
        if (!FbxReadNurbsFormWord(file, kind.codes, vType)) read.Fail(texts.unknownFormCode, texts.unknownV);
        file.CloseReadField();
    }
    ReadDisplayAndSteps(read, geometry);
    int32_t uCount = 0, vCount = 0;
    if (!read.ReadPair("Dimensions", uCount, vCount)) return;
    if (!FbxNurbsDimensionsFit(uCount, vCount, read.StoredItems("Points", 4))) {
        read.Fail(texts.points);
        return;
    }
    if (!ordersValid) return;
    if (!geometry.SetDimensions(uCount, uType, vCount, vType)) {
        read.Fail(texts.points);
        return;
    }
    read.ReadWeightedPoints(geometry, texts.points, texts.weight);
    if (kind.multiplicities) {
        if constexpr (std::is_same_v<G, FbxNurbs>) {
            read.ReadCounted("MultiplicityU", geometry.MultiplicitiesU(), uCount, false, texts.multiplicityU);
            read.ReadCounted("MultiplicityV", geometry.MultiplicitiesV(), vCount, false, texts.multiplicityV);
        }
    }
    read.ReadCounted("KnotVectorU", geometry.KnotsU(), geometry.KnotCountU(), kind.knotsAtLeast,
                     texts.knotsU);
    read.ReadCounted("KnotVectorV", geometry.KnotsV(), geometry.KnotCountV(), kind.knotsAtLeast,
                     texts.knotsV);
}

// A strict read lets the validator have the last word on a body read without fault.
bool StrictGeometryCheck(const FbxLegacySectionContext& context, FbxSceneValidator* validator,
                         FbxGeometry& geometry, bool result) {
    if (!result || !context.strict || !validator) return result;
    return validator->CheckGeometry(&geometry, kStrictGeometryChecks);
}

void ReadGeometryTailV6(const FbxLegacySectionContext& context, FbxGeometry& geometry) {
    ReadLegacyGeometryLayers(context, geometry, false);
    ReadLegacyDeformerLinks(context, geometry, false);
    ReadLegacyGeometryShapes(context, geometry, false);
}

// The early layout keeps its materials, textures, links and shapes inside the
// geometry; the later one has layer elements like FBX 6.
void ReadGeometryTailV5(const FbxLegacySectionContext& context, FbxGeometry& geometry) {
    if (context.file.IsEarlyLayout()) {
        FbxDynArray<FbxFileTexture*> ownTextures;
        ReadLegacyGeometryExtrasV5(context, geometry, context.textures ? *context.textures : ownTextures);
        FinishLegacyOldSurfaceLayersV5(geometry);
        return;
    }
    ReadLegacyGeometryLayers(context, geometry, true);
    ReadLegacyDeformerLinks(context, geometry, true);
    ReadLegacyGeometryShapes(context, geometry, true);
}

// The patch body both formats share; false for dimensions the points cannot fill.
bool ReadPatchBody(SurfaceRead& read, FbxPatch& patch) {
    FbxFieldFile& file = read.File();
    ReadStoredIntField(file, "PatchVersion", 100);
    int32_t uType = 4, vType = 4;
    if (file.OpenReadField("PatchType")) {
        uType = FbxReadPatchTypeName(file);
        vType = FbxReadPatchTypeName(file);
        file.CloseReadField();
    }
    int32_t uCount = 0, vCount = 0;
    if (read.ReadPair("Dimensions", uCount, vCount)) {
        if (!FbxNurbsDimensionsFit(uCount, vCount, read.StoredItems("Points", 3)) ||
            !patch.SetDimensions(uCount, uType, vCount, vType))
            read.Fail(kFbxPatchPointsText);
    }
    ReadDisplayAndSteps(read, patch);
    int32_t first = 0, second = 0;
    if (read.ReadPair("Closed", first, second)) patch.SetClosedFlags(first != 0, second != 0);
    if (read.ReadPair("UCapped", first, second)) patch.SetUCapFlags(first != 0, second != 0);
    if (read.ReadPair("VCapped", first, second)) patch.SetVCapFlags(first != 0, second != 0);
    const int32_t count = patch.ControlPointCount();
    if (count > 0 && file.OpenReadField("Points")) {
        LegacyReadVectors(file, reinterpret_cast<double*>(patch.ControlPointData()), count, 3, 4, 1.0);
        file.CloseReadField();
    }
    return read.Result();
}

}  // namespace

bool ReadLegacyNurbsV6(const FbxLegacySectionContext& context, FbxNurbs& nurbs,
                       FbxSceneValidator* validator) {
    SurfaceRead read(context);
    ReadStoredIntField(context.file, "NurbVersion", 0);
    ReadSurfaceBody(read, nurbs, SurfaceKind{"NurbOrder", {0, 1, 2, 0}, kFbxNurbsTextsV6, true, true});
    ReadGeometryTailV6(context, nurbs);
    return StrictGeometryCheck(context, validator, nurbs, read.Result());
}

bool ReadLegacyNurbsSurfaceV6(const FbxLegacySectionContext& context, FbxNurbsSurface& surface,
                              FbxSceneValidator* validator) {
    SurfaceRead read(context);
    ReadStoredIntField(context.file, "NurbsSurfaceVersion", 0);
    ReadSurfaceBody(read, surface,
                    SurfaceKind{"NurbsSurfaceOrder", {0, 1, 2, 0}, kFbxNurbsSurfaceTexts, false, false});
    surface.SetNormalsFlipped(ReadStoredIntField(context.file, "FlipNormals", 0) != 0);
    ReadGeometryTailV6(context, surface);
    context.ReadProperties(surface);
    return StrictGeometryCheck(context, validator, surface, read.Result());
}

bool ReadLegacyNurbsCurveV6(const FbxLegacySectionContext& context, FbxNurbsCurve& curve,
                            FbxSceneValidator* validator) {
    SurfaceRead read(context);
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "NurbsCurveVersion", 0);
    if (!FbxReadNurbsCurveOrder(file, curve)) read.Fail(kFbxNurbsCurveTexts.points);
    int32_t form = -1;
    if (file.OpenReadField("Form")) {
        if (!FbxReadNurbsFormWord(file, FbxNurbsFormCodes{2, 1, 0, -1}, form))
            read.Fail(kFbxNurbsCurveTexts.unknownForm);
        file.CloseReadField();
    }
    curve.SetDimension(ReadStoredIntField(file, "Dimension", curve.GetDimension()));
    curve.SetRational(ReadStoredIntField(file, "Rational", curve.IsRational() ? 1 : 0) != 0);
    if (read.Result() && file.OpenReadField("Points")) {
        const int32_t values = LegacyNumberCount(file);
        if (values % 4 != 0 || !curve.SetPointCountAndForm(values / 4, form)) {
            read.Fail(kFbxNurbsCurveTexts.points);
        } else if (values > 0) {
            double* points = reinterpret_cast<double*>(curve.ControlPointData());
            LegacyReadDoubles(file, points, values);
            for (int32_t i = 3; i < values; i += 4) {
                if (points[i] <= kFbxMinNurbsWeight) read.Fail(kFbxNurbsCurveTexts.weight);
            }
        }
        file.CloseReadField();
    }
    if (read.Result())
        read.ReadCounted("KnotVector", curve.Knots(), curve.KnotCount(), false, kFbxNurbsCurveTexts.knots);
    context.ReadProperties(curve);
    return StrictGeometryCheck(context, validator, curve, read.Result());
}

bool ReadLegacyPatchV6(const FbxLegacySectionContext& context, FbxPatch& patch,
                       FbxSceneValidator* validator) {
    SurfaceRead read(context);
    ReadPatchBody(read, patch);
    ReadGeometryTailV6(context, patch);
    return StrictGeometryCheck(context, validator, patch, read.Result());
}

bool ReadLegacyTrimNurbsSurfaceV6(const FbxLegacySectionContext& context, FbxTrimNurbsSurface& surface) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "TrimmedNurbVersion", 0);
    bool result = false;
    if (file.OpenReadField("FlipNormals")) {
        surface.SetNormalsFlipped(ReadStoredInt32(file) != 0);
        file.CloseReadField();
        result = true;
    }
    ReadLegacyGeometryLayers(context, surface, false);
    return result;
}

bool ReadLegacyBoundaryV6(const FbxLegacySectionContext& context, FbxBoundary& boundary) {
    ReadStoredIntField(context.file, "BoundaryVersion", 0);
    context.ReadProperties(boundary);
    return true;
}

bool ReadLegacySubDivV6(const FbxLegacySectionContext& context, FbxSubDiv& subdiv) {
    FbxFieldFile& file = context.file;
    ReadStoredIntField(file, "GeometryVersion", 0);
    const int32_t levels = ReadStoredIntField(file, "LevelCount", 0);
    subdiv.InitLevels(levels < kMaxSubDivLevels ? levels : kMaxSubDivLevels, 0, 3);
    subdiv.SetCurrentLevel(ReadStoredIntField(file, "CurrentLevel", 0));
    subdiv.SetSmoothness(ReadStoredIntField(file, "Smoothness", 0));
    return true;
}

bool ReadLegacyNurbsV5(const FbxLegacySectionContext& context, FbxNurbs& nurbs) {
    SurfaceRead read(context);
    // Files before version 101 wrote periodic surfaces as "Closed".
    const int32_t version = ReadStoredIntField(context.file, "NurbVersion", 0);
    const FbxNurbsFormCodes codes = {0, version > 100 ? 1 : 0, 2, 0};
    ReadSurfaceBody(read, nurbs, SurfaceKind{"NurbOrder", codes, kFbxNurbsTextsV5, true, false});
    ReadGeometryTailV5(context, nurbs);
    return read.Result();
}

bool ReadLegacyPatchV5(const FbxLegacySectionContext& context, FbxPatch& patch) {
    SurfaceRead read(context);
    ReadPatchBody(read, patch);
    ReadGeometryTailV5(context, patch);
    return read.Result();
}

bool FinishLegacyOldSurfaceLayersV5(FbxGeometry& geometry) {
    geometry.AppendLayer();
    FbxGeometryLayer* layer = geometry.LayerAt(0);
    if (!layer) return true;
    FbxLayerChannel* elements[] = {layer->GetMaterialChannel(),
                                   layer->GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture)};
    for (FbxLayerChannel* element : elements) {
        if (!element) continue;
        element->SetMappingMode(FbxLayerMappingMode::eAllSame);
        element->SetReferenceMode(FbxLayerReferenceMode::eDirect);
    }
    return true;
}

}  // namespace vuvuvu
