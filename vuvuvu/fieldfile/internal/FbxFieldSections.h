#pragma once
// The sections of a binary field file, found from the end: every section end carries
// a footer block with the section's length and version, followed by a fixed magic.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxFileChannel;

struct FbxFieldSection {
    int64_t start;
    int32_t version;
    // Where the section's records, null record included, must have ended: the start of
    // its footer block, or for the first section the next section's start; 0 when only
    // the file's end bounds it.
    int64_t end = 0;
};

// Fills sections in file order; the first starts at firstStart with fileVersion (or
// the version its footer names). A missing or damaged footer ends the walk and keeps
// what was found. The channel is left at the first section's start.
void FbxFindSections(FbxFileChannel& channel, int64_t firstStart, int32_t fileVersion, bool byteSwapped,
                     FbxDynArray<FbxFieldSection>& sections);

}  // namespace vuvuvu
