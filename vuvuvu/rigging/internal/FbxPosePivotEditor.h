#pragma once
// Poses' part of the pivot conversion: a skinned node's bind pose entries follow
// its frame when its pivots move to offsets.

namespace vuvuvu {

void FbxInstallPosePivotEditor();

}  // namespace vuvuvu
