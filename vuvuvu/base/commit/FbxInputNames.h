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
//
// Where the file system takes two spellings for one name (exFAT and vfat take case for
// none), two spellings of one input are one input: taken as stored, the input's name
// is the one its folder holds ("SCENE.FBX" reaching "Scene.fbx" is "Scene.fbx"), and so
// is the media folder's where anything is at it, so that runs and imports on any
// spelling take the same locks, write the same names and find each other's run folders
// (a FUSE driver takes two spellings of a lock file for two files, which lock apart),
// and a media folder whose name reaches the input itself ("scene.fbm" beside
// "scene.FBM") is the input's own, as the file system answers, not as the bytes read.
// Where it tells case apart, the names are as given: two names there are two inputs.

#include "vuvuvu/base/containers/FbxCharString.h"

namespace vuvuvu {

class FbxInputNames {
public:
    // How the names are taken: from the path's text alone, or with the input's name and
    // its media folder's as the input's folder holds them (above), asked of the file
    // system.
    enum class Spelling { eAsGiven, eAsStored };

    // The input's path as the caller opens it: its text is taken as given, never
    // resolved here, but for the name's spelling as stored. An input not there (or
    // where something else than a file's name stands in its path) keeps the names of
    // its path. Throws std::bad_alloc.
    explicit FbxInputNames(const char* inputPath, Spelling spelling = Spelling::eAsGiven);

    // Where a look the spelling as stored needs was refused (the folder may not be
    // listed, a failing disk), the system's reason (errno), and the names are as given:
    // the caller says it, as no run can know the input's other spellings. Else 0.
    int Refusal() const { return mRefusal; }

    // The input's path, its name as stored where so taken.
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
    // Taken as stored where a name of the input's folder's path is spelt otherwise than
    // its folder holds it ("DIR/in.fbx" beside "dir"), the whole path from the root as
    // stored, so that every spelling of the folder locks one lock file.
    const char* InputLockName() const { return mLockPath.IsEmpty() ? mPath.Text() : mLockPath.Text(); }
    // The name whose lock keeps out the runs on other inputs that share the media
    // folder ("in.fbx" and "in.bak"), and imports of any of them; null where it is the
    // input's own, whose lock keeps them out already. Whole from the root as the input's.
    const char* MediaFolderLockName() const {
        if (MediaFolderIsInput()) return nullptr;
        return mMediaLockPath.IsEmpty() ? mMediaFolderPath.Text() : mMediaLockPath.Text();
    }

private:
    // The input's name and its media folder's as the folder holds them.
    void TakeStoredSpellings();
    // The lock names from the root as stored, where the folder's path is spelt otherwise.
    void TakeStoredFolderPath();

    FbxCharString mPath;
    FbxCharString mFolder;
    FbxCharString mLeaf;
    FbxCharString mMediaFolderName;
    FbxCharString mMediaFolderPath;
    // The lock names from the root, where the folder's path is spelt otherwise; empty
    // where the path's own are the ones.
    FbxCharString mLockPath;
    FbxCharString mMediaLockPath;
    int mRefusal = 0;
};

}  // namespace vuvuvu
