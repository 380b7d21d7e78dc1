#pragma once
// The field file an FBX reader of any generation reads through, set up once from the
// import settings: its cache size and the threads that inflate its arrays.

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldRecord.h"

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxIOSettings;

// Without settings the field file keeps its own defaults. The status is the caller's.
FbxOwned<FbxFieldFile> FbxMakeReadFieldFile(FbxRecordWidth width, FbxErrorState& status,
                                            const FbxIOSettings* settings);

}  // namespace vuvuvu
