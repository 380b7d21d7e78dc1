#pragma once
// What the import framework adds to the library when it registers: its classes in table order and the steps
// it adds to every manager. FbxRegisterAllSubsystems (vuvuvu/FbxAllSubsystems.h) calls it; calling it again
// adds nothing.

namespace vuvuvu {

void FbxRegisterFileIO();

}  // namespace vuvuvu
