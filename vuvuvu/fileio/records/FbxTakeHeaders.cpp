/*
 * Rebuilds the take list from the "Takes" record and puts the name of the current take into the
 * settings. A take's times come from the separate file it names, opened through FbxOpenTakeFile,
 * or from the take's own block. Reads work on the file's current block, so a field or block that
 * was opened must be left before its neighbour is read.
 */
#include "vuvuvu/fileio/records/internal/FbxTakeHeaders.h"

#include <utility>

#include "vuvuvu/base/files/internal/FbxFileKind.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/internal/FbxImportOptionPaths.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

void ReadTakeTimes(FbxFieldFile& file, FbxTakeRecord& take) {
    take.description = file.ReadStringField("Comments", "");
    file.ReadTimeSpanField("LocalTime", take.localTimeSpan.start, take.localTimeSpan.stop);
    file.ReadTimeSpanField("ReferenceTime", take.referenceTimeSpan.start, take.referenceTimeSpan.stop);
}

// The times from the take file when it opens; false when it does not.
bool ReadTakeFileTimes(const char* path, void* context, bool version7, FbxTakeRecord& take) {
    // With version7 set, the narrow width is tried first and the wide one if that fails; otherwise
    // narrow is the sole try. The status is local to a try, so a failed open reaches the caller
    // just as false.
    for (const FbxRecordWidth width : {FbxRecordWidth::eNarrow, FbxRecordWidth::eWide}) {
        FbxErrorState takeStatus;
        if (FbxOwned<FbxFieldFile> takeFile = FbxOpenTakeFile(path, context, width, version7, takeStatus)) {
            ReadTakeTimes(*takeFile, take);
            takeFile->Close();
            return true;
        }
        if (!version7) break;
    }
    return false;
}

}  // namespace

void FbxReadTakeHeaders(FbxFieldFile& file, FbxOwningArray<FbxTakeRecord>& takes, FbxIOSettings* settings,
                        void* context, bool version7) {
    takes.Clear();
    FbxCharString current;
    if (!file.OpenReadField("Takes")) {
        // Emptied so that a name set before this read does not outlive the takes it belonged to.
        if (settings) settings->SetStringOption(kFbxImportCurrentTake, "");
        return;
    }
    bool currentFound = false;
    if (file.EnterReadBlock()) {
        current = file.ReadStringField("Current", "");
        const int32_t count = file.CountFields("Take");
        for (int32_t i = 0; i < count; ++i) {
            if (!file.OpenReadFieldAt("Take", i)) continue;
            FbxOwned<FbxTakeRecord> owned = FbxMakeOwned<FbxTakeRecord>();
            // The move into the array below empties `owned`; this pointer still reaches the take
            // for the name comparison after it.
            FbxTakeRecord* take = owned.get();
            take->name = file.ReadStringValue();
            if (file.EnterReadBlock()) {
                if (file.OpenReadField("FileName")) {
                    const FbxCharString path = file.ResolveRelativePath(file.ReadStringValue());
                    file.CloseReadField();
                    // The take file is tried first; the times in this block stand in only when it
                    // does not open and the version test holds. Otherwise the take keeps the
                    // values it was made with.
                    if (!ReadTakeFileTimes(path.Text(), context, version7, *take) &&
                        file.IsVersionAbove1999())
                        ReadTakeTimes(file, *take);
                } else {
                    ReadTakeTimes(file, *take);
                }
                file.LeaveReadBlock();
            }
            take->importedName = take->name;
            takes.Append(std::move(owned));
            file.CloseReadField();
            if (current == take->name) currentFound = true;
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    // A stored name that matches no take gives way to the first: with takes "A" and "B" and a
    // current "C", the option becomes "A". Without takes it becomes empty.
    if (!currentFound) current = takes.Count() > 0 ? takes[0]->name : FbxCharString();
    if (settings) settings->SetStringOption(kFbxImportCurrentTake, current.Text());
}

FbxOwned<FbxFieldFile> FbxOpenTakeFile(const char* path, void* context, FbxRecordWidth width, bool version7,
                                       FbxErrorState& status) {
    if (!FbxIsRegularFile(path)) {
        // A null path is printed as empty text, since "%s" must not be given null.
        status.SetCodeAndMessage(eFbxUnknownError, "Unable to open file '%s'", path ? path : "");
        return FbxOwned<FbxFieldFile>();
    }
    FbxOwned<FbxFieldFile> file = FbxMakeOwned<FbxFieldFile>(width, status);
    file->SetVersion7Mode(version7);
    if (!file->OpenFileForRead(path, context, false, true, nullptr)) return FbxOwned<FbxFieldFile>();
    return file;
}

}  // namespace vuvuvu
