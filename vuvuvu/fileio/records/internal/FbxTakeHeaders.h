#pragma once
// The take headers of a file's "Takes" block (name, comments, local and reference
// spans), read when a file is opened by the FBX 7 and the legacy readers alike, with
// the current take's name kept in the IO settings.

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/containers/FbxOwningArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

class FbxErrorState;
class FbxIOSettings;
struct FbxTakeRecord;

// Replaces `takes` (records owned by the caller) from the "Takes" block of the file's
// current block and sets "Current_Take_Name" to the file's current take, or to the
// first take when no take has that name. A take file is opened only when it names a
// regular file; FBX 7 take files are read in either record width, legacy ones in the
// narrow one. `context` is handed to the take file's open.
void FbxReadTakeHeaders(FbxFieldFile& file, FbxOwningArray<FbxTakeRecord>& takes, FbxIOSettings* settings,
                        void* context, bool version7);

// A take file opened for reading at its first section, reporting into status; null
// when it does not open. Only a regular file is opened: a device, a FIFO or a folder
// would block or fail the read, and is reported as a missing file is, "Unable to open
// file '%s'" (code 1).
FbxOwned<FbxFieldFile> FbxOpenTakeFile(const char* path, void* context, FbxRecordWidth width, bool version7,
                                       FbxErrorState& status);

}  // namespace vuvuvu
