#include "vuvuvu/base/files/internal/FbxFileKind.h"

#include <cerrno>

#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"

namespace vuvuvu {

bool FbxIsRegularFile(const char* path) {
    return platform::IsRegularFile(path);
}

bool FbxIsRegularFile(const char* path, int& refusal) {
    // One look gives both answers: a second one could answer where the first was
    // refused, and say "no regular file" of one.
    int error = 0;
    refusal = 0;
    if (platform::IsRegularFile(path, error)) return true;
    switch (error) {
        case 0:
        case ENOENT:
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return false;
        default:
            refusal = error;
            return false;
    }
}

}  // namespace vuvuvu
