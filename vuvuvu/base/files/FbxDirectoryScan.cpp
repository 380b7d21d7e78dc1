/*
 * Lists a folder's entries one at a time through a platform folder reader, keeping those whose
 * names fit a wildcard pattern. Open splits its path into folder and pattern, starts the reader
 * and takes the first match by calling Next; Next pulls entries until one fits and copies its name
 * and kind into the scan. The accessors read that copy, and mHasEntry tells whether there is a
 * current match.
 */
#include "vuvuvu/base/files/FbxDirectoryScan.h"

#include <cstring>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

namespace {

// "*" matches any run of characters, "?" one character; the rest compares exactly.
bool MatchesWildcards(const char* pattern, const char* name) {
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            // Remembers the latest star and lets it match nothing at first; a later mismatch comes
            // back here and gives it one character more. For "a*bc" and "abbc" the first "b" fits,
            // "c" then meets the second "b", and the retry with the star holding one "b" succeeds.
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // Whatever the pattern still holds after its trailing stars needs a character the name no
    // longer has, so "a?" refuses "a".
    return *pattern == '\0';
}

bool MatchesPattern(const FbxCharString& pattern, const char* name) {
    // The Windows convention: "*.*" also matches names without a dot.
    if (pattern.EqualsText("*.*") || pattern.EqualsText("*")) return true;
    return MatchesWildcards(pattern.Text(), name);
}

}  // namespace

FbxDirectoryScan::FbxDirectoryScan() = default;

FbxDirectoryScan::~FbxDirectoryScan() {
    Close();
}

FbxDirectoryScan* FbxDirectoryScan::Create() {
    return FbxNew<FbxDirectoryScan>();
}

void FbxDirectoryScan::Destroy(FbxDirectoryScan* scan) {
    FbxDelete(scan);
}

bool FbxDirectoryScan::Open(const char* path) {
    Close();
    FbxCharString pattern(path ? path : "");
    if (pattern.IndexOfChar('*') < 0) pattern.AppendText("/*.*");
    FbxCharString folder = FbxFilePath::FolderPart(pattern.Text());
    mPattern = FbxFilePath::FileNamePart(pattern.Text(), true);
    FbxCharString host = FbxFilePath::Normalise(folder.Text());
    if (host.IsEmpty()) {
        // A folder that normalises to nothing: the working folder, unless the path was
        // rooted and climbed above its root.
        if (!folder.IsEmpty() && !FbxFilePath::HasNoRoot(folder.Text())) return false;
        host = ".";
    }
    // A folder the user names may be reached through a link.
    FbxOwned<platform::FolderReader> reader =
        FbxMakeOwned<platform::FolderReader>(host.Text(), platform::FolderReader::LastPart::eFollowed);
    if (!reader->IsOpen()) return false;
    mReader = std::move(reader);
    return Next();
}

bool FbxDirectoryScan::Next() {
    // Cleared first, so at the end of the listing IsOpen turns false, while the name of the last
    // match stays until Close.
    mHasEntry = false;
    if (!mReader) return false;
    platform::DirectoryEntry entry;
    while (mReader->Next(entry)) {
        if (!MatchesPattern(mPattern, entry.name)) continue;
        mName = entry.name;
        mIsFolder = entry.isFolder;
        mHasEntry = true;
        return true;
    }
    return false;
}

void FbxDirectoryScan::Close() {
    mReader.reset();
    mHasEntry = false;
    mIsFolder = false;
    mName.Clear();
}

const char* FbxDirectoryScan::EntryExtension() {
    int32_t dot = mName.LastIndexOfChar('.');
    mExtension = dot < 0 ? FbxCharString() : mName.SliceFrom(dot + 1);
    return mExtension.Text();
}

}  // namespace vuvuvu
