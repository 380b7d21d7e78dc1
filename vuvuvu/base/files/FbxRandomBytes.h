#pragma once
// Random bytes from the operating system, for keys and other secrets.

#include <cstddef>

namespace vuvuvu {

// Fills the whole buffer; false when the system could not supply every byte (the
// buffer is then not to be used), with the system's error number in `error` where
// given (ENOSYS or EPERM where getrandom is refused, as under an old seccomp profile).
// The unique names of the files the library makes beside others need them.
bool FbxFillRandomBytes(void* buffer, size_t size, int* error = nullptr);

}  // namespace vuvuvu
