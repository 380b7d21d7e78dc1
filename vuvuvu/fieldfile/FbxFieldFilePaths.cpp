// Paths around the opened file, the creator text and the creation-time texts.

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

namespace vuvuvu {

namespace {

// Builds the paths that belong to the open file and the texts that name its writer and creation
// time. The path methods start from the file's folder or full path, and those that need the full
// path first handle a stream, where it is empty. The time texts are both formatted from the
// creation-time parts that loading a binary section fills in.
constexpr char kCreatorName[] = "VUV UVU/DAZ Ovavida";
constexpr char kCreatorVersion[] = "2020.3.7";
constexpr char kCreatorBuild[] = "0";

}  // namespace

FbxCharString FbxFieldFile::ResolveRelativePath(const char* name) const {
    return FbxFilePath::CombineStored(mFolder.Text(), FbxFilePath::FromStoredPath(name).Text());
}

FbxCharString FbxFieldFile::RelativeToFileFolder(const char* path) const {
    if (mFullPath.IsEmpty()) return FbxCharString(path);
    return FbxFilePath::RelativeFilePath(mFullPath.Text(), path);
}

FbxCharString FbxFieldFile::MakeFileFolder(bool create, const char* extension) {
    // A stream has no path: a folder named after nothing would land in the working folder.
    if (mFullPath.IsEmpty()) return FbxCharString();
    // For scene.fbx and ".fbd" this is the folder scene.fbd beside the file.
    FbxCharString folder =
        FbxFilePath::WithClosingSeparator(FbxFilePath::SwapExtension(mFullPath.Text(), extension).Text());
    if (FbxFilePath::FolderExists(folder.Text())) return folder;
    if (!create) return FbxCharString();
    // Failure shows in the status alone: the path is returned either way.
    if (MakeMediaFolders(folder.Text()) != 0) {
        mStatus.SetCodeAndMessage(eFbxUnknownError, "Unable to create directory '%s'", folder.Text());
    }
    return folder;
}

// Only looks: without an existing folder the answer is empty and nothing is made.
FbxCharString FbxFieldFile::ProjectFolderPath() {
    return MakeFileFolder(false, ".fbd");
}

FbxCharString FbxFieldFile::CreatorText(bool withBuild) {
    FbxCharString text(kCreatorName);
    text.AppendText(" version ");
    text.AppendText(kCreatorVersion);
    // With the build, " build=0" follows "version 2020.3.7".
    if (withBuild) {
        text.AppendText(" build=");
        text.AppendText(kCreatorBuild);
    }
    return text;
}

FbxCharString FbxFieldFile::CreationTimeText() const {
    // One char more than the text, for its closing zero.
    char text[FbxSectionIdentity::kCreationTimeChars + 1];
    FbxSectionIdentity::CreationTimeText(mCreationTime, text);
    return FbxCharString(text);
}

FbxCharString FbxFieldFile::CompactTimeText() const {
    char text[FbxSectionIdentity::kBytes + 1];
    FbxSectionIdentity::CompactTimeText(mCreationTime, text);
    return FbxCharString(text);
}

}  // namespace vuvuvu
