#include "vuvuvu/fieldfile/internal/FbxFieldWriteBuffer.h"

#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

void FbxFieldWriteBuffer::Start(FbxFileChannel* channel, int64_t offsetLimit) {
    mChannel = channel;
    mStart = channel ? channel->Tell() : 0;
    mFill = 0;
    mFailed = false;
    mPatchCount = 0;
    mOffsetLimit = offsetLimit;
    mPlainChannel = channel && !channel->Parent();
    if (!mBytes) mBytes.reset(static_cast<char*>(FbxAllocMemory(size_t(kBytes))));
    if (!mPatches) mPatches.reset(static_cast<Pending*>(FbxAllocMemory(sizeof(Pending) * kPatches)));
    SetPlaceEnd();
}

bool FbxFieldWriteBuffer::Stop() {
    bool flushed = Flush() && ApplyPatches();
    mChannel = nullptr;
    SetPlaceEnd();
    return flushed;
}

bool FbxFieldWriteBuffer::Flush() {
    if (mFailed || !mChannel) return false;
    return WriteOut(mFill, nullptr, 0);
}

bool FbxFieldWriteBuffer::WriteOut(int64_t held, const void* piece, int64_t size) {
    if (mFailed || !mChannel) return false;
    const int64_t total = held + size;
    if (total == 0) return true;
    // Past a plain channel's own buffering too: a file's writes then start where the
    // last one ended, not at whatever the stream kept back.
    mFailed = mChannel->WriteGathered(mBytes.get(), uint64_t(held), piece, uint64_t(size)) != uint64_t(total);
    mReached = true;
    mStart += total;
    mFill -= held;
    if (mFill > 0) std::memmove(mBytes.get(), mBytes.get() + held, size_t(mFill));
    SetPlaceEnd();
    return !mFailed;
}

bool FbxFieldWriteBuffer::FlushFull() {
    const int64_t kept = (mStart + mFill) % kAlignBytes;
    return WriteOut(kept < mFill ? mFill - kept : mFill, nullptr, 0);
}

bool FbxFieldWriteBuffer::PutLarge(const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    if (size <= 0) return true;
    if (size < kDirectBytes) {
        if (mFill + size > kBytes && !FlushFull()) return false;
        std::memcpy(mBytes.get() + mFill, data, size_t(size));
        mFill += size;
        return true;
    }
    return WriteThrough(data, size);
}

// What is held and the piece leave in one write, up to the last kAlignBytes boundary
// the piece reaches; the rest of it is kept.
bool FbxFieldWriteBuffer::WriteThrough(const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    const int64_t kept = (mStart + mFill + size) % kAlignBytes;
    if (kept >= size) {
        // It reaches none: kept whole, as a smaller piece is.
        if (mFill + size > kBytes && !FlushFull()) return false;
        std::memcpy(mBytes.get() + mFill, data, size_t(size));
        mFill += size;
        return true;
    }
    if (!WriteOut(mFill, data, size - kept)) return false;
    std::memcpy(mBytes.get(), static_cast<const char*>(data) + (size - kept), size_t(kept));
    mFill = kept;
    return true;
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
    // Bytes that left and bytes still held: the held part is patched here.
    if (offset + size > mStart) {
        const int64_t left = mStart - offset;
        std::memcpy(mBytes.get(), static_cast<const char*>(data) + left, size_t(size - left));
        size = left;
    }
    // A plain channel writes the bytes in place at once, while the file's memory there is
    // still at hand: much cheaper than at the end. Other channels would have to seek
    // there and back, so the bytes wait.
    if (!mPlainChannel && size <= kPatchBytes && (mPatchCount < kPatches || ApplyPatches())) {
        Pending& pending = mPatches.get()[mPatchCount++];
        pending.offset = offset;
        pending.size = size;
        std::memcpy(pending.bytes, data, size_t(size));
        return true;
    }
    mReached = true;
    mFailed = !WriteAt(offset, data, size);
    SetPlaceEnd();
    return !mFailed;
}

bool FbxFieldWriteBuffer::ApplyPatches() {
    if (mFailed || !mChannel) return false;
    if (mPatchCount == 0) return true;
    mReached = true;
    for (int32_t k = 0; k < mPatchCount && !mFailed; ++k) {
        const Pending& pending = mPatches.get()[k];
        mFailed = !(mPlainChannel ? WriteAt(pending.offset, pending.bytes, pending.size)
                                  : mChannel->Seek(pending.offset) == 0 &&
                                        mChannel->Write(pending.bytes, uint64_t(pending.size)) ==
                                            uint64_t(pending.size));
    }
    mPatchCount = 0;
    if (!mPlainChannel) mFailed = mChannel->Seek(mStart) != 0 || mFailed;
    SetPlaceEnd();
    return !mFailed;
}

// A plain channel writes at the offset without moving: no seek, and the file's later
// writes go on from where they were. Enciphering and summing channels take the bytes
// at their place in the stream and are put back at the buffer's start.
bool FbxFieldWriteBuffer::WriteAt(int64_t offset, const void* data, int64_t size) {
    if (mPlainChannel) return mChannel->WriteAt(offset, data, uint64_t(size)) == uint64_t(size);
    return mChannel->Seek(offset) == 0 && mChannel->Write(data, uint64_t(size)) == uint64_t(size) &&
           mChannel->Seek(mStart) == 0;
}

}  // namespace vuvuvu
