#include "vuvuvu/FbxAllSubsystems.h"

#include "vuvuvu/animation/FbxAnimationRegistration.h"
#include "vuvuvu/fileio/FbxFileIORegistration.h"
#include "vuvuvu/fileio/fbx7/FbxFbx7Registration.h"
#include "vuvuvu/geometry/FbxGeometryRegistration.h"
#include "vuvuvu/scenegraph/FbxSceneGraphRegistration.h"

namespace vuvuvu {

void FbxRegisterAllSubsystems() {
    FbxRegisterSceneGraph();
    FbxRegisterAnimation();
    FbxRegisterGeometry();
    FbxRegisterFileIO();
    FbxRegisterFbx7();
}

namespace {

// This file is linked as an object, never from an archive, so the linker cannot
// drop it and the tables are in place before main.
const bool kRegistered = (FbxRegisterAllSubsystems(), true);

}  // namespace

}  // namespace vuvuvu
