#pragma once
// The take headers of a file's "Takes" block (name, comments, local and reference
// spans), read when a file is opened by the FBX 7 and the legacy readers alike, with
// the current take's name kept in the IO settings.

#include "vuvuvu/base/FbxDynArray.h"

namespace vuvuvu {

class FbxFieldFile;
class FbxIOSettings;
struct FbxTakeRecord;

// Replaces `takes` (records owned by the caller) from the "Takes" block of the file's
// current block and sets "Current_Take_Name" to the file's current take, or to the
// first take when no take has that name. A take file is opened only when it names a
// regular file; FBX 7 take files are read in either record width, legacy ones in the
// narrow one. `context` is handed to the take file's open.
void FbxReadTakeHeaders(FbxFieldFile& file, FbxDynArray<FbxTakeRecord*>& takes, FbxIOSettings* settings,
                        void* context, bool version7);

}  // namespace vuvuvu
