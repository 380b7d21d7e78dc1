#pragma once
// What a section reader of the FBX 7 reader works on, so that its readers are free
// functions tests can drive on a fixture: the reader whose public reads and settings
// they use, its open field file, the status and the strict switch of the read, and the
// reader's read state (FbxFileReaderV7Private.h: the id maps, the dispatch cache, the
// property-record texts, the open state) for the readers that keep their own part of it.

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxFileReaderV7;
struct FbxFileReaderV7Private;

struct FbxV7SectionContext {
    FbxFileReaderV7& reader;
    FbxFieldFile& file;
    FbxErrorState& status;
    bool strict;
    // Always set in the reader's own context (SectionContext()); a test's context may
    // leave it null when the readers it drives need only the public reads.
    FbxFileReaderV7Private* state = nullptr;
};

}  // namespace vuvuvu
