/*
 * Opens an FBX 6 input by path, file object or stream and answers the queries that need no
 * document read. The ways in share OpenWith, which attaches the field file, has a callback open it
 * and then, as the flags ask, parses global settings and Definitions counts. The results stay in
 * members, from which the axis, frame rate and statistics queries answer.
 */
#include "vuvuvu/fileio/legacy/internal/FbxFileReaderV6.h"

#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"

namespace vuvuvu {

FbxFileReaderV6::FbxFileReaderV6(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                 FbxErrorState& status)
    : FbxLegacyReader(manager, importer, formatId, status) {
    // Without settings mStrict keeps its initial value here; LoadReadOptions sets it again at each
    // document read, where missing settings mean strict.
    if (const FbxIOSettings* settings = GetIOSettings())
        mStrict = !settings->GetBoolOption(kFbxImportRelaxedCheck, false);
}

FbxFileReaderV6::~FbxFileReaderV6() {
    mStatistics.reset();
    // The check keeps a reader with no file attached from putting "File not opened" into the
    // caller's status.
    if (GetFieldFile()) FileClose();
}

FbxOwned<FbxFileReader> FbxFileReaderV6::Make(FbxObjectManager& manager, FbxImporter& importer,
                                              int32_t formatId, FbxErrorState& status) {
    return FbxMakeOwned<FbxFileReaderV6>(manager, importer, formatId, status);
}

// ---------------------------------------------------------------- opening

template <typename OpenInput>
bool FbxFileReaderV6::OpenWith(OpenInput openInput, FbxFileHeaderSummary* summary,
                               bool copyCameraResolution) {
    FbxFieldFile& file = AttachFieldFile();
    if (!openInput(file, summary)) return false;
    if (copyCameraResolution && summary) TakeCameraResolution(*summary);
    // Both parses need the opened file, and each leaves the section closed again, so the second
    // can start from the first section. The result of the count is dropped: an unreadable summary
    // does not fail the open.
    if (mParseGlobalSettings) ParseGlobalSettings();
    if (mParseDefinitions) ReadDefinitionCounts();
    return true;
}

bool FbxFileReaderV6::FileOpen(const char* fileName) {
    ResetCameraResolution();
    const FbxCharString path = FbxFilePath::ResolvedOf(fileName);
    FbxFileHeaderSummary local;
    // The camera resolution is taken from a summary, so a local one steps in when the importer has
    // none.
    FbxFileHeaderSummary* summary = ImporterSummary();
    return OpenWith(
        [this, &path](FbxFieldFile& file, FbxFileHeaderSummary* record) {
            return file.OpenProject(path.Text(), this, false, false, record);
        },
        summary ? summary : &local, true);
}

bool FbxFileReaderV6::FileOpenWithFlags(const char* fileName, uint32_t flags) {
    // The flags must be set before FileOpen, since OpenWith reads them; they stay set for later
    // opens too.
    mParseGlobalSettings = (flags & eFbxOpenParseGlobalSettings) != 0;
    mParseDefinitions = (flags & eFbxOpenParseDefinitions) != 0;
    return FileOpen(fileName);
}

bool FbxFileReaderV6::FileOpenOnFile(FbxOwned<FbxDiskFile> file) {
    if (!file) return false;
    FbxDiskFile* fileObject = KeepFileObject(std::move(file));
    return OpenWith(
        [this, fileObject](FbxFieldFile& fieldFile, FbxFileHeaderSummary* record) {
            return fieldFile.OpenFile(fileObject, this, false, false, record);
        },
        ImporterSummary(), false);
}

bool FbxFileReaderV6::FileOpenOnStream(FbxUserStream* stream, void* streamData) {
    return OpenWith(
        [this, stream, streamData](FbxFieldFile& fieldFile, FbxFileHeaderSummary* record) {
            return fieldFile.OpenStream(stream, streamData, this, false, false, record);
        },
        ImporterSummary(), false);
}

bool FbxFileReaderV6::FileClose() {
    if (!GetFieldFile()) {
        Status().SetCodeAndMessage(eFbxUnknownError, "File not opened");
        return false;
    }
    return CloseAndDetach();
}

// ---------------------------------------------------------------- queries

void FbxFileReaderV6::ReadProperties(FbxObject* object) {
    if (object && GetFieldFile()) ReadObjectProperties(*object, FbxAttributeEntries::eSkip);
}

bool FbxFileReaderV6::GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit) {
    axisFrame = mAxisFrame;
    unit = mSystemUnit;
    return true;
}

bool FbxFileReaderV6::GetStatistics(FbxObjectCountList& statistics) {
    if (!mStatistics) {
        // Cleared so that a false return leaves no earlier counts in the caller's list.
        statistics.Clear();
        return false;
    }
    statistics.CopyFrom(*mStatistics);
    return true;
}

bool FbxFileReaderV6::GetFrameRate(int32_t& timeMode) {
    // Zero means no time mode is known; the caller's value is then left untouched.
    if (mTimeMode == 0) return false;
    timeMode = mTimeMode;
    return true;
}

void FbxFileReaderV6::SetProgressHandler(FbxProgressMeter* progress) {
    mProgress = progress;
}

}  // namespace vuvuvu
