#pragma once
// The curve side of a node's pivot conversion: the node's transform curves on
// each layer rewritten so that the destination pivot set gives what the source
// set gave. Installed for the scene graph by the animation registration.

namespace vuvuvu {

void FbxInstallPivotCurveConverter();

}  // namespace vuvuvu
