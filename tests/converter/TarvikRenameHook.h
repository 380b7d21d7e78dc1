#pragma once
// One shim of the renames for the whole converter test program (the killed-commit
// tests' own): another test watches them through this hook, set while it runs, with
// the name each rename gives.

#include <atomic>

namespace tarvik::testing {

inline std::atomic<void (*)(const char* to)> gRenameHook{nullptr};

}  // namespace tarvik::testing
