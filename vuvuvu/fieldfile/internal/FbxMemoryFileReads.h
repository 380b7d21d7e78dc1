#pragma once

// Internal to the library: the room a memory write file's buffer holds beyond what
// was written. Nothing of the library asks it; the test that holds the buffer's
// growth rule reads it here, and the installed file offers no such read-out.

#include <cstdint>

#include "vuvuvu/fieldfile/FbxMemoryFile.h"

namespace vuvuvu {

class FbxMemoryFileReads {
public:
    static int64_t Capacity(const FbxMemoryWriteFile& file) { return file.mCapacity; }
};

}  // namespace vuvuvu
