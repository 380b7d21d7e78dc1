#pragma once
// Lists the entries of one folder, one at a time. The entries "." and ".." are not
// reported; a symbolic link is reported as itself, never as the folder it points at.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace platform {
class FolderReader;
}

class FbxDirectoryScan {
public:
    FbxDirectoryScan();
    ~FbxDirectoryScan();
    FbxDirectoryScan(const FbxDirectoryScan&) = delete;
    FbxDirectoryScan& operator=(const FbxDirectoryScan&) = delete;

    static FbxDirectoryScan* Create();
    static void Destroy(FbxDirectoryScan* scan);

    // The path names a folder, or a folder and a last part with "*" and "?" wildcards
    // ("*.*" matches every name). "/*.*" is appended when the path holds no "*"; an
    // empty folder part lists the working folder. True when the listing started and
    // holds its first entry.
    bool Open(const char* path);
    // Moves to the next matching entry; false at the end.
    bool Next();
    void Close();

    bool IsOpen() const { return mHasEntry; }
    FbxCharString EntryName() const { return mName; }
    // Text after the last "." of the entry's name; valid until the next call.
    const char* EntryExtension();
    bool IsFolder() const { return mIsFolder; }

private:
    FbxOwned<platform::FolderReader> mReader;
    FbxCharString mPattern;
    FbxCharString mName;
    FbxCharString mExtension;
    bool mIsFolder = false;
    bool mHasEntry = false;
};

}  // namespace vuvuvu
