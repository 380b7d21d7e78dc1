/*
 * Enciphers what is written to a parent channel and deciphers what is read from it, one Twofish
 * block at a time. Read and Write share one deciphered block, mPlain: they split a request at
 * block edges, and moving to another block first stores the held one if it is dirty. Each block is
 * ciphered on its own, so one can be reached without deciphering those before it. The parent
 * receives whole blocks only, and Close stores the block still dirty at the end.
 */
#include "vuvuvu/fieldfile/internal/FbxCipherFileChannel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace vuvuvu {

FbxCipherFileChannel::FbxCipherFileChannel(const unsigned char key[16], int64_t baseOffset,
                                           FbxFileChannel* parent, FbxChannelState state)
    : FbxFileChannel(baseOffset, parent, state), mPosition(baseOffset), mTwofish(key) {
    StartAtParent();
}

FbxCipherFileChannel::FbxCipherFileChannel(const unsigned char key[16], int64_t baseOffset,
                                           FbxOwned<FbxFileChannel> parent, FbxChannelState state)
    : FbxFileChannel(baseOffset, std::move(parent), state), mPosition(baseOffset), mTwofish(key) {
    StartAtParent();
}

// Lets the channel start in the middle of a parent that is already open, at the parent's current
// position. With a closed state or parent, Open sets the position and the last block instead.
void FbxCipherFileChannel::StartAtParent() {
    if (mState != FbxChannelState::eClosed && mParent && mParent->RootIsOpen()) {
        mPosition = mParent->Tell();
        ComputeLastBlock();
    }
}

void FbxCipherFileChannel::ComputeLastBlock() {
    int64_t kept = mParent->Tell();
    mParent->Seek(0, FbxSeekOrigin::eEnd);
    int64_t size = mParent->Tell();
    // Index of the last block holding any byte, or -1 when nothing follows the base. With 16-byte
    // blocks, 40 bytes after the base give (40 - 1) / 16 = 2, a short third block; 32 bytes give
    // 1, where dividing without the - 1 would count a block that is not there.
    mLastBlock = size <= mBaseOffset ? -1 : (size - 1 - mBaseOffset) / kBlockBytes;
    mParent->Seek(kept);
}

void FbxCipherFileChannel::LoadBlock(int64_t block) {
    // A block past the end has nothing to decipher, so it starts as plain zeros; a partial write
    // into it then leaves zeros around the new bytes.
    if (block > mLastBlock) {
        std::memset(mPlain, 0, sizeof mPlain);
        return;
    }
    bool sequential = mLastTransfer == kRead && mLastTransferredBlock == block - 1;
    if (!sequential) mParent->Seek(mBaseOffset + block * kBlockBytes);
    // A short last block in the parent deciphers from zero-filled bytes, not stale ones.
    std::memset(mCipher, 0, sizeof mCipher);
    mParent->Read(mCipher, kBlockBytes);
    mLastTransferredBlock = block;
    mLastTransfer = kRead;
    mTwofish.DecryptBlock(mCipher, mPlain);
}

uint64_t FbxCipherFileChannel::StoreBlock(int64_t block) {
    mTwofish.EncryptBlock(mPlain, mCipher);
    bool sequential = mLastTransfer == kWritten && mLastTransferredBlock == block - 1;
    if (!sequential) mParent->Seek(mBaseOffset + block * kBlockBytes);
    uint64_t written = mParent->Write(mCipher, kBlockBytes);
    // Only a whole block written clears mDirty and moves mLastBlock on; after a short write the
    // bytes still count as unstored.
    if (written == uint64_t(kBlockBytes)) {
        mLastTransferredBlock = block;
        mLastTransfer = kWritten;
        mLastBlock = std::max(mLastBlock, block);
        mDirty = false;
    }
    return written;
}

bool FbxCipherFileChannel::Open(const char* path, FbxOpenMode mode, bool binary, int32_t cacheSizeKb) {
    mPosition = mBaseOffset;
    // A block index kept from an earlier file would let Read answer from the old mPlain without
    // loading anything.
    mCurrentBlock = -1;
    mLastTransferredBlock = -1;
    mLastTransfer = kNone;
    mDirty = false;
    // Partial blocks are read back before they are rewritten, so writing needs reading too.
    FbxOpenMode parentMode = mode == FbxOpenMode::eRead ? FbxOpenMode::eRead : FbxOpenMode::eCreateReadWrite;
    if (!FbxFileChannel::Open(path, parentMode, binary, cacheSizeKb)) {
        mLastBlock = -1;
        return false;
    }
    // Close stores the last dirty block only in the eWriting state, so the state follows the mode
    // asked for, not the read-write mode the parent was given.
    mState = mode == FbxOpenMode::eRead ? FbxChannelState::eReading : FbxChannelState::eWriting;
    ComputeLastBlock();
    mParent->Seek(mBaseOffset);
    return true;
}

bool FbxCipherFileChannel::Close() {
    // A last block that could not be stored leaves the file short: closing fails.
    bool stored = true;
    if (mState == FbxChannelState::eWriting && mDirty && mCurrentBlock >= 0) {
        stored = StoreBlock(mCurrentBlock) == uint64_t(kBlockBytes);
    }
    mCurrentBlock = -1;
    mDirty = false;
    // The base Close stands first in the condition so that it runs even when the last block could
    // not be stored.
    return FbxFileChannel::Close() && stored;
}

// Offsets are the parent's own and include mBaseOffset, so the first ciphered byte is at
// mBaseOffset, not at 0. The block held in mPlain stays, dirty or not, until Read or Write enters
// another one.
int FbxCipherFileChannel::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (!mParent || !RootIsOpen()) return 0;
    if (origin == FbxSeekOrigin::eCurrent) {
        offset += mPosition;
    } else if (origin == FbxSeekOrigin::eEnd) {
        mParent->Seek(0, FbxSeekOrigin::eEnd);
        offset += mParent->Tell();
    }
    // An error left by an earlier call would otherwise be taken for a failure of this seek and
    // keep mPosition from moving.
    RootClearError();
    int moved = mParent->Seek(offset);
    mLastTransferredBlock = -1;
    int error = moved != 0 ? moved : RootHasError();
    if (error == 0) mPosition = offset;
    return error;
}

int64_t FbxCipherFileChannel::Tell() {
    if (!mParent || !RootIsOpen()) return 0;
    if (mParent->Tell() == -1) return -1;
    return mPosition;
}

uint64_t FbxCipherFileChannel::Read(void* buffer, uint64_t size) {
    if (!buffer || size == 0 || !mParent) return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    uint64_t copied = 0;
    while (copied < size && mPosition >= mBaseOffset) {
        // With base 100, 16-byte blocks and position 135, the block is 35 / 16 = 2 and the offset
        // in it 3, so at most 13 bytes are copied before the next block is needed.
        int64_t block = (mPosition - mBaseOffset) / kBlockBytes;
        int64_t offset = mPosition - (mBaseOffset + block * kBlockBytes);
        uint64_t piece = std::min<uint64_t>(size - copied, uint64_t(kBlockBytes - offset));
        if (block > mLastBlock) break;
        if (block != mCurrentBlock) {
            // Leaving a block with unstored bytes would lose them.
            if (mDirty && mCurrentBlock >= 0) StoreBlock(mCurrentBlock);
            LoadBlock(block);
            mCurrentBlock = block;
        }
        std::memcpy(out + copied, mPlain + offset, piece);
        copied += piece;
        mPosition += int64_t(piece);
    }
    return copied;
}

uint64_t FbxCipherFileChannel::Write(const void* buffer, uint64_t size) {
    if (!buffer || size == 0 || !mParent) return 0;
    auto* in = static_cast<const unsigned char*>(buffer);
    uint64_t taken = 0;
    while (taken < size && mPosition >= mBaseOffset) {
        int64_t block = (mPosition - mBaseOffset) / kBlockBytes;
        int64_t offset = mPosition - (mBaseOffset + block * kBlockBytes);
        uint64_t piece = std::min<uint64_t>(size - taken, uint64_t(kBlockBytes - offset));
        if (block != mCurrentBlock) {
            if (mDirty && mCurrentBlock >= 0) StoreBlock(mCurrentBlock);
            // A block that is overwritten whole needs no load. Writing 20 bytes at the base with
            // 16-byte blocks fills block 0 without one, then loads block 1 so that its other 12
            // bytes are kept.
            if (offset != 0 || piece != uint64_t(kBlockBytes)) LoadBlock(block);
            mCurrentBlock = block;
        }
        std::memcpy(mPlain + offset, in + taken, piece);
        mDirty = true;
        taken += piece;
        mPosition += int64_t(piece);
    }
    return taken;
}

// Goes through Read a byte at a time, which mostly copies from the held block. The newline is kept
// and the text always terminated: size 4 on "abcdef" gives "abc", and the next call goes on at
// "d". Null means that no byte could be read.
char* FbxCipherFileChannel::ReadLine(char* buffer, int32_t size, bool) {
    if (!buffer || size <= 0) return nullptr;
    if (size == 1) {
        buffer[0] = '\0';
        return buffer;
    }
    int32_t n = 0;
    while (n < size - 1) {
        char ch;
        if (Read(&ch, 1) != 1) break;
        buffer[n++] = ch;
        if (ch == '\n') break;
    }
    buffer[n] = '\0';
    return n > 0 ? buffer : nullptr;
}

bool FbxCipherFileChannel::Truncate(int64_t) {
    return false;
}

bool FbxCipherFileChannel::AtEnd() {
    return false;
}

int64_t FbxCipherFileChannel::GetSize() {
    return 0;
}

void FbxCipherFileChannel::GetMemoryBuffer(void**, uint64_t*) {}

}  // namespace vuvuvu
