// Texture file names of an FBX 6 document after its Objects section.

#include "vuvuvu/fileio/legacy/internal/FbxLegacySceneFixes.h"

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu {
namespace {

// The file of the first texture whose media name is exactly the text; null when none.
const FbxCharString* TextureFileOfMedia(const FbxHandlerVector<FbxCharString>& media,
                                        const FbxHandlerVector<FbxCharString>& files, const char* name) {
    // Without this test an empty name would match a texture whose media name is empty too.
    if (!name || !*name) return nullptr;
    for (size_t i = 0; i < media.size(); ++i) {
        // The two lists run in parallel, so one index names the same texture in both. The pointer
        // leads into the caller's list and holds only while that list does not grow.
        if (media[i] == name) return &files[i];
    }
    return nullptr;
}

}  // namespace

// Works in two passes. The first cleans the texture file names and notes each one beside its media
// name; the second looks up cameras and lights in those lists. They cannot be merged, since a
// camera may come before its texture among the sources.
void FbxV6FixTextureFileNames(const FbxFieldFile& file, FbxDocument& document) {
    FbxHandlerVector<FbxCharString> files;
    FbxHandlerVector<FbxCharString> media;
    for (int32_t i = 0; i < document.GetSourceObjectCount(); ++i) {
        FbxObject* source = document.GetSourceObject(i);
        if (!source->IsA(FbxFileTexture::ClassId)) continue;
        auto& texture = static_cast<FbxFileTexture&>(*source);
        const FbxCharString cleaned =
            FbxFilePath::NormaliseStored(FbxFilePath::FromStoredPath(texture.FileNameText().Text()).Text());
        texture.AssignFileName(cleaned.Text());
        // A relative name that is already there is kept; only an empty one is derived from the
        // cleaned name.
        if (texture.RelativeFileNameText().IsEmpty())
            texture.AssignRelativeFileName(file.RelativeToFileFolder(cleaned.Text()).Text());
        files.push_back(cleaned);
        media.push_back(texture.MediaNameString());
    }
    FbxScene* scene = FbxScene::AsScene(&document);
    if (!scene) return;
    for (int32_t i = 0; i < scene->GetSourceObjectCount(); ++i) {
        FbxObject* source = scene->GetSourceObject(i);
        if (source->IsA(FbxCamera::ClassId)) {
            auto& camera = static_cast<FbxCamera&>(*source);
            // With a texture of media name "Sky" and file "maps/sky.png", a camera whose
            // background is "Sky" gets "maps/sky.png" as its relative name. Without a match
            // nothing is set.
            if (const FbxCharString* found = TextureFileOfMedia(media, files, camera.GetBackgroundFileName()))
                camera.SetBackgroundRelativeFileName(found->Text());
            if (const FbxCharString* found = TextureFileOfMedia(media, files, camera.GetForegroundFileName()))
                camera.SetForegroundRelativeFileName(found->Text());
        } else if (source->IsA(FbxLight::ClassId)) {
            auto& light = static_cast<FbxLight&>(*source);
            const FbxCharString gobo = light.FileName.GetStringValue();
            if (const FbxCharString* found = TextureFileOfMedia(media, files, gobo.Text()))
                light.FileName.SetValueTyped(found, FbxValueType::String, false);
        }
    }
}

}  // namespace vuvuvu
