// What the importer learns before a read (model and device counts, the template
// mark, the takes), the takes stored on the scene during it, and the scene
// information of the header and of documents.

#include <cstring>

#include "vuvuvu/base/files/internal/FbxFileKind.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxSceneInfoRecords.h"
#include "vuvuvu/fileio/records/internal/FbxTakeHeaders.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {

// Rewinds the read block before counting and again at the end, so neither earlier reads nor the
// ones made here leave the cursor in the middle of the block for whoever reads next. Without IO
// settings the counts and the template search are skipped, but the takes are still read.
void FbxFileReaderV7::ReadHeaderContent() {
    FbxFieldFile& file = *mPrivate->fieldFile;
    FbxIOSettings* settings = GetIOSettings();
    file.RewindReadBlock();
    if (settings) {
        settings->SetBoolOption(kFbxImportPasswordEnable, file.HasPendingNodeId());
        const int32_t models = file.CountFields("Model");
        settings->SetIntOption(kFbxImportModelCount, models);
        for (int32_t i = 0; i < models; ++i) {
            if (!file.OpenReadFieldAt("Model", i)) continue;
            const char* name = file.ReadStringValue();
            file.CloseReadField();
            // Only the part after the last colon counts, so "Model::~fbxexport~" and a bare
            // "~fbxexport~" both match. One match settles the question and ends the search;
            // without a match the option keeps the value it had.
            const char* colon = std::strrchr(name, ':');
            if (std::strcmp(colon ? colon + 1 : name, "~fbxexport~") == 0) {
                settings->SetBoolOption(kFbxImportTemplate, true);
                break;
            }
        }
        settings->SetIntOption(kFbxImportDeviceCount, file.CountFields("Device"));
    }
    ReadTakeInfo();
    file.RewindReadBlock();
}

void FbxFileReaderV7::ReadTakeInfo() {
    // The last argument selects the FBX 7 behaviour, in which a separate take file may be tried in
    // both record widths. GetIOSettings() may be null here, as the callee tests it.
    FbxReadTakeHeaders(*mPrivate->fieldFile, mPrivate->takeInfo, GetIOSettings(), this, true);
}

bool FbxFileReaderV7::ReadTakes(FbxDocument* document) {
    FbxFileReaderV7Private& state = *mPrivate;
    FbxFieldFile& file = *state.fieldFile;
    auto* scene = dynamic_cast<FbxScene*>(document);
    // A document that is not a scene, or a file without "Takes", counts as success with nothing
    // stored.
    if (!scene || !file.OpenReadField("Takes")) return true;
    if (file.EnterReadBlock()) {
        const int32_t takes = file.CountFields("Take");
        for (int32_t i = 0; i < takes; ++i) {
            if (!file.OpenReadFieldAt("Take", i)) continue;
            const char* name = file.ReadStringValue();
            for (FbxTakeRecord* take : state.takeInfo) {
                // The take headers must already be in takeInfo, since this loop only matches names
                // against them. An unnamed take matches nothing, and the first header of the same
                // name decides: when it is not selected, the break still ends the search and the
                // take is not stored.
                if (*name == '\0' || !(take->name == name)) continue;
                if (take->selected) scene->StoreTakeRecord(*take);
                break;
            }
            file.CloseReadField();
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    return true;
}

FbxDocumentInfo* FbxFileReaderV7::ReadSceneInfo() {
    // release() gives up the owning pointer, so the caller becomes responsible for the returned
    // object.
    return FbxReadSceneInfo(SceneInfoReads()).release();
}

FbxDocumentInfo* FbxFileReaderV7::ReadSceneInfoBody(const char* type) {
    return FbxReadSceneInfoBody(SceneInfoReads(), type).release();
}

FbxSceneInfoReads FbxFileReaderV7::SceneInfoReads() {
    // The result holds references to the field file and manager, and its callbacks capture this
    // reader. Use it only while the reader lives and the same field file is attached.
    return {*mPrivate->fieldFile, *mPrivate->manager,
            [this](FbxThumbnail& thumbnail) { ReadObjectProperties(thumbnail); },
            [this](FbxThumbnail& thumbnail) {
                ReadRawBytes(thumbnail.GetSizeInBytes(), thumbnail.GetImageData());
            },
            [this](FbxDocumentInfo& info) { ReadObjectProperties(info); }};
}

}  // namespace vuvuvu
