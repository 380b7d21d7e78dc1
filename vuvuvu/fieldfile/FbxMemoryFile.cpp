/*
 * Serves the disk-file calls from one block of memory, with a position kept between 0 and the
 * size. The reading class borrows its block and refuses writes, truncation and opening by path or
 * stream. The writing class shares the same data pointer, size and position, but owns the block
 * and replaces it as writes outgrow it, so the data pointer must follow the owned buffer at each
 * change. Taking the buffer out empties the file without closing it.
 */
#include "vuvuvu/fieldfile/FbxMemoryFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

namespace {

constexpr int64_t kMinimumCapacity = 256;

}  // namespace

FbxMemoryFile::~FbxMemoryFile() {
    // Virtual calls no longer reach a derived class here, and the qualified name says so: a
    // derived class frees what it owns itself.
    FbxMemoryFile::Close();
}

bool FbxMemoryFile::OpenStream(FbxUserStream*, void*) {
    return false;
}

bool FbxMemoryFile::Open(const char*, FbxOpenMode, bool) {
    return false;
}

bool FbxMemoryFile::OpenMemory(const void* data, int64_t size) {
    if (!data || size < 0) return false;
    mData = static_cast<const char*>(data);
    mSize = size;
    mPosition = 0;
    mOpen = true;
    mMode = FbxOpenMode::eRead;
    return true;
}

bool FbxMemoryFile::Close() {
    if (mOpen) {
        mData = nullptr;
        mSize = 0;
        mPosition = 0;
        mOpen = false;
        mMode = FbxOpenMode::eNone;
    }
    return true;
}

int FbxMemoryFile::Seek(int64_t offset, FbxSeekOrigin origin) {
    if (!mOpen) return -1;
    int64_t base = origin == FbxSeekOrigin::eCurrent ? mPosition : origin == FbxSeekOrigin::eEnd ? mSize : 0;
    // A sum past INT64_MAX would overflow, so it becomes the end at once. Other targets are
    // clamped: in 100 bytes, seeking -150 from the end gives 0 and +20 from the end gives 100.
    int64_t target = offset > 0 && base > INT64_MAX - offset ? mSize : base + offset;
    mPosition = std::clamp<int64_t>(target, 0, mSize);
    return 0;
}

int64_t FbxMemoryFile::Tell() {
    return mOpen ? mPosition : 0;
}

uint64_t FbxMemoryFile::Read(void* buffer, uint64_t count) {
    if (!mOpen || !buffer) return 0;
    // The position never passes the size, so the difference cannot wrap as unsigned; a count
    // beyond the end gives a short read.
    uint64_t n = std::min<uint64_t>(count, uint64_t(mSize - mPosition));
    if (n) std::memcpy(buffer, mData + mPosition, n);
    mPosition += int64_t(n);
    return n;
}

char* FbxMemoryFile::ReadLine(char* buffer, int32_t size, bool) {
    // A size below 2 has no room for a character and its terminator.
    if (!mOpen || !buffer || size < 2 || mPosition >= mSize) return nullptr;
    int32_t n = 0;
    // A line too long for the buffer comes in pieces: with size 5, "abcdef\n" gives "abcd", then
    // "ef\n".
    while (n < size - 1 && mPosition < mSize) {
        char ch = mData[mPosition++];
        buffer[n++] = ch;
        if (ch == '\n') break;
    }
    buffer[n] = '\0';
    return buffer;
}

uint64_t FbxMemoryFile::Write(const void*, uint64_t) {
    return 0;
}

bool FbxMemoryFile::Truncate(int64_t) {
    return false;
}

bool FbxMemoryFile::AtEnd() {
    return mPosition >= mSize;
}

int64_t FbxMemoryFile::GetSize() {
    return mSize;
}

void FbxMemoryFile::GetMemoryBuffer(void**, uint64_t*) {}

// A buffer nobody took is ours to free; one handed out is no longer held here.
FbxMemoryWriteFile::~FbxMemoryWriteFile() = default;

bool FbxMemoryWriteFile::OpenMemory(const void*, int64_t) {
    return false;
}

bool FbxMemoryWriteFile::OpenForWriting(void* initialBuffer, int64_t size) {
    // The qualified call is needed, since this class's own OpenMemory refuses every block.
    if (!FbxMemoryFile::OpenMemory(initialBuffer, size)) return false;
    // Resetting to the block already held would free the bytes being opened.
    if (mBuffer.get() != initialBuffer) mBuffer.reset(static_cast<char*>(initialBuffer));
    mCapacity = size;
    mMode = FbxOpenMode::eCreateReadWrite;
    return true;
}

bool FbxMemoryWriteFile::Close() {
    if (mOpen) {
        mBuffer.reset();
        mCapacity = 0;
    }
    return FbxMemoryFile::Close();
}

uint64_t FbxMemoryWriteFile::Write(const void* data, uint64_t count) {
    if (!mOpen || !data) return 0;
    if (count == 0) return 0;
    if (count > uint64_t(INT64_MAX - mPosition)) return 0;
    int64_t end = mPosition + int64_t(count);
    // From an empty file, 10 bytes make room for 256; with 256 held, an end at 300 makes 512.
    if (end > mCapacity) {
        // Geometric growth keeps many small writes linear in total.
        int64_t capacity = std::max({end, mCapacity > INT64_MAX / 2 ? end : mCapacity * 2, kMinimumCapacity});
        void* grown;
        try {
            grown = FbxReallocMemory(mBuffer.get(), uint64_t(capacity));
        } catch (const std::bad_alloc&) {
            // The old block, size and position still stand, so the file keeps what it had.
            return 0;
        }
        (void)mBuffer.release();  // moved into the grown block
        mBuffer.reset(static_cast<char*>(grown));
        mData = mBuffer.get();
        mCapacity = capacity;
    }
    std::memcpy(mBuffer.get() + mPosition, data, count);
    mPosition = end;
    // Overwriting inside the file keeps its size: 20 bytes written at 40 of 100 leave 100.
    mSize = std::max(mSize, end);
    return count;
}

void FbxMemoryWriteFile::GetMemoryBuffer(void** data, uint64_t* size) {
    if (!data || !size) return;
    // The block is the taker's now: growing or freeing it here would pull it from
    // under them, so the file starts over empty.
    *data = mBuffer.release();
    *size = uint64_t(mSize);
    mCapacity = 0;
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
}

}  // namespace vuvuvu
