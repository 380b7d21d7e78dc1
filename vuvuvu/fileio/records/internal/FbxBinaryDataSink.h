#pragma once

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxBlobValue.h"

namespace vuvuvu {

// Gathers a blob property's bytes, which a file carries in chunks ("BinaryData"
// records): the reader announces the declared total, then hands the chunks over in
// order. The declared total is only a bound: storage grows with the bytes that
// actually arrive, so a lying total cannot make it allocate.
class FbxBlobDataSink {
public:
    // False for a negative total.
    bool Begin(int32_t total);
    // False when the bytes would pass the declared total.
    bool Write(const void* bytes, int32_t length);

    int32_t Total() const { return mTotal; }
    int32_t Received() const { return mBytes.Count(); }
    // The bytes received so far.
    FbxBlobValue TakeBlob() const;

private:
    int32_t mTotal = 0;
    FbxDynArray<uint8_t> mBytes;
};

}  // namespace vuvuvu
