/*
 * Gathers the bytes of a file being written in one memory block and passes them to a channel in
 * large writes. Start must come first, since it takes the channel's position as the file offset of
 * the block's first byte. Between calls the channel stands at that offset, so a flush needs no
 * seek. Corrections to bytes that have already left are queued and written together, after which
 * the position is restored. The first failure sticks: later writes are refused until the next
 * Start.
 */
#include "vuvuvu/fileio/fieldfile/FbxFieldWriteBuffer.h"

#include <cstring>

#include "vuvuvu/base/FbxMemory.h"
#include "vuvuvu/fileio/fieldfile/FbxFileChannel.h"

namespace vuvuvu {

void FbxFieldWriteBuffer::Start(FbxFileChannel* channel) {
    mChannel = channel;
    mStart = channel ? channel->Tell() : 0;
    mFill = 0;
    mFailed = false;
    mPatchCount = 0;
    mPlainChannel = channel && !channel->Parent();
    // The blocks outlive Stop, so a second Start reuses them.
    if (!mBytes) mBytes.reset(static_cast<char*>(FbxAllocMemory(size_t(kBytes))));
    if (!mPatches) mPatches.reset(static_cast<Pending*>(FbxAllocMemory(sizeof(Pending) * kPatches)));
}

bool FbxFieldWriteBuffer::Stop() {
    // Held bytes go out first; if that fails, the queued patches are not written.
    bool flushed = Flush() && ApplyPatches();
    mChannel = nullptr;
    return flushed;
}

bool FbxFieldWriteBuffer::Flush() {
    if (mFailed || !mChannel) return false;
    if (mFill == 0) return true;
    // Past a plain channel's own buffering too: a file's writes then start where the
    // last one ended, not at whatever the stream kept back.
    mFailed = (mPlainChannel ? mChannel->WriteGathered(mBytes.get(), uint64_t(mFill), nullptr, 0)
                             : mChannel->Write(mBytes.get(), uint64_t(mFill))) != uint64_t(mFill);
    mReached = true;
    mStart += mFill;
    mFill = 0;
    return !mFailed;
}

bool FbxFieldWriteBuffer::PutLarge(const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    if (size <= 0) return true;
    if (size < kDirectBytes) {
        // With 1,000,000 bytes held, a piece of 100,000 would pass 1,048,576, so the held bytes
        // leave first and the piece lands at index 0.
        if (mFill + size > kBytes && !Flush()) return false;
        std::memcpy(mBytes.get() + mFill, data, size_t(size));
        mFill += size;
        return true;
    }
    return WriteThrough(data, size);
}

// What is held and the piece leave in one write.
bool FbxFieldWriteBuffer::WriteThrough(const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    const uint64_t total = uint64_t(mFill + size);
    mFailed = mChannel->WriteGathered(mBytes.get(), uint64_t(mFill), data, uint64_t(size)) != total;
    mReached = true;
    mStart += int64_t(total);
    mFill = 0;
    return !mFailed;
}

bool FbxFieldWriteBuffer::PutText(const char* text) {
    return Put(text, int64_t(std::strlen(text)));
}

bool FbxFieldWriteBuffer::PatchLeft(int64_t offset, const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    if (offset >= mStart && offset + size <= mStart + mFill) {
        std::memcpy(mBytes.get() + (offset - mStart), data, size_t(size));
        return true;
    }
    // Bytes already in the file: the channel stands at the buffer's start.
    if (offset + size > mStart && !Flush()) return false;
    if (size <= kPatchBytes && (mPatchCount < kPatches || ApplyPatches())) {
        Pending& pending = mPatches.get()[mPatchCount++];
        pending.offset = offset;
        pending.size = size;
        std::memcpy(pending.bytes, data, size_t(size));
        return true;
    }
    const int64_t back = mStart;
    mReached = true;
    mFailed = mChannel->Seek(offset) != 0 || mChannel->Write(data, uint64_t(size)) != uint64_t(size) ||
              mChannel->Seek(back) != 0;
    return !mFailed;
}

bool FbxFieldWriteBuffer::ApplyPatches() {
    if (mFailed || !mChannel) return false;
    if (mPatchCount == 0) return true;
    mReached = true;
    for (int32_t k = 0; k < mPatchCount && !mFailed; ++k) {
        const Pending& pending = mPatches.get()[k];
        mFailed = mChannel->Seek(pending.offset) != 0 ||
                  mChannel->Write(pending.bytes, uint64_t(pending.size)) != uint64_t(pending.size);
    }
    mPatchCount = 0;
    // The seek comes first in the expression so that it is tried even after a failed patch.
    mFailed = mChannel->Seek(mStart) != 0 || mFailed;
    return !mFailed;
}

}  // namespace vuvuvu
