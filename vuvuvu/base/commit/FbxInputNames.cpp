#include "vuvuvu/base/commit/FbxInputNames.h"

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/internal/FbxPlainName.h"

namespace vuvuvu {

FbxInputNames::FbxInputNames(const char* inputPath)
    : mPath(inputPath ? inputPath : ""),
      mLeaf(FbxFilePath::FileNamePart(mPath.Text(), true)),
      mMediaFolderName(FbxFilePath::SwapExtension(mLeaf.Text(), ".fbm")),
      mMediaFolderPath(FbxFilePath::SwapExtension(mPath.Text(), ".fbm")) {
    // An input at the root has "/" for its folder, not the working folder.
    mFolder = mPath.HeadChars(int32_t(FbxFolderOf(mPath.Text()).size()));
}

}  // namespace vuvuvu
