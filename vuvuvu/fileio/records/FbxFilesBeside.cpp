/*
 * Looks for textures and clips next to the FBX file when the stored absolute name leads nowhere,
 * joining the stored relative name to the file's folder.
 */
#include "vuvuvu/fileio/records/internal/FbxFilesBeside.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxFileTexture.h"

namespace vuvuvu {

void FbxFindTextureBesideFile(const FbxFieldFile& file, FbxFileTexture& texture, bool extractEmbeddedData) {
    // With a media handler present, or extraction turned off, the texture keeps its names.
    if (!extractEmbeddedData || file.HasMediaHandler()) return;
    if (FbxFileExists(texture.FileNameText().Text())) return;
    const FbxCharString relative = FbxFilePath::FromStoredPath(texture.RelativeFileNameText().Text());
    // A relative name that climbs out of the file's folder is not followed.
    if (relative.IsEmpty() || !FbxFilePath::StaysInsideFolder(file.Folder().Text(), relative.Text())) return;
    const FbxCharString beside = file.ResolveRelativePath(relative.Text());
    if (FbxIsPlainFile(beside.Text())) texture.AssignFileName(beside.Text());
}

// An empty result means there is nothing to replace: fileName exists, or no file was found beside.
FbxCharString FbxClipFileBeside(const FbxFieldFile& file, const char* fileName, const char* relativeName) {
    // Without a relative name the join would name the FBX file's own folder.
    if (FbxFileExists(fileName) || !relativeName || !*relativeName) return FbxCharString();
    const FbxCharString beside = FbxFilePath::Normalise(file.ResolveRelativePath(relativeName).Text());
    return FbxFileExists(beside.Text()) ? beside : FbxCharString();
}

}  // namespace vuvuvu
