#pragma once
// What a field file keeps while it writes: the record stack that gives each binary
// record its end offset, value count and value length once it is complete, the text
// layout state, array settings and the bytes on their way to the channel.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteBuffer.h"
#include "vuvuvu/fieldfile/internal/FbxSectionIdentity.h"

namespace vuvuvu {

// A text array's elements are a block of its field: a second array or a block of fields
// after it would take that place, and the array would read back empty.
inline constexpr char kFbxTextArrayNotAlone[] =
    "Write field error : A text field holds one array and no block besides";

struct FbxFieldWriteState {
    static constexpr int32_t kMaxLevels = 200;
    static constexpr int32_t kDefaultThreshold = 1024;

    // The record last begun at one level; start 0: none yet. The preset fields are
    // what its header already holds when it was filled in ahead (end 0: never).
    struct Level {
        uint64_t start = 0;
        uint64_t valueCount = 0;
        uint64_t valueBytes = 0;
        uint64_t presetEnd = 0;
        uint64_t presetCount = 0;
        uint64_t presetBytes = 0;
    };

    // Back to the state of a file that is not being written; settings stay.
    void Reset() {
        writingOpen = failed = nodeIdWritten = textArrayWritten = false;
        valueCounter = 0;
        recordDepth = blockDepth = column = continuationIndent = 0;
        levels[0] = Level();
    }

    bool writingOpen = false;
    // A write failed since the file was created: Close answers false.
    bool failed = false;
    bool nodeIdWritten = false;
    int32_t valueCounter = 0;
    // Text files: the open field holds an array, which must stay its only value.
    bool textArrayWritten = false;
    int32_t recordDepth = 0;
    int32_t blockDepth = 0;
    int32_t column = 0;
    int32_t continuationIndent = 0;
    bool compressArrays = false;
    int32_t compressionThreshold = kDefaultThreshold;
    int32_t compressionLevel = FbxFieldFileCodec::kDefaultLevel;
    // The creation time the open section's identity was written with.
    int32_t sectionTime[7] = {};
    Level levels[kMaxLevels];
    FbxFieldWriteBuffer output;
    FbxFieldFileCodec codec;
};

}  // namespace vuvuvu
