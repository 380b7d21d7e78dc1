#pragma once
// The base of every file reader. The importer drives any reader through this one
// set of virtual operations: open the input (by name, file object or stream), say
// what the file holds (version, axis frame, unit, frame rate, counts, takes, scene
// information) and read it into a document. Operations a reader need not support
// answer "nothing" here; the FBX readers share the camera-resolution record of the
// file header, the temporary copy of a caller's file object and the warning about a
// missing extension plug-in.

#include <cstdint>

#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

class FbxAxisFrame;
class FbxDiskFile;
class FbxDocument;
class FbxDocumentInfo;
class FbxEmbeddedFileHandler;
class FbxErrorState;
class FbxIOSettings;
class FbxMemoryAccount;
class FbxNode;
class FbxObject;
class FbxReplacingFileSet;
class FbxObjectCountList;
class FbxObjectManager;
class FbxProgressMeter;
class FbxScene;
class FbxTakeRecord;
class FbxUnitScale;
class FbxUserStream;

// What an open reads besides the header; the importer passes its two switches.
enum FbxReaderOpenFlag : uint32_t {
    eFbxOpenPlain = 0,
    eFbxOpenParseGlobalSettings = 0x1,
    eFbxOpenParseDefinitions = 0x2,
};

class FbxFileReader {
public:
    // Where the reader reports: for a reader made for an importer, the importer's
    // own status. Both must outlive the reader.
    FbxFileReader(FbxObjectManager& manager, int32_t formatId, FbxErrorState& status);
    // Removes the temporary copy of a file object, if one was made.
    virtual ~FbxFileReader();
    FbxFileReader(const FbxFileReader&) = delete;
    FbxFileReader& operator=(const FbxFileReader&) = delete;

    // 0.0.0 and false here.
    virtual bool GetVersion(int32_t& major, int32_t& minor, int32_t& revision);
    // The reader owns the file object from here on. Here: a file object whose path
    // names an existing file is opened by that path; any other is copied into a new
    // temporary file, which is opened. False for a null object or a failed copy.
    virtual bool FileOpenOnFile(FbxOwned<FbxDiskFile> file);
    // FileOpen here; the flags are the reader's to use.
    virtual bool FileOpenWithFlags(const char* fileName, uint32_t flags);
    // False here: the stream is not borrowed.
    virtual bool FileOpenOnStream(FbxUserStream* stream, void* streamData);
    virtual bool FileOpen(const char* fileName) = 0;
    // Readers call DiscardTemporaryCopy from here.
    virtual bool FileClose() = 0;
    virtual bool IsFileOpen() = 0;
    // Fills the import options from the opened file.
    virtual bool GetReadOptions(bool parse) = 0;
    // Reads the opened file into the document.
    virtual bool Read(FbxDocument* document) = 0;
    // Reads the property block at the file's current place into the object; nothing here.
    virtual void ReadProperties(FbxObject* object);
    // False and nothing written here.
    virtual bool GetAxisInfo(FbxAxisFrame& axisFrame, FbxUnitScale& unit);
    virtual bool GetStatistics(FbxObjectCountList& statistics);
    // Time mode 0 and false here.
    virtual bool GetFrameRate(int32_t& timeMode);
    // Null here; the reader keeps ownership.
    virtual FbxDocumentInfo* GetSceneInfo();
    // The reader's take records, or null (here); the reader keeps ownership.
    virtual FbxOwningArray<FbxTakeRecord>* GetTakeInfoArray();
    // False, nothing written, until SetCameraResolution stored a record.
    virtual bool GetCameraResolution(FbxCharString& cameraName, FbxCharString& resolutionMode, double& width,
                                     double& height);
    // Not owned; null until set.
    virtual FbxIOSettings* GetIOSettings();
    virtual void SetIOSettings(FbxIOSettings* settings);
    // The five below do nothing here.
    virtual void SetProgressHandler(FbxProgressMeter* progress);
    virtual void SetMediaFolder(const char* folder);
    virtual void SetMediaHandler(FbxEmbeddedFileHandler* handler);
    // FbxFieldFile::SetMediaStage on the reader's file.
    virtual void SetMediaStage(FbxReplacingFileSet* set);
    // After a failed read: removes the media files and folders the read extracted
    // (FbxFieldFile::RemoveExtractedMedia), also once FileClose closed the file,
    // until another file is opened. Nothing here.
    virtual void RemoveExtractedMedia() noexcept;
    // The record of those media, for a caller that decides later whether they stay;
    // the reader forgets them. Empty here.
    virtual FbxMadeFiles TakeExtractedMedia() noexcept;
    // False here.
    virtual bool SupportsStreams();
    // Appends "\n    " and the name for every name that more than one node below the
    // root carries, each name once, in the order the walk first repeated it. True
    // when no name repeats.
    virtual bool ListObjectNames(FbxNode* root, FbxCharString& text);

    // The first complete record wins: once one is stored, later calls change nothing.
    void SetCameraResolution(const char* cameraName, const char* resolutionMode, double width, double height);
    // The manager holds no plug-ins, so there is nobody to tell: both do nothing.
    void NotifyPluginsPreImport(FbxScene* scene);
    void NotifyPluginsPostImport(FbxScene* scene);
    // A file names an extension plug-in this manager lacks (it holds none): the
    // manager's user notifications get the missing-extension entry and a detail
    // naming the plug-in, when the manager keeps notifications.
    void WarnMissingExtension(const char* pluginName, const char* version);

    // The caller's account the reader's field files spend from (FbxFieldFile::
    // SetMemoryAccount), set before a file is opened; not owned, null for none.
    void SetMemoryAccount(FbxMemoryAccount* account) { mMemoryAccount = account; }
    FbxMemoryAccount* GetMemoryAccount() const { return mMemoryAccount; }

    FbxErrorState& GetStatus() const { return mStatus; }
    FbxObjectManager& GetManager() const { return mManager; }
    int32_t GetFormatId() const { return mFormatId; }
    // The path of the temporary copy while one exists, else the empty text.
    const FbxCharString& TemporaryCopyPath() const { return mTemporaryCopy; }

    // Copies all of the file object, from its start, into a new temporary file named
    // with the prefix "ruradadido"; the file's path, or the empty text when it could
    // not be made or a write fell short (nothing is left behind then).
    static FbxCharString CopyToTemporaryFile(FbxDiskFile& file);

protected:
    // Deletes the temporary copy of a file object, if one was made.
    void DiscardTemporaryCopy();
    // Forgets the stored record, so the next open's resolution is stored again.
    void ResetCameraResolution() { mCameraResolution = FbxCameraResolution(); }

private:
    FbxErrorState& mStatus;
    FbxObjectManager& mManager;
    FbxCameraResolution mCameraResolution;
    int32_t mFormatId;
    FbxIOSettings* mSettings = nullptr;
    FbxMemoryAccount* mMemoryAccount = nullptr;
    FbxCharString mTemporaryCopy;
};

}  // namespace vuvuvu
