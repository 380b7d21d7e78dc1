#include "vuvuvu/base/files/internal/FbxFileKind.h"

#include <cerrno>

#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

bool FbxIsRegularFile(const char* path) {
    return platform::IsRegularFile(path);
}

bool FbxIsRegularFile(const char* path, int& refusal) {
    refusal = 0;
    if (platform::IsRegularFile(path)) return true;
    // Asked again for the reason: the answer above cannot tell a refused look from a
    // path that names something else or nothing.
    platform::FileStatus status;
    if (!path || platform::StatPath(path, status)) return false;
    const int error = platform::LastError();
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return false;
        default:
            refusal = error != 0 ? error : EIO;
            return false;
    }
}

}  // namespace vuvuvu
