#pragma once
// Enciphers everything from its base offset on, in independent 16-byte blocks. One
// block is kept in memory; blocks are written back lazily, when another block is
// written or the channel is closed, so a last partial block is stored whole.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxTwofishCipher.h"

namespace vuvuvu {

class FbxCipherFileChannel : public FbxFileChannel {
public:
    static constexpr int64_t kBlockBytes = 16;

    // The parent is borrowed, or, handed over, owned with all below it.
    FbxCipherFileChannel(const unsigned char key[16], int64_t baseOffset, FbxFileChannel* parent,
                         FbxChannelState state);
    FbxCipherFileChannel(const unsigned char key[16], int64_t baseOffset, FbxOwned<FbxFileChannel> parent,
                         FbxChannelState state);

    bool Open(const char* path, FbxOpenMode mode, bool binary = true, int32_t cacheSizeKb = 0) override;
    bool Close() override;
    int Seek(int64_t offset, FbxSeekOrigin origin = FbxSeekOrigin::eBegin) override;
    int64_t Tell() override;
    uint64_t Read(void* buffer, uint64_t size) override;
    // Whatever was read before the end is returned, terminated.
    char* ReadLine(char* buffer, int32_t size, bool skipWhiteSpace = false) override;
    uint64_t Write(const void* buffer, uint64_t size) override;
    bool Truncate(int64_t size) override;
    bool AtEnd() override;
    int64_t GetSize() override;
    void GetMemoryBuffer(void** data, uint64_t* size) override;

    int64_t LastBlock() const { return mLastBlock; }

private:
    void StartAtParent();
    enum Transfer : int32_t { kNone = 0, kRead = 1, kWritten = 3 };

    void ComputeLastBlock();
    void LoadBlock(int64_t block);
    uint64_t StoreBlock(int64_t block);

    int32_t mLastTransfer = kNone;
    int64_t mPosition;
    int64_t mCurrentBlock = -1;
    int64_t mLastTransferredBlock = -1;
    int64_t mLastBlock = -1;
    // The held block has bytes not yet stored.
    bool mDirty = false;
    unsigned char mPlain[kBlockBytes] = {};
    unsigned char mCipher[kBlockBytes] = {};
    FbxTwofishCipher mTwofish;
};

}  // namespace vuvuvu
