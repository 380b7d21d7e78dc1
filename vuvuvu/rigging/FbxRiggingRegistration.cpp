#include "vuvuvu/rigging/FbxRiggingRegistration.h"

#include "vuvuvu/objects/FbxClassTable.h"
#include "vuvuvu/objects/FbxUpperClasses.h"
#include "vuvuvu/rigging/FbxThumbnail.h"

namespace vuvuvu {
namespace {

// Each row's place in the library's class table; a parent's place comes first.
const FbxClassRow kRows[] = {
    {2, &FbxThumbnail::ClassId, "FbxThumbnail", &FbxObject::ClassId, FbxThumbnail::Allocate, "Thumbnail",
     nullptr, "Thumbnail::"},
};
const FbxClassRowSet kClasses = {"rigging", kRows, {}};

}  // namespace

void FbxRegisterRigging() {
    FbxUpper().thumbnail.Bind(FbxThumbnail::ClassId);
    FbxClassTable::Get().AddRowSet(kClasses);
}

}  // namespace vuvuvu
