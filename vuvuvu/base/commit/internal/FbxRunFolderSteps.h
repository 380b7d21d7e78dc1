#pragma once
// For tests: each step of a run folder's making, commit and recovery that changes the
// disk (a folder or file made, a write, a flush, a rename, a removal) is counted from
// the hook's setting, and the hook is called with its number (from 1) just before it,
// so that a test can end the process there, as a kill would. Process-wide: set from
// one thread while no run folder is in use; null turns it off.

#include <cstdint>

namespace vuvuvu {

using FbxRunFolderStepHook = void (*)(int32_t step);
void FbxSetRunFolderStepHook(FbxRunFolderStepHook hook) noexcept;

}  // namespace vuvuvu
