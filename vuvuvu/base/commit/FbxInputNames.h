#pragma once
// The names beside an input file that a run on it works by, a converter's and a library
// import's alike, derived here from the input's path and nowhere else, so that both
// find the same folders and take the same locks: the folder it lies in, its media
// folder (its path with its extension swapped for ".fbm", or ".fbm" added where it has
// none), the stem of a run's own folder beside it, and the names whose locks
// (FbxFileLock::TakeName) keep other runs on it out.
//
// An input whose extension is ".fbm" names its own media folder: its lock and the
// media folder's are then one, taken once (a second take would wait on the first),
// and a read that has media to extract beside it cannot.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxInputNames {
public:
    // The input's path as the caller opens it: its text is taken as given, never
    // resolved here. Throws std::bad_alloc.
    explicit FbxInputNames(const char* inputPath);

    // The input's path.
    const char* Path() const { return mPath.Text(); }
    // Its folder, as a replacing set finds it from its paths: empty for the working
    // folder, "/" for the root.
    const char* Folder() const { return mFolder.Text(); }
    // Its name: the stem of a run's own folder for the outputs named after it
    // (FbxReplacingFileSet::RunFolderStem).
    const char* Leaf() const { return mLeaf.Text(); }
    // Its media folder's name beside it, and its path.
    const char* MediaFolderName() const { return mMediaFolderName.Text(); }
    const char* MediaFolderPath() const { return mMediaFolderPath.Text(); }
    // Whether the media folder's name is the input's own ("scene.fbm").
    bool MediaFolderIsInput() const { return mMediaFolderPath.Equals(mPath); }
    // The name whose lock a run on the input holds for its whole length: the input's.
    const char* InputLockName() const { return mPath.Text(); }
    // The name whose lock keeps out the runs on other inputs that share the media
    // folder ("in.fbx" and "in.bak"), and imports of any of them; null where it is the
    // input's own, whose lock keeps them out already.
    const char* MediaFolderLockName() const {
        return MediaFolderIsInput() ? nullptr : mMediaFolderPath.Text();
    }

private:
    FbxCharString mPath;
    FbxCharString mFolder;
    FbxCharString mLeaf;
    FbxCharString mMediaFolderName;
    FbxCharString mMediaFolderPath;
};

}  // namespace vuvuvu
