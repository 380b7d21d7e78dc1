/*
 * Supplies the answers a concrete reader inherits when it does not override an operation, and the
 * path by which a caller's file object becomes a file name. FileOpenOnFile hands the object's own
 * path, or that of a temporary copy, to the FileOpen a derived reader implements. mTemporaryCopy
 * remembers the copy until DiscardTemporaryCopy deletes it, at the latest in the destructor. The
 * camera-resolution record travels from SetCameraResolution to GetCameraResolution, guarded by its
 * valid flag.
 */
#include "vuvuvu/fileio/FbxFileReader.h"

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/base/logs/FbxUserMessages.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/internal/FbxUndoOnThrow.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/FbxObjectCountList.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxObjectCollector.h"

namespace vuvuvu {
namespace {

constexpr char kTemporaryPrefix[] = "ruradadido";
constexpr uint64_t kCopyBufferSize = 32768;

// WarnMissingExtension passes this id to both AddEntry and AddDetail, so the entry and its detail
// carry the same number.
constexpr int32_t kMissingExtensionId = 7;
constexpr int32_t kMissingExtensionLevel = 2;

}  // namespace

FbxFileReader::FbxFileReader(FbxObjectManager& manager, int32_t formatId, FbxErrorState& status)
    : mStatus(status), mManager(manager), mFormatId(formatId) {}

FbxFileReader::~FbxFileReader() {
    // The derived part is already destroyed here, so its FileClose can no longer be reached; the
    // copy is removed directly.
    DiscardTemporaryCopy();
}

bool FbxFileReader::GetVersion(int32_t& major, int32_t& minor, int32_t& revision) {
    major = minor = revision = 0;
    return false;
}

FbxCharString FbxFileReader::CopyToTemporaryFile(FbxDiskFile& file) {
    const FbxCharString path = FbxFilePath::UniqueTempName(nullptr, kTemporaryPrefix);
    // An empty path means no file was made, so there is nothing to delete.
    if (path.IsEmpty()) return {};
    // The made file goes with a refusal, which stays the caller's.
    const FbxUndoOnThrow discard([&path] { FbxDeleteFile(path.Text()); });
    bool copied = false;
    {
        // The file exists already (made private to us by its creation), so it is
        // written as it is, never created anew under a name someone could plant.
        FbxDiskFile copy;
        if (copy.Open(path.Text(), FbxOpenMode::eReadWrite, true)) {
            FbxOwnedBlock<char> buffer(static_cast<char*>(FbxAllocMemory(kCopyBufferSize)));
            // The caller may have left the file at any position, so the copy starts by going back
            // to the beginning. A failed seek skips the loop and counts as a failed copy.
            copied = file.Seek(0, FbxSeekOrigin::eBegin) == 0;
            // A 70000-byte file is copied as 32768, 32768 and 4464 bytes, and the next read
            // returns 0 and ends the loop. An empty file ends it at once with copied still true,
            // giving an empty copy. A short write makes copied false.
            while (copied) {
                const uint64_t got = file.Read(buffer.get(), kCopyBufferSize);
                if (got == 0) break;
                copied = copy.Write(buffer.get(), got) == got;
            }
            // Close stands first so that it runs even after a failed write, and a failed close
            // spoils the copy too.
            copied = copy.Close() && copied;
        }
    }
    if (copied) return path;
    FbxDeleteFile(path.Text());
    return {};
}

bool FbxFileReader::FileOpenOnFile(FbxOwned<FbxDiskFile> file) {
    if (!file) return false;
    FbxCharString path = file->OpenPath();
    if (path.IsEmpty() || !FbxFileExists(path.Text())) {
        // The earlier copy must go before mTemporaryCopy is overwritten, or its path would be lost
        // and the file left on disk. If the new copy fails, the empty path stored below means that
        // no copy exists.
        DiscardTemporaryCopy();
        path = CopyToTemporaryFile(*file);
        mTemporaryCopy = path;
    }
    // The file object is needed up to here as the source of the copy. It is released before
    // FileOpen opens the same input again by name.
    file.reset();
    return !path.IsEmpty() && FileOpen(path.Text());
}

void FbxFileReader::DiscardTemporaryCopy() {
    if (mTemporaryCopy.IsEmpty()) return;
    FbxDeleteFile(mTemporaryCopy.Text());
    // Clearing the path makes a second call do nothing, as when a reader's FileClose is followed
    // by the destructor.
    mTemporaryCopy = "";
}

bool FbxFileReader::FileOpenWithFlags(const char* fileName, uint32_t) {
    return FileOpen(fileName);
}

bool FbxFileReader::FileOpenOnStream(FbxUserStream*, void*) {
    return false;
}

void FbxFileReader::ReadProperties(FbxObject*) {}

bool FbxFileReader::GetAxisInfo(FbxAxisFrame&, FbxUnitScale&) {
    return false;
}

bool FbxFileReader::GetStatistics(FbxObjectCountList&) {
    return false;
}

bool FbxFileReader::GetFrameRate(int32_t& timeMode) {
    timeMode = 0;
    return false;
}

FbxDocumentInfo* FbxFileReader::GetSceneInfo() {
    return nullptr;
}

FbxOwningArray<FbxTakeRecord>* FbxFileReader::GetTakeInfoArray() {
    return nullptr;
}

bool FbxFileReader::GetCameraResolution(FbxCharString& cameraName, FbxCharString& resolutionMode,
                                        double& width, double& height) {
    if (!mCameraResolution.valid) return false;
    cameraName = mCameraResolution.cameraName;
    resolutionMode = mCameraResolution.resolutionMode;
    width = mCameraResolution.width;
    height = mCameraResolution.height;
    return true;
}

FbxIOSettings* FbxFileReader::GetIOSettings() {
    return mSettings;
}

void FbxFileReader::SetIOSettings(FbxIOSettings* settings) {
    mSettings = settings;
}

void FbxFileReader::SetProgressHandler(FbxProgressMeter*) {}

void FbxFileReader::SetMediaFolder(const char*) {}

void FbxFileReader::SetMediaHandler(FbxEmbeddedFileHandler*) {}

void FbxFileReader::SetMediaStage(FbxReplacingFileSet*) {}

void FbxFileReader::RemoveExtractedMedia() noexcept {}

FbxMadeFiles FbxFileReader::TakeExtractedMedia() noexcept {
    return FbxMadeFiles();
}

bool FbxFileReader::SupportsStreams() {
    return false;
}

bool FbxFileReader::ListObjectNames(FbxNode* root, FbxCharString& text) {
    FbxObjectCollector collector;
    collector.SetFlag(static_cast<int32_t>(FbxObjectCollector::Check::eNodes), true);
    const FbxDynArray<FbxObject*>& repeated = collector.Run(root);
    FbxRedBlackMap<FbxCharString, FbxNoValue> listed;
    for (const FbxObject* node : repeated) {
        // The set drops names already written: for nodes named Arm, Leg, Arm in the list, the text
        // gains Arm and Leg, each on its own indented line. An empty list leaves the text as it
        // was and returns true.
        if (!listed.Insert(FbxCharString(node->GetName())).inserted) continue;
        text.AppendText("\n    ");
        text.AppendText(node->GetName());
    }
    return repeated.IsEmpty();
}

void FbxFileReader::SetCameraResolution(const char* cameraName, const char* resolutionMode, double width,
                                        double height) {
    if (mCameraResolution.valid) return;
    mCameraResolution.cameraName = cameraName;
    mCameraResolution.resolutionMode = resolutionMode;
    mCameraResolution.width = width;
    mCameraResolution.height = height;
    // Set after the other fields, so a record interrupted by an exception while its texts are
    // stored is not handed out.
    mCameraResolution.valid = true;
}

void FbxFileReader::NotifyPluginsPreImport(FbxScene*) {}

void FbxFileReader::NotifyPluginsPostImport(FbxScene*) {}

void FbxFileReader::WarnMissingExtension(const char* pluginName, const char* version) {
    FbxUserMessages* notifications = mManager.UserNotificationStore();
    if (!notifications) return;
    notifications->AddEntry(kMissingExtensionId, "Missing FBX Plug-in Extension",
                            "An FBX extension plug-in used during the import process is missing.",
                            kMissingExtensionLevel);
    FbxCharString detail("The FBX plug-in cannot locate FBX plug-in extension ");
    detail.AppendText(pluginName);
    detail.AppendText(" version ");
    detail.AppendText(version);
    detail.AppendText(
        " that is associated with this file. The import process will continue without it, which may cause "
        "unexpected results.");
    notifications->AddDetail(kMissingExtensionId, detail);
}

}  // namespace vuvuvu
