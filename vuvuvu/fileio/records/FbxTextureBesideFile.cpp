/*
 * Gives a texture a new file name, found through its relative name, when its present one leads to
 * no file.
 */
#include "vuvuvu/fileio/records/internal/FbxTextureBesideFile.h"

#include "vuvuvu/base/FbxCharString.h"
#include "vuvuvu/base/FbxFileFunctions.h"
#include "vuvuvu/base/FbxFilePath.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxFileTexture.h"

namespace vuvuvu {

void FbxFindTextureBesideFile(const FbxFieldFile& file, FbxFileTexture& texture, bool extractEmbeddedData) {
    if (!extractEmbeddedData || file.HasMediaHandler()) return;
    if (FbxFileExists(texture.FileNameText().Text())) return;
    const FbxCharString relative = texture.RelativeFileNameText();
    // Tested before the path is resolved, so a name leading out of the folder is never looked up.
    if (relative.IsEmpty() || !FbxFilePath::StaysInsideFolder(file.Folder().Text(), relative.Text())) return;
    const FbxCharString beside = file.ResolveRelativePath(relative.Text());
    // When nothing suitable is found, the texture keeps its old name.
    if (FbxIsPlainFile(beside.Text())) texture.AssignFileName(beside.Text());
}

}  // namespace vuvuvu
