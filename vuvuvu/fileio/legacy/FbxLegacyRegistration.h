#pragma once
// The legacy readers' part of the composition root: the FBX 5 and FBX 6 kinds of the
// FBX reader's probe table.

namespace vuvuvu {

void FbxRegisterLegacy();

}  // namespace vuvuvu
