#pragma once
// The chain through which a field file moves its bytes: a root channel holding the
// file object, optionally with a cipher channel (or, for the checksum pass, a CRC
// channel) on top. A channel with a parent forwards to it; the root forwards to its
// file. Ownership runs downwards only.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxUserStream;

enum class FbxChannelState : int32_t {
    eClosed = 0,
    eReading = 1,
    eStreamNoRead = 2,  // a stream opened without read access
    eWriting = 3,
};

class FbxFileChannel {
public:
    // The parent, when given, is borrowed.
    FbxFileChannel(int64_t baseOffset = 0, FbxFileChannel* parent = nullptr,
                   FbxChannelState state = FbxChannelState::eClosed);
    // The parent and whatever lies below it become this channel's.
    FbxFileChannel(int64_t baseOffset, FbxOwned<FbxFileChannel> parent, FbxChannelState state);
    virtual ~FbxFileChannel();
    FbxFileChannel(const FbxFileChannel&) = delete;
    FbxFileChannel& operator=(const FbxFileChannel&) = delete;

    virtual bool OpenStream(FbxUserStream* stream, void* streamData, const char* modeText);
    // Mode as FbxDiskFile; a cache size above 0 (in KB) reads through an FbxCachedFile.
    virtual bool Open(const char* path, FbxOpenMode mode, bool binary = true, int32_t cacheSizeKb = 0);
    virtual bool Close();
    // 0 on success.
    virtual int Seek(int64_t offset, FbxSeekOrigin origin = FbxSeekOrigin::eBegin);
    virtual int64_t Tell();
    virtual uint64_t Read(void* buffer, uint64_t size);
    virtual char* ReadLine(char* buffer, int32_t size, bool skipWhiteSpace = false);
    virtual uint64_t Write(const void* buffer, uint64_t size);
    // Both pieces, one after the other: a root channel hands them to its file in one
    // write; a channel above it sends them on one at a time.
    uint64_t WriteGathered(const void* first, uint64_t firstSize, const void* second, uint64_t secondSize);
    // That piece at a file offset, the position left where it was: a root channel hands
    // it to its file; a channel above it seeks there, writes and seeks back.
    uint64_t WriteAt(int64_t offset, const void* data, uint64_t size);
    // Writes through this channel's own Write; true when every byte was written.
    virtual bool Printf(const char* format, ...) VUVUVU_PRINTF_FORMAT(2, 3);
    virtual bool Truncate(int64_t size);
    virtual bool AtEnd();
    virtual int64_t GetSize();
    virtual void GetMemoryBuffer(void** data, uint64_t* size);

    // Uses a file object the caller already opened, without owning it.
    bool Attach(FbxDiskFile* file);
    bool RootIsOpen() const;
    int32_t RootHasError() const;
    void RootClearError();

    FbxChannelState State() const { return mState; }
    int64_t BaseOffset() const { return mBaseOffset; }
    FbxFileChannel* Parent() const { return mParent; }
    FbxDiskFile* File() const { return mFile; }

protected:
    FbxDiskFile* RootFile() const;

    int64_t mBaseOffset;
    FbxOwned<FbxFileChannel> mOwnedParent;
    FbxFileChannel* mParent;
    FbxChannelState mState;
    FbxOwned<FbxDiskFile> mOwnedFile;  // null for a file the caller attached
    FbxDiskFile* mFile = nullptr;
};

}  // namespace vuvuvu
