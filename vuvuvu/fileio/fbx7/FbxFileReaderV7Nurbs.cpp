// The parametric geometry of an FBX 7 file: NURBS of the older form, NURBS surfaces
// and curves, patches, lines, trim boundaries and trimmed surfaces. The converter
// tessellates from the counts, orders, knots and points read here, so nothing is
// sized from a file number before it is checked against the data the file holds.

#include <cstdint>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/records/internal/FbxReaderV7Records.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/fileio/records/internal/FbxSurfaceFieldTexts.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxLine.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsParameters.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu {
namespace {

// A patch may name more points than its "Points" record holds, the missing ones
// padded; never more than twice as many, so that what a patch is sized to stays
// in proportion to the bytes the file gives it.
constexpr int64_t kPatchPointsPerStoredPoint = 2;
// Both types of a NURBS surface start at this value, and it is also the fourth form code
// ReadNurbsSurface uses, so a surface without a "Form" record reaches SetDimensions with it
// unchanged.
constexpr int32_t kSurfaceTypeUnset = 65280;
constexpr uint32_t kStrictGeometryChecks = FbxSceneValidator::eReaderObjectChecks;

using FormCodes = FbxNurbsFormCodes;

// The geometry and the reader's status, with the result a reader reports.
class GeometryRead {
public:
    GeometryRead(FbxFieldFile& file, FbxErrorState& status) : mFile(file), mStatus(status) {}

    // The text goes through "%s", so a percent sign in a message is never taken as a format. The
    // result only ever goes from true to false: reading may carry on after a fault, and a later
    // step that succeeds does not hide it.
    void Fail(int32_t code, const char* text) {
        mStatus.SetCodeAndMessage(code, "%s", text);
        mResult = false;
    }
    bool Result() const { return mResult; }
    FbxFieldFile& File() { return mFile; }

    // The 4-double points of "Points" (weight last), when the file holds exactly
    // `count` of them; every weight must be positive.
    void ReadWeightedPoints(FbxGeometryBase& geometry, int64_t count, const FbxSurfaceTexts& texts) {
        if (!mFile.OpenReadField("Points")) return;
        int32_t length = 0;
        const double* values = mFile.ReadDoubleArrayValue(length);
        // The length must match exactly: a 4 by 3 surface needs 48 doubles, and 47 or 49 are
        // refused. The geometry's own point count is compared too, because the copy below writes
        // into that storage and would run past it if the geometry had been sized otherwise.
        if (count <= 0 || int64_t(length) != count * 4 || geometry.ControlPointCount() != count) {
            Fail(eFbxUnknownError, texts.points);
        } else {
            double* points = reinterpret_cast<double*>(geometry.ControlPointData());
            for (int32_t i = 0; i < length; ++i) points[i] = values[i];
            // The weights are checked after the copy, so a bad one fails the read but leaves the
            // points in the geometry. For count 12 the weights sit at 3, 7 and so on up to 47.
            for (int64_t i = 0; i < count; ++i) {
                if (points[4 * i + 3] <= kFbxMinNurbsWeight) Fail(eFbxUnknownError, texts.weight);
            }
        }
        mFile.CloseReadField();
    }

    // An array record copied when it holds exactly `count` doubles (or ints).
    template <typename T>
    bool ReadExactArray(const char* name, T* out, int64_t count, const char* text) {
        // A record that is absent is no fault: the array keeps what it held and the caller gets
        // true. False therefore means that the record was there but did not fit or did not decode
        // whole.
        if (!mFile.OpenReadField(name)) return true;
        // The stored length is compared before decoding, so a record of another length never
        // touches the output. A null output or a count of zero fails as well once the record
        // exists.
        const bool fits = out && count > 0 && mFile.ArrayValueCount() == count;
        bool copied = false;
        if (fits) {
            // The element size picks the decoder at compile time. The branch has to be constexpr,
            // since a pointer to ints would not compile as the output of the double decoder, nor
            // the reverse.
            if constexpr (sizeof(T) == 8) {
                copied = mFile.ReadDoubleArrayInto(out, int32_t(count)) == count;
            } else {
                copied = mFile.ReadIntArrayInto(out, int32_t(count)) == count;
            }
        }
        if (!copied) Fail(eFbxUnknownError, text);
        mFile.CloseReadField();
        return copied;
    }

    // The point count "Points" holds, looked at before anything is sized from the
    // file's dimensions; the record stays unread.
    int64_t StoredPointCount(int32_t valuesPerPoint) {
        if (!mFile.OpenReadFieldAt("Points", 0)) return 0;
        // The division rounds down, so a trailing partial point is not counted: 50 values at 4 per
        // point give 12 points.
        const int64_t count = mFile.ArrayValueCount() / valuesPerPoint;
        return count;
    }

private:
    FbxFieldFile& mFile;
    FbxErrorState& mStatus;
    bool mResult = true;
};

// "Dimensions" checked before anything is sized: positive counts whose product
// (64-bit) stays within `limit`. False leaves the geometry unsized.
bool ReadDimensions(GeometryRead& read, int32_t& uCount, int32_t& vCount, int64_t limit, const char* text) {
    FbxFieldFile& file = read.File();
    // Without "Dimensions" the answer is false but no fault is recorded, so the reader's result
    // stays as it was. Only counts that do not fit set the status.
    if (!file.OpenReadField("Dimensions")) return false;
    uCount = ReadStoredInt32(file);
    vCount = ReadStoredInt32(file);
    file.CloseReadField();
    // The limit comes from the points the file really holds, so large counts in a small file are
    // refused here before they can cause a large allocation. With a limit of 20, 4 by 5 passes and
    // 5 by 5 does not.
    if (FbxNurbsDimensionsFit(uCount, vCount, limit)) return true;
    read.Fail(eFbxUnknownError, text);
    return false;
}

// "SurfaceDisplay" and "Step" of the NURBS, the surface and the patch.
template <typename G>
void ReadDisplayAndSteps(FbxFieldFile& file, G& geometry) {
    // The record holds the display mode, then the u step, then the v step. The values are consumed
    // in that order, so each read must stay in its place.
    if (file.OpenReadField("SurfaceDisplay")) {
        geometry.SetDisplayMode(ReadStoredInt32(file));
        const int32_t uStep = ReadStoredInt32(file);
        const int32_t vStep = ReadStoredInt32(file);
        geometry.SetSteps(uStep, vStep);
        file.CloseReadField();
    }
    // Read after "SurfaceDisplay", so its steps replace those when a file has both records.
    if (file.OpenReadField("Step")) {
        const int32_t uStep = ReadStoredInt32(file);
        const int32_t vStep = ReadStoredInt32(file);
        geometry.SetSteps(uStep, vStep);
        file.CloseReadField();
    }
}

// The orders, accepted only in the validator's range.
template <typename G>
bool ReadOrders(GeometryRead& read, G& geometry, const char* name, const char* text) {
    FbxFieldFile& file = read.File();
    // A missing record counts as valid and leaves the geometry with the orders it already has.
    if (!file.OpenReadField(name)) return true;
    const int32_t uOrder = ReadStoredInt32(file);
    const int32_t vOrder = ReadStoredInt32(file);
    file.CloseReadField();
    // Both orders must be in range or neither is set, so the geometry never ends up with one order
    // from the file and one of its own.
    if (FbxNurbsOrderInRange(uOrder) && FbxNurbsOrderInRange(vOrder)) {
        geometry.SetOrders(uOrder, vOrder);
        return true;
    }
    read.Fail(eFbxUnknownError, text);
    return false;
}

template <typename G>
void ReadForm(GeometryRead& read, const FormCodes& codes, const FbxSurfaceTexts& texts, int32_t& uType,
              int32_t& vType) {
    FbxFieldFile& file = read.File();
    if (!file.OpenReadField("Form")) return;
    // The u word comes before the v word in the same record. An unknown u word records a fault but
    // the v word is still read. Without the record both types keep the values the caller started
    // them with.
    if (!FbxReadNurbsFormWord(file, codes, uType)) read.Fail(eFbxUnknownError, texts.unknownU);
    if (!FbxReadNurbsFormWord(file, codes, vType)) read.Fail(eFbxUnknownError, texts.unknownV);
    file.CloseReadField();
}

// NURBS and NURBS surfaces share every step but the type codes, the messages, the
// multiplicities and what a knot mismatch costs.
template <typename G>
bool ReadSurfaceBody(GeometryRead& read, G& geometry, const char* orderName, const FormCodes& codes,
                     const FbxSurfaceTexts& texts, int32_t unsetType) {
    FbxFieldFile& file = read.File();
    // A bad order does not stop the read at once: form, display and steps are still taken from the
    // file, and the flag is tested only before the geometry is sized.
    const bool ordersValid = ReadOrders(read, geometry, orderName, texts.points);
    int32_t uType = unsetType, vType = unsetType;
    ReadForm<G>(read, codes, texts, uType, vType);
    ReadDisplayAndSteps(file, geometry);
    int32_t uCount = 0, vCount = 0;
    const int64_t stored = read.StoredPointCount(4);
    if (!ReadDimensions(read, uCount, vCount, stored, texts.points) || !ordersValid) return false;
    // Sizing has to come before the points, because ReadWeightedPoints compares its count with the
    // geometry's control points and writes into their storage.
    if (!geometry.SetDimensions(uCount, uType, vCount, vType)) {
        read.Fail(eFbxUnknownError, texts.points);
        return false;
    }
    // A fault in the points is kept in the read's result, not returned here, so the caller still
    // goes on to the knots. The product is taken in 64 bits so that two large counts cannot
    // overflow.
    read.ReadWeightedPoints(geometry, int64_t(uCount) * vCount, texts);
    return true;
}

// A strict read lets the validator have the last word on a geometry read without
// fault: its skins, clusters and shapes and the kind's own data tests.
bool StrictGeometryCheck(FbxFileReaderV7Private& state, FbxGeometry& geometry, bool result) {
    // A read that already failed returns first, so the validator does not run on a geometry known
    // to be faulty. Relaxed reads, and readers without a validator, keep the result as it is.
    if (!result || !state.strict || !state.validator) return result;
    return state.validator->CheckGeometry(&geometry, kStrictGeometryChecks);
}

}  // namespace

bool FbxFileReaderV7::ReadNurbs(FbxNurbs& nurbs) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    GeometryRead read(file, *state.status);
    const int32_t version = ReadStoredIntField(file, "NurbVersion", 0);
    ReadObjectProperties(nurbs);
    // The second code depends on the version: 100 or less, or no "NurbVersion" at all, gives 0,
    // and 101 or more gives 1.
    const FormCodes codes = {0, version > 100 ? 1 : 0, 2, 0};
    // The multiplicity and knot lengths are asked of the geometry, so they mean something only
    // once its orders and dimensions are set. A body that was refused skips these arrays, while
    // layers, deformers and shapes are read either way.
    if (ReadSurfaceBody(read, nurbs, "NurbOrder", codes, kFbxNurbsTextsV7, 0)) {
        read.ReadExactArray("MultiplicityU", nurbs.MultiplicitiesU(), nurbs.GetUCount(),
                            kFbxNurbsTextsV7.multiplicityU);
        read.ReadExactArray("MultiplicityV", nurbs.MultiplicitiesV(), nurbs.GetVCount(),
                            kFbxNurbsTextsV7.multiplicityV);
        read.ReadExactArray("KnotVectorU", nurbs.KnotsU(), nurbs.KnotCountU(), kFbxNurbsTextsV7.knotsU);
        read.ReadExactArray("KnotVectorV", nurbs.KnotsV(), nurbs.KnotCountV(), kFbxNurbsTextsV7.knotsV);
    }
    ReadGeometryLayers(nurbs);
    ReadDeformerLinks(nurbs);
    ReadGeometryShapes(nurbs);
    return StrictGeometryCheck(state, nurbs, read.Result());
}

bool FbxFileReaderV7::ReadNurbsSurface(FbxNurbsSurface& surface) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    GeometryRead read(file, *state.status);
    ReadStoredIntField(file, "NurbsSurfaceVersion", 0);
    ReadObjectProperties(surface);
    const FormCodes codes = {0, 1, 2, kSurfaceTypeUnset};
    if (ReadSurfaceBody(read, surface, "NurbsSurfaceOrder", codes, kFbxNurbsSurfaceTexts,
                        kSurfaceTypeUnset)) {
        // Each result goes into its own variable before the test, so V is read even when U has
        // failed.
        const bool knotsU = read.ReadExactArray("KnotVectorU", surface.KnotsU(), surface.KnotCountU(),
                                                kFbxNurbsSurfaceTexts.knotsU);
        const bool knotsV = read.ReadExactArray("KnotVectorV", surface.KnotsV(), surface.KnotCountV(),
                                                kFbxNurbsSurfaceTexts.knotsV);
        // A knot vector that is present but does not fit costs the surface its control points,
        // where ReadNurbs only records the fault. An absent vector counts as fitting and drops
        // nothing.
        if (!knotsU || !knotsV) surface.ResetControlPoints(0);
    }
    surface.SetNormalsFlipped(ReadStoredIntField(file, "FlipNormals", 0) != 0);
    ReadGeometryLayers(surface);
    ReadDeformerLinks(surface);
    ReadGeometryShapes(surface);
    // The properties are read a second time, after the records, so whatever they set is applied
    // last.
    ReadObjectProperties(surface);
    return StrictGeometryCheck(state, surface, read.Result());
}

bool FbxFileReaderV7::ReadNurbsCurve(FbxNurbsCurve& curve) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    GeometryRead read(file, *state.status);
    ReadStoredIntField(file, "NurbsCurveVersion", 0);
    ReadObjectProperties(curve);
    if (!FbxReadNurbsCurveOrder(file, curve)) read.Fail(eFbxUnknownError, kFbxNurbsCurveTexts.points);
    int32_t form = -1;
    if (file.OpenReadField("Form")) {
        // The first and third codes are 2 and 0 here, the reverse of the two surface readers. The
        // fourth, -1, is also what the form keeps when there is no record.
        if (!FbxReadNurbsFormWord(file, FormCodes{2, 1, 0, -1}, form))
            read.Fail(eFbxUnknownError, kFbxNurbsCurveTexts.unknownForm);
        file.CloseReadField();
    }
    // The curve's current value serves as the default, so a missing record leaves the dimension
    // unchanged. The rational flag below works the same way.
    curve.SetDimension(ReadStoredIntField(file, "Dimension", curve.GetDimension()));
    curve.SetRational(ReadStoredIntField(file, "Rational", curve.IsRational() ? 1 : 0) != 0);
    if (read.Result() && file.OpenReadField("Points")) {
        const int32_t length = file.ArrayValueCount();
        // The order of these tests matters: the length is checked first, then the curve is sized,
        // and only then is its storage fetched and filled. At four doubles a point, 28 values make
        // 7 points, and 30 are refused before anything is sized.
        if (length <= 0 || length % 4 != 0 || !curve.SetPointCountAndForm(length / 4, form) ||
            file.ReadDoubleArrayInto(reinterpret_cast<double*>(curve.ControlPointData()), length) != length) {
            read.Fail(eFbxUnknownError, kFbxNurbsCurveTexts.points);
        } else {
            const double* points = reinterpret_cast<const double*>(curve.ControlPoints());
            for (int32_t i = 3; i < length; i += 4) {
                if (points[i] <= kFbxMinNurbsWeight) read.Fail(eFbxUnknownError, kFbxNurbsCurveTexts.weight);
            }
        }
        file.CloseReadField();
    }
    // The knot count is asked of the curve, so after a fault in its order, form or points there is
    // no reliable length to compare with, and the record is skipped.
    if (read.Result())
        read.ReadExactArray("KnotVector", curve.Knots(), curve.KnotCount(), kFbxNurbsCurveTexts.knots);
    ReadObjectProperties(curve);
    return StrictGeometryCheck(state, curve, read.Result());
}

// Takes the next value of the record that is open, so ReadPatch calls it twice in a row, for u and
// then for v.
int32_t FbxFileReaderV7::PatchTypeFromName() {
    return FbxReadPatchTypeName(*mPrivate->fieldFile);
}

bool FbxFileReaderV7::ReadPatch(FbxPatch& patch) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    GeometryRead read(file, *state.status);
    ReadStoredIntField(file, "PatchVersion", 100);
    ReadObjectProperties(patch);
    // Both types stay at 4 when the file has no "PatchType" record.
    int32_t uType = 4, vType = 4;
    if (file.OpenReadField("PatchType")) {
        uType = PatchTypeFromName();
        vType = PatchTypeFromName();
        file.CloseReadField();
    }
    int32_t uCount = 0, vCount = 0;
    // Three values a point here, since a patch stores no weights. A record of 30 values holds 10
    // points, so the limit is 20: dimensions of 4 by 5 are accepted with half the points padded,
    // and 5 by 5 are refused.
    const int64_t padded = read.StoredPointCount(3) * kPatchPointsPerStoredPoint;
    if (ReadDimensions(read, uCount, vCount, padded, kFbxPatchPointsText) &&
        !patch.SetDimensions(uCount, uType, vCount, vType))
        read.Fail(eFbxUnknownError, kFbxPatchPointsText);
    ReadDisplayAndSteps(file, patch);
    if (file.OpenReadField("Closed")) {
        // The first flag is read in a statement of its own because C++ does not fix the order in
        // which arguments are evaluated; two reads inside the call could swap the flags. The cap
        // records below do the same.
        const bool u = ReadStoredInt32(file) != 0;
        patch.SetClosedFlags(u, ReadStoredInt32(file) != 0);
        file.CloseReadField();
    }
    if (file.OpenReadField("UCapped")) {
        const bool bottom = ReadStoredInt32(file) != 0;
        patch.SetUCapFlags(bottom, ReadStoredInt32(file) != 0);
        file.CloseReadField();
    }
    if (file.OpenReadField("VCapped")) {
        const bool bottom = ReadStoredInt32(file) != 0;
        patch.SetVCapFlags(bottom, ReadStoredInt32(file) != 0);
        file.CloseReadField();
    }
    if (file.OpenReadField("Points")) {
        // The count is the patch's own, not the record's, so the fill stays within the storage
        // even when the dimensions were refused.
        const int32_t count = patch.ControlPointCount();
        double* points = reinterpret_cast<double*>(patch.ControlPointData());
        // Points the file leaves out are (0, 0, 0, 1).
        for (int32_t i = 0; i < count; ++i) {
            // Every point gets the padding first and the stored triples are laid over it. In a 4
            // by 5 patch with 10 stored points, points 10 to 19 keep it.
            points[4 * i] = points[4 * i + 1] = points[4 * i + 2] = 0.0;
            points[4 * i + 3] = 1.0;
        }
        ReadTriplesIntoPoints(file, points, count);
        file.CloseReadField();
    }
    ReadGeometryLayers(patch);
    ReadDeformerLinks(patch);
    ReadGeometryShapes(patch);
    return StrictGeometryCheck(state, patch, read.Result());
}

bool FbxFileReaderV7::ReadLine(FbxLine& line) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    ReadStoredIntField(file, "LineVersion", 0);
    if (file.OpenReadField("Points")) {
        const int32_t length = file.ArrayValueCount();
        // Ten values, for instance, are no whole number of x, y, z triples: the line's points are
        // left alone, its properties are still read, and the read fails before the indices.
        if (length % 3 != 0) {
            state.status->SetCodeAndMessage(eFbxUnknownError,
                                            "[Line] Bad number of elements in array (ControlPoints)");
            file.CloseReadField();
            ReadObjectProperties(line);
            return false;
        }
        line.ResetControlPoints(length / 3);
        ReadTriplesIntoPoints(file, reinterpret_cast<double*>(line.ControlPointData()), length / 3);
        file.CloseReadField();
    }
    bool result = true;
    if (file.OpenReadField("PointsIndex")) {
        // Old indices are cleared first, so an empty record leaves the line with none.
        line.ResizePointIndices(0);
        int32_t count = 0;
        const int32_t* values = file.ReadIntArrayValue(count);
        if (count > 0 && line.ResizePointIndices(count)) {
            const int32_t pointCount = line.ControlPointCount();
            for (int32_t i = 0; i < count; ++i) {
                // A value of 4 is point 4 within a segment, and -5 is point 4 ending one.
                // INT32_MIN is handled apart because negating it would overflow; it becomes
                // INT32_MAX - 1, which a strict read refuses as out of range.
                const int32_t value = values[i];
                // A negative value -(p + 1) ends a segment at control point p.
                const int32_t index = value >= 0 ? value : value == INT32_MIN ? INT32_MAX - 1 : -value - 1;
                // Strict reads need the points read beforehand, as the indices are checked against
                // their count. A bad index is not stored and fails the read, but the loop goes on
                // with the rest. Relaxed reads store every index unchecked.
                if (state.strict && index >= pointCount) {
                    state.status->SetCodeAndMessage(
                        eFbxIndexOutOfRange,
                        "[Line] Bad value in array (IndexArray) would cause an out of bounds access");
                    result = false;
                    continue;
                }
                line.SetPointIndexAt(index, i, value < 0);
            }
        }
        file.CloseReadField();
    }
    ReadObjectProperties(line);
    return result;
}

bool FbxFileReaderV7::ReadBoundary(FbxBoundary& boundary) {
    ReadStoredIntField(*mPrivate->fieldFile, "BoundaryVersion", 0);
    ReadObjectProperties(boundary);
    return true;
}

bool FbxFileReaderV7::ReadTrimNurbsSurface(FbxTrimNurbsSurface& surface) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    ReadStoredIntField(file, "TrimmedNurbVersion", 0);
    ReadObjectProperties(surface);
    // The result tells only whether "FlipNormals" was present; the properties and layers are read
    // in either case.
    bool result = false;
    if (file.OpenReadField("FlipNormals")) {
        surface.SetNormalsFlipped(ReadStoredInt32(file) != 0);
        file.CloseReadField();
        result = true;
    }
    ReadGeometryLayers(surface);
    return result;
}

}  // namespace vuvuvu
