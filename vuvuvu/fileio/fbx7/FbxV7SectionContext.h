#pragma once
// What a section reader of the FBX 7 reader works on, so that its readers are free
// functions tests can drive on a fixture: the reader whose public reads and settings
// they use, its open field file, the status and the strict switch of the read.

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;
class FbxFileReaderV7;

struct FbxV7SectionContext {
    FbxFileReaderV7& reader;
    FbxFieldFile& file;
    FbxErrorState& status;
    bool strict;
};

}  // namespace vuvuvu
