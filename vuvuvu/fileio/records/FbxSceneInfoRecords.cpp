/*
 * Reads a scene information record, with its optional thumbnail, from an open field file into
 * newly created objects. FbxReadSceneInfo opens the record and passes its type to
 * FbxReadSceneInfoBody, which reads the thumbnail first, then the metadata texts, then the
 * properties through a callback. The reads share one cursor in the file, so each field that opens
 * is closed again, and each block entered is left, before the next is looked for.
 */
#include "vuvuvu/fileio/records/internal/FbxSceneInfoRecords.h"

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"

namespace vuvuvu {

// Null unless the block could be entered, the encoding is 0 and the size is set; a thumbnail
// without "ImageData" is still kept.
FbxOwnedObject<FbxThumbnail> FbxReadThumbnailBlock(const FbxSceneInfoReads& reads) {
    FbxFieldFile& file = reads.file;
    if (!file.OpenReadField("Thumbnail")) return nullptr;
    FbxOwnedObject<FbxThumbnail> thumbnail(FbxThumbnail::Create(&reads.manager, ""));
    bool keep = false;
    if (thumbnail && file.EnterReadBlock()) {
        file.ReadIntField("Version", 100);
        if (reads.readThumbnailProperties) reads.readThumbnailProperties(*thumbnail);
        thumbnail->SetDataFormat(file.ReadIntField("Format", 0));
        thumbnail->SetSize(file.ReadIntField("Size", 0));
        // Only raw pixels are understood.
        if (file.ReadIntField("ImageEncoding", 0) == 0 && thumbnail->GetSize() != FbxThumbnail::eNotSet) {
            if (file.OpenReadField("ImageData")) {
                // Called without a test, so readPixels must be set, while the two property
                // callbacks may be empty.
                reads.readPixels(*thumbnail);
                file.CloseReadField();
            }
            keep = true;
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    if (!keep) thumbnail.reset();
    return thumbnail;
}

// Expects the caller to have entered the record's block already. Any type but "UserData", in
// whatever letter case, gives null before anything is read.
FbxOwnedObject<FbxDocumentInfo> FbxReadSceneInfoBody(const FbxSceneInfoReads& reads, const char* type) {
    if (FbxCharString(type).CompareIgnoringCase("UserData") != 0) return nullptr;
    FbxFieldFile& file = reads.file;
    FbxOwnedObject<FbxDocumentInfo> info(FbxDocumentInfo::Create(&reads.manager, ""));
    if (!info) return nullptr;
    // Connected at once and let go only with the information: a later throw takes both.
    FbxOwnedObject<FbxThumbnail> thumbnail = FbxReadThumbnailBlock(reads);
    // May be null here, which leaves the information without a thumbnail.
    info->SetSceneThumbnail(thumbnail.get());
    if (file.OpenReadField("MetaData")) {
        if (file.EnterReadBlock()) {
            FbxDocumentInfo::MetaData& texts = info->Texts();
            texts.title = file.ReadStringField("Title", "");
            texts.subject = file.ReadStringField("Subject", "");
            texts.author = file.ReadStringField("Author", "");
            texts.keywords = file.ReadStringField("Keywords", "");
            texts.revision = file.ReadStringField("Revision", "");
            texts.comment = file.ReadStringField("Comment", "");
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    if (reads.readInfoProperties) reads.readInfoProperties(*info);
    (void)thumbnail.release();
    return info;
}

FbxOwnedObject<FbxDocumentInfo> FbxReadSceneInfo(const FbxSceneInfoReads& reads) {
    FbxFieldFile& file = reads.file;
    if (!file.OpenReadField("SceneInfo")) return nullptr;
    FbxOwnedObject<FbxDocumentInfo> info;
    if (file.EnterReadBlock()) {
        const FbxCharString type(file.ReadStringField("Type", ""));
        info = FbxReadSceneInfoBody(reads, type.Text());
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return info;
}

}  // namespace vuvuvu
