// The dispatch rows of the FBX 6 surface geometries: each creates or reuses the
// record's object, reads its body and keeps it in the document; a body refused is
// dropped with its object.

#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyRecordObject.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySurfaceSections.h"
#include "vuvuvu/geometry/FbxBoundary.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsCurve.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/geometry/FbxSubDiv.h"
#include "vuvuvu/geometry/FbxTrimNurbsSurface.h"

namespace vuvuvu {
namespace {

// `read` gets the context and, on strict reads, the validator for its geometry check.
template <typename T, typename Read>
void ReadCheckedSurfaceRecordV6(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record, Read read) {
    FbxSceneValidator* validator = reader.IsStrict() ? reader.GetValidator() : nullptr;
    FbxV6ReadRecordObject<T>(reader, record,
                             [read, validator](const FbxLegacySectionContext& context, T& object) {
                                 return read(context, object, validator);
                             });
}

}  // namespace

void FbxV6ReadNurbs(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadCheckedSurfaceRecordV6<FbxNurbs>(reader, record, ReadLegacyNurbsV6);
}

void FbxV6ReadNurbsSurface(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadCheckedSurfaceRecordV6<FbxNurbsSurface>(reader, record, ReadLegacyNurbsSurfaceV6);
}

void FbxV6ReadNurbsCurve(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadCheckedSurfaceRecordV6<FbxNurbsCurve>(reader, record, ReadLegacyNurbsCurveV6);
}

void FbxV6ReadPatch(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    ReadCheckedSurfaceRecordV6<FbxPatch>(reader, record, ReadLegacyPatchV6);
}

void FbxV6ReadTrimNurbsSurface(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxTrimNurbsSurface>(reader, record, ReadLegacyTrimNurbsSurfaceV6);
}

void FbxV6ReadBoundary(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxBoundary>(reader, record, ReadLegacyBoundaryV6);
}

void FbxV6ReadSubDiv(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    FbxV6ReadRecordObject<FbxSubDiv>(reader, record, ReadLegacySubDivV6);
}

}  // namespace vuvuvu
