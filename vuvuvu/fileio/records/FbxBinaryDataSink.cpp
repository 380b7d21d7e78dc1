#include "vuvuvu/fileio/records/internal/FbxBinaryDataSink.h"

#include <climits>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace vuvuvu {

bool FbxBlobDataSink::Begin(int64_t total) {
    if (total < 0 || total > INT32_MAX) return false;
    mTotal = total;
    return true;
}

bool FbxBlobDataSink::Write(const void* bytes, int64_t length) {
    if (length != mTotal) return false;
    mBlob.AssignBytes(bytes, int32_t(length));
    return true;
}

bool FbxReadBinaryData(FbxFieldFile& file, FbxErrorState& status, FbxBinaryDataSink& sink, int64_t declared,
                       FbxDeclaredBytes rule) {
    // A blob's count, read as any number is, bounds what its receiver takes: a negative
    // one is refused as the receiver refuses it. An exact count that is none is damage.
    const bool unbounded = rule == FbxDeclaredBytes::eAtMost && declared < 0;
    FbxCharString damage;
    if (!unbounded && file.ReadBinaryData(declared, rule, sink, damage)) return true;
    status.SetCodeAndMessage(eFbxUnknownError,
                             unbounded || damage.IsEmpty()
                                 ? "Error decoding binary data chunk. Cannot write data."
                                 : "Error decoding binary data chunk. The file may be corrupted.");
    return false;
}

}  // namespace vuvuvu
