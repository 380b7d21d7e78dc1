#include "vuvuvu/base/files/FbxRandomBytes.h"

#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

namespace vuvuvu {

bool FbxFillRandomBytes(void* buffer, size_t size) {
    return platform::FillRandomBytes(buffer, size);
}

}  // namespace vuvuvu
