#include "vuvuvu/base/platform/internal/FbxPlatformFileKind.h"

#include <sys/stat.h>

namespace vuvuvu::platform {

bool IsRegularFile(const char* path) {
    struct stat info {};
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace vuvuvu::platform
