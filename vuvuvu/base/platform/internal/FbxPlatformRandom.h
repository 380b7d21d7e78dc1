#pragma once
// The operating system's source of random bytes, for keys and other secrets.

#include <cstddef>

namespace vuvuvu::platform {

// Fills the whole buffer; false when the system could not supply every byte (the
// buffer is then not to be used), with the system's error in `error` where given.
bool FillRandomBytes(void* buffer, size_t size, int* error = nullptr);

}  // namespace vuvuvu::platform
