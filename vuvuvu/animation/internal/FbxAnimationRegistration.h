#pragma once
// What the animation adds to the library when it registers: its classes in table order with the curve hooks,
// the curve key pools of every manager, the property lookups and the handles it binds for the layers below.
// FbxRegisterAllSubsystems (vuvuvu/FbxAllSubsystems.h) calls it; calling it again
// adds nothing.

namespace vuvuvu {

void FbxRegisterAnimation();

}  // namespace vuvuvu
