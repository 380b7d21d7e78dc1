#pragma once
// The fields a node attribute's record carries beside its properties, one rule for the
// FBX 7 reader and the legacy readers: which class and kind a subtype names, the
// skeleton, null, marker, camera and switcher fields, and the stereo camera's
// embedded precomputed file. Each reads the current block of the field file.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/objects/FbxClassHandle.h"

namespace vuvuvu {

class FbxCamera;
class FbxCameraStereo;
class FbxCameraSwitcher;
class FbxFieldFile;
class FbxIOSettings;
class FbxMarker;
class FbxNull;
class FbxSkeleton;

enum class FbxAttributeFieldKind : uint8_t {
    eNone,
    eNullSize,
    eCamera,
    eCameraStereo,
    eSwitcher,
    eMarker,
    eRoot,
    eLimb,
    eLimbNode
};

// One row per subtype, first match. A kind of -1 sets none.
struct FbxAttributeKind {
    const char* subtype;
    const FbxClassHandle* objectClass;
    const char* className;  // a registered class that stands in for objectClass, or null
    int32_t markerType;
    int32_t skeletonType;
    FbxAttributeFieldKind fields;
    bool fbx7Only;  // a subtype the legacy formats never wrote
};

// The row of an exact, case-sensitive subtype; null when none.
const FbxAttributeKind* FbxAttributeKindOf(const FbxCharString& subtype);

// The skeleton's "LimbLength", "Size" and "Color" by its kind; an old limb node's
// "Size" outside "Properties" was kept in hundredths.
void FbxReadSkeletonFields(FbxFieldFile& file, FbxSkeleton& skeleton, FbxAttributeFieldKind fields);
void FbxReadNullSizeFields(FbxFieldFile& file, FbxNull& null);
// Look, size, colour (from "Properties", else from the "Color" channel's defaults),
// label and IK pivot; an IK effector's reach, and its pulls when withPull.
void FbxReadMarkerFields(FbxFieldFile& file, FbxMarker& marker, bool withPull);
// Position, up vector and interest, the info and audio switches and the ortho zoom.
void FbxReadCameraFields(FbxFieldFile& file, FbxCamera& camera);
void FbxReadCameraSwitcherFields(FbxFieldFile& file, FbxCameraSwitcher& switcher);
// The stereo camera's "PrecompFileContent" written beside the file's media, when
// extraction is on and both names are set; only inside the media folder.
void FbxExtractStereoPrecomp(FbxFieldFile& file, const FbxCameraStereo& stereo, bool extract,
                             const FbxIOSettings* settings);

}  // namespace vuvuvu
