#pragma once
// Internal to the geometry classes: the little-endian fields of the content
// records that geometries, layers and layer elements hand to the temporary-file
// peripheral, and two streams that frame one element record (its byte length is
// counted before it is written; reading it never runs past that length).

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/files/FbxUserStream.h"

namespace vuvuvu {

class FbxLayerChannel;
class FbxLayerChannelArray;

namespace layerstream {

// Counts and sizes read from a record grow their arrays as the bytes arrive,
// never from the count alone: a block is at most twice what was already read,
// plus this.
inline constexpr int64_t kFirstChunkBytes = 64 * 1024;

// A memory footprint as the footprint queries answer it: an int32, held at its
// largest value for anything larger.
inline int32_t FootprintInt32(int64_t bytes) {
    return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

bool WriteInt(FbxUserStream& stream, int32_t value);
bool ReadInt(FbxUserStream& stream, int32_t& value);
bool WriteInt64(FbxUserStream& stream, int64_t value);
bool ReadInt64(FbxUserStream& stream, int64_t& value);
bool WriteByte(FbxUserStream& stream, uint8_t value);
bool ReadByte(FbxUserStream& stream, uint8_t& value);

// int32 count, then the raw items.
bool WriteArray(FbxUserStream& stream, FbxLayerChannelArray& array);
// A negative count or a short block fails; the array keeps what arrived.
bool ReadArray(FbxUserStream& stream, FbxLayerChannelArray& array);
// int32 length, then the bytes without terminator.
bool WriteText(FbxUserStream& stream, const char* text);
bool ReadText(FbxUserStream& stream, FbxCharString& text);
// Reads and drops count bytes; false when fewer are there.
bool SkipBytes(FbxUserStream& stream, int64_t count);

// A stream with only the byte operations; the rest answer as a closed stream.
class FbxByteStream : public FbxUserStream {
public:
    int32_t GetState() override { return kStateOpen; }
    bool Open(void*) override { return true; }
    bool Close() override { return true; }
    bool Discard() override { return true; }
    int32_t ReaderFormatId() override { return -1; }
    int32_t WriterFormatId() override { return -1; }
    bool Seek(int64_t, FbxSeekOrigin) override { return false; }
    int64_t Tell() override { return -1; }
    bool SetPosition(int64_t) override { return false; }
    int32_t GetError() override { return 0; }
    void ClearError() override {}
};

// Counts the bytes written; without a target it takes every write and keeps
// only its size, with one it passes them on.
class FbxCountingStream : public FbxByteStream {
public:
    explicit FbxCountingStream(FbxUserStream* target = nullptr) : mTarget(target) {}
    uint64_t Write(const void* data, uint64_t count) override {
        const uint64_t written = mTarget ? mTarget->Write(data, count) : count;
        mCount += written;
        return written;
    }
    uint64_t Read(void*, uint64_t) override { return 0; }
    uint64_t Count() const { return mCount; }

private:
    FbxUserStream* mTarget;
    uint64_t mCount = 0;
};

// An element record with its int64 byte length in front.
bool WriteFramedRecord(FbxUserStream& stream, FbxLayerChannel& channel);

// Reads at most limit bytes of the underlying stream.
class FbxBoundedReadStream : public FbxByteStream {
public:
    FbxBoundedReadStream(FbxUserStream& stream, uint64_t limit) : mStream(stream), mLeft(limit) {}
    uint64_t Write(const void*, uint64_t) override { return 0; }
    uint64_t Read(void* buffer, uint64_t count) override;
    uint64_t Left() const { return mLeft; }

private:
    FbxUserStream& mStream;
    uint64_t mLeft;
};

}  // namespace layerstream
}  // namespace vuvuvu
