#include "vuvuvu/base/commit/FbxInputNames.h"

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {

FbxInputNames::FbxInputNames(const char* inputPath, Spelling spelling)
    : mPath(inputPath ? inputPath : ""),
      mLeaf(FbxFilePath::FileNamePart(mPath.Text(), true)),
      mMediaFolderName(FbxFilePath::SwapExtension(mLeaf.Text(), ".fbm")),
      mMediaFolderPath(FbxFilePath::SwapExtension(mPath.Text(), ".fbm")) {
    // An input at the root has "/" for its folder, not the working folder.
    mFolder = mPath.HeadChars(int32_t(FbxFolderOf(mPath.Text()).size()));
    if (spelling == Spelling::eAsStored) TakeStoredSpellings();
}

void FbxInputNames::TakeStoredSpellings() {
    if (mLeaf.IsEmpty()) return;
    char stored[platform::kNameRoom];
    const int inputError = platform::StoredSpelling(mFolder.Text(), mLeaf.Text(), stored);
    if (inputError != 0) {
        if (!platform::IsNoEntryAnswer(inputError)) mRefusal = inputError;
        return;
    }
    const FbxCharString head = mPath.HeadChars(int32_t(mPath.Length() - mLeaf.Length()));
    if (!mLeaf.EqualsText(stored)) {
        mLeaf.AssignText(stored);
        mPath = head + stored;
        mMediaFolderName = FbxFilePath::SwapExtension(mLeaf.Text(), ".fbm");
    }
    // Stored as the input's own name where the file system takes both for one.
    const int mediaError = platform::StoredSpelling(mFolder.Text(), mMediaFolderName.Text(), stored);
    if (mediaError == 0) {
        mMediaFolderName.AssignText(stored);
    } else if (!platform::IsNoEntryAnswer(mediaError)) {
        mRefusal = mediaError;
    }
    mMediaFolderPath = head + mMediaFolderName;
    TakeStoredFolderPath();
}

void FbxInputNames::TakeStoredFolderPath() {
    char folder[platform::kPathRoom];
    bool respelt = false;
    const int error = platform::StoredFolderPath(mFolder.Text(), folder, respelt);
    // A folder deeper than a path can name from the root keeps the path's own names.
    if (error != 0 && !platform::IsNoEntryAnswer(error) && mRefusal == 0) mRefusal = error;
    if (error != 0 || !respelt) return;
    const FbxCharString head = FbxCharString(folder) + (folder[1] ? "/" : "");
    mLockPath = head + mLeaf;
    mMediaLockPath = head + mMediaFolderName;
}

}  // namespace vuvuvu
