#pragma once
// FbxDiskFile with a read/write buffer: the byte source of the FBX readers. Tell and
// Seek work on logical positions that include buffered bytes. Modes 1 and 2 are
// read-only here (writes are refused with 0); modes 3 and 4 create the file.

#include <cstdint>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxCachedFile : public FbxDiskFile {
public:
    static constexpr uint64_t kDefaultBufferSize = 8192;
    static constexpr uint64_t kMaxBufferSize = 0x2000000;

    // A size of 0 means the default; sizes are clamped at open.
    explicit FbxCachedFile(uint64_t bufferSize = 0) : mBufferSize(bufferSize) {}
    ~FbxCachedFile() override;

    // Takes effect at the next Open.
    void SetBufferSize(uint64_t bytes) { mBufferSize = bytes; }
    uint64_t BufferSize() const { return mBufferSize; }

    // The byte-mode flag is ignored: the file is always opened in byte mode.
    bool Open(const char* path, FbxOpenMode mode, bool byteMode = true) override;
    // Writes out pending bytes and closes the file; false when either failed, or when
    // an earlier write-out failed.
    bool Close() override;
    int Seek(int64_t offset, FbxSeekOrigin origin = FbxSeekOrigin::eBegin) override;
    int64_t Tell() override;
    uint64_t Read(void* buffer, uint64_t count) override;
    // In word mode only carriage returns and line feeds before the word are skipped.
    char* ReadLine(char* buffer, int32_t size, bool wordMode = false) override;
    uint64_t Write(const void* data, uint64_t count) override;
    uint64_t WriteGathered(const void* first, uint64_t firstSize, const void* second,
                           uint64_t secondSize) override;
    // Through the cache, by seeking there and back.
    uint64_t WriteAt(int64_t offset, const void* data, uint64_t count) override;
    bool Truncate(int64_t size) override;
    bool AtEnd() override;
    // Logical size: the disk size, or further when buffered bytes reach beyond it.
    int64_t GetSize() override;

private:
    bool IsReadMode() const { return mMode == FbxOpenMode::eRead || mMode == FbxOpenMode::eReadWrite; }
    bool WriteOutPending();
    // Refills the buffer; false when nothing arrived.
    bool Refill();

    uint64_t mBufferSize;
    FbxOwnedBlock<unsigned char> mBuffer;  // only while open
    bool mBuffered = false;
    int64_t mCursor = 0;
    int64_t mFilled = 0;
    // Reading: the file position just after the buffered bytes. Writing: the file
    // position of the buffer's first byte.
    int64_t mFilePosition = 0;
    bool mWriteFailed = false;
    // A file opened for reading is never written through this object: its size is
    // asked of the disk once, not at every block a reader loads.
    int64_t mReadSize = -1;
};

}  // namespace vuvuvu
