#pragma once
// An entry of FbxMadeFiles, for the record itself and for the journal of a commit
// that keeps it (FbxJournalWriter), which names what the record holds.

#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {

// An entry and, in the same block right after it, the texts its step names.
struct FbxMadeFiles::Entry {
    platform::UndoStep step;
    Entry* older = nullptr;      // the record's own order
    bool noted = false;          // in a commit's journal before it was made
    bool temporaryName = false;  // a noted file's name beside its own, gone at Keep
    bool leftAside = false;      // kept, its set-aside file could not be removed
};

}  // namespace vuvuvu
