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
    if (!mBytes) mBytes.reset(static_cast<char*>(FbxAllocMemory(size_t(kBytes))));
}

bool FbxFieldWriteBuffer::Stop() {
    bool flushed = Flush();
    mChannel = nullptr;
    return flushed;
}

bool FbxFieldWriteBuffer::Flush() {
    if (mFailed || !mChannel) return false;
    if (mFill == 0) return true;
    mFailed = mChannel->Write(mBytes.get(), uint64_t(mFill)) != uint64_t(mFill);
    mReached = true;
    mStart += mFill;
    mFill = 0;
    return !mFailed;
}

bool FbxFieldWriteBuffer::PutLarge(const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    if (size <= 0) return true;
    if (size < kDirectBytes) {
        if (mFill + size > kBytes && !Flush()) return false;
        std::memcpy(mBytes.get() + mFill, data, size_t(size));
        mFill += size;
        return true;
    }
    if (!Flush()) return false;
    mFailed = mChannel->Write(data, uint64_t(size)) != uint64_t(size);
    mReached = true;
    mStart += size;
    return !mFailed;
}

bool FbxFieldWriteBuffer::PutText(const char* text) {
    return Put(text, int64_t(std::strlen(text)));
}

bool FbxFieldWriteBuffer::Patch(int64_t offset, const void* data, int64_t size) {
    if (mFailed || !mChannel) return false;
    if (offset >= mStart && offset + size <= mStart + mFill) {
        std::memcpy(mBytes.get() + (offset - mStart), data, size_t(size));
        return true;
    }
    // Bytes already in the file: the channel stands at the buffer's start.
    if (offset + size > mStart && !Flush()) return false;
    const int64_t back = mStart;
    mReached = true;
    mFailed = mChannel->Seek(offset) != 0 || mChannel->Write(data, uint64_t(size)) != uint64_t(size) ||
              mChannel->Seek(back) != 0;
    return !mFailed;
}

}  // namespace vuvuvu
