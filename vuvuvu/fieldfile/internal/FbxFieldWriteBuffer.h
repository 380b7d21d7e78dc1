#pragma once
// Bytes on their way into a field file being written. Records are written with zero
// length fields that are filled in once the record is complete; most records are
// short, so their header still lies in this buffer when it is patched and no seek
// reaches the file. Large pieces go to the channel directly, and so do arrays from a
// modest size on when the channel writes bytes as they are: those leave straight from
// the caller's memory, up to the last kAlignBytes boundary of the file they reach; only
// the rest of them is copied here.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"

namespace vuvuvu {

class FbxFileChannel;

class FbxFieldWriteBuffer : public FbxByteSink {
public:
    // Large enough that a scene's small records leave in few writes; pieces from
    // kDirectBytes on are not copied but written as they are.
    static constexpr int64_t kBytes = 1 << 20;
    static constexpr int64_t kDirectBytes = 1 << 19;
    static constexpr int64_t kSmallBytes = 64;
    static constexpr int32_t kPatches = 256;
    static constexpr int64_t kPatchBytes = 24;
    // Arrays from this size on leave without a copy; smaller ones share a write with the
    // records around them.
    static constexpr int64_t kArrayDirectBytes = 1 << 15;
    // Writes, but for the last, end on a boundary of this many bytes of the file, so each
    // starts on one too: the system then keeps the file's bytes in a few large blocks of
    // memory rather than in many small ones, which costs notably less to fill and to
    // free again than the bytes' copying itself.
    static constexpr int64_t kAlignBytes = 1 << 16;

    // Writing starts at the channel's current position; the file holds no offset beyond
    // offsetLimit (its record fields are that narrow).
    void Start(FbxFileChannel* channel, int64_t offsetLimit);
    // Writes out what is held and the patches kept back, then lets go of the channel.
    bool Stop();

    // False once any write failed; nothing more reaches the channel then.
    bool Put(const void* data, int64_t size) {
        // Most pieces are a few bytes of a small record: copied here, nothing more.
        if (size > 0 && size <= kSmallBytes && mFill + size <= kBytes && !mFailed) {
            CopySmall(mBytes.get() + mFill, static_cast<const char*>(data), size);
            mFill += size;
            return true;
        }
        return PutLarge(data, size);
    }
    // Room for that many bytes in the buffer, to build a small piece in place; null
    // when there is none (then the piece is put).
    char* Reserve(int64_t size) {
        if (mFailed || mFill + size > kBytes) return nullptr;
        char* at = mBytes.get() + mFill;
        mFill += size;
        return at;
    }
    // Room for a small piece, taken at once, when it fits both the buffer and the file's
    // offsets and nothing waits to be looked at (a failed write, bytes that reached the
    // channel since the last TakeReached); null otherwise. One comparison: the writer's
    // hot path for values and record headers.
    char* Place(int64_t size) {
        if (mFill + size > mPlaceEnd) return nullptr;
        char* at = mBytes.get() + mFill;
        mFill += size;
        return at;
    }
    // Whether Place can give room at all.
    bool Placing() const { return mPlaceEnd >= 0; }
    // The held byte at a file offset, for Holds(offset) offsets below Tell().
    char* HeldAt(int64_t offset) { return mBytes.get() + (offset - mStart); }
    // Array data: put as it is, or written straight through when PassesArray says so.
    bool PutArray(const void* data, int64_t size) {
        return PassesArray(size) ? WriteThrough(data, size) : Put(data, size);
    }
    // Whether an array of that many bytes goes to the channel without a copy: only
    // into a channel that neither enciphers nor sums what it is given.
    bool PassesArray(int64_t size) const { return mPlainChannel && size >= kArrayDirectBytes; }
    // Whether the byte at that file offset is still held, so patching it costs no seek.
    bool Holds(int64_t offset) const { return offset >= mStart; }
    bool PutText(const char* text);
    // Overwrites bytes already put, at a file offset below Tell(). Bytes that already
    // left a plain channel are written in place at once, without a seek; through other
    // channels they are patched when writing stops (or when kPatches are waiting): a
    // seek in between would break the file's writes at odd offsets from then on.
    bool Patch(int64_t offset, const void* data, int64_t size) {
        // Mostly a record completed while its header is still held here.
        if (!mFailed && mChannel && offset >= mStart && offset + size <= mStart + mFill) {
            Copy(mBytes.get() + (offset - mStart), data, size);
            return true;
        }
        return PatchLeft(offset, data, size);
    }
    bool Flush();
    // The file offset of the next byte put.
    int64_t Tell() const { return mStart + mFill; }
    bool Failed() const { return mFailed; }
    // Whether bytes reached the channel since the last call: only then can the file
    // have met an error.
    bool TakeReached() {
        bool reached = mReached;
        mReached = false;
        if (reached) SetPlaceEnd();
        return reached;
    }
    bool Active() const { return mChannel != nullptr; }

    int64_t Write(const void* data, int64_t size) override { return Put(data, size) ? size : 0; }

    // For pieces built in reserved room: short ones without a call to the library.
    static void Copy(char* to, const void* from, int64_t size) {
        if (size > kSmallBytes) {
            std::memcpy(to, from, size_t(size));
        } else if (size > 0) {
            CopySmall(to, static_cast<const char*>(from), size);
        }
    }

private:
    // 1 to kSmallBytes bytes as two overlapping moves of a fixed size: a call to the
    // library's memcpy costs more than these pieces themselves.
    static void CopySmall(char* to, const char* from, int64_t size) {
        if (size >= 16) {
            if (size <= 32) {
                std::memcpy(to, from, 16);
                std::memcpy(to + size - 16, from + size - 16, 16);
            } else {
                std::memcpy(to, from, 32);
                std::memcpy(to + size - 32, from + size - 32, 32);
            }
        } else if (size >= 8) {
            std::memcpy(to, from, 8);
            std::memcpy(to + size - 8, from + size - 8, 8);
        } else if (size >= 4) {
            std::memcpy(to, from, 4);
            std::memcpy(to + size - 4, from + size - 4, 4);
        } else {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }

    bool PutLarge(const void* data, int64_t size);
    // Writes out the first `held` bytes held and then `size` bytes of the piece in one
    // write; keeps the held bytes after them.
    bool WriteOut(int64_t held, const void* piece, int64_t size);
    // Makes room in a full buffer: writes out what is held up to the file's last
    // kAlignBytes boundary.
    bool FlushFull();
    // Patch of bytes that already left, or of any bytes once writing failed.
    bool PatchLeft(int64_t offset, const void* data, int64_t size);
    // Writes out what is held, then that piece from where it lies, as far as the file's
    // last kAlignBytes boundary it reaches.
    bool WriteThrough(const void* data, int64_t size);
    bool ApplyPatches();
    bool WriteAt(int64_t offset, const void* data, int64_t size);
    // After anything that moved the buffer's start or changed its state.
    void SetPlaceEnd() {
        const int64_t offsetRoom = mOffsetLimit - mStart;
        mPlaceEnd = !mChannel || mFailed || mReached ? -1 : offsetRoom < kBytes ? offsetRoom : kBytes;
    }

    struct Pending {
        int64_t offset;
        int64_t size;
        unsigned char bytes[kPatchBytes];
    };

    FbxFileChannel* mChannel = nullptr;  // borrowed
    FbxOwnedBlock<char> mBytes;
    FbxOwnedBlock<Pending> mPatches;
    int32_t mPatchCount = 0;
    int64_t mStart = 0;
    int64_t mFill = 0;
    // Place gives room while the fill stays within this; -1: never.
    int64_t mPlaceEnd = -1;
    int64_t mOffsetLimit = 0;
    bool mFailed = false;
    bool mReached = false;
    bool mPlainChannel = false;
};

}  // namespace vuvuvu
