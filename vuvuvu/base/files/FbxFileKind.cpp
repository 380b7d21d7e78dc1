#include "vuvuvu/base/files/internal/FbxFileKind.h"

#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"

namespace vuvuvu {

bool FbxIsRegularFile(const char* path) {
    return platform::IsRegularFile(path);
}

}  // namespace vuvuvu
