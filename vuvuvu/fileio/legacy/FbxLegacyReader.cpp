/*
 * Holds what the older-format FBX readers share: the field file and the disk file under it, the
 * header summary, the walk over the Objects section and a table of objects by full name.
 * GetReadOptions is the quick look at a file: it takes counts and flags from a stored summary, or
 * walks the content when there is none. The helpers below it read through GetFieldFile, so a field
 * file has to be attached or lent before they run. Scene information and take headers found on the
 * way stay in the reader until they are asked for.
 */
#include "vuvuvu/fileio/legacy/internal/FbxLegacyReader.h"

#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/fileio/records/internal/FbxDocumentReadSupport.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/fileio/records/internal/FbxReadFieldFile.h"
#include "vuvuvu/fileio/records/internal/FbxSceneInfoRecords.h"
#include "vuvuvu/fileio/records/internal/FbxStoredValues.h"
#include "vuvuvu/fileio/records/internal/FbxTakeHeaders.h"
#include "vuvuvu/objects/FbxObject.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/rigging/FbxThumbnail.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {

FbxLegacyReader::FbxLegacyReader(FbxObjectManager& manager, FbxImporter& importer, int32_t formatId,
                                 FbxErrorState& status)
    : FbxFileReader(manager, formatId, status), mImporter(importer) {
    SetIOSettings(importer.GetIOSettings());
    // Node names are compared exactly, and the table's order is byte-wise.
    mNodeTable.SetCaseSensitive(true);
}

// The field file closes and goes before the disk file, because it may still be reading through it.
FbxLegacyReader::~FbxLegacyReader() {
    if (mFieldFile.Own()) mFieldFile.Own()->Close();
    mFieldFile.reset();
    mFileObject.reset();
    mSceneInfo.reset();
}

// ---------------------------------------------------------------- file

FbxFieldFile& FbxLegacyReader::AttachFieldFile() {
    mFieldFile.ForgetClosedMedia();
    if (!mFieldFile.Own()) {
        // The older records: 32-bit offsets, and no FBX 7 file passes the header check.
        mFieldFile = FbxMakeReadFieldFile(FbxRecordWidth::eNarrow, GetStatus(), GetIOSettings());
    }
    // Set on every call, also when the field file is reused, so that it follows the reader's
    // current account.
    mFieldFile.Own()->SetMemoryAccount(GetMemoryAccount());
    return *mFieldFile.Own();
}

// Takes ownership of the file and returns a borrowed pointer, good until the next call here,
// CloseAndDetach or the destructor.
FbxDiskFile* FbxLegacyReader::KeepFileObject(FbxOwned<FbxDiskFile> file) {
    // The field file may still read the previous file object: it lets go first.
    if (mFieldFile.Own()) mFieldFile.Own()->Close();
    mFileObject = std::move(file);
    return mFileObject.get();
}

bool FbxLegacyReader::CloseAttached() {
    return mFieldFile.CloseOwn();
}

// The result is saved first because the reset drops the object it comes from. The field file goes
// before the disk file it may read, and the temporary copy is discarded after both.
bool FbxLegacyReader::CloseAndDetach() {
    const bool closed = mFieldFile.CloseOwn();
    mFieldFile.reset();
    mFileObject.reset();
    DiscardTemporaryCopy();
    return closed;
}

// A resolution counts only with two non-zero sizes and a named mode: 1920 by 0, or 1920 by 1080
// with an empty mode, leaves the reader's resolution as it was.
void FbxLegacyReader::TakeCameraResolution(const FbxFileHeaderSummary& summary) {
    const FbxCameraResolution& resolution = summary.cameraResolution;
    if (resolution.width != 0.0 && resolution.height != 0.0 && !resolution.resolutionMode.IsEmpty()) {
        SetCameraResolution(resolution.cameraName.Text(), resolution.resolutionMode.Text(), resolution.width,
                            resolution.height);
    }
}

FbxFileHeaderSummary* FbxLegacyReader::ImporterSummary() const {
    return mImporter.GetHeaderSummary();
}

// The three numbers are zeroed first, so a caller that gets false holds 0, 0, 0. Otherwise they
// come from section 0, whichever section is open at the time.
bool FbxLegacyReader::GetVersion(int32_t& major, int32_t& minor, int32_t& revision) {
    major = minor = revision = 0;
    if (!mFieldFile.Own()) return false;
    FbxFieldFile::SplitVersion(mFieldFile.Own()->SectionVersion(0), major, minor, revision);
    return true;
}

// Tests that the reader has a field file object of its own, not that a section is open in it; a
// lent file does not count.
bool FbxLegacyReader::IsFileOpen() {
    return mFieldFile.Own() != nullptr;
}

FbxDocumentInfo* FbxLegacyReader::GetSceneInfo() {
    return mSceneInfo.get();
}

FbxOwningArray<FbxTakeRecord>* FbxLegacyReader::GetTakeInfoArray() {
    return &mTakeInfo;
}

// This setter and the two after it reach only a field file that already exists, so AttachFieldFile
// has to come first; before it the value is dropped.
void FbxLegacyReader::SetMediaFolder(const char* folder) {
    if (mFieldFile.Own()) mFieldFile.Own()->SetMediaFolder(folder);
}

void FbxLegacyReader::SetMediaHandler(FbxEmbeddedFileHandler* handler) {
    if (mFieldFile.Own()) mFieldFile.Own()->SetMediaHandler(handler);
}

void FbxLegacyReader::SetMediaStage(FbxReplacingFileSet* set) {
    if (mFieldFile.Own()) mFieldFile.Own()->SetMediaStage(set);
}

void FbxLegacyReader::RemoveExtractedMedia() noexcept {
    mFieldFile.RemoveExtractedMedia();
}

FbxMadeFiles FbxLegacyReader::TakeExtractedMedia() noexcept {
    return mFieldFile.TakeExtractedMedia();
}

void FbxLegacyReader::SceneInfoDestroyer::operator()(FbxDocumentInfo* info) const noexcept {
    // Looking connections up asks for memory, and a deleter may not throw: when memory
    // runs out, what is left stays in the manager, which destroys it with itself.
    try {
        // A thumbnail only this information holds goes with it.
        FbxObject* thumbnail = info->GetSceneThumbnail();
        // The link is cut before the count, so this information is no longer among the thumbnail's
        // destinations. A thumbnail held here alone then counts 0 and is destroyed; one with
        // another holder counts 1 and stays.
        info->SetSceneThumbnail(nullptr);
        if (thumbnail && thumbnail->GetDestinationObjectCount() == 0) FbxObject::Destroy(thumbnail);
        FbxObject::Destroy(info);
    } catch (const std::bad_alloc&) {
    }
}

// Ownership passes to mSceneInfo, which lets go of what it held before; null leaves the reader
// without scene information.
void FbxLegacyReader::ReplaceSceneInfo(FbxDocumentInfo* info) {
    mSceneInfo.reset(info);
}

void FbxLegacyReader::SetBoolOption(const char* path, bool value) {
    if (FbxIOSettings* settings = GetIOSettings()) settings->SetBoolOption(path, value);
}

void FbxLegacyReader::SetIntOption(const char* path, int32_t value) {
    if (FbxIOSettings* settings = GetIOSettings()) settings->SetIntOption(path, value);
}

// Brings the file to where a document read can start. A file with no open section gets its first
// one opened; one already in a section is rewound, unless the caller passed it explicitly, since
// its position is then the caller's choice. The settings password is checked only for a file that
// was not passed explicitly.
bool FbxLegacyReader::PrepareDocumentFile(FbxFieldFile* file, bool explicitFile, CorruptFileWording wording) {
    if (!file) {
        Status().SetCodeAndMessage(eFbxUnknownError, "File not opened");
        return false;
    }
    if (file->CurrentSection() == -1) {
        const bool opened = file->OpenFirstSection();
        if (!opened) {
            Status().SetCodeAndMessage(eFbxInvalidFile,
                                       wording == CorruptFileWording::eNameAfterSpace
                                           ? "File is corrupted %s"
                                           : "File is corrupted: '%s'",
                                       file->FileName().Text());
        }
        // Runs after a failed open too, which is why the result is acted on only afterwards.
        AfterFirstSectionOpen();
        if (!opened) return false;
    } else if (!explicitFile) {
        file->RewindReadBlock();
    }
    return explicitFile || FbxCheckSettingsPassword(*file, GetIOSettings(), Status());
}

// ---------------------------------------------------------------- header summary

bool FbxLegacyReader::GetReadOptions(FbxFieldFile* explicitFile, bool parse) {
    if (!explicitFile && !GetFieldFile()) {
        Status().SetCodeAndMessage(eFbxUnknownError, "File not opened");
        return false;
    }
    // While this scope lives, GetFieldFile answers the lent file if one was passed, so the helpers
    // called below need no file argument.
    const FbxReaderFieldFile::LendScope lent = LendFieldFile(explicitFile);
    FbxFieldFile& file = *GetFieldFile();
    bool result = false;
    // Section -1 means none is open. The summary is then tried first, as it spares the walk, and
    // the first section is walked only if there is no summary and parse is set. With a section
    // already open the summary is passed over, and the walk uses that section without closing it
    // here. False means that neither source was used.
    if (file.CurrentSection() == -1) {
        int32_t section = -1;
        if (ReadHeaderSummary(section)) {
            AfterSummary();
            result = true;
        } else if (parse && file.OpenFirstSection()) {
            BeforeContentWalk();
            WalkContent();
            file.CloseSection();
            // A reader never writes the summary into its input; what remains of that
            // step is that earlier non-fatal messages do not outlive the walk.
            Status().Clear();
            result = true;
        }
    } else if (parse) {
        WalkContent();
        result = true;
    }
    return result;
}

// Works out by counting what a stored summary would have given directly, and writes it to the same
// options: password flag, template flag, model and device counts, and the take headers.
void FbxLegacyReader::CountCommonContent() {
    FbxFieldFile& file = *GetFieldFile();
    file.RewindReadBlock();
    SetBoolOption(kFbxImportPasswordEnable, file.HasPendingNodeId());
    const int32_t models = file.CountFields("Model");
    SetIntOption(kFbxImportModelCount, models);
    for (int32_t i = 0; i < models; ++i) {
        // A model that cannot be opened is skipped, yet it stays in the count stored above.
        if (!file.OpenReadFieldAt("Model", i)) continue;
        // A template export names a model "...:~fbxexport~".
        const char* name = file.ReadStringValue();
        const char* colon = std::strrchr(name, ':');
        // The whole text after the last colon has to match: "Scene:Cube:~fbxexport~" is compared
        // as "~fbxexport~", while a name without a colon is compared from its first character.
        const bool marker = std::strcmp(colon ? colon + 1 : name, "~fbxexport~") == 0;
        file.CloseReadField();
        // One marked model settles the option for the whole file, so the remaining ones need not
        // be opened.
        if (marker) {
            SetBoolOption(kFbxImportTemplate, true);
            break;
        }
    }
    SetIntOption(kFbxImportDeviceCount, file.CountFields("Device"));
    FbxReadTakeHeaders(file, mTakeInfo, GetIOSettings(), this, false);
}

// Returns true once a Summary field is found, even if it holds nothing to read; sectionIndex is
// written only then.
bool FbxLegacyReader::ReadHeaderSummary(int32_t& sectionIndex) {
    FbxFieldFile& file = *GetFieldFile();
    int32_t found = -1;
    // Goes from the last extra section to the first, so with a Summary in sections 0 and 2 the one
    // in 2 is used. The section found stays open, with its Summary field, for the reads below; the
    // others are closed again.
    for (int32_t section = file.ExtraSectionCount() - 1; section >= 0 && found < 0; --section) {
        if (!file.OpenExtraSection(section)) continue;
        if (file.OpenReadField("Summary")) {
            found = section;
        } else {
            file.CloseSection();
        }
    }
    if (found < 0) return false;
    sectionIndex = found;
    // A Summary without a block still counts as found, so GetReadOptions does not fall back to the
    // walk, and the options keep their earlier values.
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        file.CloseSection();
        return true;
    }
    // A summary that gives no version counts as 100. Scene information is read from 101 on, so
    // such a summary leaves the information held so far in place.
    const int32_t version = file.ReadIntField("Version", 100);
    SetBoolOption(kFbxImportTemplate, file.ReadBoolField("Template", false));
    SetBoolOption(kFbxImportPasswordEnable, file.ReadBoolField("PasswordProtection", false));
    if (file.OpenReadField("ContentCount")) {
        if (file.EnterReadBlock()) {
            SetIntOption(kFbxImportModelCount, file.ReadIntField("Model", 0));
            SetIntOption(kFbxImportDeviceCount, file.ReadIntField("Device", 0));
            SetIntOption(kFbxImportCharacterCount, file.ReadIntField("Character", 0));
            SetIntOption(kFbxImportActorCount, file.ReadIntField("Actor", 0));
            SetIntOption(kFbxImportConstraintCount, file.ReadIntField("Constraint", 0));
            SetIntOption(kFbxImportMediaCount, file.ReadIntField("Media", 0));
            file.LeaveReadBlock();
        }
        file.CloseReadField();
    }
    if (version >= 101) ReplaceSceneInfo(ReadSceneInfo());
    FbxReadTakeHeaders(file, mTakeInfo, GetIOSettings(), this, false);
    // Leaves in the reverse order of entry: block, field, section.
    file.LeaveReadBlock();
    file.CloseReadField();
    file.CloseSection();
    return true;
}

// ---------------------------------------------------------------- scene info

FbxDocumentInfo* FbxLegacyReader::ReadSceneInfo() {
    // The release hands ownership to the caller; ReadHeaderSummary passes the pointer straight on
    // to ReplaceSceneInfo.
    return FbxReadSceneInfo(SceneInfoReads()).release();
}

FbxDocumentInfo* FbxLegacyReader::ReadSceneInfoBody(const char* type) {
    return FbxReadSceneInfoBody(SceneInfoReads(), type).release();
}

void FbxLegacyReader::ReadSceneInfoProperties(FbxDocumentInfo&) {}

// ---------------------------------------------------------------- thumbnails

FbxOwnedObject<FbxThumbnail> FbxLegacyReader::ReadThumbnailBlock() {
    return FbxReadThumbnailBlock(SceneInfoReads());
}

// Bundles the file, the manager and the callbacks that lead back into this reader. The callbacks
// hold the reader and the field file by reference, so the bundle must not be kept beyond either of
// them, nor past the scope of a lent file.
FbxSceneInfoReads FbxLegacyReader::SceneInfoReads() {
    FbxFieldFile& file = *GetFieldFile();
    return {file, GetManager(), [this](FbxThumbnail& thumbnail) { ReadThumbnailProperties(thumbnail); },
            [&file](FbxThumbnail& thumbnail) { ReadImageData(file, thumbnail); },
            [this](FbxDocumentInfo& info) { ReadSceneInfoProperties(info); }};
}

void FbxLegacyReader::ReadImageData(FbxFieldFile& file, FbxThumbnail& thumbnail) {
    uint8_t* pixels = thumbnail.GetImageData();
    if (!pixels) return;
    const int32_t bytes = thumbnail.GetSizeInBytes();
    // Values past the last one are not read: the block is zeroed already.
    for (int32_t i = 0; i < bytes && file.RemainingValueCount() > 0; ++i) {
        // Each stored value yields one byte, its low eight bits: 255 stays 255, 256 becomes 0 and
        // -1 becomes 255.
        pixels[i] = uint8_t(ReadStoredInteger(file) & 0xFF);
    }
}

void FbxLegacyReader::ReadThumbnailProperties(FbxThumbnail&) {}

// ---------------------------------------------------------------- objects

void FbxLegacyReader::WalkObjectsSection(const FbxObjectTypeList& types, bool withReferences,
                                         FbxFunctionRef<void(const FbxObjectRecordValues&)> readRecord) {
    // Records are visited by the order of the type list, not of the file: with Model before
    // Material in the list, the Model records are all handed over before the first Material. A
    // type missing from the list is not visited.
    FbxFieldFile& file = *GetFieldFile();
    if (!file.OpenReadField("Objects")) return;
    if (!file.EnterReadBlock()) {
        file.CloseReadField();
        return;
    }
    FbxCharString fullName, name, subtype, referenceName;
    for (int32_t t = 0; t < types.Count(); ++t) {
        const FbxCharString& type = types.At(t);
        // Relies on each successful open of the same name moving on to the next record of that
        // type.
        while (file.OpenReadField(type.Text())) {
            // The values are read in their stored order, and each read uses one up: full name,
            // subtype, then the reference marker and the name it refers to.
            fullName = file.ReadStringValue();
            name = RemoveNameSpacePrefix(fullName.Text());
            subtype = file.ReadStringValue();
            bool referenceGiven = false;
            if (withReferences && std::strcmp(file.ReadStringValue(), "ReferenceTo") == 0) {
                referenceName = file.ReadStringValue();
                referenceGiven = true;
            }
            if (file.EnterReadBlock()) {
                // A record without "ReferenceTo" gets a null reference name, not an empty one. A
                // record without a block is not reported at all.
                readRecord({type, subtype, name, fullName, referenceGiven ? referenceName.Text() : nullptr});
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
    }
    file.LeaveReadBlock();
    file.CloseReadField();
}

// ---------------------------------------------------------------- object names

void FbxLegacyReader::RecordObjectName(const char* fullName, FbxObject* object) {
    // A null name is filed as the empty one, here as in the lookup and the removal, so that the
    // three agree on the key.
    mObjectNames.Insert(fullName ? fullName : "", object);
}

FbxObject* FbxLegacyReader::FindObjectByFullName(const char* fullName) const {
    const auto* node = mObjectNames.Find(fullName ? fullName : "");
    return node ? node->value : nullptr;
}

bool FbxLegacyReader::ForgetObjectName(const char* fullName) {
    return mObjectNames.Remove(fullName ? fullName : "");
}

// Searches by object because the caller may not know the name it was filed under. Only the first
// entry found is removed, and the return must follow at once, since the loop cannot step on from
// an entry that is gone.
void FbxLegacyReader::ForgetObject(const FbxObject* object) {
    for (auto& entry : mObjectNames) {
        if (entry.value != object) continue;
        mObjectNames.RemoveNode(&entry);
        return;
    }
}

// A null answer keeps the entry as it is. Only values change, never keys, so the table can be
// updated while it is being walked.
void FbxLegacyReader::ReplaceNamedObjects(FbxFunctionRef<FbxObject*(const FbxObject*)> replacement) {
    for (auto& entry : mObjectNames) {
        if (FbxObject* other = replacement(entry.value)) entry.value = other;
    }
}

}  // namespace vuvuvu
