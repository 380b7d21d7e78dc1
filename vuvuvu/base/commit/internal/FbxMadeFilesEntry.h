#pragma once
// An entry of FbxMadeFiles.

#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

// An entry and, in the same block right after it, the texts its step names.
struct FbxMadeFiles::Entry {
    platform::UndoStep step;
    Entry* older = nullptr;  // the record's own order
    bool leftAside = false;  // kept, its set-aside file could not be removed
};

}  // namespace vuvuvu
