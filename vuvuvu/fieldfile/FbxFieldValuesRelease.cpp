// Long lists of plain numbers: loaded apart, given back once copied whole, read again
// from the file when asked for after that.

#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"

#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

namespace {

// Where a record whose own block went points meanwhile: no getter reads it, as the
// record holds no value, but the record stays binary.
const char kReleasedData[1] = {};

}  // namespace

bool FbxFieldValues::LoadsApart(int64_t count, int64_t valueBytes) {
    if (count < 2 || valueBytes < kReleaseMinBytes || valueBytes % count != 0) return false;
    const int64_t step = valueBytes / count;
    for (const char code : {'C', 'Y', 'I', 'L'})
        if (step == binary_layout::FixedValueStep(code)) return true;
    return false;
}

void FbxFieldValues::ReleaseValueBytes() {
    if (mReleased || mLost || !mData || mStride == 0 || mValueBytes < kReleaseMinBytes || mFileOffset <= 0)
        return;
    // Taken before the bytes go: what the file holds when they are read again must be
    // these very bytes, or a second read would answer other values than the first.
    const uint64_t checksum = FbxFieldFileCodec::Checksum(mData, mValueBytes);
    if (mOwnedData) {
        // Freed, not only its pages given back: the memory line counts a block until it
        // is freed. Meanwhile the record holds no value, and no getter reads a byte.
        mOwnedData.reset();
        mData = kReleasedData;
        mCount = 0;
        mReleased = true;
    } else {
        // The bytes lie in the block's buffer, writable; they are const only to the getters.
        mReleased = FbxReleaseWholePages(const_cast<char*>(mData), size_t(mValueBytes));
    }
    if (mReleased) mReleasedChecksum = checksum;
}

bool FbxFieldValues::Reload(FbxFileChannel& channel) {
    if (!mReleased) return !mLost;
    const bool ownBlock = mData == kReleasedData;
    // Taken before anything changes: a refusal leaves the record released.
    FbxOwnedBlock<char> block;
    if (ownBlock)
        block.reset(static_cast<char*>(FbxAllocMemoryInUse(size_t(mValueBytes), size_t(mValueBytes))));
    char* bytes = ownBlock ? block.get() : const_cast<char*>(mData);
    mReleased = false;
    const int64_t stood = channel.Tell();
    const bool read =
        channel.Seek(mFileOffset) == 0 && channel.Read(bytes, uint64_t(mValueBytes)) == uint64_t(mValueBytes);
    channel.Seek(stood);
    if (read && FbxFieldFileCodec::Checksum(bytes, mValueBytes) == mReleasedChecksum) {
        if (ownBlock) {
            mData = bytes;
            mOwnedData.reset(block.release());
            // A list of one type: its count is its bytes over its stride, kept meanwhile.
            mCount = mValueBytes / mStride;
        }
        return true;
    }
    // Nothing of the bytes now there is read, as of a record that failed to index.
    mCount = 0;
    mLost = true;
    return false;
}

}  // namespace vuvuvu
