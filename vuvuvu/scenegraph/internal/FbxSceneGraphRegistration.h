#pragma once
// What the scene graph adds to the library when it registers: its classes in table order and the handles it
// binds for the object model below. FbxRegisterAllSubsystems (vuvuvu/FbxAllSubsystems.h) calls it; calling it
// again adds nothing.

namespace vuvuvu {

void FbxRegisterSceneGraph();

}  // namespace vuvuvu
