#include "vuvuvu/base/commit/FbxInputNames.h"

#include "vuvuvu/base/files/FbxFilePath.h"

namespace vuvuvu {

FbxInputNames::FbxInputNames(const char* inputPath)
    : mPath(inputPath ? inputPath : ""),
      mLeaf(FbxFilePath::FileNamePart(mPath.Text(), true)),
      mMediaFolderName(FbxFilePath::SwapExtension(mLeaf.Text(), ".fbm")),
      mMediaFolderPath(FbxFilePath::SwapExtension(mPath.Text(), ".fbm")) {
    // The text before the last "/", which FolderPart gives too, but for an input at the
    // root: its folder is "/", not the working folder.
    const int32_t slash = mPath.LastIndexOfChar('/');
    if (slash >= 0) mFolder = slash == 0 ? FbxCharString("/") : mPath.HeadChars(slash);
}

}  // namespace vuvuvu
