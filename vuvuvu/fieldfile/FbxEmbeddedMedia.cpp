/*
 * Keeps the answers given for embedded files while a field file is read, so that a later mention
 * of the same name can be answered from the first. Record stores an answer under its name and
 * enters its path in a second table; Find looks the name up, and FreeName uses that path table to
 * choose a name not yet taken in the folder. Both tables last until Reset or destruction.
 */
#include "vuvuvu/fieldfile/internal/FbxEmbeddedMedia.h"

#include <cstring>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace {

// "nul .txt" has the stem "nul " up to its first dot, loses the blank and matches NUL.
bool IsDeviceName(const char* name, size_t length) {
    // Windows takes these as devices whatever extension follows, and blanks before it.
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    size_t stem = 0;
    while (stem < length && name[stem] != '.') ++stem;
    while (stem > 0 && name[stem - 1] == ' ') --stem;
    char upper[8] = {};
    // Seven characters at most leave the zero that strcmp needs; CONOUT$ is exactly that long.
    if (stem >= sizeof upper) return false;
    for (size_t i = 0; i < stem; ++i) {
        char c = name[i];
        upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    for (const char* device : kDevices) {
        if (std::strcmp(upper, device) == 0) return true;
    }
    return stem == 4 && (std::strncmp(upper, "COM", 3) == 0 || std::strncmp(upper, "LPT", 3) == 0) &&
           upper[3] >= '0' && upper[3] <= '9';
}

}  // namespace

FbxEmbeddedMedia::FbxEmbeddedMedia() {
    mNames.SetCaseSensitive(true);
}

FbxEmbeddedMedia::~FbxEmbeddedMedia() {
    ClearNames();
}

// The name table holds plain pointers to records made by Record, so each is deleted before the
// table forgets it.
void FbxEmbeddedMedia::ClearNames() {
    for (int32_t i = 0; i < mNames.Count(); ++i) FbxDelete(static_cast<Handled*>(mNames.ItemAt(i)));
    mNames.Clear();
    mPaths.Clear();
}

void FbxEmbeddedMedia::Reset() {
    mFolder.Clear();
    mExtracted = false;
    mRefusal.Clear();
    ClearNames();
    // What was made stays; what was said of it goes with the read.
    mMade = FbxMadeFiles();
}

bool FbxEmbeddedMedia::IsSafeFileName(const char* name, size_t length) {
    // A plain name, and none that names no file or another folder on some system.
    if (!FbxIsPlainName(name, length)) return false;
    for (size_t i = 0; i < length; ++i) {
        if (name[i] == ':' || name[i] == '\\') return false;
    }
    return !IsDeviceName(name, length);
}

void FbxEmbeddedMedia::SetFolder(const char* folder) {
    mFolder = FbxFilePath::WithClosingSeparator(folder);
}

const FbxEmbeddedMedia::Handled* FbxEmbeddedMedia::Find(const char* name) const {
    return static_cast<const Handled*>(mNames.Find(name));
}

void FbxEmbeddedMedia::Record(const char* name, Handling handling, const char* path) {
    FbxOwned<Handled> handled = FbxMakeOwned<Handled>();
    handled->handling = handling;
    if (path && *path) {
        int32_t index = -1;
        mPaths.Find(path, &index);
        // The 1 stored with a new path is the first suffix FreeName will try for it.
        if (index < 0) index = mPaths.Add(path, reinterpret_cast<void*>(intptr_t{1}));
        mPaths.ItemAt(index, &handled->path);
        // The table may hold the path in another spelling; the record then keeps its own copy of
        // the exact text.
        if (std::strcmp(handled->path, path) != 0) {
            handled->own.AssignText(path);
            handled->path = handled->own.Text();
        }
    }
    mNames.Add(name, handled.get());
    (void)handled.release();  // the table's now
}

// With "tex.png" already entered, the first try is "1/tex.png". If that is free, 2 is stored as
// the next start, so a later call need not test 1 again.
FbxCharString FbxEmbeddedMedia::FreeName(const char* folder, const char* fileName) {
    FbxCharString path(folder);
    path.AppendText(fileName);
    int32_t index = -1;
    void* hint = mPaths.Find(path.Text(), &index);
    if (index < 0) return FbxCharString(fileName);
    intptr_t suffix = reinterpret_cast<intptr_t>(hint);
    FbxCharString name;
    for (;; ++suffix) {
        name.AssignInt(int32_t(suffix));
        name.AppendChar('/');
        name.AppendText(fileName);
        path.AssignText(folder);
        path.AppendString(name);
        if (!IsTaken(path.Text())) break;
    }
    *mPaths.ValueAt(index) = reinterpret_cast<void*>(suffix + 1);
    return name;
}

}  // namespace vuvuvu
