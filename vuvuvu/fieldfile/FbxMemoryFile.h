#pragma once
// File objects over memory, for code written against FbxDiskFile: FbxMemoryFile reads
// a caller's block; FbxMemoryWriteFile collects written bytes in a buffer of its own
// that GetMemoryBuffer hands out (the taker frees it with FbxFreeMemory).

#include <cstdint>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxMemoryFile : public FbxDiskFile {
public:
    FbxMemoryFile() = default;
    FbxMemoryFile(const void* data, int64_t size) { OpenMemory(data, size); }
    ~FbxMemoryFile() override;

    bool OpenStream(FbxUserStream* stream, void* streamData) override;
    bool Open(const char* path, FbxOpenMode mode, bool byteMode = true) override;
    bool Close() override;
    int Seek(int64_t offset, FbxSeekOrigin origin = FbxSeekOrigin::eBegin) override;
    int64_t Tell() override;
    uint64_t Read(void* buffer, uint64_t count) override;
    char* ReadLine(char* buffer, int32_t size, bool wordMode = false) override;
    // Read-only: nothing is written.
    uint64_t Write(const void* data, uint64_t count) override;
    bool Truncate(int64_t size) override;
    bool AtEnd() override;
    int64_t GetSize() override;
    void GetMemoryBuffer(void** data, uint64_t* size) override;

    // The data is borrowed, not copied. Null data fails.
    virtual bool OpenMemory(const void* data, int64_t size);

protected:
    const char* mData = nullptr;
    int64_t mSize = 0;
    int64_t mPosition = 0;
};

class FbxMemoryWriteFile : public FbxMemoryFile {
public:
    FbxMemoryWriteFile() = default;
    ~FbxMemoryWriteFile() override;

    // Takes over a block from FbxAllocMemory holding size bytes; writes grow it.
    bool OpenForWriting(void* initialBuffer, int64_t size);
    bool Close() override;
    // All the bytes, or 0 on a closed file, for null data, and when the buffer cannot
    // grow for want of memory.
    uint64_t Write(const void* data, uint64_t count) override;
    // Hands the buffer and the size to the caller, who frees the buffer from then on.
    // The file lets go of it: it stays open, empty, and a later write starts a new buffer.
    void GetMemoryBuffer(void** data, uint64_t* size) override;
    bool OpenMemory(const void* data, int64_t size) override;

private:
    // The read-out of the buffer's room (internal/FbxMemoryFileReads.h).
    friend class FbxMemoryFileReads;

    FbxOwnedBlock<char> mBuffer;
    int64_t mCapacity = 0;
};

}  // namespace vuvuvu
