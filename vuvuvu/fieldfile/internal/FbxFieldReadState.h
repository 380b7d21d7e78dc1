#pragma once
// What a field file keeps while it reads: the section table, the blocks loaded and the
// one being read, the buffers of decoded arrays and the account they spend from, the text form's gathering
// state, the section password waiting to be checked, and the media extracted so far.
// The section table is the file's own: the writer adds to it as sections are written.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxEmbeddedMedia.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileTextArrays.h"
#include "vuvuvu/fieldfile/internal/FbxFieldSections.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"

namespace vuvuvu {

class FbxFolderLookup;

struct FbxFieldReadState {
    FbxFieldReadState() { scratchPool.SetAccount(&account); }
    FbxFieldReadState(const FbxFieldReadState&) = delete;
    FbxFieldReadState& operator=(const FbxFieldReadState&) = delete;

    // The threads arrays are inflated on, made when the first array is decoded ahead;
    // declared first, so it outlives every block that uses it.
    FbxTaskPool decodePool{1};
    // Buffers of decoded arrays for every block of the open file, idle ones bounded by
    // the account; declared before the blocks, which give their buffers back.
    FbxScratchPool scratchPool;
    FbxOwned<FbxFieldBlock> keptBlock;      // section 0's root, kept loaded once read
    FbxOwned<FbxFieldBlock> loadedSection;  // the root of another open section
    FbxFieldBlock* sectionRoot = nullptr;   // one of the two
    FbxFieldBlock* currentBlock = nullptr;
    FbxDynArray<FbxFieldSection> sections;
    FbxFileAccount account;
    FbxMemoryAccount* callersAccount = nullptr;  // not owned; null: the file's own
    // Values of the open file whose stored bytes could not be read: arrays that do not
    // decode, released lists the file no longer holds as they were.
    int64_t damagedValues = 0;
    // The first text value of the read that its list refused, named for the status's
    // history once the read ends (a reader may clear the status on the way); empty
    // without one. Fixed room: noting it allocates nothing.
    char refusedValue[160] = {};
    // What the values a reader reads now belong to, for that note ("property" and its
    // name); null: the field's name says it. Not owned: the reader's, while it reads them.
    const char* valuesOwnerKind = nullptr;
    const char* valuesOwner = nullptr;
    FbxFolderLookup* readContext = nullptr;  // not owned
    bool nodeIdPending = false;
    FbxDynArray<char> nodeId;  // scrambled, as stored
    FbxEmbeddedMedia media;
    bool embeddedSceneMode = false;

    int32_t depth = 0;
    FbxOwned<FbxAsciiBlockExtents> extents;
    // Text files: the gathering buffer of every block read, as large as the largest
    // block's own text, kept until the file is closed.
    FbxOwned<FbxAsciiStatement> statement;
    // Decoded text arrays, kept per block level like the occurrence buffers of binary
    // arrays: one per occurrence, freed when the level's block is left.
    FbxOwned<FbxFieldTextArrays> textArrays;
};

}  // namespace vuvuvu
