#include "vuvuvu/fileio/records/internal/FbxBinaryDataSink.h"

#include <cstring>

namespace vuvuvu {

bool FbxBlobDataSink::Begin(int32_t total) {
    if (total < 0) return false;
    mTotal = total;
    mBytes.Free();
    return true;
}

bool FbxBlobDataSink::Write(const void* bytes, int32_t length) {
    const int32_t offset = mBytes.Count();
    if (length < 0 || int64_t(offset) + length > mTotal) return false;
    if (length == 0) return true;
    // Doubling keeps many small chunks linear; the bound keeps it within the total.
    if (offset + length > mBytes.Capacity()) {
        const int64_t doubled = int64_t(mBytes.Capacity()) * 2;
        const int64_t wanted = doubled > offset + length ? doubled : int64_t(offset) + length;
        mBytes.Reserve(int32_t(wanted < mTotal ? wanted : mTotal));
    }
    mBytes.Resize(offset + length, true);
    std::memcpy(mBytes.Data() + offset, bytes, size_t(length));
    return true;
}

FbxBlobValue FbxBlobDataSink::TakeBlob() const {
    FbxBlobValue blob;
    blob.AssignBytes(mBytes.Data(), mBytes.Count());
    return blob;
}

}  // namespace vuvuvu
