#include "vuvuvu/FbxAllSubsystems.h"

#include "vuvuvu/animation/FbxAnimationRegistration.h"
#include "vuvuvu/fileio/FbxFileIORegistration.h"
#include "vuvuvu/fileio/fbx7/FbxFbx7Registration.h"
#include "vuvuvu/fileio/legacy/FbxLegacyRegistration.h"
#include "vuvuvu/geometry/FbxGeometryRegistration.h"
#include "vuvuvu/rigging/FbxRiggingRegistration.h"
#include "vuvuvu/scenegraph/FbxSceneGraphRegistration.h"

namespace vuvuvu {

void FbxRegisterAllSubsystems() {
    FbxRegisterSceneGraph();
    FbxRegisterAnimation();
    FbxRegisterGeometry();
    FbxRegisterRigging();
    FbxRegisterFileIO();
    FbxRegisterFbx7();
    FbxRegisterLegacy();
}

namespace {

// This file is linked as an object, never from an archive, so the linker cannot
// drop it and the tables are in place before main.
const bool kRegistered = (FbxRegisterAllSubsystems(), true);

}  // namespace

}  // namespace vuvuvu
