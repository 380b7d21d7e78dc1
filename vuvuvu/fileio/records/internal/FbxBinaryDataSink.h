#pragma once

#include <cstdint>

#include "vuvuvu/fieldfile/FbxBinaryDataSink.h"
#include "vuvuvu/objects/FbxBlobValue.h"

namespace vuvuvu {

class FbxErrorState;
class FbxFieldFile;

// A blob property's bytes, which a file carries in chunks ("BinaryData" records),
// at most the count it declares: Begin has the count of the bytes there, so a lying
// count never makes a blob larger than the file's data.
class FbxBlobDataSink final : public FbxBinaryDataSink {
public:
    // False for a count past what a blob holds.
    bool Begin(int64_t total) override;
    // False for any other number of bytes than Begin's.
    bool Write(const void* bytes, int64_t length) override;

    const FbxBlobValue& Blob() const { return mBlob; }

private:
    int64_t mTotal = 0;
    FbxBlobValue mBlob;
};

// The open record's chunks, of which it declares `declared` bytes, into the sink
// (FbxFieldFile::ReadBinaryData): true when the sink took them. Otherwise code 1,
// "Error decoding binary data chunk." with "Cannot write data." where the sink refused
// them, "The file may be corrupted." where they are damaged.
bool FbxReadBinaryData(FbxFieldFile& file, FbxErrorState& status, FbxBinaryDataSink& sink, int64_t declared,
                       FbxDeclaredBytes rule);

}  // namespace vuvuvu
