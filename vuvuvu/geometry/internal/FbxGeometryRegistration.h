#pragma once
// What the geometry adds to the library when it registers: its classes in table order with the built-in
// binding functions, and the handles it binds for the layers below. FbxRegisterAllSubsystems
// (vuvuvu/FbxAllSubsystems.h) calls it; calling it again adds nothing.

namespace vuvuvu {

void FbxRegisterGeometry();

}  // namespace vuvuvu
