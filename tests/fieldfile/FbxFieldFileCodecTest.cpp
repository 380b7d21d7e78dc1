/*
 * Exercises an array codec against zlib itself: what the codec packs is unpacked with zlib's
 * uncompress, and what zlib's compress2 packs is unpacked with the codec. Input comes from a
 * seeded generator, so a failing case repeats exactly, and small sink classes either collect the
 * output or refuse part of it. The later tests cover the codec's state: a stream that failed stays
 * held and blocks a new one until Release, and a stream belongs to the codec that began it. The
 * last test swaps the process-wide memory handlers, so it has to put the previous ones back before
 * it ends.
 */
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {
namespace {

// Accepts every write in full. It overrides nothing but Write, so inflated data reaches it through
// Write calls and not through a destination buffer of its own.
class VectorSink : public FbxByteSink {
public:
    int64_t Write(const void* data, int64_t size) override {
        auto* bytes = static_cast<const unsigned char*>(data);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        return size;
    }
    std::vector<unsigned char> mBytes;
};

// Reports one byte fewer than it was given, and 0 for a single byte, so no non-empty write ever
// looks complete to the caller.
class ShortSink : public FbxByteSink {
public:
    int64_t Write(const void*, int64_t size) override { return size > 1 ? size - 1 : 0; }
};

std::vector<unsigned char> Pattern(size_t n, unsigned seed) {
    std::vector<unsigned char> bytes(n);
    unsigned state = seed;
    for (size_t i = 0; i < n; ++i) {
        // The state advances on every index, though just one byte in seven uses it. Unsigned
        // overflow wraps, so a given seed yields the same bytes on each run.
        state = state * 1103515245u + 12345u;
        // Mostly repetitive with some noise, like real vertex data.
        bytes[i] = static_cast<unsigned char>((i % 7 == 0) ? (state >> 16) : (i / 13));
    }
    return bytes;
}

std::vector<unsigned char> ZlibCompress(const std::vector<unsigned char>& data) {
    uLongf size = compressBound(uLong(data.size()));
    std::vector<unsigned char> out(size);
    // size goes in as the capacity from compressBound and comes back as the packed length, hence
    // the resize below. EXPECT is used because ASSERT cannot return from a non-void function.
    EXPECT_EQ(compress2(out.data(), &size, data.data(), uLong(data.size()), 6), Z_OK);
    out.resize(size);
    return out;
}

std::vector<unsigned char> ZlibInflate(const std::vector<unsigned char>& data, size_t expected) {
    // The spare byte exposes a stream that holds too much: one extra byte makes the result longer
    // than expected, and more than that makes uncompress fail.
    std::vector<unsigned char> out(expected + 1);
    uLongf size = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &size, data.data(), uLong(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// One array shape: an item is components * elementSize bytes, and stride is the distance between
// item starts.
struct Layout {
    const char* name;
    int64_t count;
    int32_t components;
    int32_t elementSize;
    int64_t stride;  // 0: items back to back
};

TEST(FbxFieldFileCodec, CompressedItemsInflateBackContiguously) {
    const Layout layouts[] = {
        {"one item", 1, 1, 8, 0},
        {"contiguous", 50000, 3, 8, 0},
        {"stride equal to item", 1000, 2, 4, 8},
        {"small interleaved items", 3001, 3, 4, 20},
        {"large interleaved items", 9, 256, 8, 2048 + 100},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        int64_t itemSize = int64_t(layout.components) * layout.elementSize;
        // The codec is still handed the raw layout.stride below, so its own treatment of 0 is
        // tested too.
        int64_t stride = layout.stride ? layout.stride : itemSize;
        std::vector<unsigned char> source = Pattern(size_t(stride * layout.count), 7);
        std::vector<unsigned char> expected;
        for (int64_t i = 0; i < layout.count; ++i) {
            // Keeps the item and drops the gap after it. With 3001 items of 12 bytes at stride 20,
            // the 60020 source bytes give 36012 expected bytes.
            expected.insert(expected.end(), source.begin() + i * stride,
                            source.begin() + i * stride + itemSize);
        }

        FbxFieldFileCodec codec;
        VectorSink sink;
        int64_t written = codec.CompressArray(sink, source.data(), layout.count, layout.components,
                                              layout.stride, layout.elementSize);
        ASSERT_GT(written, 0);
        EXPECT_EQ(size_t(written), sink.mBytes.size());
        EXPECT_EQ(ZlibInflate(sink.mBytes, expected.size()), expected);

        // And back through the codec, straight into a fixed buffer of the exact size.
        std::vector<unsigned char> decoded(expected.size());
        FbxFixedBufferStream target(decoded.data(), int64_t(decoded.size()));
        FbxFieldFileCodec reader;
        // The return value counts compressed bytes consumed; the number of bytes produced comes
        // from Filled().
        EXPECT_EQ(reader.InflateArray(target, sink.mBytes.data(), int64_t(sink.mBytes.size())),
                  int64_t(sink.mBytes.size()));
        EXPECT_EQ(target.Filled(), int64_t(expected.size()));
        EXPECT_EQ(decoded, expected);
    }
}

TEST(FbxFieldFileCodec, InflateThroughOwnBufferWhenSinkOffersNone) {
    std::vector<unsigned char> data = Pattern(300000, 3);
    std::vector<unsigned char> packed = ZlibCompress(data);
    FbxFieldFileCodec codec;
    VectorSink sink;
    EXPECT_EQ(codec.InflateArray(sink, packed.data(), int64_t(packed.size())), int64_t(packed.size()));
    EXPECT_EQ(sink.mBytes, data);
}

TEST(FbxFieldFileCodec, BrokenStreamsFailAndReleaseFreesTheHeldStream) {
    std::vector<unsigned char> data = Pattern(5000, 11);
    std::vector<unsigned char> packed = ZlibCompress(data);
    // A zlib stream ends in a 4-byte checksum, so removing 9 bytes also cuts into the deflate
    // data.
    std::vector<unsigned char> cut(packed.begin(), packed.end() - 9);
    std::vector<unsigned char> garbage = {0x78, 0x9c, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
    struct Case {
        const char* name;
        const std::vector<unsigned char>* input;
        size_t capacity;
    };
    // The first case offers 4999 bytes of room for 5000 bytes of data, so a valid stream must fail
    // for lack of space alone.
    const Case cases[] = {
        {"more data than the destination", &packed, data.size() - 1},
        {"stream cut short", &cut, data.size()},
        {"not deflate data", &garbage, data.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> out(c.capacity);
        FbxFixedBufferStream target(out.data(), int64_t(out.size()));
        FbxFieldFileCodec codec;
        EXPECT_EQ(codec.InflateArray(target, c.input->data(), int64_t(c.input->size())), -1);
        // The failed stream is still held: no second inflate until Release.
        EXPECT_EQ(codec.BeginInflate(), nullptr);
        codec.Release();
        FbxFieldFileCodec::Stream* fresh = codec.BeginInflate();
        EXPECT_NE(fresh, nullptr);
        codec.EndInflate(fresh);
    }
    FbxFieldFileCodec codec;
    VectorSink sink;
    // Null or empty input gives 0, which keeps "nothing to do" distinct from the -1 of a broken
    // stream.
    EXPECT_EQ(codec.InflateArray(sink, nullptr, 10), 0);
    EXPECT_EQ(codec.InflateArray(sink, packed.data(), 0), 0);
}

TEST(FbxFieldFileCodec, InvalidDistanceCodeKeepsTheStreamUntilRelease) {
    // A fixed-code block with distance code 30, which zlib reports as "invalid distance code".
    const unsigned char invalid[] = {0x78, 0x01, 0x4b, 0x04, 0x3e, 0x00, 0x00};
    unsigned char out[16];
    FbxFixedBufferStream target(out, sizeof out);
    FbxFieldFileCodec codec;
    EXPECT_EQ(codec.InflateArray(target, invalid, sizeof invalid), -1);
    EXPECT_EQ(codec.BeginInflate(), nullptr);
    codec.Release();  // ends and frees it (the leak check sees the difference)
    FbxFieldFileCodec::Stream* fresh = codec.BeginInflate();
    ASSERT_NE(fresh, nullptr);
    codec.EndInflate(fresh);
    // EndInflate frees the slot just as Release does, so another stream can begin.
    EXPECT_NE(codec.BeginInflate(), nullptr);
}

TEST(FbxFieldFileCodec, ShortWritesAndForeignStreamsAreRefused) {
    std::vector<unsigned char> data = Pattern(70000, 5);
    FbxFieldFileCodec codec;
    ShortSink shortSink;
    EXPECT_LT(codec.CompressArray(shortSink, data.data(), int64_t(data.size()), 1, 0, 1), 0);
    // Drops whatever the failed compression left behind, so the zeros expected below come from the
    // arguments and not from a held stream.
    codec.Release();

    FbxFieldFileCodec other;
    FbxFieldFileCodec::Stream* foreign = other.BeginDeflate();
    ASSERT_NE(foreign, nullptr);
    VectorSink sink;
    // The stream belongs to other, so codec returns 0 for it here and in FinishDeflate.
    EXPECT_EQ(codec.DeflateArray(foreign, sink, data.data(), 10, 1, 0, 1), 0);
    EXPECT_EQ(codec.FinishDeflate(foreign, sink), 0);
    EXPECT_EQ(other.BeginDeflate(), nullptr);  // one stream per direction
    EXPECT_EQ(codec.CompressArray(sink, nullptr, 10, 1, 0, 1), 0);
    EXPECT_EQ(codec.CompressArray(sink, data.data(), 0, 1, 0, 1), 0);
}

TEST(FbxFieldFileCodec, LevelAndCompressionThreshold) {
    FbxFieldFileCodec codec;
    EXPECT_EQ(codec.Level(), 3);
    // Valid levels run from 0 to 9; a value just outside leaves the current level, here 3,
    // untouched.
    for (int32_t refused : {10, -1}) {
        codec.SetLevel(refused);
        EXPECT_EQ(codec.Level(), 3);
    }
    codec.SetLevel(0);
    EXPECT_EQ(codec.Level(), 0);
    codec.SetLevel(9);
    EXPECT_EQ(codec.Level(), 9);
    // The threshold is on total bytes, the product of the three arguments: 128 * 1 * 8 = 1024
    // qualifies, while 85 * 3 * 4 = 1020 does not.
    EXPECT_FALSE(FbxFieldFileCodec::ShouldCompress(1023, 1, 1));
    EXPECT_TRUE(FbxFieldFileCodec::ShouldCompress(1024, 1, 1));
    EXPECT_TRUE(FbxFieldFileCodec::ShouldCompress(128, 1, 8));
    EXPECT_FALSE(FbxFieldFileCodec::ShouldCompress(85, 3, 4));
}

// Global because the handler is a plain function pointer with no argument through which a counter
// could be passed.
int gHandlerCalls = 0;
void* CountingMalloc(size_t size) {
    ++gHandlerCalls;
    return std::malloc(size);
}
void* FailingMalloc(size_t) {
    return nullptr;
}

TEST(FbxFieldFileCodec, StreamsAllocateThroughTheMemoryHandlers) {
    std::vector<unsigned char> data = Pattern(4096, 9);
    FbxMemoryHandlers counting = FbxGetMemoryHandlers();
    counting.malloc = &CountingMalloc;
    // Must be read before the counting handlers are installed, or the restore at the end would put
    // those back.
    const FbxMemoryHandlers previous = FbxGetMemoryHandlers();
    FbxSetMemoryHandlers(counting);
    gHandlerCalls = 0;
    {
        // The inner scope destroys the codec while the counting handlers are still installed.
        FbxFieldFileCodec codec;
        VectorSink sink;
        EXPECT_GT(codec.CompressArray(sink, data.data(), int64_t(data.size()), 1, 0, 1), 0);
    }
    EXPECT_GT(gHandlerCalls, 1);  // the state and zlib's own blocks

    // zlib's internal allocations fail after the stream block was made: the codec
    // raises the out-of-memory error instead of letting zlib report an odd code.
    FbxMemoryHandlers failing = previous;
    failing.malloc = &FailingMalloc;
    FbxSetMemoryHandlers(failing);
    FbxFieldFileCodec codec;
    // EXPECT rather than ASSERT, so a failure here still reaches the restore below and later tests
    // do not inherit the failing malloc.
    EXPECT_THROW(codec.BeginDeflate(), std::bad_alloc);
    FbxSetMemoryHandlers(previous);
}

}  // namespace
}  // namespace vuvuvu
