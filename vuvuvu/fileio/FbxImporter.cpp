#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

#include <cerrno>
#include <new>
#include <utility>

#include "vuvuvu/base/commit/FbxFileLock.h"
#include "vuvuvu/base/commit/FbxInputNames.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/files/FbxHeldFile.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/base/threads/FbxWorkerThread.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxBuiltInFormats.h"
#include "vuvuvu/fileio/FbxFileReader.h"
#include "vuvuvu/fileio/FbxFormatRegistry.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxDocument.h"
#include "vuvuvu/scenegraph/FbxDocumentInfo.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

constexpr char kUninitializedFilename[] = "Uninitialized filename";
constexpr char kNoReader[] = "None of the registered readers can process the file";
constexpr char kNoStreams[] = "Reader doesn't support streams";
constexpr int32_t kNewestMajorVersion = 7;
constexpr int32_t kOldestReportedMajor = 5;

// A path, then what is said of it. A status holds only so many characters: a path too
// long for the rest to follow it is shortened in its middle.
FbxCharString PathNote(const FbxCharString& before, const FbxCharString& path, const FbxCharString& after) {
    const int32_t room = FbxErrorState::kMaxMessageLength - int32_t(before.Length() + after.Length());
    constexpr char kEllipsis[] = "...";
    const int32_t kept = room - int32_t(sizeof kEllipsis - 1);
    if (int32_t(path.Length()) <= room || kept <= 0) return before + path + after;
    const int32_t tail = kept / 2;
    FbxCharString shortened = FbxCharString::FromBuffer(path.Text(), kept - tail);
    shortened += kEllipsis;
    shortened += path.Text() + (int32_t(path.Length()) - tail);
    return before + shortened + after;
}

// What an import says where it could take no lock beside the file: the lock's path, the
// system's reason and what the read does then.
FbxCharString UnlockedNote(const FbxCharString& mediaPath, const char* refusal) {
    return PathNote("", mediaPath + FbxFileLock::kNameLockEnding,
                    FbxCharString(": ") + refusal + "; the media are made as the read goes");
}

// Where no reader took a named input: a file the system refused to open (a path too
// long, a folder on the way that is a file, a failing disk) tells nothing of its kind,
// so the status says the path and the system's reason. The readers keep no reason of a
// failed open; the file is looked at once more, as the readers open it, but without
// waiting on a FIFO. A missing file, or one that opens, is one no reader takes.
void NoteNoReader(FbxErrorState& status, const FbxCharString& fileName) {
    if (!fileName.IsEmpty()) {
        FbxHeldFile look;
        if (!look.Hold(FbxFilePath::ResolvedOf(fileName.Text()).Text()) && look.Error() != 0 &&
            look.Error() != ENOENT) {
            const FbxCharString note = PathNote("Unable to open file '", fileName,
                                                FbxCharString("': ") + FbxSystemErrorText(look.Error()));
            status.SetCodeAndMessage(eFbxUnknownError, "%s", note.Text());
            return;
        }
    }
    status.SetCodeAndMessage(eFbxUnknownError, kNoReader);
}

}  // namespace

constinit FbxClassHandle FbxImporter::ClassId;

FbxImporter::FbxImporter(FbxObjectManager* manager, const char* name)
    : FbxIOBase(manager, name), mHeaderSummary(FbxMakeOwned<FbxFileHeaderSummary>()) {}

FbxImporter::~FbxImporter() {
    JoinWorker();
    FreeTakeInfo();
}

FbxObject* FbxImporter::Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
    return AllocateAs<FbxImporter>(manager, name, source);
}

FbxImporter* FbxImporter::Create(FbxObjectManager* manager, const char* name) {
    if (!manager) return nullptr;
    return static_cast<FbxImporter*>(manager->CreateObjectOfClass(ClassId, name));
}

void FbxImporter::TearDown(bool recursive) {
    Reset();
    SetIOSettingsSlot(nullptr, true);
    FbxIOBase::TearDown(recursive);
}

// ---------------------------------------------------------------- opening

template <typename Open>
bool FbxImporter::Initialize(FbxIOSettings* settings, const Open& open) {
    try {
        Reset();
        SetIOSettingsSlot(settings, false);
        const bool opened = open();
        if (opened) SetProgressTotalFromStatistics();
        return opened;
    } catch (const std::bad_alloc&) {
        return FailOpeningForMemory();
    }
}

bool FbxImporter::InitializeByName(const char* fileName, int32_t formatId, FbxIOSettings* settings) {
    return Initialize(settings, [&] {
        mFormatId = formatId < 0 ? DetectReaderFormat(fileName) : formatId;
        SetFileName(fileName);
        return OpenWithReader();
    });
}

bool FbxImporter::InitializeByStream(FbxUserStream* stream, void* streamData, int32_t formatId,
                                     FbxIOSettings* settings) {
    return Initialize(settings, [&] {
        mFormatId = formatId < 0 && stream ? stream->ReaderFormatId() : formatId;
        return OpenStreamWithReader(stream, streamData);
    });
}

// The initialisation fails as a failed open does, but the reader, stopped somewhere in
// its open, may ask for memory as it goes: it is set aside for the next reset to free.
// Nothing here asks for memory.
bool FbxImporter::FailOpeningForMemory() {
    GetStatus().SetInsufficientMemory();
    mReaderSetAside = std::move(mReader);
    mReaderNeedsReopen = false;
    mAxisFrame = FbxAxisFrame::YUpRightHandedA;
    mSystemUnit = FbxUnitScale::cm;
    mStatistics.Clear();
    mFrameRate = 0;
    return false;
}

void FbxImporter::SetProgressTotalFromStatistics() {
    int64_t total = 0;
    FbxCharString name;
    int32_t count = 0;
    for (int32_t i = 0; mStatistics.GetItem(i, name, count); ++i) total += count;
    mProgress.SetTotal(static_cast<float>(total));
}

void FbxImporter::SetMemoryAccount(FbxMemoryAccount* account) {
    mMemoryAccount = account;
    if (mReader) mReader->SetMemoryAccount(account);
}

bool FbxImporter::MakeReader() {
    const FbxFormatRegistry* registry = FbxFormatRegistry::Of(GetManager());
    if (registry) mReader = registry->CreateReader(*GetManager(), *this, mFormatId);
    if (mReader) {
        mReader->SetMemoryAccount(mMemoryAccount);
        return true;
    }
    NoteNoReader(GetStatus(), mFileObject || mStream ? FbxCharString() : GetFileName());
    return false;
}

bool FbxImporter::HasInputName(const FbxDiskFile* fileObject) {
    if (fileObject || !GetFileName().IsEmpty()) return true;
    GetStatus().SetCodeAndMessage(eFbxUnknownError, kUninitializedFilename);
    return false;
}

bool FbxImporter::OpenWithReader(FbxOwned<FbxDiskFile> fileObject) {
    if (!HasInputName(fileObject.get())) return false;
    ClearReader();
    return OpenReader(std::move(fileObject));
}

bool FbxImporter::ReopenFromName() {
    if (!HasInputName(nullptr)) return false;
    DropReader();
    return OpenReader(nullptr);
}

bool FbxImporter::OpenReader(FbxOwned<FbxDiskFile> fileObject) {
    // Kept where the FBX reader's factory can probe it, until the reader's open takes it.
    mFileObject = std::move(fileObject);
    if (!MakeReader()) {
        mFileObject.reset();
        return false;
    }
    bool opened;
    if (mFileObject) {
        opened = mReader->FileOpenOnFile(std::move(mFileObject));
    } else {
        const uint32_t flags = (mParseGlobalSettings ? eFbxOpenParseGlobalSettings : 0u) |
                               (mParseDefinitions ? eFbxOpenParseDefinitions : 0u);
        opened = mReader->FileOpenWithFlags(GetFileName().Text(), flags);
    }
    return TakeOpenResult(opened);
}

bool FbxImporter::OpenStreamWithReader(FbxUserStream* stream, void* streamData) {
    if (!stream) {
        GetStatus().SetCodeAndMessage(eFbxUnknownError, kUninitializedFilename);
        return false;
    }
    ClearReader();
    mStream = stream;
    mStreamData = streamData;
    if (!MakeReader()) return false;
    if (!mReader->SupportsStreams()) {
        GetStatus().SetCodeAndMessage(eFbxUnknownError, kNoStreams);
        return false;
    }
    return TakeOpenResult(mReader->FileOpenOnStream(stream, streamData));
}

bool FbxImporter::TakeOpenResult(bool opened) {
    if (!opened) {
        if (&mReader->GetStatus() != &GetStatus()) GetStatus().Assign(mReader->GetStatus());
        DropReader();
        return false;
    }
    mReader->GetAxisInfo(mAxisFrame, mSystemUnit);
    mReader->GetFrameRate(mFrameRate);
    mReader->GetStatistics(mStatistics);
    mReader->GetVersion(mFileVersion[0], mFileVersion[1], mFileVersion[2]);
    if (!IsFbxFormat()) return true;
    if (mFileVersion[0] > kNewestMajorVersion) {
        GetStatus().SetCodeAndMessage(eFbxUnsupportedFileVersion,
                                      "FBX File version %d is not supported in this product",
                                      mFileVersion[0]);
        DropReader();
        return false;
    }
    FbxCameraResolution resolution;
    resolution.valid = mReader->GetCameraResolution(resolution.cameraName, resolution.resolutionMode,
                                                    resolution.width, resolution.height);
    if (resolution.valid) {
        mHeaderSummary->cameraResolution = resolution;
    } else {
        mHeaderSummary->cameraResolution.valid = false;
    }
    return true;
}

// ---------------------------------------------------------------- reading

bool FbxImporter::ImportEmbeddedScene(FbxDocument* scene, FbxFieldFile* file) {
    if (!file) {
        GetStatus().SetCodeAndMessage(eFbxUnknownError, "File not created");
        return false;
    }
    FbxScene* target = FbxScene::AsScene(scene);
    const FbxEmbeddedSceneReader read = FbxBuiltInFormats::GetEmbeddedSceneReader();
    // A pose's scene may hold a pose with a scene of its own: a file nesting them
    // without end stops here.
    const int32_t depth = file->EmbeddedImportDepth();
    if (!target || !read || depth >= kMaxEmbeddedImportDepth) {
        GetStatus().SetCodeDefault(eFbxUnknownError);
        return false;
    }
    struct DepthScope {
        FbxFieldFile& file;
        int32_t depth;
        ~DepthScope() { FbxFieldReadProtocol::SetEmbeddedImportDepth(file, depth); }
    } depthScope{*file, depth};
    FbxFieldReadProtocol::SetEmbeddedImportDepth(*file, depth + 1);
    return read(*GetManager(), *this, mFormatId, GetStatus(), *target, *file);
}

bool FbxImporter::Import(FbxDocument* document, bool nonBlocking) {
    JoinWorker();
    if (!nonBlocking) return RunImport(document);
    try {
        mThreadArgument = FbxMakeOwned<ThreadArgument>(ThreadArgument{this, document});
        mLastImportResult.store(false, std::memory_order_relaxed);
        mImportRunning.store(true, std::memory_order_release);
        GetStatus().Clear();
        mWorker = FbxMakeOwned<FbxWorkerThread>(ImportThreadEntry, mThreadArgument.get(), false);
    } catch (const std::bad_alloc&) {
        AbandonImportThread();
        GetStatus().SetInsufficientMemory();
        return false;
    }
    if (mWorker->IsAttached()) return true;
    AbandonImportThread();
    GetStatus().SetCodeDefault(eFbxUnknownError);
    return false;
}

// No thread runs the import: nothing will ever clear the running flag but this.
void FbxImporter::AbandonImportThread() {
    mWorker.reset();
    mThreadArgument.reset();
    mImportRunning.store(false, std::memory_order_release);
}

void FbxImporter::ImportThreadEntry(void* data) {
    const auto* argument = static_cast<const ThreadArgument*>(data);
    FbxImporter* importer = argument->importer;
    const bool result = importer->RunImport(argument->document);
    importer->mLastImportResult.store(result, std::memory_order_release);
    importer->mImportRunning.store(false, std::memory_order_release);
}

bool FbxImporter::RunImport(FbxDocument* document) {
    // True only once the media are at their names: a refusal anywhere before that,
    // the commit's own too, leaves the answer false.
    bool read = false;
    try {
        const bool stepsRead = RunImportSteps(document);
        // The read's status starts afresh: what the staging found is noted after it.
        if (!mOwnStageNote.IsEmpty()) GetStatus().AddWarning("%s", mOwnStageNote.Text());
        read = stepsRead && CommitOwnStage();
    } catch (const std::bad_alloc&) {
        // The read fails as any failed read does: what it made stays in the document.
        // The reader stopped somewhere inside the file and cannot read it again from
        // there: the next import opens the file afresh. Nothing here asks for memory.
        GetStatus().SetInsufficientMemory();
        mReaderNeedsReopen = true;
        mProgress.Complete("");
    }
    // The reader forgets the import's own set before it goes: a failed read's staged
    // media go with it, a committed one holds nothing more.
    if (mOwnStage && mReader) mReader->SetMediaStage(nullptr);
    mOwnStage.reset();
    mOwnStageLock.reset();
    // What a failed read extracted beside the file is no media of a scene the caller
    // has; the document's objects stay.
    if (!read && mReader) mReader->RemoveExtractedMedia();
    return read;
}

bool FbxImporter::MakeOwnStage() {
    mOwnStage.reset();
    mOwnStageLock.reset();
    mOwnStageNote.Clear();
    if (GetFileName().IsEmpty()) return true;
    // The input's folder as the system finds it, as the reader opens the file: "x/.."
    // through a link is not the folder its text names; its names as the folder holds
    // them, as a converter's run takes them.
    const FbxInputNames names(FbxFilePath::ResolvedOf(GetFileName().Text()).Text(),
                              FbxInputNames::Spelling::eAsStored);
    if (names.Refusal() != 0) {
        GetStatus().SetCodeAndMessage(eFbxUnknownError,
                                      "Unable to read how the folder of %s spells its name: %s",
                                      GetFileName().Text(), FbxSystemErrorText(names.Refusal()));
        return false;
    }
    // The media folder's lock name, which for an input named as its media folder is its own.
    const FbxCharString mediaPath(names.MediaFolderIsInput() ? names.InputLockName()
                                                             : names.MediaFolderLockName());
    const char* media = names.MediaFolderName();
    // The media folder's lock, as a converter's run takes it: an import or a run on a
    // file sharing the folder waits, so that neither's recovery takes the other's run
    // folder for a killed one's (for an input named as its own media folder, the
    // input's lock, which a run on it holds alone).
    FbxOwned<FbxFileLock> lock = FbxMakeOwned<FbxFileLock>();
    if (!lock->TakeName(mediaPath.Text(), FbxReplacingFileSet::kLockWaitMilliseconds)) {
        if (lock->HeldElsewhere()) {
            GetStatus().SetCodeAndMessage(
                eFbxUnknownError, "Another process holds the lock of the media folder %s", mediaPath.Text());
            return false;
        }
        // No lock file beside the file (a folder the user may not write, something
        // else at its name): nor a run folder of its own; the media are made as the
        // read goes, falling back as it does, as a stream's are.
        mOwnStageNote = UnlockedNote(mediaPath, lock->Refusal());
        return true;
    }
    // What an import killed before took its lock left: its run folder finished
    // forward past its point, else removed; never a name of the media folder.
    static const char* const kNoOutputs[] = {nullptr};
    FbxCharString said;
    using Recovered = FbxReplacingFileSet::Recovered;
    const Recovered recovered = FbxReplacingFileSet::Recover(
        names.Folder(), media,
        lock->IsHeld() ? FbxReplacingFileSet::StemLock::eHeld : FbxReplacingFileSet::StemLock::eNone,
        kNoOutputs, media, &said);
    if (recovered == Recovered::eNoMemory) throw std::bad_alloc();
    if (recovered == Recovered::eUnfinished) {
        // Its list stays, to be finished over this read's media later: this read waits.
        GetStatus().SetCodeAndMessage(eFbxUnknownError, "Unable to put right an earlier import's media: %s",
                                      said.Text());
        return false;
    }
    mOwnStageNote = std::move(said);
    FbxOwned<FbxReplacingFileSet> stage = FbxMakeOwned<FbxReplacingFileSet>();
    // Its own stem: a converter's recovery, on the input's stem, never takes its run
    // folder for one of its own sets.
    stage->RunFolderStem(media);
    stage->StageMediaIn(names.Folder(), media);
    mOwnStage = std::move(stage);
    mOwnStageLock = std::move(lock);
    return true;
}

bool FbxImporter::CommitOwnStage() {
    if (!mOwnStage) return true;
    // What the read made elsewhere as it went (outside the media folder) is the
    // scene's from the same step on, as the staged media are. What the commit leaves
    // in the record (it failed before its point, or memory was refused before any name
    // was touched) goes with it, as a failed read's does.
    struct TakenBackUnlessKept {
        FbxMadeFiles made;
        ~TakenBackUnlessKept() { made.Remove(); }
    } record{mReader->TakeExtractedMedia()};
    using Committed = FbxReplacingFileSet::Committed;
    // Past the commit's point nothing takes memory, so what it says has its room first:
    // media put in place are never answered for as memory running out.
    FbxErrorState::Room room(GetStatus());
    const Committed committed = mOwnStage->Commit(&record.made);
    if (committed == Committed::eInPlace) {
        if (*mOwnStage->LeftBehind()) room.AddWarning(mOwnStage->LeftBehind());
        return true;
    }
    if (committed == Committed::eNotFinished) {
        // What stays names each file itself.
        room.SetCodeAndMessage(eFbxUnknownError, "Unable to put the extracted media in place: %s",
                               mOwnStage->LeftBehind());
        return false;
    }
    const int error = mOwnStage->SystemError();
    GetStatus().SetCodeAndMessage(eFbxUnknownError, "Unable to put the extracted media in place: %s%s%s",
                                  mOwnStage->FailedPath(), error != 0 ? ": " : "",
                                  error != 0 ? FbxSystemErrorText(error) : "");
    return false;
}

void FbxImporter::RemoveExtractedMedia() noexcept {
    if (mReader && !IsImportRunning()) mReader->RemoveExtractedMedia();
}

FbxMadeFiles FbxImporter::TakeExtractedMedia() noexcept {
    if (!mReader || IsImportRunning()) return FbxMadeFiles();
    return mReader->TakeExtractedMedia();
}

bool FbxImporter::CloseFile() {
    if (!mReader || IsImportRunning() || GetFileName().IsEmpty() || !mReader->IsFileOpen()) return false;
    mReaderNeedsReopen = true;
    return mReader->FileClose();
}

bool FbxImporter::RunImportSteps(FbxDocument* document) {
    // An earlier import's failure says nothing about this one; warnings of a
    // successful open stay.
    if (GetStatus().IsError()) GetStatus().Clear();
    if ((!mReader || mReaderNeedsReopen) && !ReopenFromName()) return false;
    mReader->SetProgressHandler(&mProgress);
    if (!mMediaFolder.IsEmpty()) mReader->SetMediaFolder(mMediaFolder.Text());
    if (!mMediaStage && !MakeOwnStage()) return false;
    mReader->SetMediaStage(mMediaStage ? mMediaStage : mOwnStage.get());
    mProgress.Reset();
    if (IsFbxFormat()) {
        ReadImportOptions();
        RefreshTakeInfo();
    }
    const bool read = mReader->Read(document);
    if (read && document) StoreSceneInfo(*document);
    if (document && document->GetInfo()) {
        const FbxCharString source = FbxFilePath::Normalise(GetFileName().Text());
        document->GetInfo()->SrcDocumentUrl().SetValueTyped(&source, FbxValueType::String, true);
    }
    if (!read && &mReader->GetStatus() != &GetStatus()) GetStatus().Assign(mReader->GetStatus());
    mProgress.Complete("");
    // A repair (an element emptied, a reference left unresolved) leaves its code
    // and the read stands. Damaged data does not: a relaxed read goes on past it
    // and ends with code 7, and the scene it gave is not the file's.
    if (read && mReader->GetStatus().Code() == eFbxInvalidFile) {
        if (&mReader->GetStatus() != &GetStatus()) GetStatus().Assign(mReader->GetStatus());
        return false;
    }
    return read;
}

// The file's scene information replaces the document's, but an embedded URL the
// document already had stays.
void FbxImporter::StoreSceneInfo(FbxDocument& document) {
    FbxDocumentInfo* info = document.GetInfo();
    if (!info) {
        info = FbxDocumentInfo::Create(GetManager(), "");
        document.SetInfo(info);
    }
    if (!mSceneInfo || !info) return;
    const FbxPropertyRef& embeddedUrl = info->DocumentEmbeddedUrl();
    const FbxCharString kept = embeddedUrl.GetStringValue();
    info->CopyFrom(*mSceneInfo);
    if (!kept.IsEmpty()) embeddedUrl.SetValueTyped(&kept, FbxValueType::String, true);
}

bool FbxImporter::ReadImportOptions() {
    if (mReader->GetReadOptions(true)) return true;
    GetStatus().SetCodeDefault(eFbxUnknownError);
    return false;
}

void FbxImporter::RefreshTakeInfo() {
    FreeTakeInfo();
    if (const FbxOwningArray<FbxTakeRecord>* takes = mReader->GetTakeInfoArray()) {
        for (const FbxTakeRecord* take : *takes) {
            if (take) mTakeInfo.Append(FbxMakeOwned<FbxTakeRecord>(*take));
        }
    }
    DestroySceneInfo();
    if (const FbxDocumentInfo* readerInfo = mReader->GetSceneInfo()) {
        mSceneInfo = FbxDocumentInfo::Create(GetManager(), "");
        if (mSceneInfo) {
            mSceneInfo->CopyFrom(*readerInfo);
            mSceneInfo->SetSceneThumbnail(readerInfo->GetSceneThumbnail());
        }
    }
    mCurrentTakeName = mSettings ? mSettings->GetStringOption(kFbxImportCurrentTake, "") : FbxCharString();
}

// ---------------------------------------------------------------- state

void FbxImporter::JoinWorker() {
    if (mWorker) mWorker->Wait();
    mWorker.reset();
    mThreadArgument.reset();
}

void FbxImporter::ClearReader() {
    // A running import uses the reader: it ends first.
    JoinWorker();
    mLastImportResult.store(false, std::memory_order_relaxed);
    mImportRunning.store(false, std::memory_order_relaxed);
    DropReader();
}

void FbxImporter::DropReader() {
    mReader.reset();
    mReaderSetAside.reset();
    mReaderNeedsReopen = false;
    mAxisFrame = FbxAxisFrame::YUpRightHandedA;
    mSystemUnit = FbxUnitScale::cm;
    mStatistics.Clear();
    mFrameRate = 0;
    mFileObject.reset();
    mStream = nullptr;
    mStreamData = nullptr;
}

void FbxImporter::Reset() {
    ClearReader();
    FreeTakeInfo();
    mCurrentTakeName = "";
    SetFileName("");
    DestroySceneInfo();
    mFileVersion[0] = mFileVersion[1] = mFileVersion[2] = 0;
    GetStatus().Clear();
    mHeaderSummary->Reset();
}

void FbxImporter::FreeTakeInfo() {
    mTakeInfo.Clear();
}

void FbxImporter::DestroySceneInfo() {
    if (mSceneInfo) FbxObject::Destroy(mSceneInfo);
    mSceneInfo = nullptr;
}

void FbxImporter::SetIOSettingsSlot(FbxIOSettings* settings, bool dropOnly) {
    const bool own = mSettings && !mSettingsAreCallers;
    if (settings) {
        if (own) FbxObject::Destroy(mSettings);
        mSettings = settings;
        mSettingsAreCallers = true;
    } else if (!own) {
        mSettings = nullptr;
    } else if (dropOnly) {
        FbxObject::Destroy(mSettings);
        mSettings = nullptr;
    }
    if (!dropOnly && !mSettings) {
        mSettings = FbxIOSettings::Create(GetManager(), "IOSRoot");
        mSettingsAreCallers = false;
    }
}

// ---------------------------------------------------------------- queries

void FbxImporter::GetFileVersion(int32_t& major, int32_t& minor, int32_t& revision) const {
    if (mFileVersion[0] >= 1 && mFileVersion[0] < kOldestReportedMajor) {
        major = kOldestReportedMajor;
        minor = revision = 0;
        return;
    }
    major = mFileVersion[0];
    minor = mFileVersion[1];
    revision = mFileVersion[2];
}

bool FbxImporter::IsFbxFormat() const {
    const FbxFormatRegistry* registry = FbxFormatRegistry::Of(GetManager());
    return registry && registry->IsFbxReader(mFormatId);
}

bool FbxImporter::GetStatistics(FbxObjectCountList* statistics) const {
    if (!statistics) return false;
    statistics->CopyFrom(mStatistics);
    return true;
}

const FbxTakeRecord* FbxImporter::GetTakeInfo(int32_t index) const {
    return index >= 0 && index < mTakeInfo.Count() ? mTakeInfo[index] : nullptr;
}

void FbxImporter::SetMediaFolder(const char* folder) {
    mMediaFolder = folder ? folder : "";
}

}  // namespace vuvuvu
