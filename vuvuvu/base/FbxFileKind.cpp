/*
 * Tells whether a path names a regular file by asking the platform layer.
 */
#include "vuvuvu/base/FbxFileKind.h"

#include "vuvuvu/base/platform/FbxPlatformFileKind.h"

namespace vuvuvu {

bool FbxIsRegularFile(const char* path) {
    return platform::IsRegularFile(path);
}

}  // namespace vuvuvu
