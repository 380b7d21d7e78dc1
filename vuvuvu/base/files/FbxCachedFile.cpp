/*
 * Puts one memory block between callers and the disk file, used as a read window or as a store of
 * pending writes, depending on the open mode. When reading, the block is refilled as the cursor
 * runs out, and mBuffered tells whether the window is valid. When writing, bytes gather until the
 * block is full or a seek, read or close needs them on disk. Logical positions follow from
 * mFilePosition, mFilled and mCursor, so code that moves the disk file must keep these in step.
 */
#include "vuvuvu/base/files/FbxCachedFile.h"

#include <cctype>
#include <cstring>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

// Closes here, while mBuffer still exists; once the base destructor runs, the pending bytes would
// be gone. The result is dropped, so a caller that must know of a failed write has to call Close
// itself.
FbxCachedFile::~FbxCachedFile() {
    FbxCachedFile::Close();
}

bool FbxCachedFile::Open(const char* path, FbxOpenMode mode, bool) {
    if (mOpen) return false;
    bool opened = false;
    if (mode == FbxOpenMode::eRead || mode == FbxOpenMode::eReadWrite) {
        opened = FbxDiskFile::Open(path, FbxOpenMode::eRead, true);
    } else if (mode == FbxOpenMode::eCreate || mode == FbxOpenMode::eCreateReadWrite) {
        opened = FbxDiskFile::Open(path, mode, true);
    }
    if (!opened) return false;
    if (mBufferSize == 0) mBufferSize = kDefaultBufferSize;
    if (mBufferSize > kMaxBufferSize) mBufferSize = kMaxBufferSize;
    // The buffer here does all the buffering; a second stdio buffer would only copy twice.
    std::setvbuf(mFile, nullptr, _IONBF, 0);
    mBuffer.reset(static_cast<unsigned char*>(FbxAllocZeroed(1, mBufferSize)));
    mCursor = 0;
    mFilled = 0;
    mFilePosition = 0;
    mWriteFailed = false;
    mReadSize = -1;
    mBuffered = !IsReadMode();
    return true;
}

// The block counts as empty afterwards even if the disk took only part of it, so mWriteFailed
// keeps the failure for Close to report. With nothing pending it succeeds at once.
bool FbxCachedFile::WriteOutPending() {
    bool complete = true;
    if (mFilled > 0) {
        uint64_t written = FbxDiskFile::Write(mBuffer.get(), static_cast<uint64_t>(mFilled));
        mFilePosition += static_cast<int64_t>(written);
        complete = written == static_cast<uint64_t>(mFilled);
        if (!complete) mWriteFailed = true;
    }
    mCursor = 0;
    mFilled = 0;
    return complete;
}

bool FbxCachedFile::Close() {
    if (!mOpen) return true;
    if (!mBuffer) return FbxDiskFile::Close();
    bool complete = IsReadMode() || WriteOutPending();
    // A failure from an earlier write-out counts too, and must be read before the flag is reset
    // below.
    complete = complete && !mWriteFailed;
    mBuffer.reset();
    mBuffered = false;
    mCursor = 0;
    mFilled = 0;
    mFilePosition = 0;
    mWriteFailed = false;
    // Closing writes out what stdio still holds; a failure there is a failed close too.
    bool closed = FbxDiskFile::Close();
    return complete && closed;
}

int64_t FbxCachedFile::Tell() {
    if (!mOpen) return 0;
    if (!mBuffer) return FbxDiskFile::Tell();
    // After a first fill of 8192 bytes with 100 consumed, this gives 8192 - 8192 + 100 = 100.
    // Without a valid window mFilled may be stale, so mFilePosition alone is the answer.
    if (IsReadMode()) return mBuffered ? mFilePosition - mFilled + mCursor : mFilePosition;
    return mFilePosition + mCursor;
}

int FbxCachedFile::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (!mOpen) return -1;
    if (!mBuffer) return FbxDiskFile::Seek(offset, origin);
    if (origin == FbxSeekOrigin::eCurrent) {
        offset += Tell();
        origin = FbxSeekOrigin::eBegin;
    }
    if (origin == FbxSeekOrigin::eEnd) {
        bool complete = true;
        if (IsReadMode()) {
            mBuffered = false;
        } else {
            // Pending bytes may lengthen the file, so they go out before its end is sought.
            complete = WriteOutPending();
        }
        mCursor = 0;
        mFilled = 0;
        int result = FbxDiskFile::Seek(offset, FbxSeekOrigin::eEnd);
        mFilePosition = FbxDiskFile::Tell();
        return complete ? result : -1;
    }
    if (IsReadMode()) {
        int64_t windowStart = mFilePosition - mFilled;
        // With 16384 bytes read and a window of 8192, offsets 8192 to 16383 only move the cursor:
        // 10000 gives 1808.
        if (mBuffered && offset >= windowStart && offset < mFilePosition) {
            mCursor = offset - windowStart;
            return 0;
        }
        mBuffered = false;
        mFilled = 0;
        mCursor = 0;
        int result = FbxDiskFile::Seek(offset);
        mFilePosition = result == 0 ? offset : FbxDiskFile::Tell();
        return result;
    }
    // The end of the pending bytes is included, since writing may continue there. mFilled stays as
    // it is, so moving back loses none of them.
    if (offset >= mFilePosition && offset <= mFilePosition + mFilled) {
        mCursor = offset - mFilePosition;
        return 0;
    }
    bool complete = WriteOutPending();
    int result = FbxDiskFile::Seek(offset);
    mFilePosition = result == 0 ? offset : FbxDiskFile::Tell();
    return complete ? result : -1;
}

// Callers must be done with the old window, as its bytes are overwritten. When nothing arrives,
// the fields keep their values and mBuffered stays false, as the callers set it.
bool FbxCachedFile::Refill() {
    uint64_t arrived = FbxDiskFile::Read(mBuffer.get(), mBufferSize);
    if (arrived == 0) return false;
    mFilePosition += static_cast<int64_t>(arrived);
    mFilled = static_cast<int64_t>(arrived);
    mCursor = 0;
    mBuffered = true;
    return true;
}

uint64_t FbxCachedFile::Read(void* buffer, uint64_t count) {
    if (!mOpen || !buffer || count == 0) return 0;
    if (!mBuffer) return FbxDiskFile::Read(buffer, count);
    auto* destination = static_cast<unsigned char*>(buffer);
    if (!IsReadMode()) {
        // Reading a file being written: pending bytes go out first, then the disk
        // file is read where the logical position is.
        int64_t position = Tell();
        // With 100 bytes pending and the cursor at 40, writing them out leaves the disk file 60
        // bytes too far, so it is sought back to the logical position.
        if (!WriteOutPending() || FbxDiskFile::Seek(position) != 0) return 0;
        uint64_t got = FbxDiskFile::Read(destination, count);
        mFilePosition = position + static_cast<int64_t>(got);
        return got;
    }
    uint64_t copied = 0;
    for (;;) {
        if (mBuffered) {
            uint64_t available = static_cast<uint64_t>(mFilled - mCursor);
            uint64_t wanted = count - copied;
            if (available >= wanted) {
                std::memcpy(destination + copied, mBuffer.get() + mCursor, wanted);
                mCursor += static_cast<int64_t>(wanted);
                return count;
            }
            std::memcpy(destination + copied, mBuffer.get() + mCursor, available);
            copied += available;
            mCursor = mFilled;
            mBuffered = false;
        }
        if (FbxDiskFile::AtEnd()) return copied;
        uint64_t remaining = count - copied;
        // A remainder of at least a block skips the window. With 8192-byte blocks and 1000 bytes
        // left, a read of 20000 copies 1000 and fetches 19000 directly, while a read of 5000
        // refills and copies 4000 from the new window.
        if (remaining >= mBufferSize) {
            uint64_t got = FbxDiskFile::Read(destination + copied, remaining);
            mFilePosition += static_cast<int64_t>(got);
            return copied + got;
        }
        if (!Refill()) return copied;
    }
}

char* FbxCachedFile::ReadLine(char* buffer, int32_t size, bool wordMode) {
    if (!mOpen || !buffer || size < 1) return nullptr;
    if (!mBuffer) return FbxDiskFile::ReadLine(buffer, size, wordMode);
    if (!IsReadMode()) {
        int64_t position = Tell();
        if (!WriteOutPending() || FbxDiskFile::Seek(position) != 0) return nullptr;
        char* line = FbxDiskFile::ReadLine(buffer, size, wordMode);
        mFilePosition = FbxDiskFile::Tell();
        return line;
    }
    // 1: a byte is at the cursor; 0: end of file; -1: a read error.
    auto peek = [this]() -> int {
        if (mBuffered && mCursor < mFilled) return 1;
        mBuffered = false;
        if (FbxDiskFile::AtEnd()) return 0;
        if (Refill()) return 1;
        return FbxDiskFile::AtEnd() ? 0 : -1;
    };
    const int32_t limit = size - 1;
    int32_t stored = 0;
    bool reachedEnd = false;
    while (stored < limit) {
        int state = peek();
        if (state < 0) return nullptr;
        if (state == 0) {
            reachedEnd = true;
            break;
        }
        unsigned char byte = mBuffer.get()[mCursor];
        if (wordMode) {
            if (stored == 0 && (byte == '\r' || byte == '\n')) {
                ++mCursor;
                continue;
            }
            // The blank that ends a word is not consumed, and the next call stores it as its first
            // byte unless it is a line break: "ab cd" gives "ab", then " cd".
            if (stored > 0 && std::isspace(byte)) break;
            ++mCursor;
            buffer[stored++] = static_cast<char>(byte);
            continue;
        }
        ++mCursor;
        buffer[stored++] = static_cast<char>(byte);
        if (byte == '\n') break;
        if (byte == '\r') {
            // The line feed of a pair may lie in the next block, so it is looked for through peek,
            // which refills. When there is no room for it, it stays for the next call.
            if (stored < limit) {
                state = peek();
                if (state < 0) return nullptr;
                if (state > 0 && mBuffer.get()[mCursor] == '\n') {
                    ++mCursor;
                    buffer[stored++] = '\n';
                }
            }
            break;
        }
    }
    buffer[stored] = '\0';
    if (stored == 0 && reachedEnd) return nullptr;
    return buffer;
}

// Through the cache, like every other write.
uint64_t FbxCachedFile::WriteGathered(const void* first, uint64_t firstSize, const void* second,
                                      uint64_t secondSize) {
    const uint64_t written = firstSize == 0 ? 0 : Write(first, firstSize);
    if (written != firstSize || secondSize == 0) return written;
    return written + Write(second, secondSize);
}

// Fills the block, writes it out when full, then buffers the rest or, from a whole block up, hands
// it to the disk directly. With 8192-byte blocks and the cursor at 8000, writing 500 bytes stores
// 192, writes out the block and keeps 308 at its start.
uint64_t FbxCachedFile::Write(const void* data, uint64_t count) {
    if (!mOpen || !data || count == 0) return 0;
    if (!mBuffer) return FbxDiskFile::Write(data, count);
    if (IsReadMode()) return 0;
    const auto* source = static_cast<const unsigned char*>(data);
    const int64_t bufferSize = static_cast<int64_t>(mBufferSize);
    uint64_t copied = 0;
    if (count < mBufferSize || mFilled > 0) {
        uint64_t room = static_cast<uint64_t>(bufferSize - mCursor);
        copied = count < room ? count : room;
        std::memcpy(mBuffer.get() + mCursor, source, copied);
        mCursor += static_cast<int64_t>(copied);
        // After a seek back the cursor is inside the pending bytes: overwriting 10 bytes at 40 of
        // 100 must leave mFilled at 100.
        if (mFilled < mCursor) mFilled = mCursor;
    }
    uint64_t remaining = count - copied;
    if (remaining == 0) return count;
    if (mCursor == bufferSize && !WriteOutPending()) return 0;
    if (remaining < mBufferSize) {
        std::memcpy(mBuffer.get(), source + copied, remaining);
        mCursor = static_cast<int64_t>(remaining);
        mFilled = mCursor;
        return count;
    }
    uint64_t written = FbxDiskFile::Write(source + copied, remaining);
    mFilePosition += static_cast<int64_t>(written);
    if (written != remaining) mWriteFailed = true;
    return copied + written;
}

uint64_t FbxCachedFile::WriteAt(int64_t offset, const void* data, uint64_t count) {
    return WriteAtBySeeking(offset, data, count);
}

bool FbxCachedFile::Truncate(int64_t size) {
    if (!mBuffer) return FbxDiskFile::Truncate(size);
    return false;
}

bool FbxCachedFile::AtEnd() {
    if (!mOpen) return false;
    if (!mBuffer) return FbxDiskFile::AtEnd();
    // The disk file can be at its end while the window still has unread bytes, so both must be
    // exhausted.
    if (mBuffered && IsReadMode()) return mCursor >= mFilled && FbxDiskFile::AtEnd();
    return FbxDiskFile::AtEnd();
}

int64_t FbxCachedFile::GetSize() {
    if (!mOpen) return 0;
    if (!mBuffer) return FbxDiskFile::GetSize();
    if (IsReadMode() && mReadSize >= 0) return mReadSize;
    // The disk position is part of the buffer state, so it is put back exactly.
    int64_t diskPosition = FbxDiskFile::Tell();
    bool atEnd = FbxDiskFile::AtEnd();
    if (FbxDiskFile::Seek(0, FbxSeekOrigin::eEnd) != 0) return 0;
    int64_t size = FbxDiskFile::Tell();
    FbxDiskFile::Seek(diskPosition);
    if (atEnd) {
        // Keep the end-of-file indicator the reads rely on.
        unsigned char probe;
        // The seek back clears the indicator; reading at the end finds no byte and sets it again.
        FbxDiskFile::Read(&probe, 1);
    }
    // With 8192 bytes on disk and 100 pending behind them, the size is 8292.
    if (!IsReadMode() && mFilePosition + mFilled > size) size = mFilePosition + mFilled;
    if (IsReadMode()) mReadSize = size;
    return size;
}

}  // namespace vuvuvu
