/*
 * Passes file operations along a chain of channels to the root, the only one that works on a disk
 * file. A channel with a parent hands reads, writes and seeks upward, so the whole chain shares
 * one file position. The root either owns its file, created by Open or OpenStream, or borrows one
 * through Attach. Each channel keeps its own state, set from the outcome of the call it passed on.
 * Without a file, operations report failure, zero or null, except Close, which succeeds.
 */
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

#include <cstdarg>
#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxCachedFile.h"
#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

// The parent is only borrowed here and must outlive this channel.
FbxFileChannel::FbxFileChannel(int64_t baseOffset, FbxFileChannel* parent, FbxChannelState state)
    : mBaseOffset(baseOffset), mParent(parent), mState(state) {}

// Takes over the parent. mParent is read from mOwnedParent, so mOwnedParent must be declared
// before it in the class; members are initialized in declaration order.
FbxFileChannel::FbxFileChannel(int64_t baseOffset, FbxOwned<FbxFileChannel> parent, FbxChannelState state)
    : mBaseOffset(baseOffset), mOwnedParent(std::move(parent)), mParent(mOwnedParent.get()), mState(state) {}

FbxFileChannel::~FbxFileChannel() = default;

// Null when the root has neither opened nor been given a file, which is why the callers below test
// the result.
FbxDiskFile* FbxFileChannel::RootFile() const {
    const FbxFileChannel* channel = this;
    while (channel->mParent) channel = channel->mParent;
    return channel->mFile;
}

bool FbxFileChannel::RootIsOpen() const {
    FbxDiskFile* file = RootFile();
    return file && file->IsOpen();
}

// Also 0 when there is no file, so 0 alone does not show that one is open.
int32_t FbxFileChannel::RootHasError() const {
    FbxDiskFile* file = RootFile();
    return file ? file->HasError() : 0;
}

void FbxFileChannel::RootClearError() {
    if (FbxDiskFile* file = RootFile()) file->ClearError();
}

// Any 'r' in the mode text means reading, so "rb" gives eReading, while "wb" or a null text gives
// eStreamNoRead.
bool FbxFileChannel::OpenStream(FbxUserStream* stream, void* streamData, const char* modeText) {
    bool opened;
    if (mParent) {
        opened = mParent->OpenStream(stream, streamData, modeText);
    } else {
        // A file object this channel owns is reused. A borrowed one is not: a new object takes its
        // place and the borrowed file is left alone.
        if (!mOwnedFile) {
            mOwnedFile = FbxMakeOwned<FbxDiskFile>();
            mFile = mOwnedFile.get();
        }
        opened = mFile->OpenStream(stream, streamData);
    }
    if (!opened) {
        mState = FbxChannelState::eClosed;
        return false;
    }
    // The stream may arrive at any position; offsets are counted from its beginning.
    Seek(0);
    mState =
        modeText && std::strchr(modeText, 'r') ? FbxChannelState::eReading : FbxChannelState::eStreamNoRead;
    return true;
}

bool FbxFileChannel::Open(const char* path, FbxOpenMode mode, bool binary, int32_t cacheSizeKb) {
    bool opened;
    if (mParent) {
        opened = mParent->Open(path, mode, binary, cacheSizeKb);
    } else {
        // Cleared before the owned file is released, so mFile never points at a destroyed object.
        mFile = nullptr;
        mOwnedFile.reset();
        // The size comes in kilobytes: 64 asks for a cache of 65536 bytes. Zero or less opens the
        // file uncached.
        if (cacheSizeKb > 0) {
            mOwnedFile = FbxMakeOwned<FbxCachedFile>(uint64_t(cacheSizeKb) * 1024);
        } else {
            mOwnedFile = FbxMakeOwned<FbxDiskFile>();
        }
        mFile = mOwnedFile.get();
        opened = mFile->Open(path, mode, binary);
    }
    // Every mode other than eRead counts as writing once the open has succeeded.
    mState = !opened                      ? FbxChannelState::eClosed
             : mode == FbxOpenMode::eRead ? FbxChannelState::eReading
                                          : FbxChannelState::eWriting;
    return opened;
}

// Borrows the file, which the caller must keep alive while the channel uses it. The result is true
// even for null or an unopened file, so the state is what tells whether the channel can be used.
bool FbxFileChannel::Attach(FbxDiskFile* file) {
    if (mParent) {
        mParent->Attach(file);
        mState = mParent->mState;
        return true;
    }
    // Releases the channel's own file first, so the file passed in must not be that same object.
    mOwnedFile.reset();
    mFile = file;
    FbxOpenMode mode = file ? file->OpenMode() : FbxOpenMode::eNone;
    if (mode == FbxOpenMode::eRead) {
        mState = FbxChannelState::eReading;
    } else if (mode == FbxOpenMode::eCreate || mode == FbxOpenMode::eCreateReadWrite ||
               mode == FbxOpenMode::eAppend) {
        mState = FbxChannelState::eWriting;
    } else {
        mState = FbxChannelState::eClosed;
    }
    return true;
}

bool FbxFileChannel::Close() {
    bool closed = true;
    if (mParent) {
        closed = mParent->Close();
    } else if (mFile) {
        closed = mFile->Close();
    }
    // Set even when closing fails. The file object stays in place, ready for OpenStream.
    mState = FbxChannelState::eClosed;
    return closed;
}

// Zero is success. A root without a file answers -1.
int FbxFileChannel::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (mParent) return mParent->Seek(offset, origin);
    return mFile ? mFile->Seek(offset, origin) : -1;
}

int64_t FbxFileChannel::Tell() {
    if (mParent) return mParent->Tell();
    return mFile ? mFile->Tell() : 0;
}

uint64_t FbxFileChannel::Read(void* buffer, uint64_t size) {
    if (mParent) return mParent->Read(buffer, size);
    return mFile ? mFile->Read(buffer, size) : 0;
}

char* FbxFileChannel::ReadLine(char* buffer, int32_t size, bool skipWhiteSpace) {
    if (mParent) return mParent->ReadLine(buffer, size, skipWhiteSpace);
    return mFile ? mFile->ReadLine(buffer, size, skipWhiteSpace) : nullptr;
}

// Writes two blocks one after the other and returns the bytes written in total. The root's file
// takes both in one call; with a parent they go through Write, in order.
uint64_t FbxFileChannel::WriteGathered(const void* first, uint64_t firstSize, const void* second,
                                       uint64_t secondSize) {
    if (!mParent && mFile) return mFile->WriteGathered(first, firstSize, second, secondSize);
    const uint64_t written = firstSize == 0 ? 0 : Write(first, firstSize);
    // After a short first write the second is not tried, as its bytes would land in the wrong
    // place. If 60 of 100 bytes went out, the result is 60.
    if (written != firstSize || secondSize == 0) return written;
    return written + Write(second, secondSize);
}

uint64_t FbxFileChannel::WriteAt(int64_t offset, const void* data, uint64_t size) {
    if (!mParent && mFile) return mFile->WriteAt(offset, data, size);
    const int64_t back = Tell();
    if (Seek(offset) != 0) return 0;
    const uint64_t written = Write(data, size);
    // If the old position cannot be restored the result is 0 although the bytes were written,
    // because the caller's next write would go astray.
    return Seek(back) == 0 ? written : 0;
}

uint64_t FbxFileChannel::Write(const void* buffer, uint64_t size) {
    if (mParent) return mParent->Write(buffer, size);
    return mFile ? mFile->Write(buffer, size) : 0;
}

// Formats the whole text in memory, then sends it with a single Write. A format that yields no
// text counts as success.
bool FbxFileChannel::Printf(const char* format, ...) {
    if (!RootIsOpen() || !format) return false;
    va_list arguments;
    va_start(arguments, format);
    uint64_t length = 0;
    FbxOwnedBlock<char> text = FbxFormatAllocatedV(&length, format, arguments);
    va_end(arguments);
    return length == 0 || Write(text.get(), length) == length;
}

bool FbxFileChannel::Truncate(int64_t size) {
    if (mParent) return mParent->Truncate(size);
    return mFile && mFile->Truncate(size);
}

// False without a file, so a loop that waits for the end needs a check that one is open.
bool FbxFileChannel::AtEnd() {
    if (mParent) return mParent->AtEnd();
    return mFile && mFile->AtEnd();
}

int64_t FbxFileChannel::GetSize() {
    if (mParent) return mParent->GetSize();
    return mFile ? mFile->GetSize() : 0;
}

// Asks only this channel's own file, not the parent's. Without one both outputs stay untouched, so
// the caller should set them beforehand.
void FbxFileChannel::GetMemoryBuffer(void** data, uint64_t* size) {
    if (mFile) mFile->GetMemoryBuffer(data, size);
}

}  // namespace vuvuvu
