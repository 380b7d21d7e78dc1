// Video clips, the FBX 5 media section, caches and their dispatch rows.

#include "vuvuvu/fileio/legacy/internal/FbxLegacyMediaSections.h"

#include <cstring>

#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxHandlerAllocator.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/internal/FbxSourcesOfClass.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV5.h"
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyObjects.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionRows.h"
#include "vuvuvu/fileio/records/internal/FbxFilesBeside.h"
#include "vuvuvu/fileio/records/internal/FbxSceneExtraReads.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/rigging/FbxCache.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// Which media folder a video's content is written into.
enum class FbxClipFolder { eOption, eMediaFolder };

// The body both video readers share once the property block is read: the clip's
// names, its content written out, and the file found beside the FBX file when the
// named one is missing.
bool ReadVideoClip(const FbxLegacySectionContext& context, FbxVideo& video, FbxClipFolder folderRule,
                   const char* extractFolder) {
    FbxFieldFile& file = context.file;
    video.SetUseMipMap(file.ReadBoolField("UseMipMap", false) ? 1 : 0);
    // A missing "Version" reads as 0, so the two original-file fields are taken from 101 up; at
    // 100 or below the video keeps what it had for them.
    if (file.ReadIntField("Version", 0) > 100) {
        video.SetOriginalFormat(file.ReadBoolField("OriginalFormat", false) ? 1 : 0);
        video.SetOriginalFilename(file.ReadStringField("OriginalFilename", ""));
    }
    // The property block's "Path" is the name; the "Filename" record is older and
    // may disagree with it.
    FbxCharString fileName = video.GetFileName();
    FbxCharString relativeName(file.ReadStringField("RelativeFilename", ""));

    // Turns false only when extraction is on and the file has no media handler. With extraction
    // off it stays true, which also skips the search beside the FBX file further down.
    bool handler = true;
    if (context.options[FbxReadSwitches::eExtractEmbeddedData]) {
        handler = file.HasMediaHandler();
        if (file.OpenReadField("Content")) {
            FbxCharString folder;
            if (folderRule == FbxClipFolder::eOption) {
                // Under eOption an empty extractFolder counts the same as null. Under eMediaFolder
                // the folder stays empty, and the extraction call gets null for it.
                folder =
                    file.MediaFolder(!handler, extractFolder && *extractFolder ? extractFolder : nullptr);
            }
            bool written = false;
            // Whether it was written is not looked at: the clip keeps the names it has.
            file.ExtractEmbeddedFile(fileName, relativeName, folder.IsEmpty() ? nullptr : folder.Text(),
                                     &written, const_cast<FbxClassHandle*>(&FbxVideo::ClassId));
            file.CloseReadField();
        }
    }
    // Extraction may have changed both local names, so they are stored back here. This has to come
    // before the search below, which reads the names from the video again.
    video.SetFileName(fileName.Text());
    video.SetRelativeFileName(relativeName.Text());
    // A file moved together with its FBX file is found beside it.
    if (!handler) {
        const FbxCharString beside =
            FbxClipFileBeside(file, video.GetFileName().Text(), video.GetRelativeFileName().Text());
        if (!beside.IsEmpty()) video.SetFileName(beside.Text());
    }
    // Judges the name from the property block or the extraction, not the one found beside the FBX
    // file: a clip with an empty name returns false even if that search set one.
    return !fileName.IsEmpty();
}

// The clips of the media section: names and files, in the order first met.
struct FbxMediaClipList {
    // Parallel lists: names[i] belongs to files[i], so an entry must be pushed to both or to
    // neither.
    FbxHandlerVector<FbxCharString> names;
    FbxHandlerVector<FbxCharString> files;

    // The normalised file of the clip of that name; false when there is none.
    bool FileOf(const char* name, FbxCharString& out) const {
        // A null name is searched for as "", and ReadMediaClipEntries lets no empty name in, so an
        // object that names no clip gets false and out stays untouched.
        const int32_t index = FbxStringArrayIndexOf(name, names);
        if (index < 0) return false;
        out = FbxFilePath::NormaliseStored(files[size_t(index)].Text());
        return true;
    }
};

// Expects to stand inside the block that holds the "Video" records. A name is recorded only once
// its record is of type "Clip" and yields a file, so the first usable record of a name wins: if
// "A" comes first without a file and then with "a.avi", the second is kept.
void ReadMediaClipEntries(const FbxLegacySectionContext& context, FbxMediaClipList& clips) {
    FbxFieldFile& file = context.file;
    while (file.OpenReadField("Video")) {
        const FbxCharString name(RemoveNameSpacePrefix(file.ReadStringValue()));
        // EnterReadBlock must stay the last condition: an empty or already recorded name then
        // never enters the block, and LeaveReadBlock below pairs only with a successful entry.
        if (!name.IsEmpty() && FbxStringArrayIndexOf(name.Text(), clips.names) < 0 && file.EnterReadBlock()) {
            if (std::strcmp(file.ReadStringField("Type", ""), "Clip") == 0) {
                const FbxCharString clipFile = ReadLegacyMediaClipV5(context);
                if (!clipFile.IsEmpty()) {
                    clips.names.push_back(name);
                    clips.files.push_back(clipFile);
                }
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
}

// Looks each file texture up by its media name and gives it the clip's file. Textures of other
// classes, and those whose media name matches no clip, are left as they are.
void HandClipsToTextures(const FbxLegacySectionContext& context, FbxScene& scene,
                         const FbxMediaClipList& clips) {
    FbxFieldFile& file = context.file;
    for (int32_t i = 0; i < scene.GetTextureCount(); ++i) {
        FbxObject* object = scene.GetTexture(i);
        if (!object || !object->IsA(FbxFileTexture::ClassId)) continue;
        auto* texture = static_cast<FbxFileTexture*>(object);
        FbxCharString clipFile;
        if (!clips.FileOf(texture->MediaNameString().Text(), clipFile)) continue;
        texture->AssignFileName(clipFile.Text());
        // A relative name the texture already has is kept. Otherwise it is worked out from the
        // file name assigned just above, so the two steps can't be swapped.
        if (texture->RelativeFileNameText().IsEmpty())
            texture->AssignRelativeFileName(file.RelativeToFileFolder(texture->FileNameText().Text()).Text());
        FbxFindTextureBesideFile(file, *texture, context.options[FbxReadSwitches::eExtractEmbeddedData]);
    }
}

// Cameras and lights carry the clip's name in the field where a file name is expected, and that
// field is the lookup key.
void HandClipsToCamerasAndLights(FbxScene& scene, const FbxMediaClipList& clips) {
    const FbxSourcesOfClass cameras(FbxCamera::ClassId);
    for (int32_t i = 0; i < cameras.Count(scene); ++i) {
        auto* camera = static_cast<FbxCamera*>(cameras.At(scene, i));
        FbxCharString clipFile;
        // The background file name serves only as the key and keeps the clip name; the file found
        // goes into the relative name.
        if (camera && clips.FileOf(camera->GetBackgroundFileName(), clipFile))
            camera->SetBackgroundRelativeFileName(clipFile.Text());
    }
    const FbxSourcesOfClass lights(FbxLight::ClassId);
    for (int32_t i = 0; i < lights.Count(scene); ++i) {
        auto* light = static_cast<FbxLight*>(lights.At(scene, i));
        FbxCharString clipFile;
        // Here key and target are the same property, so the clip name is replaced by the file and
        // can't be looked up again afterwards.
        if (light && clips.FileOf(light->FileName.GetStringValue().Text(), clipFile))
            light->FileName.SetValueTyped(&clipFile, FbxValueType::String, true);
    }
}

}  // namespace

// Linear, case-sensitive search that gives the first match or -1. Null text is treated as "", so
// it can match an empty entry if the list has one.
int32_t FbxStringArrayIndexOf(const char* text, const FbxHandlerVector<FbxCharString>& list) {
    const char* wanted = text ? text : "";
    for (size_t i = 0; i < list.size(); ++i) {
        if (std::strcmp(list[i].Text(), wanted) == 0) return int32_t(i);
    }
    return -1;
}

// A video whose template source is itself a video gets only its property block, and the result of
// that read is returned; names, content and the file search are skipped.
bool ReadLegacyVideoV6(const FbxLegacySectionContext& context, FbxVideo& video, const char* extractFolder) {
    const FbxObject* source = video.GetTemplateSourceObject();
    if (source && source->IsA(FbxVideo::ClassId)) return context.ReadProperties(video);
    context.ReadProperties(video);
    return ReadVideoClip(context, video, FbxClipFolder::eOption, extractFolder);
}

// In the early layout nothing is read and true is returned; clips of that layout come through
// ReadLegacyMediaV5, which reads only there. Otherwise the properties go first, because
// ReadVideoClip takes the file name from the video.
bool ReadLegacyVideoV5(const FbxLegacySectionContext& context, FbxVideo& video) {
    if (context.file.IsEarlyLayout()) return true;
    context.ReadProperties(video);
    return ReadVideoClip(context, video, FbxClipFolder::eMediaFolder, nullptr);
}

// The clips sit two levels down: "Media" holds a "Video" block, which holds one "Video" record per
// clip. They are gathered first and then matched by name against objects already in the scene, so
// textures, cameras and lights must be there before this runs. An absent section is no failure.
bool ReadLegacyMediaV5(const FbxLegacySectionContext& context, FbxScene& scene) {
    FbxFieldFile& file = context.file;
    FbxMediaClipList clips;
    if (file.IsEarlyLayout() && file.OpenReadField("Media")) {
        if (file.EnterReadBlock()) {
            if (file.OpenReadField("Video")) {
                if (file.EnterReadBlock()) {
                    ReadMediaClipEntries(context, clips);
                    file.LeaveReadBlock();
                }
                file.CloseReadField();
            }
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    if (clips.names.empty()) return true;
    HandClipsToTextures(context, scene, clips);
    HandClipsToCamerasAndLights(scene, clips);
    return true;
}

// Must be called with the clip's block entered, since the fields are read from the current
// position. An empty result makes ReadMediaClipEntries drop the clip.
FbxCharString ReadLegacyMediaClipV5(const FbxLegacySectionContext& context) {
    FbxFieldFile& file = context.file;
    // "OriginalFormat" and "OriginalFilename" of newer clips are of no use here.
    FbxCharString fileName(file.ReadStringField("Filename", ""));
    FbxCharString relativeName(file.ReadStringField("RelativeFilename", ""));
    const bool extract = context.options[FbxReadSwitches::eExtractEmbeddedData];
    if (file.OpenReadField("Content")) {
        // Copied before extraction, which may rewrite fileName; comparing the two afterwards tells
        // whether a new path was given.
        const FbxCharString stored = fileName;
        // With extraction off this stays true, so a clip with "Content" returns its stored name
        // without a look at the disk. A failed extraction falls through to the resolving below.
        bool ok = true;
        if (extract) {
            bool written = false;
            ok = file.ExtractEmbeddedFile(fileName, relativeName, nullptr, &written, nullptr);
        }
        file.CloseReadField();
        // A name extraction gave is the path of the file it wrote; one it left is the
        // file's own.
        if (ok) return fileName == stored ? FbxFilePath::FromStoredPath(stored.Text()) : fileName;
    }
    if (extract) return ResolveLegacyMediaFileName(file, fileName.Text(), relativeName.Text());
    return FbxFilePath::FromStoredPath(fileName.Text());
}

// Prefers a file that exists, then a name that was given. With "a.png" missing and "tex/a.png"
// present the relative one is returned; with both missing it is the joined "a.png", so the name
// isn't lost. Only when both are null or empty is the result empty.
FbxCharString ResolveLegacyMediaFileName(const FbxFieldFile& file, const char* fileName,
                                         const char* relativeName) {
    const bool hasName = fileName && *fileName;
    const bool hasRelative = relativeName && *relativeName;
    const FbxCharString joined = hasName ? file.ResolveRelativePath(fileName) : FbxCharString();
    const FbxCharString joinedRelative =
        hasRelative ? file.ResolveRelativePath(relativeName) : FbxCharString();
    if (!joined.IsEmpty() && FbxFileExists(joined.Text())) return joined;
    if (!joinedRelative.IsEmpty() && FbxFileExists(joinedRelative.Text())) return joinedRelative;
    if (hasName) return joined;
    if (!hasRelative) return FbxCharString();
    return joinedRelative;
}

bool ReadLegacyCacheV6(const FbxLegacySectionContext& context, FbxCache& cache) {
    FbxFieldFile& file = context.file;
    file.ReadIntField("Version", 100);
    context.ReadProperties(cache);
    // Comes after the property read, so that the search works on the cache as the file describes
    // it.
    FbxFindCacheBesideFile(file, cache);
    return true;
}

bool FbxV5ReadMedia(FbxFileReaderV5& reader, FbxScene& scene) {
    if (!reader.GetFieldFile()) return true;
    return ReadLegacyMediaV5(FbxV5FileSectionContext(reader, nullptr), scene);
}

// The folder comes back through extractFolder so that the caller owns the string and its text
// stays valid during the read. Without settings it is empty, which ReadVideoClip passes on as no
// folder.
FbxLegacySectionContext FbxV6ExtractingSectionContext(FbxFileReaderV6& reader,
                                                      const FbxLegacyObjectRecord& record,
                                                      FbxCharString& extractFolder) {
    FbxLegacySectionContext context = FbxV6SectionContext(reader, record);
    // The switch as it was when the document read began.
    context.options[FbxReadSwitches::eExtractEmbeddedData] =
        reader.ReadOption(FbxFileReaderV6::eExtractEmbeddedData);
    const FbxIOSettings* settings = reader.GetIOSettings();
    extractFolder = settings ? settings->GetStringOption(kFbxImportExtractFolder, "") : FbxCharString();
    return context;
}

// The video is kept whatever the read returns, so one without a file name still stands for its
// record. Only a failed creation skips the record.
void FbxV6ReadVideo(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* video = static_cast<FbxVideo*>(reader.CreateRecordObject(record, FbxVideo::ClassId));
    if (!video) return;
    FbxCharString folder;
    const FbxLegacySectionContext context = FbxV6ExtractingSectionContext(reader, record, folder);
    ReadLegacyVideoV6(context, *video, folder.Text());
    reader.KeepObject(record, video);
}

void FbxV6ReadCache(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* cache = static_cast<FbxCache*>(reader.CreateRecordObject(record, FbxCache::ClassId));
    if (!cache) return;
    ReadLegacyCacheV6(FbxV6SectionContext(reader, record), *cache);
    reader.KeepObject(record, cache);
}

void FbxV6ReadVertexCacheDeformer(FbxFileReaderV6& reader, const FbxLegacyObjectRecord& record) {
    auto* deformer = static_cast<FbxVertexCacheDeformer*>(
        reader.CreateRecordObject(record, FbxVertexCacheDeformer::ClassId));
    if (!deformer) return;
    ReadLegacyVersionedObject(FbxV6SectionContext(reader, record), *deformer);
    reader.KeepObject(record, deformer);
}

// Creates the video directly under the record's name, not through CreateRecordObject as the V6
// readers do. It is kept even in the early layout, where the read leaves it as created.
void FbxV5ReadVideo(FbxFileReaderV5& reader, const FbxLegacyObjectRecord& record) {
    FbxVideo* video = FbxVideo::Create(&reader.GetManager(), record.name.Text());
    if (!video) return;
    ReadLegacyVideoV5(FbxV5FileSectionContext(reader, nullptr), *video);
    reader.KeepObject(record, video);
}

}  // namespace vuvuvu
