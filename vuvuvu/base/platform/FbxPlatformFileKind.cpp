/*
 * Tells whether a path leads to a regular file, links followed, with `refusal` setting a failed
 * stat (its error) apart from an entry of another kind (0).
 */
#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"

#include <sys/stat.h>

#include <cerrno>

#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

bool IsRegularFile(const char* path) {
    int refusal = 0;
    return IsRegularFile(path, refusal);
}

bool IsRegularFile(const char* path, int& refusal) {
    refusal = 0;
    struct stat info {};
    if (!path) return false;
    if (gSystemCalls.stat(path, &info) != 0) {
        refusal = errno != 0 ? errno : EIO;
        return false;
    }
    return S_ISREG(info.st_mode);
}

}  // namespace vuvuvu::platform
