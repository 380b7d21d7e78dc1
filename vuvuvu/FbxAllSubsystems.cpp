#include "vuvuvu/FbxAllSubsystems.h"

#include <new>

#include "vuvuvu/animation/internal/FbxAnimationRegistration.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFbx7Registration.h"
#include "vuvuvu/fileio/internal/FbxFileIORegistration.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyRegistration.h"
#include "vuvuvu/geometry/internal/FbxGeometryRegistration.h"
#include "vuvuvu/rigging/internal/FbxRiggingRegistration.h"
#include "vuvuvu/scenegraph/internal/FbxSceneGraphRegistration.h"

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
// drop it and the tables are in place before main. Nothing may leave an initialiser
// by an exception (the process would end before main, saying nothing): a refusal
// here (no memory from the process's first block) leaves the tables to the next
// call, which says it (FbxAllSubsystems.h).
bool RegisterBeforeMain() noexcept {
    try {
        FbxRegisterAllSubsystems();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

const bool kRegistered = RegisterBeforeMain();

}  // namespace

}  // namespace vuvuvu
