#pragma once
// Bytes on their way into a field file being written. Records are written with zero
// length fields that are filled in once the record is complete; most records are
// short, so their header still lies in this buffer when it is patched and no seek
// reaches the file. Large pieces (array data) go to the channel directly.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <cstring>

#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldFileCodec.h"

namespace vuvuvu {

class FbxFileChannel;

class FbxFieldWriteBuffer : public FbxByteSink {
public:
    // Large enough that a scene's small records leave in few writes; pieces from
    // kDirectBytes on are not copied but written as they are.
    static constexpr int64_t kBytes = 1 << 20;
    static constexpr int64_t kDirectBytes = 1 << 19;
    static constexpr int64_t kSmallBytes = 64;

    // Writing starts at the channel's current position.
    void Start(FbxFileChannel* channel);
    // Writes out what is held and lets go of the channel.
    bool Stop();

    // False once any write failed; nothing more reaches the channel then.
    bool Put(const void* data, int64_t size) {
        // Most pieces are a few bytes of a small record: copied here, nothing more.
        if (size > 0 && size <= kSmallBytes && mFill + size <= kBytes && !mFailed) {
            std::memcpy(mBytes.get() + mFill, data, size_t(size));
            mFill += size;
            return true;
        }
        return PutLarge(data, size);
    }
    bool PutText(const char* text);
    // Overwrites bytes already put, at a file offset below Tell().
    bool Patch(int64_t offset, const void* data, int64_t size);
    bool Flush();
    // The file offset of the next byte put.
    int64_t Tell() const { return mStart + mFill; }
    bool Failed() const { return mFailed; }
    // Whether bytes reached the channel since the last call: only then can the file
    // have met an error.
    bool TakeReached() {
        bool reached = mReached;
        mReached = false;
        return reached;
    }
    bool Active() const { return mChannel != nullptr; }

    int64_t Write(const void* data, int64_t size) override { return Put(data, size) ? size : 0; }

private:
    bool PutLarge(const void* data, int64_t size);

    FbxFileChannel* mChannel = nullptr;  // borrowed
    FbxOwnedBlock<char> mBytes;
    int64_t mStart = 0;
    int64_t mFill = 0;
    bool mFailed = false;
    bool mReached = false;
};

}  // namespace vuvuvu
