#pragma once
// Receivers of binary data that a file carries in chunks ("BinaryData" records): the
// reader announces the declared total, then hands the chunks over in order.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/objects/FbxBlobValue.h"

namespace vuvuvu {

class FbxBinaryDataSink {
public:
    virtual ~FbxBinaryDataSink() = default;
    // False refuses the data.
    virtual bool Begin(int32_t total) = 0;
    // False when the bytes cannot be taken.
    virtual bool Write(const void* bytes, int32_t length) = 0;
};

// Gathers a blob property's bytes. The declared total is only a bound: storage grows
// with the bytes that actually arrive, so a lying total cannot make it allocate.
class FbxBlobDataSink : public FbxBinaryDataSink {
public:
    // False for a negative total.
    bool Begin(int32_t total) override;
    // False when the bytes would pass the declared total.
    bool Write(const void* bytes, int32_t length) override;

    int32_t Total() const { return mTotal; }
    int32_t Received() const { return mBytes.Count(); }
    // The bytes received so far.
    FbxBlobValue TakeBlob() const;

private:
    int32_t mTotal = 0;
    FbxDynArray<uint8_t> mBytes;
};

}  // namespace vuvuvu
