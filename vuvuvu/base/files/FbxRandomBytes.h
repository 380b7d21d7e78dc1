#pragma once
// Random bytes from the operating system, for keys and other secrets.

#include <cstddef>

namespace vuvuvu {

// Fills the whole buffer; false when the system could not supply every byte (the
// buffer is then not to be used).
bool FbxFillRandomBytes(void* buffer, size_t size);

}  // namespace vuvuvu
