/*
 * Forwards the request to the platform layer, whose result the caller gets unchanged.
 */
#include "vuvuvu/base/files/FbxRandomBytes.h"

#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

namespace vuvuvu {

bool FbxFillRandomBytes(void* buffer, size_t size, int* error) {
    return platform::FillRandomBytes(buffer, size, error);
}

}  // namespace vuvuvu
