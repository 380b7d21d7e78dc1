/*
 * Opens a version 7 file from a path, a disk file or a stream, and answers queries about it until
 * it is closed. Each open method gives OpenWith a small callback, which is run once per record
 * width until one succeeds; OpenWith then stores the header's findings and runs the optional early
 * parses. State lives in one private struct that the section and array readers share. GetSceneInfo
 * hands out the copy that GetReadOptions makes, so GetReadOptions goes first. The id maps let
 * readers turn file ids into objects and back.
 */
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"

#include <utility>

#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7Private.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxReadFieldFile.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxGlobalSettings.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

// Reads the header extension's "SceneInfo" while the header is checked; what a failed
// attempt read goes with it.
class SceneInfoSummary final : public FbxFileHeaderSummary {
public:
    explicit SceneInfoSummary(FbxFileReaderV7& reader) : mReader(reader) {}
    ~SceneInfoSummary() override { Drop(); }
    void Reset() override {
        FbxFileHeaderSummary::Reset();
        Drop();
    }
    // A repeated SceneInfo replaces the earlier one, which is destroyed first. The answer is true
    // even when nothing was read, so missing scene information does not fail the header.
    bool ReadExtra(FbxFieldFile&) override {
        Drop();
        mInfo = mReader.ReadSceneInfo();
        return true;
    }
    // Ownership passes to the caller; the null left behind keeps the destructor from destroying
    // the object.
    FbxDocumentInfo* Take() { return std::exchange(mInfo, nullptr); }

private:
    void Drop() {
        if (mInfo) FbxObject::Destroy(mInfo);
        mInfo = nullptr;
    }

    FbxFileReaderV7& mReader;
    FbxDocumentInfo* mInfo = nullptr;
};

constexpr char kFileNotOpened[] = "File not opened";

}  // namespace

// The manager, importer and status are kept as plain pointers, so they have to outlive the reader.
FbxFileReaderV7::FbxFileReaderV7(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                 FbxErrorState& status)
    : FbxFileReader(manager, formatId, status), mPrivate(FbxMakeOwned<FbxFileReaderV7Private>()) {
    FbxFileReaderV7Private& state = *mPrivate;
    state.manager = &manager;
    state.importer = &importer;
    state.status = &status;
    // The reader's alone: listed, it would also be the manager's to destroy, and a
    // manager going first would leave the reader a dangling pointer.
    state.temporaryGlobalSettings.reset(FbxGlobalSettings::Create(&manager, "TempGlobalSettings"));
    manager.UnregisterObject(state.temporaryGlobalSettings.get());
    FbxIOSettings* settings = importer.GetIOSettings();
    // When settings exist, the relaxed option falls back to false, which makes the reader strict.
    // Without settings the struct's own initial value stands.
    if (settings) state.strict = !settings->GetBoolOption(kFbxImportRelaxedCheck, false);
    SetIOSettings(settings);
}

FbxFileReaderV7::~FbxFileReaderV7() {
    // FileClose reports an error when no file is held, hence the test.
    if (mPrivate->fieldFile) FileClose();
}

FbxOwned<FbxFileReader> FbxFileReaderV7::Make(FbxObjectManager& manager, FbxImporter& importer,
                                              int32_t formatId, FbxErrorState& status) {
    return FbxMakeOwned<FbxFileReaderV7>(manager, importer, formatId, status);
}

// ---------------------------------------------------------------- opening

namespace {

void CopyHeaderSummary(FbxFileReaderV7& reader, const FbxFileReaderV7Private& state,
                       const FbxFileHeaderSummary& record);
void RenewSceneInfoCopy(FbxFileReaderV7Private& state);

FbxOwned<FbxFieldFile> MakeFieldFile(FbxFileReaderV7& reader, FbxFileReaderV7Private& state,
                                     FbxRecordWidth width) {
    FbxOwned<FbxFieldFile> file = FbxMakeReadFieldFile(width, *state.status, reader.GetIOSettings());
    // The memory account and version 7 mode are set before the callback opens any input, so they
    // already hold while the header is read.
    file->SetMemoryAccount(reader.GetMemoryAccount());
    file->SetVersion7Mode(true);
    return file;
}

// A file of 7500 or later has 64-bit record fields and one before 32-bit ones; the
// field file refuses a width that does not match, so each width is tried in turn.
template <typename OpenInput>
bool OpenWith(FbxFileReaderV7& reader, FbxFileReaderV7Private& state, OpenInput openInput) {
    // Unless Take moves the scene information out after a successful open, this local destroys it
    // on return.
    SceneInfoSummary record(reader);
    state.fieldFile.ForgetClosedMedia();
    bool opened = false;
    // Each field file starts the status afresh: what the wide one found of a file that the
    // narrow one refuses for its width (where the file ends, say) is kept in its history.
    FbxErrorState wideAttempt;
    // For a version 7400 file the wide attempt is refused, its field file is dropped, and the
    // narrow attempt opens the same input. For a 7700 file the wide attempt succeeds and the loop
    // ends at once.
    for (const FbxRecordWidth width : {FbxRecordWidth::eWide, FbxRecordWidth::eNarrow}) {
        state.fieldFile = MakeFieldFile(reader, state, width);
        record.Reset();
        opened = openInput(*state.fieldFile, record);
        if (opened) break;
        if (width == FbxRecordWidth::eWide) {
            // Take a damaged 7700 file: the wide attempt finds the damage, then the narrow one
            // fails because of its width. The saved status is merged back so the real cause
            // survives. A 7400 file gets no merge, because its wide failure comes from the wrong
            // width.
            wideAttempt = *state.status;
        } else if (state.fieldFile->FileVersion() >= 7500) {
            state.status->Merge(wideAttempt);
        }
        state.fieldFile->Close();
        state.fieldFile.reset();
    }
    if (!opened) {
        // The disk file is released here and not inside the loop, because both widths open the
        // same object.
        state.fileObject.reset();
        return false;
    }
    // A resolution that lacks a width, a height or a mode is not passed on, which leaves the
    // reader's current one in place.
    if (record.cameraResolution.width != 0.0 && record.cameraResolution.height != 0.0 &&
        !record.cameraResolution.resolutionMode.IsEmpty()) {
        reader.SetCameraResolution(record.cameraResolution.cameraName.Text(),
                                   record.cameraResolution.resolutionMode.Text(),
                                   record.cameraResolution.width, record.cameraResolution.height);
    }
    // From here the private struct owns the scene information, and later copies for the importer
    // are made from it.
    state.headerSceneInfo.reset(record.Take());
    if (state.parseGlobalSettings) reader.ParseGlobalSettings();
    if (state.parseDefinitions) reader.ReadDefinitionCounts();
    // Comes last because the summary takes its camera resolution from the reader, where it was
    // stored just above.
    CopyHeaderSummary(reader, state, record);
    return true;
}

void CopyHeaderSummary(FbxFileReaderV7& reader, const FbxFileReaderV7Private& state,
                       const FbxFileHeaderSummary& record) {
    FbxFileHeaderSummary* summary = state.importer->GetHeaderSummary();
    // An importer that wants no summary gives null, and the open still succeeds.
    if (!summary) return;
    FbxCharString cameraName, resolutionMode;
    double width = 0.0, height = 0.0;
    // The camera fields come from the reader, while the stamp, creator and version below come from
    // the header record. The valid flag is the getter's own answer.
    summary->cameraResolution.valid = reader.GetCameraResolution(cameraName, resolutionMode, width, height);
    summary->cameraResolution.cameraName = cameraName;
    summary->cameraResolution.resolutionMode = resolutionMode;
    summary->cameraResolution.width = width;
    summary->cameraResolution.height = height;
    summary->creationStampValid = record.creationStampValid;
    summary->year = record.year;
    summary->month = record.month;
    summary->day = record.day;
    summary->hour = record.hour;
    summary->minute = record.minute;
    summary->second = record.second;
    summary->millisecond = record.millisecond;
    summary->creator = record.creator;
    summary->fbxVersion = record.fbxVersion;
}

}  // namespace

bool FbxFileReaderV7::FileOpenOnFile(FbxOwned<FbxDiskFile> file) {
    // A null file is refused before anything is closed, so a file that is already open stays open.
    if (!file) return false;
    if (mPrivate->fieldFile) FileClose();
    // The move has to follow FileClose, which resets this same member and would destroy the new
    // file. The callback captures the raw pointer because the parameter is empty after the move.
    mPrivate->fileObject = std::move(file);
    FbxDiskFile* fileObject = mPrivate->fileObject.get();
    return OpenWith(*this, *mPrivate,
                    [this, fileObject](FbxFieldFile& fieldFile, FbxFileHeaderSummary& record) {
                        return fieldFile.OpenFile(fileObject, this, false, false, &record);
                    });
}

bool FbxFileReaderV7::FileOpenWithFlags(const char* fileName, uint32_t flags) {
    // Both flags go into the shared state before the open, since OpenWith reads them from there.
    // The other open methods do not set them, so they work with the values stored last.
    mPrivate->parseGlobalSettings = (flags & eFbxOpenParseGlobalSettings) != 0;
    mPrivate->parseDefinitions = (flags & eFbxOpenParseDefinitions) != 0;
    return FileOpen(fileName);
}

bool FbxFileReaderV7::FileOpenOnStream(FbxUserStream* stream, void* streamData) {
    if (mPrivate->fieldFile) FileClose();
    return OpenWith(*this, *mPrivate,
                    [this, stream, streamData](FbxFieldFile& fieldFile, FbxFileHeaderSummary& record) {
                        return fieldFile.OpenStream(stream, streamData, this, false, false, &record);
                    });
}

bool FbxFileReaderV7::FileOpen(const char* fileName) {
    if (mPrivate->fieldFile) FileClose();
    const FbxCharString path = FbxFilePath::ResolvedOf(fileName);
    // Capturing the local path by reference works because OpenWith runs the callback before it
    // returns and does not keep it.
    return OpenWith(*this, *mPrivate, [this, &path](FbxFieldFile& fieldFile, FbxFileHeaderSummary& record) {
        return fieldFile.OpenProject(path.Text(), this, false, false, &record);
    });
}

// Closing twice is an error: the second call finds no field file, sets the status and returns
// false.
bool FbxFileReaderV7::FileClose() {
    FbxFileReaderV7Private& state = *mPrivate;
    if (!state.fieldFile) {
        state.status->SetCodeAndMessage(eFbxUnknownError, kFileNotOpened);
        return false;
    }
    // The result is saved first because the field file is gone by the time it is returned. The
    // field file is dropped before the disk file it was opened on, so it is never left with a
    // dangling pointer to it.
    const bool closed = state.fieldFile.CloseOwn();
    state.fieldFile.reset();
    state.fileObject.reset();
    DiscardTemporaryCopy();
    return closed;
}

bool FbxFileReaderV7::IsFileOpen() {
    return mPrivate->fieldFile != nullptr;
}

// ---------------------------------------------------------------- queries

bool FbxFileReaderV7::GetVersion(int32_t& major, int32_t& minor, int32_t& revision) {
    // The outputs are zeroed first, so a caller that ignores a false answer sees 0.0.0 and not
    // leftovers.
    major = minor = revision = 0;
    if (!mPrivate->fieldFile) return false;
    FbxFieldFile::SplitVersion(mPrivate->fieldFile->SectionVersion(0), major, minor, revision);
    return true;
}

bool FbxFileReaderV7::GetReadOptions(bool parse) {
    return GetReadOptions(nullptr, parse);
}

// Returns true only when the header content was read. With parse off it returns false, though the
// scene information copy has been renewed by then.
bool FbxFileReaderV7::GetReadOptions(FbxFieldFile* explicitFile, bool parse) {
    FbxFileReaderV7Private& state = *mPrivate;
    if (!explicitFile && !state.fieldFile) {
        state.status->SetCodeAndMessage(eFbxUnknownError, kFileNotOpened);
        return false;
    }
    RenewSceneInfoCopy(state);
    // An explicit file stands in for the attached one until the end of the call, so
    // the header content is its own.
    const FbxReaderFieldFile::LendScope lent(state.fieldFile, explicitFile);
    // Bound after the lending scope starts, so this is the explicit file when one was given and
    // the attached file otherwise.
    FbxFieldFile& file = *state.fieldFile;
    bool result = false;
    // A section that is already open is read where it stands and left open for the caller.
    // Otherwise the first section is opened just for this read and closed again.
    if (file.CurrentSection() != -1) {
        if (parse) ReadHeaderContent();
        result = parse;
    } else if (parse && file.OpenFirstSection()) {
        ReadHeaderContent();
        file.CloseSection();
        result = true;
    }
    return result;
}

namespace {

// The importer's view of the header's scene information: a copy of its own, so the
// header's stays for the document read.
void RenewSceneInfoCopy(FbxFileReaderV7Private& state) {
    // With no header scene information the existing copy is left as it is.
    if (!state.headerSceneInfo) return;
    state.sceneInfoCopy.reset(FbxDocumentInfo::Create(state.manager, ""));
    if (!state.sceneInfoCopy) return;
    state.sceneInfoCopy->CopyFrom(*state.headerSceneInfo);
    state.sceneInfoCopy->SetSceneThumbnail(state.headerSceneInfo->GetSceneThumbnail());
}

}  // namespace

// The reader keeps ownership, and the result is null until a copy has been made. A later
// GetReadOptions may replace the copy, which makes earlier pointers stale.
FbxDocumentInfo* FbxFileReaderV7::GetSceneInfo() {
    return mPrivate->sceneInfoCopy.get();
}

void FbxFileReaderV7::ReadProperties(FbxObject* object) {
    if (object) ReadObjectProperties(*object);
}

// Answers from the temporary settings whether or not the file's settings were parsed, so before
// that it gives their initial values. On false the outputs are untouched.
bool FbxFileReaderV7::GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit) {
    FbxGlobalSettings* settings = mPrivate->temporaryGlobalSettings.get();
    if (!settings) return false;
    axisFrame = settings->GetAxisFrame();
    unit = settings->GetUnitScale();
    return true;
}

// The caller gets a copy. When there are no statistics its list is emptied, so counts from an
// earlier file cannot be taken for this one's.
bool FbxFileReaderV7::GetStatistics(FbxObjectCountList& statistics) {
    if (!mPrivate->statistics) {
        statistics.Clear();
        return false;
    }
    statistics.CopyFrom(*mPrivate->statistics);
    return true;
}

// The settings answer a default mode of their own when the file set none, so a file
// whose settings were not read answers 0 here rather than that default.
bool FbxFileReaderV7::GetFrameRate(int32_t& timeMode) {
    const FbxGlobalSettings* settings = mPrivate->temporaryGlobalSettings.get();
    timeMode = settings && mPrivate->globalSettingsParsed ? settings->GetTimeMode() : 0;
    return timeMode != 0;
}

// The array stays the reader's; the caller must not delete it.
FbxOwningArray<FbxTakeRecord>* FbxFileReaderV7::GetTakeInfoArray() {
    return &mPrivate->takeInfo;
}

void FbxFileReaderV7::SetProgressHandler(FbxProgressMeter* progress) {
    mPrivate->progress = progress;
}

// This and the next two setters act on the current field file and do nothing without one. Each
// open makes a new field file, so they have to be called after every successful open.
void FbxFileReaderV7::SetMediaFolder(const char* folder) {
    if (mPrivate->fieldFile) mPrivate->fieldFile->SetMediaFolder(folder);
}

void FbxFileReaderV7::SetMediaHandler(FbxEmbeddedFileHandler* handler) {
    if (mPrivate->fieldFile) mPrivate->fieldFile->SetMediaHandler(handler);
}

void FbxFileReaderV7::SetMediaStage(FbxReplacingFileSet* set) {
    if (mPrivate->fieldFile) mPrivate->fieldFile->SetMediaStage(set);
}

// Goes through the member that holds the field file, not the field file itself, so no open file is
// needed.
void FbxFileReaderV7::RemoveExtractedMedia() noexcept {
    mPrivate->fieldFile.RemoveExtractedMedia();
}

FbxMadeFiles FbxFileReaderV7::TakeExtractedMedia() noexcept {
    return mPrivate->fieldFile.TakeExtractedMedia();
}

// ---------------------------------------------------------------- objects by id

void FbxFileReaderV7::RegisterObjectId(int64_t id, FbxObject* object) {
    // The first object registered for an id keeps it: after id 7 is given to A and then to B,
    // FindObjectById(7) still answers A.
    mPrivate->idToObject.try_emplace(id, object);
    // The pair is only queued here. The methods that search objectToId call MapRegisteredObjects
    // first, so a new lookup in that map needs the same call.
    mPrivate->registrations.Append({object, id});
}

void FbxFileReaderV7::UnregisterObjectId(FbxObject* object) {
    FbxFileReaderV7Private& state = *mPrivate;
    state.MapRegisteredObjects();
    const auto entry = state.objectToId.find(object);
    if (entry == state.objectToId.end()) return;
    const auto byId = state.idToObject.find(entry->second);
    // The id is released only if it still leads to this object. With A and B both registered under
    // 7, removing B must leave A to be found.
    if (byId != state.idToObject.end() && byId->second == object) state.idToObject.erase(byId);
    state.objectToId.erase(entry);
}

FbxObject* FbxFileReaderV7::FindObjectById(int64_t id) const {
    const auto entry = mPrivate->idToObject.find(id);
    return entry != mPrivate->idToObject.end() ? entry->second : nullptr;
}

// On false the output id is left unchanged, so the caller has to check the result before using it.
bool FbxFileReaderV7::FindObjectId(const FbxObject* object, int64_t& id) const {
    mPrivate->MapRegisteredObjects();
    const auto entry = mPrivate->objectToId.find(object);
    if (entry == mPrivate->objectToId.end()) return false;
    id = entry->second;
    return true;
}

// ---------------------------------------------------------------- state

void FbxFileReaderV7::LoadReadOptions() {
    mPrivate->options = FbxReadSwitches::FromSettings(GetIOSettings());
}

// Answers from the switches stored by LoadReadOptions, so that has to run first. A number outside
// the switch range counts as off and is not used as an index.
bool FbxFileReaderV7::IsReadOptionOn(ReadOption option) const {
    return option >= 0 && option < FbxReadSwitches::kSwitchCount && mPrivate->options[option];
}

FbxObjectTemplateMap& FbxFileReaderV7::GetTemplateMap() const {
    return mPrivate->templates;
}

// Dereferences the field file without a test, so a file must be open. The context holds references
// into the reader and must not outlive that open file.
FbxV7SectionContext FbxFileReaderV7::SectionContext() {
    FbxFileReaderV7Private& state = *mPrivate;
    return {*this, *state.fieldFile, *state.status, state.strict, &state};
}

// Null when no file is open. The pointer goes stale at FileClose or at the next open.
FbxFieldFile* FbxFileReaderV7::GetFieldFile() const {
    return mPrivate->fieldFile.get();
}

FbxGlobalSettings* FbxFileReaderV7::GetTemporaryGlobalSettings() const {
    return mPrivate->temporaryGlobalSettings.get();
}

bool FbxFileReaderV7::IsStrict() const {
    return mPrivate->strict;
}

bool FbxFileReaderV7::IsStopped() const {
    return mPrivate->stop;
}

void FbxFileReaderV7::SetProgressSuppressed(bool suppressed) {
    mPrivate->progressSuppressed = suppressed;
}

}  // namespace vuvuvu
