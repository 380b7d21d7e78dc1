/*
 * Builds a take record for each readable entry of a file's "Takes" block and works out which take
 * is current. The times and comments of a take come either from the block itself or from a
 * separate file that the take names. Old records are deleted first, then the block is walked, and
 * the current take's name goes into the settings last, once all names are known. Settings may be
 * null, in which case only the records are produced.
 */
#include "vuvuvu/fileio/fbx7/FbxTakeHeaders.h"

#include "vuvuvu/base/FbxErrorState.h"
#include "vuvuvu/base/FbxFileKind.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {
namespace {

constexpr char kOptionCurrentTake[] = "Import|AdvOptGrp|FileFormat|Fbx|Current_Take_Name";

// Reads from whichever block is current, so it serves both the take's own block and an opened take
// file.
void ReadTakeTimes(FbxFieldFile& file, FbxTakeRecord& take) {
    take.description = file.ReadStringField("Comments", "");
    file.ReadTimeSpanField("LocalTime", take.localTimeSpan.start, take.localTimeSpan.stop);
    file.ReadTimeSpanField("ReferenceTime", take.referenceTimeSpan.start, take.referenceTimeSpan.stop);
}

// The times from the take file when it opens; false when it does not.
bool ReadTakeFileTimes(const char* path, void* context, bool version7, FbxTakeRecord& take) {
    // Only a regular file: a device or a FIFO would block the read.
    if (!FbxIsRegularFile(path)) return false;
    for (const FbxRecordWidth width : {FbxRecordWidth::eNarrow, FbxRecordWidth::eWide}) {
        // Each attempt gets its own error state, so a failed open does not reach the status of the
        // main file.
        FbxErrorState takeStatus;
        FbxFieldFile takeFile(width, takeStatus);
        takeFile.SetVersion7Mode(version7);
        if (takeFile.OpenFileForRead(path, context, false, true, nullptr)) {
            ReadTakeTimes(takeFile, take);
            takeFile.Close();
            return true;
        }
        // Legacy take files get only the narrow attempt.
        if (!version7) break;
    }
    return false;
}

}  // namespace

void FbxReadTakeHeaders(FbxFieldFile& file, FbxDynArray<FbxTakeRecord*>& takes, FbxIOSettings* settings,
                        void* context, bool version7) {
    // The array holds raw pointers, so the records are deleted before the list is emptied.
    // Pointers to old records kept elsewhere are invalid after this.
    for (FbxTakeRecord* take : takes) FbxDelete(take);
    takes.Free();
    FbxCharString current;
    if (!file.OpenReadField("Takes")) {
        if (settings) settings->SetStringOption(kOptionCurrentTake, "");
        return;
    }
    bool currentFound = false;
    if (file.EnterReadBlock()) {
        current = file.ReadStringField("Current", "");
        const int32_t count = file.CountFields("Take");
        for (int32_t i = 0; i < count; ++i) {
            if (!file.OpenReadFieldAt("Take", i)) continue;
            auto* take = FbxNew<FbxTakeRecord>();
            take->name = file.ReadStringValue();
            if (file.EnterReadBlock()) {
                if (file.OpenReadField("FileName")) {
                    const FbxCharString path = file.ResolveRelativePath(file.ReadStringValue());
                    file.CloseReadField();
                    // The named take file comes first. Only if its times cannot be read, and the
                    // main file's version is above 1999, are they taken from the take's own block.
                    if (!ReadTakeFileTimes(path.Text(), context, version7, *take) &&
                        file.IsVersionAbove1999())
                        ReadTakeTimes(file, *take);
                } else {
                    ReadTakeTimes(file, *take);
                }
                file.LeaveReadBlock();
            }
            take->importedName = take->name;
            takes.Append(take);
            file.CloseReadField();
            if (current == take->name) currentFound = true;
        }
        file.LeaveReadBlock();
    }
    file.CloseReadField();
    // With "Current" set to "Walk" and takes "Run" and "Idle", the result is "Run"; with no takes
    // it is an empty name.
    if (!currentFound) current = takes.Count() > 0 ? takes[0]->name : FbxCharString();
    if (settings) settings->SetStringOption(kOptionCurrentTake, current.Text());
}

}  // namespace vuvuvu
