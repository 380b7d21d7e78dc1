#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"

#include <sys/stat.h>

#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

bool IsRegularFile(const char* path) {
    struct stat info {};
    return path && gSystemCalls.stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vuvuvu::platform
