#pragma once
// Bytes on their way into a field file being written. Records are written with zero
// length fields that are filled in once the record is complete; most records are
// short, so their header still lies in this buffer when it is patched and no seek
// reaches the file. Large pieces (array data) go to the channel directly.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/FbxOwned.h"
#include "vuvuvu/fileio/fieldfile/FbxFieldFileCodec.h"

namespace vuvuvu {

class FbxFileChannel;

class FbxFieldWriteBuffer : public FbxByteSink {
public:
    static constexpr int64_t kBytes = 65536;

    // Writing starts at the channel's current position.
    void Start(FbxFileChannel* channel);
    // Writes out what is held and lets go of the channel.
    bool Stop();

    // False once any write failed; nothing more reaches the channel then.
    bool Put(const void* data, int64_t size);
    bool PutText(const char* text);
    // Overwrites bytes already put, at a file offset below Tell().
    bool Patch(int64_t offset, const void* data, int64_t size);
    bool Flush();
    // The file offset of the next byte put.
    int64_t Tell() const { return mStart + mFill; }
    bool Failed() const { return mFailed; }
    bool Active() const { return mChannel != nullptr; }

    int64_t Write(const void* data, int64_t size) override { return Put(data, size) ? size : 0; }

private:
    FbxFileChannel* mChannel = nullptr;  // borrowed
    FbxOwnedBlock<char> mBytes;
    int64_t mStart = 0;
    int64_t mFill = 0;
    bool mFailed = false;
};

}  // namespace vuvuvu
