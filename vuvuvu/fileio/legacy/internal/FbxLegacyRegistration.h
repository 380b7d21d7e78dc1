#pragma once
// The legacy readers' part of the composition root: the FBX 5 and FBX 6 kinds of the
// FBX reader's probe table, and the FBX 5 reader as the reader of embedded scenes.

namespace vuvuvu {

void FbxRegisterLegacy();

}  // namespace vuvuvu
