#pragma once
// The lock a commit and the recovery of a killed one take (FbxFileLock): an advisory
// exclusive lock on a file for the life of the scope; none without a path.

#include "vuvuvu/base/files/FbxFileLock.h"

namespace vuvuvu {

using FbxScopedFileLock = FbxFileLock;

}  // namespace vuvuvu
