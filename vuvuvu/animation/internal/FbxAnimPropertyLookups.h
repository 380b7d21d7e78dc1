#pragma once
// Puts the animation subsystem behind FbxPropertyRef's curve-node and curve
// lookups; the animation subsystem's registration calls it.

namespace vuvuvu {

void FbxInstallAnimPropertyLookups();

}  // namespace vuvuvu
