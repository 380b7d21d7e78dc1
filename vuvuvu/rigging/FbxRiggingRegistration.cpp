#include "vuvuvu/rigging/FbxRiggingRegistration.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxPose.h"
#include "vuvuvu/rigging/FbxPosePivotEditor.h"
#include "vuvuvu/rigging/FbxThumbnail.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {2, &FbxThumbnail::ClassId, "FbxThumbnail", &FbxObject::ClassId, FbxThumbnail::Allocate, "Thumbnail",
     nullptr, "Thumbnail::"},
    {5, &FbxPose::ClassId, "FbxPose", &FbxObject::ClassId, FbxPose::Allocate, "Pose", nullptr, "Pose::"},
};
const FbxClassRowSet kClasses = {"rigging", kRows, {}};

}  // namespace

void FbxRegisterRigging() {
    FbxUpper().thumbnail.Bind(FbxThumbnail::ClassId);
    FbxUpper().pose.Bind(FbxPose::ClassId);
    FbxInstallPosePivotEditor();
    FbxClassTable::Get().AddRowSet(kClasses);
}

}  // namespace vuvuvu
