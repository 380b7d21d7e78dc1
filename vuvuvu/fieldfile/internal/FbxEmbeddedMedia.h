#pragma once
// The field file's bookkeeping for the media a file embeds: the media folder, the
// attached callback, and every embedded name handled in this read with what became of
// it, so a name is extracted once and two embedded files never share one target.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/text/FbxNameTable.h"

namespace vuvuvu {

class FbxEmbeddedFileHandler;
class FbxReplacingFileSet;

class FbxEmbeddedMedia {
public:
    enum class Handling : int32_t {
        eWritten = 1,     // written to a file
        eByCallback = 2,  // taken by the callback
    };
    struct Handled {
        Handling handling;
        // The file written, the table of paths' own text (a read of thousands of media
        // holds each path once), or `own`'s where that table holds the path in other
        // letter case; empty when the callback took the bytes.
        const char* path = "";
        FbxCharString own;
    };

    FbxEmbeddedMedia();
    ~FbxEmbeddedMedia();
    FbxEmbeddedMedia(const FbxEmbeddedMedia&) = delete;
    FbxEmbeddedMedia& operator=(const FbxEmbeddedMedia&) = delete;

    // Forgets the folder, the flag, every name and path and what was made (which
    // stays: FbxMadeFiles::Keep); the callback and the stage stay.
    void Reset();

    // A file name (no folder part) that may be created in a folder: a plain name
    // (FbxIsPlainName: not empty, at most 255 bytes, not "." or "..", no '/' or NUL),
    // without ':' or '\\', and not a device name (CON, NUL, COM1 ... with any
    // extension), which names no file on some systems.
    static bool IsSafeFileName(const char* name, size_t length);

    const FbxCharString& Folder() const { return mFolder; }
    // A non-empty folder gets its closing "/".
    void SetFolder(const char* folder);
    FbxEmbeddedFileHandler* Callback() const { return mCallback; }
    void SetCallback(FbxEmbeddedFileHandler* callback) { mCallback = callback; }
    // The set that stages what is made in its media folder (FbxMadeFiles);
    // not owned, null for none.
    FbxReplacingFileSet* Stage() const { return mStage; }
    void SetStage(FbxReplacingFileSet* stage) { mStage = stage; }
    bool WasExtracted() const { return mExtracted; }
    void SetExtracted() { mExtracted = true; }

    // Names compare with regard to letter case: "A.png" and "a.png" are two files.
    const Handled* Find(const char* name) const;
    void Record(const char* name, Handling handling, const char* path);
    // The file name, or "n/" and the file name with the smallest n from 1, whose path
    // in the folder no name of this read has become. Paths compare without regard to
    // letter case, as many disks do: "a.png" after "A.png" goes into "1/".
    FbxCharString FreeName(const char* folder, const char* fileName);

    // The first media file this read could not make, and why ("<path>: <reason>"), as
    // the record of what it made says it too; empty when none. Forgotten at Reset.
    const FbxCharString& Refusal() const { return mRefusal; }
    void SetRefusal(const char* text) { mRefusal = FbxCharString(text); }

    // What this read made on disk, noted as it is made.
    FbxMadeFiles& Made() { return mMade; }
    // The record, leaving an empty one: what was made is no longer this one's to remove.
    FbxMadeFiles TakeMade() { return std::move(mMade); }

private:
    bool IsTaken(const char* path) const { return mPaths.Find(path) != nullptr; }
    void ClearNames();

    FbxCharString mFolder;
    FbxEmbeddedFileHandler* mCallback = nullptr;  // not owned
    FbxReplacingFileSet* mStage = nullptr;        // not owned
    bool mExtracted = false;
    FbxCharString mRefusal;
    FbxNameTable mNames;  // name -> Handled, owned
    // Paths names have become -> the next suffix to try for a file name that lands
    // there again, so many embedded files of one name cost no rescan.
    FbxNameTable mPaths;
    FbxMadeFiles mMade;
};

}  // namespace vuvuvu
