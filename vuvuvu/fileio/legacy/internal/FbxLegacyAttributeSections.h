#pragma once
// Node attributes of FBX 6 files: created from the attribute type name (the model's
// subtype or a "NodeAttribute" record's), reused or cloned from a template object,
// and read from the fields the block carries beside its properties. Geometry
// attributes get their mesh sections read here too; the FBX 6 model read and the
// "NodeAttribute" row of the dispatch both come through FbxV6ReadNodeAttribute.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxDocument;
class FbxFieldFile;
class FbxFileReaderV6;
class FbxLight;
class FbxNodeAttribute;
class FbxObject;
struct FbxLegacyObjectRecord;

// The attribute of the type, in the document, named by the short name and kept in
// the reader's object map under the full name; null for a type without an
// attribute or a geometry whose section failed (it is destroyed then).
FbxNodeAttribute* FbxV6ReadNodeAttribute(FbxFileReaderV6& reader, FbxDocument* document,
                                         const FbxCharString& type, const FbxCharString& shortName,
                                         const FbxCharString& fullName, FbxObject* templateObject);

// The "NodeAttribute" row: the record's attribute and its property block.
void FbxV6ReadNodeAttributeRecord(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record);

// A light's colour, intensity, cone and fog from "LightTypeVersion" 202 on; its type
// and cast switch always.
void FbxReadLegacyLightFields(FbxFieldFile& file, FbxLight& light);

// The position, up vector and point of interest of the last FBX 6 camera read on
// this thread; a producer camera node of the file takes them. Zero at the start of
// every document read, so a read never sees the previous file's camera.
struct FbxLegacyCameraVectors {
    double position[3] = {};
    double up[3] = {};
    double interest[3] = {};
};
FbxLegacyCameraVectors& FbxLastLegacyCamera();
void FbxResetLastLegacyCamera();

}  // namespace vuvuvu
