#pragma once
// Reads a file into a document or scene. The importer picks a reader through its
// manager's format registry (by the file's extension; the FBX reader when nothing
// matches), opens the file with it and keeps what the reader reports (axis frame,
// unit, frame rate, object counts, version, header facts, takes and scene
// information); then it has the reader read the document, on the calling thread or
// on a worker thread. It owns its reader until the next initialisation, Reset or
// its destruction, and reports through its status record.
//
//     FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
//     FbxImporter* importer = FbxImporter::Create(manager, "");
//     if (importer->InitializeByName(path, -1, settings)) importer->Import(scene);

#include <atomic>
#include <cstdint>

#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fileio/FbxIOBase.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/fileio/FbxProgressMeter.h"
#include "vuvuvu/objects/FbxUnitScale.h"
#include "vuvuvu/scenegraph/FbxAxisFrame.h"

namespace vuvuvu {

class FbxDiskFile;
class FbxDocument;
class FbxDocumentInfo;
class FbxFieldFile;
class FbxFileHeaderSummary;
class FbxFileReader;
class FbxFileLock;
class FbxReplacingFileSet;
class FbxMemoryAccount;
class FbxTakeRecord;
class FbxUserStream;
class FbxWorkerThread;

class FbxImporter : public FbxIOBase {
public:
    static FbxClassHandle ClassId;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source);
    static FbxImporter* Create(FbxObjectManager* manager, const char* name);

    FbxImporter(FbxObjectManager* manager, const char* name);
    ~FbxImporter() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Forgets the file, then destroys the settings the importer made itself.
    void TearDown(bool recursive) override;

    bool Initialize(const char* fileName, int32_t formatId, FbxIOSettings* settings) override {
        return InitializeByName(fileName, formatId, settings);
    }
    // Forgets the last file, attaches the settings (null: settings of its own),
    // picks the reader (format id -1: by the file's extension), opens the file and
    // sets the progress total to the sum of the file's object counts. Memory running
    // out fails it with eFbxInsufficientMemory, as a failed open: no reader is kept,
    // and a later initialisation starts afresh.
    bool InitializeByName(const char* fileName, int32_t formatId, FbxIOSettings* settings);
    // The same on a caller's stream, which is never owned; format id -1 asks the stream.
    virtual bool InitializeByStream(FbxUserStream* stream, void* streamData, int32_t formatId,
                                    FbxIOSettings* settings);
    // Opens the input with a new reader of the chosen format: the file object when
    // one is given (the importer owns it until the reader's open takes it over), else
    // the file name. A major version above 7 of an FBX file is refused.
    bool OpenWithReader(FbxOwned<FbxDiskFile> fileObject = nullptr);

    // Reads the opened file (opening it from the file name first when no reader is
    // open). Non-blocking: answers true at once and reads on a worker thread; the
    // outcome shows in GetLastImportResult and the status once IsImportRunning is
    // false. The answer is the read's: a finding the read repaired and went on
    // from (an element emptied, a reference left unresolved) leaves its code and
    // message in the status of a successful import. A read that went on past
    // damaged data (code 7 left in the status, as a relaxed read leaves it) fails.
    // A running import is waited for before another starts. Memory running
    // out fails the import with eFbxInsufficientMemory, in either mode; the objects
    // read so far stay in the document, as after any failed read, and the next
    // import opens the file by its name again.
    bool Import(FbxDocument* document, bool nonBlocking = false);
    bool IsImportRunning() const { return mImportRunning.load(std::memory_order_acquire); }
    bool GetLastImportResult() const { return mLastImportResult.load(std::memory_order_acquire); }
    // Takes back the media the last import extracted and still holds (the files it
    // wrote that were not there before, then the folders it made), for a caller that
    // drops the scene it read: a failed import does it itself. An import of a named
    // file without a caller's set (SetMediaStage) commits its media as it ends well:
    // they are the scene's then, and this takes nothing. An import from a stream (no
    // name), or one that could make no lock file beside its file (SetMediaStage),
    // still holds what it made. Not while an import runs; never throws.
    void RemoveExtractedMedia() noexcept;
    // The record of the media the last import still holds (see RemoveExtractedMedia:
    // empty after a named file's import committed its own), for a caller whose later
    // steps decide whether they stay (FbxMadeFiles: Keep or Remove); the importer no
    // longer reaches them. Empty while an import runs.
    FbxMadeFiles TakeExtractedMedia() noexcept;
    // Closes the reader's file after an import, for a caller that keeps the scene and
    // not the file: what the reader held of it (blocks, decoded arrays) is freed, and
    // RemoveExtractedMedia still takes back what the import holds of its media. The next
    // import opens the file by its name again. False, with nothing done, while an
    // import runs, when no file is open, and for an input without a name (a stream),
    // which could not be opened again.
    bool CloseFile();

    // Imports nested on one field file go this deep at most.
    static constexpr int32_t kMaxEmbeddedImportDepth = 4;
    // Reads the scene embedded in the current block of an open field file (a character
    // pose's) into the scene, through the embedded-scene reader of the FBX reader's
    // table, on the calling thread. Code 1 "File not created" without a field file;
    // code 1 and false for a document that is no scene, without that reader, and for
    // an import nested deeper than the limit on the same field file.
    bool ImportEmbeddedScene(FbxDocument* scene, FbxFieldFile* file);

    // Given settings are the caller's (settings the importer made go); null forgets
    // the caller's, or with dropOnly destroys the importer's own. Without dropOnly the
    // importer makes settings "IOSRoot" of its own when it is left with none.
    virtual void SetIOSettingsSlot(FbxIOSettings* settings, bool dropOnly);
    void SetIOSettings(FbxIOSettings* settings) { SetIOSettingsSlot(settings, true); }
    FbxIOSettings* GetIOSettings() const { return mSettings; }

    // Filled by the FBX readers while they open a file.
    FbxFileHeaderSummary* GetHeaderSummary() const { return mHeaderSummary.get(); }
    // Majors 1 to 4 are reported as 5.0.0.
    void GetFileVersion(int32_t& major, int32_t& minor, int32_t& revision) const;
    int32_t GetFileFormat() const { return mFormatId; }
    bool IsFbxFormat() const;
    // Copies the file's object counts; false only for a null list.
    bool GetStatistics(FbxObjectCountList* statistics) const;
    const FbxAxisFrame& GetAxisFrame() const { return mAxisFrame; }
    const FbxUnitScale& GetSystemUnit() const { return mSystemUnit; }
    // The file's time mode; 0 when it gave none.
    int32_t GetFrameRate() const { return mFrameRate; }
    FbxProgressMeter& GetProgress() { return mProgress; }

    // The takes the reader listed at the last read, and the take the settings named.
    int32_t GetTakeCount() const { return mTakeInfo.Count(); }
    // Null outside 0 .. GetTakeCount() - 1.
    const FbxTakeRecord* GetTakeInfo(int32_t index) const;
    const FbxCharString& GetCurrentTakeName() const { return mCurrentTakeName; }
    // The importer's copy of the file's scene information; null when it had none.
    FbxDocumentInfo* GetSceneInfo() const { return mSceneInfo; }

    // An account every file the importer opens from here on spends from, instead of
    // one of the file's own (FbxFieldFile::SetMemoryAccount): the arrays a read
    // decodes and what it builds from them. Set it before the file is initialised.
    // Not owned: it outlives the importer's reads, and the caller spends from it only
    // while no import runs. Null (the default) for none.
    void SetMemoryAccount(FbxMemoryAccount* account);
    FbxMemoryAccount* GetMemoryAccount() const { return mMemoryAccount; }

    // The set that stages what the imports from here on extract into the set's media
    // folder (FbxReplacingFileSet::StageMediaIn, FbxMadeFiles): those take their names
    // at the set's commit, and no earlier. Not owned: it outlives the importer's reads,
    // and the caller leaves it alone while an import runs (the read stages in it on its
    // own thread). Null (the default): an import of a named file stages what it
    // extracts into the file's own media folder ("<name>.fbm" beside it) in a set of
    // its own, run folder ".<name>.fbm.tarvik-XXXXXX" beside the file, and commits it
    // as the read ends well (a commit that fails fails the import, its status saying
    // which name and why), with what the read made elsewhere as it went (another
    // media folder, the temporary folder's fall-back); a failed read drops the set and
    // takes back the rest. Nothing at a name in that media folder is touched before
    // the commit, and nothing after it: the media are the scene's, and
    // RemoveExtractedMedia no longer reaches them. The import holds the media folder's
    // lock ("<name>.fbm.lock", FbxFileLock::TakeName) from before the read to its end,
    // as a converter's run does: an import or a run on a file sharing that folder
    // waits for it (FbxReplacingFileSet::kLockWaitMilliseconds), then the import fails,
    // saying so. Under the lock it first puts right what a killed import left (its
    // run folder finished forward past its point, else removed; one that cannot be
    // fails the import, said). Where no lock file can be made beside the file (a
    // folder the user may not write, something else at its name), and for an import
    // from a stream (no name), the media are made as the read goes (falling back to
    // the temporary folder as ever) and a failed read takes them back; a warning says
    // which for a named file.
    void SetMediaStage(FbxReplacingFileSet* set) { mMediaStage = set; }
    // A null or empty folder stores the empty text, which leaves the reader's own.
    void SetMediaFolder(const char* folder);
    const FbxCharString& GetMediaFolder() const { return mMediaFolder; }
    void SetParseGlobalSettings(bool parse) { mParseGlobalSettings = parse; }
    void SetParseDefinitions(bool parse) { mParseDefinitions = parse; }

    // What the FBX reader's factory probes: the open input.
    FbxDiskFile* GetFileObject() const { return mFileObject.get(); }
    FbxUserStream* GetStream() const { return mStream; }
    void* GetStreamData() const { return mStreamData; }
    // The open reader, or null.
    FbxFileReader* GetReader() const { return mReader.get(); }

    // Forgets everything learnt from the last file.
    void Reset();

private:
    struct ThreadArgument {
        FbxImporter* importer;
        FbxDocument* document;
    };

    // Sets "Uninitialized filename" when there is neither a file object nor a name.
    bool HasInputName(const FbxDiskFile* fileObject);
    // On the thread that runs the import: opens by the file name without waiting
    // for a worker (it may be this thread).
    bool ReopenFromName();
    bool OpenReader(FbxOwned<FbxDiskFile> fileObject);
    bool OpenStreamWithReader(FbxUserStream* stream, void* streamData);
    bool MakeReader();
    // The shared end of both opens: what the reader knows of the file.
    bool TakeOpenResult(bool opened);
    void SetProgressTotalFromStatistics();
    // Waits for a running import, then drops the reader.
    void ClearReader();
    // The reader and everything it reported go; the worker is left alone.
    void DropReader();
    void JoinWorker();
    // Out of memory anywhere in the run fails it with eFbxInsufficientMemory.
    bool RunImport(FbxDocument* document);
    bool RunImportSteps(FbxDocument* document);
    // The set of the read's own staged media (mOwnStage), for an import of a named
    // file without a caller's set, with the media folder's lock and a killed import's
    // run folder put right; none for a stream, or where no lock file can be made.
    // False, with the status saying why, when the import must not read: the lock held
    // elsewhere, or a killed import's run folder that could not be put right. Throws
    // std::bad_alloc.
    bool MakeOwnStage();
    // Its commit once the read ended well; false, with the status saying why, when the
    // media could not take their names.
    bool CommitOwnStage();
    void StoreSceneInfo(FbxDocument& document);
    bool ReadImportOptions();
    void RefreshTakeInfo();
    void FreeTakeInfo();
    void DestroySceneInfo();
    void AbandonImportThread();
    // Forgets the last file, attaches the settings, opens through `open` and sets the
    // progress total; memory running out fails it as FailOpeningForMemory says.
    template <typename Open>
    bool Initialize(FbxIOSettings* settings, const Open& open);
    bool FailOpeningForMemory();
    static void ImportThreadEntry(void* data);

    int32_t mFormatId = -1;
    FbxOwned<FbxFileReader> mReader;
    // Memory ran out in its read, or its file was closed: the next run opens the
    // file again.
    bool mReaderNeedsReopen = false;
    // The reader of an open that ran out of memory, freed with the next reader.
    FbxOwned<FbxFileReader> mReaderSetAside;
    FbxCharString mMediaFolder;
    FbxReplacingFileSet* mMediaStage = nullptr;  // not owned
    // The import's own, without mMediaStage, for the one read that runs.
    FbxOwned<FbxReplacingFileSet> mOwnStage;
    FbxOwned<FbxFileLock> mOwnStageLock;  // the media folder's, while mOwnStage is
    FbxCharString mOwnStageNote;          // what MakeOwnStage found, for the read's status
    FbxMemoryAccount* mMemoryAccount = nullptr;
    bool mParseGlobalSettings = false;
    FbxAxisFrame mAxisFrame = FbxAxisFrame::YUpRightHandedA;
    FbxUnitScale mSystemUnit = FbxUnitScale::cm;
    int32_t mFrameRate = 0;
    bool mParseDefinitions = true;
    FbxObjectCountList mStatistics;
    FbxOwned<FbxWorkerThread> mWorker;
    FbxOwned<ThreadArgument> mThreadArgument;
    // The worker stores the result first, then clears the running flag.
    std::atomic<bool> mLastImportResult{false};
    std::atomic<bool> mImportRunning{false};
    FbxProgressMeter mProgress;
    FbxOwned<FbxDiskFile> mFileObject;
    FbxUserStream* mStream = nullptr;  // the caller's
    void* mStreamData = nullptr;
    FbxOwningArray<FbxTakeRecord> mTakeInfo;  // copies of the reader's
    FbxDocumentInfo* mSceneInfo = nullptr;    // owned: destroyed with Reset
    FbxCharString mCurrentTakeName;
    int32_t mFileVersion[3] = {0, 0, 0};
    FbxOwned<FbxFileHeaderSummary> mHeaderSummary;
    FbxIOSettings* mSettings = nullptr;
    bool mSettingsAreCallers = true;
};

}  // namespace vuvuvu
