#pragma once
// The non-mesh geometries of FBX 6 and FBX 5 files: NURBS of the older form, NURBS
// surfaces and curves, patches, trimmed surfaces with their boundaries, and
// subdivision surfaces. The field file stands in the geometry's block. Nothing is
// sized from the file's counts and orders before they are checked against the points
// the file holds, as the FBX 7 reader does.

#include <cstdint>

namespace vuvuvu {

class FbxBoundary;
class FbxFileReaderV6;
class FbxGeometry;
class FbxNurbs;
class FbxNurbsCurve;
class FbxNurbsSurface;
class FbxPatch;
class FbxSceneValidator;
class FbxSubDiv;
class FbxTrimNurbsSurface;
struct FbxLegacyObjectRecord;
struct FbxLegacySectionContext;

// FBX 6. Every NURBS-family problem sets code 1 and makes the result false once the
// whole body is read. With a validator (strict reads) a body read without fault gets
// the validator's geometry check as its result.
bool ReadLegacyNurbsV6(const FbxLegacySectionContext& context, FbxNurbs& nurbs, FbxSceneValidator* validator);
bool ReadLegacyNurbsSurfaceV6(const FbxLegacySectionContext& context, FbxNurbsSurface& surface,
                              FbxSceneValidator* validator);
bool ReadLegacyNurbsCurveV6(const FbxLegacySectionContext& context, FbxNurbsCurve& curve,
                            FbxSceneValidator* validator);
bool ReadLegacyPatchV6(const FbxLegacySectionContext& context, FbxPatch& patch, FbxSceneValidator* validator);
// False when "FlipNormals" is absent.
bool ReadLegacyTrimNurbsSurfaceV6(const FbxLegacySectionContext& context, FbxTrimNurbsSurface& surface);
bool ReadLegacyBoundaryV6(const FbxLegacySectionContext& context, FbxBoundary& boundary);
bool ReadLegacySubDivV6(const FbxLegacySectionContext& context, FbxSubDiv& subdiv);

// FBX 5: a form word it does not know is code 3, every other problem code 1; the
// early layout reads the geometry extras, then FinishLegacyOldSurfaceLayersV5.
bool ReadLegacyNurbsV5(const FbxLegacySectionContext& context, FbxNurbs& nurbs);
// False only for patch dimensions the points cannot fill.
bool ReadLegacyPatchV5(const FbxLegacySectionContext& context, FbxPatch& patch);
// One empty layer more; layer 0's material and diffuse texture elements, when there,
// become one for the whole surface (all same, direct). True.
bool FinishLegacyOldSurfaceLayersV5(FbxGeometry& geometry);

// The dispatch rows of the FBX 6 "Geometry" subtypes.
void FbxV6ReadNurbs(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadNurbsSurface(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadNurbsCurve(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadPatch(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadTrimNurbsSurface(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadBoundary(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);
void FbxV6ReadSubDiv(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

}  // namespace vuvuvu
