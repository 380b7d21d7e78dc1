#pragma once
// How a file is opened and where a seek counts from. The numbers are the ones callers'
// streams and stored settings see.

#include <cstdint>

namespace vuvuvu {

enum class FbxOpenMode : int32_t {
    eNone = 0,             // not open
    eRead = 1,             // "r"
    eReadWrite = 2,        // "r+"
    eCreate = 3,           // "w"
    eCreateReadWrite = 4,  // "w+"
    eAppend = 5,           // "a"
};

// How FbxDiskFile::CreateBelow treats what is already there.
enum class FbxCreateRule : int32_t {
    eReplace = 0,    // folders below may exist; a plain file of the name is emptied and
                     // rewritten (never one with other names: a hard link elsewhere)
    eExclusive = 1,  // every folder below the trusted one, and the file, must be new
};

enum class FbxSeekOrigin : int32_t {
    eBegin = 0,
    eCurrent = 1,
    eEnd = 2,
};

}  // namespace vuvuvu
