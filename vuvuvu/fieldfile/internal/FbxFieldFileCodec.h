#pragma once
// zlib for array values: every array is one complete zlib stream. Bytes leave the
// codec through an FbxByteSink, so the same code writes to a file channel or
// inflates straight into a caller's buffer. Reading a stored array, whose stream and
// decoded size are both known, takes the one-shot InflateWhole (libdeflate) instead.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

class FbxFileChannel;

class FbxByteSink {
public:
    virtual ~FbxByteSink();
    // Bytes accepted; fewer than size is a failure.
    virtual int64_t Write(const void* data, int64_t size) = 0;
    // A place the producer may fill directly, or null and 0.
    virtual void GetBuffer(void*& place, int64_t& size);
};

class FbxChannelSink : public FbxByteSink {
public:
    explicit FbxChannelSink(FbxFileChannel* channel) : mChannel(channel) {}
    int64_t Write(const void* data, int64_t size) override;

private:
    FbxFileChannel* mChannel;  // borrowed
};

// A sink over a caller's buffer of fixed capacity; it never writes past it.
class FbxFixedBufferStream : public FbxByteSink {
public:
    FbxFixedBufferStream(void* buffer, int64_t capacity)
        : mBuffer(static_cast<char*>(buffer)), mCapacity(capacity) {}
    int64_t Write(const void* data, int64_t size) override;
    void GetBuffer(void*& place, int64_t& size) override;
    int64_t Filled() const { return mFill; }

private:
    char* mBuffer;
    int64_t mCapacity;
    int64_t mFill = 0;
};

// One holder per array operation. Byte-moving results: positive is the bytes
// produced (deflate) or consumed (inflate), 0 nothing done, negative a failure
// whose magnitude is the bytes moved before it.
class FbxFieldFileCodec {
public:
    struct Stream;

    static constexpr int32_t kDefaultLevel = 3;
    static constexpr int64_t kCompressMinBytes = 1024;

    FbxFieldFileCodec();
    ~FbxFieldFileCodec();
    FbxFieldFileCodec(const FbxFieldFileCodec&) = delete;
    FbxFieldFileCodec& operator=(const FbxFieldFileCodec&) = delete;

    void SetLevel(int32_t level);
    int32_t Level();
    static bool ShouldCompress(int64_t count, int32_t components, int32_t elementSize);

    // Null when a stream of that direction is already held or zlib refuses to start.
    Stream* BeginDeflate();
    Stream* BeginInflate();

    // stride 0 means items lie back to back.
    int64_t CompressArray(FbxByteSink& sink, const void* data, int64_t count, int32_t components,
                          int64_t stride, int32_t elementSize);
    int64_t DeflateArray(Stream* stream, FbxByteSink& sink, const void* data, int64_t count,
                         int32_t components, int64_t stride, int32_t elementSize);
    int64_t FinishDeflate(Stream* stream, FbxByteSink& sink);
    void EndDeflate(Stream* stream);
    void EndInflate(Stream* stream);

    // Inflates one complete stream; the result is the input bytes consumed, -1 on failure.
    int64_t InflateArray(FbxByteSink& sink, const void* data, int64_t size);

    // One whole stream of exactly `size` bytes into exactly `outSize` bytes: false for
    // a damaged stream, one that inflates to more or fewer bytes, or bytes after its
    // end. Safe on any thread; std::bad_alloc when no decompressor can be made.
    static bool InflateWhole(const void* data, int64_t size, void* out, int64_t outSize);
    // A 64-bit check of `size` bytes (their CRC-32 and Adler-32 side by side), for
    // telling whether bytes read again are the ones read before. Safe on any thread.
    static uint64_t Checksum(const void* data, int64_t size);

    // Ends and frees whatever stream is still held, then the state.
    void Release();

private:
    struct State;
    State& EnsureState();
    Stream* BeginStream(bool deflating);
    int64_t DeflateChunk(Stream* stream, FbxByteSink& sink, const void* data, int64_t size, bool finish);
    void EndStream(Stream*& slot, bool deflating, bool always);

    FbxOwned<State> mState;
};

}  // namespace vuvuvu
