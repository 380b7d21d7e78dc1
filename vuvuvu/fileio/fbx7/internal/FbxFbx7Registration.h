#pragma once
// What the FBX 7 reader adds to the library: its entry in the FBX reader's probe
// table. Called by the composition root after the import framework registered.

namespace vuvuvu {

void FbxRegisterFbx7();

}  // namespace vuvuvu
