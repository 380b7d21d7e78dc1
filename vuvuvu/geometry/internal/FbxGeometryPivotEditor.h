#pragma once
// The geometry side of a node's pivot conversion: pivots reset, points moved
// and bind matrices kept on the node's moved frame. Installed for the scene
// graph by the geometry registration.

namespace vuvuvu {

void FbxInstallGeometryPivotEditor();

}  // namespace vuvuvu
