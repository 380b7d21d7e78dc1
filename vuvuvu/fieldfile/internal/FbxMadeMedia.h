#pragma once
// What extraction made on disk for one read, in the order made, so that a read that
// fails, or a run that fails after it, can take it back: files that were not there
// before, written below a trusted folder, and folders that were missing. A small
// record apart from the field file, so a reader can keep it after freeing the file.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxOwningArray.h"

namespace vuvuvu {

struct FbxMadeMedia {
    struct File {
        FbxCharString trusted;
        FbxCharString relative;
    };

    bool IsEmpty() const { return files.IsEmpty() && folders.IsEmpty(); }
    void Clear() {
        files.Clear();
        folders.Clear();
    }
    // Deletes the files, then the folders innermost first, each once empty (a folder
    // something else was put into stays), and forgets them all. Never throws.
    void Remove() noexcept;

    FbxOwningArray<File> files;
    FbxOwningArray<FbxCharString> folders;
};

}  // namespace vuvuvu
