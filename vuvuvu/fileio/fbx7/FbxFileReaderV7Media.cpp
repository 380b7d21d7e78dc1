// The "Embedding" section: media a file carries, written out into the media folder
// under the field file's extraction rules (file-name part only, a safe name, one
// target per name, never through a link), and the objects that use them pointed at
// the files written. Videos and audio clips extract their own "Content" under the
// same rules; thumbnails of the scene information and of the Objects section.

#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Media.h"

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Objects.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxBinaryDataSink.h"
#include "vuvuvu/fileio/records/internal/FbxFilesBeside.h"
#include "vuvuvu/fileio/records/internal/FbxObjectFactory.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/objects/FbxRefPathRegistry.h"
#include "vuvuvu/rigging/FbxAudio.h"
#include "vuvuvu/rigging/FbxAudioLayer.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxVideo.h"

namespace vuvuvu {
namespace {

// Codes an earlier pass may leave (an unresolved reference, a dropped layer element)
// say nothing about the media; a wrong password or a corrupted file end extraction.
bool EndsExtraction(int32_t code) {
    return code == eFbxInvalidPassword || code == eFbxInvalidFile;
}

// The "|"-separated fields of the text (empty pieces dropped) joined again with the
// field at `index` replaced; an index past the last field changes nothing.
FbxCharString ReplacePipeField(const FbxCharString& text, int32_t index, const char* replacement) {
    const int32_t count = text.CountTokens("|");
    if (index < 0 || index >= count) return text;
    FbxCharString result;
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0) result += "|";
        if (i == index) {
            result += replacement;
        } else {
            result += text.TokenAt(i, "|");
        }
    }
    return result;
}

}  // namespace

bool FbxFileReaderV7::ReadBinaryData(FbxBinaryDataSink& sink) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    return FbxReadBinaryData(file, *mPrivate->status, sink, file.ReadByteCountValue(),
                             FbxDeclaredBytes::eExact);
}

bool FbxFileReaderV7::ReadEmbeddedMedia(FbxDocument*) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    FbxErrorState& status = *state.status;
    if (!IsReadOptionOn(eExtractEmbeddedData) || !file.OpenReadField("Embedding")) return true;
    bool ok = true;
    if (file.EnterReadBlock()) {
        FbxCharString folder;
        const int32_t files = file.CountFields("File");
        for (int32_t index = 0; index < files && ok; ++index) {
            if (EndsExtraction(status.Code())) {
                ok = false;
                break;
            }
            if (folder.IsEmpty()) {
                const FbxIOSettings* settings = GetIOSettings();
                const FbxCharString base =
                    settings ? settings->GetStringOption(kFbxImportExtractFolder, "") : FbxCharString();
                folder = file.MediaFolder(true, base.IsEmpty() ? nullptr : base.Text());
                if (folder.IsEmpty()) {
                    // A folder refused for a cause keeps that cause.
                    if (FbxFieldReadProtocol::CheckMediaMade(file)) {
                        status.SetCodeAndMessage(eFbxUnknownError,
                                                 "Unable to create .fbm folder to extract embedded files");
                    }
                    ok = false;
                    break;
                }
            }
            if (!file.OpenReadFieldAt("File", index)) continue;
            if (file.EnterReadBlock()) {
                FbxCharString name(file.ReadStringField("Filename", ""));
                if (file.OpenReadField("Content")) {
                    FbxCharString relativeName;
                    bool written = false;
                    bool writeFailed = false;
                    file.ExtractEmbeddedChunks(name, relativeName, folder.Text(), &written, nullptr,
                                               &writeFailed);
                    // Bytes that are not all there, or a file that could not be made or
                    // written whole, fail the read, its status naming the file and why,
                    // rather than give a scene whose media are missing or cut.
                    if (writeFailed || !FbxFieldReadProtocol::CheckMediaMade(file)) ok = false;
                    file.CloseReadField();
                }
                if (ok && file.OpenReadField("Consumers")) {
                    ReadEmbeddedConsumers(name.Text());
                    file.CloseReadField();
                }
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return ok && !EndsExtraction(status.Code());
}

void FbxFileReaderV7::ReadEmbeddedConsumers(const char* fileName) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    if (!file.EnterReadBlock()) return;
    const int32_t consumers = file.CountFields("Consumer");
    for (int32_t i = 0; i < consumers; ++i) {
        if (!file.OpenReadFieldAt("Consumer", i)) continue;
        const int64_t id = ReadStoredInteger(file);
        const FbxCharString path(file.ReadStringValue());
        const int32_t field = file.ReadIntValue();
        file.CloseReadField();
        FbxObject* object = id == 0 && state.scene ? state.scene->GetRootNode() : FindObjectById(id);
        if (!object) continue;
        const FbxPropertyRef property =
            object->RootProperty().FindByPath(path.Text(), "|", FbxNameMatch::eExact);
        if (!property.IsValid()) continue;
        const FbxCharString current = FbxRefPathRegistry::NormalisedPathAt(property, field);
        if (current == fileName) continue;
        const FbxCharString replaced = ReplacePipeField(property.GetStringValue(), field, fileName);
        property.SetValueTyped(&replaced, FbxValueType::String, false);
    }
    file.LeaveReadBlock();
}

// ---------------------------------------------------------------- videos

void FbxV7ReadVideoRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxVideo* video = CreateOrReuseReadObject<FbxVideo>(context.reader.GetManager(), record.name.Text(),
                                                        record.referenced, context.reader.GetTemplateMap());
    if (!video || !video->IsA(FbxVideo::ClassId)) return;
    context.reader.ReadVideo(*video);
    FbxV7Keep(context, record.document, record.id, video);
}

// A video's file names, and its "Content" written out as a file of the media folder
// under the field file's extraction rules; its names then point at the file written.
bool FbxFileReaderV7::ReadVideo(FbxVideo& video) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    const FbxObject* source = video.GetTemplateSourceObject();
    if (source && source->IsA(FbxVideo::ClassId)) return ReadObjectProperties(video);
    ReadObjectProperties(video);
    video.SetUseMipMap(file.ReadBoolField("UseMipMap", false) ? 1 : 0);
    // The "Path" property is the name; older files give only the record.
    const FbxCharString recordName(file.ReadStringField("Filename", ""));
    FbxCharString fileName = video.GetFileName();
    if (fileName.IsEmpty()) fileName = recordName;
    return FbxV7ReadClipContent(SectionContext(), video, fileName,
                                FbxCharString(file.ReadStringField("RelativeFilename", "")));
}

// The original names kept, the "Content" extracted, and the clip pointed at what it
// names: the file written, or a file of its relative name beside the FBX file.
bool FbxV7ReadClipContent(const FbxV7SectionContext& context, FbxMediaClip& clip, FbxCharString fileName,
                          FbxCharString relativeName) {
    FbxFieldFile& file = context.file;
    clip.SetOriginalFormat(1);
    clip.SetOriginalFilename(fileName.Text());

    bool handler = true;
    if (context.reader.IsReadOptionOn(FbxFileReaderV7::eExtractEmbeddedData)) {
        handler = file.HasMediaHandler();
        if (file.OpenReadField("Content")) {
            const FbxIOSettings* settings = context.reader.GetIOSettings();
            const FbxCharString base =
                settings ? settings->GetStringOption(kFbxImportExtractFolder, "") : FbxCharString();
            const FbxCharString folder = file.MediaFolder(!handler, base.IsEmpty() ? nullptr : base.Text());
            bool written = false;
            file.ExtractEmbeddedFile(fileName, relativeName, folder.IsEmpty() ? nullptr : folder.Text(),
                                     &written, nullptr);
            file.CloseReadField();
        }
    }
    clip.SetFileName(fileName.Text());
    clip.SetRelativeFileName(relativeName.Text());
    // A file moved together with its FBX file is found beside it.
    if (!handler) {
        const FbxCharString beside = FbxClipFileBeside(file, clip.GetFileName().Text(), relativeName.Text());
        if (!beside.IsEmpty()) clip.SetFileName(beside.Text());
    }
    return !fileName.IsEmpty();
}

// ---------------------------------------------------------------- audio

void FbxV7ReadAudioRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (!context.reader.IsReadOptionOn(FbxFileReaderV7::eAudio)) return;
    FbxAudio* audio = CreateOrReuseReadObject<FbxAudio>(context.reader.GetManager(), record.name.Text(),
                                                        record.referenced, context.reader.GetTemplateMap());
    if (!audio || !audio->IsA(FbxAudio::ClassId)) return;
    context.reader.ReadAudio(*audio);
    FbxV7Keep(context, record.document, record.id, audio);
}

void FbxV7ReadAudioLayerRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    if (!context.reader.IsReadOptionOn(FbxFileReaderV7::eAudio)) return;
    FbxAudioLayer* layer = CreateOrReuseReadObject<FbxAudioLayer>(
        context.reader.GetManager(), record.name.Text(), record.referenced, context.reader.GetTemplateMap());
    if (!layer || !layer->IsA(FbxAudioLayer::ClassId)) return;
    context.reader.ReadAudioLayer(*layer);
    FbxV7Keep(context, record.document, record.id, layer);
}

// As a video, with the names the audio's own properties give.
bool FbxFileReaderV7::ReadAudio(FbxAudio& audio) {
    const FbxObject* source = audio.GetTemplateSourceObject();
    if (source && source->IsA(FbxAudio::ClassId)) return ReadObjectProperties(audio);
    ReadObjectProperties(audio);
    return FbxV7ReadClipContent(SectionContext(), audio, audio.GetFileName(), audio.GetRelativeFileName());
}

bool FbxFileReaderV7::ReadAudioLayer(FbxAudioLayer& layer) {
    return ReadObjectProperties(layer);
}

// ---------------------------------------------------------------- thumbnails

namespace {

// The pixel bytes of the current block's "ImageData" record, when it has one.
void ReadThumbnailPixels(FbxFileReaderV7& reader, FbxFieldFile& file, FbxThumbnail& thumbnail) {
    if (!file.OpenReadField("ImageData")) return;
    reader.ReadRawBytes(thumbnail.GetSizeInBytes(), thumbnail.GetImageData());
    file.CloseReadField();
}

}  // namespace

void FbxV7ReadThumbnailRecord(const FbxV7SectionContext& context, const FbxObjectRecord& record) {
    FbxThumbnail* thumbnail = CreateOrReuseReadObject<FbxThumbnail>(
        context.reader.GetManager(), record.name.Text(), record.referenced, context.reader.GetTemplateMap());
    if (!thumbnail || !thumbnail->IsA(FbxThumbnail::ClassId)) return;
    context.reader.ReadThumbnail(*thumbnail);
    FbxV7Keep(context, record.document, record.id, thumbnail);
}

bool FbxFileReaderV7::ReadThumbnail(FbxThumbnail& thumbnail) {
    FbxFieldFile& file = *mPrivate->fieldFile;
    file.ReadIntField("Version", 100);
    const bool properties = ReadObjectProperties(thumbnail);
    if (file.CountFields("Format") > 0) thumbnail.SetDataFormat(file.ReadIntField("Format", 0));
    if (file.CountFields("Size") > 0) thumbnail.SetSize(file.ReadIntField("Size", 0));
    // The object form reads raw bytes whatever the encoding says.
    file.ReadIntField("ImageEncoding", 0);
    if (thumbnail.GetSize() == FbxThumbnail::eNotSet) return false;
    ReadThumbnailPixels(*this, file, thumbnail);
    return properties;
}

}  // namespace vuvuvu
