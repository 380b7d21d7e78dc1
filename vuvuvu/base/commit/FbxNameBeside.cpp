/*
 * Counts a path's leading bytes: its folder part whole, its leaf capped.
 */
#include "vuvuvu/base/commit/internal/FbxNameBeside.h"

#include <algorithm>
#include <cstring>

namespace vuvuvu {

size_t FbxNameBesideKept(const char* path) {
    constexpr size_t kLeafKept = 200;
    const char* slash = std::strrchr(path, '/');
    const size_t folderLength = slash ? size_t(slash - path) + 1 : 0;
    // A 300-byte leaf after "a/" gives 2 + 200 = 202.
    return folderLength + std::min(std::strlen(path + folderLength), kLeafKept);
}

}  // namespace vuvuvu
