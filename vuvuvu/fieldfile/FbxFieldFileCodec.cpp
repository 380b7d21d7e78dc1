/*
 * Packs arrays into zlib streams and unpacks them, passing output through a byte sink that writes
 * to a channel or fills a fixed buffer. A holder keeps at most one deflate and one inflate stream
 * at a time, in a state made on first use together with the level. Deflating runs as begin, array
 * calls, finish; CompressArray does the whole run for one array. Inflating goes through zlib piece
 * by piece, or through one libdeflate call when the unpacked size is known. A negative deflating
 * result carries the count of bytes already in the sink.
 */
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

namespace {

constexpr uInt kOutputBytes = 65536;
constexpr int64_t kStagingBytes = 4096;
// zlib counts in 32-bit units; longer input is fed in pieces.
constexpr int64_t kInputPiece = int64_t{1} << 30;
// avail_out is a 32-bit count, so a larger buffer of the caller is offered to inflate in steps of
// at most this size.
constexpr int64_t kMaxDirectOutput = 0x7FFFFFFF;

}  // namespace

struct FbxFieldFileCodec::Stream {
    z_stream z;
    // Set by the allocation hook: zlib is C and must not see an exception pass through it.
    bool allocationFailed;
    unsigned char output[kOutputBytes];
};

struct FbxFieldFileCodec::State {
    Stream* deflate = nullptr;
    Stream* inflate = nullptr;
    int32_t level = kDefaultLevel;
};

namespace {

voidpf ZAlloc(voidpf opaque, uInt items, uInt size) {
    try {
        return FbxAllocMemory(FbxCheckedSize(items, size));
    } catch (const std::bad_alloc&) {
        static_cast<FbxFieldFileCodec::Stream*>(opaque)->allocationFailed = true;
        return Z_NULL;
    }
}

void ZFree(voidpf, voidpf block) {
    FbxFreeMemory(block);
}

FbxFieldFileCodec::Stream* NewStream() {
    // The output buffer is left unfilled: inflating into a caller's array never touches it,
    // and zeroing 64 KB per array showed in every read.
    auto* stream = static_cast<FbxFieldFileCodec::Stream*>(FbxAllocMemory(sizeof(FbxFieldFileCodec::Stream)));
    std::memset(&stream->z, 0, sizeof stream->z);
    stream->allocationFailed = false;
    stream->z.zalloc = &ZAlloc;
    stream->z.zfree = &ZFree;
    stream->z.opaque = stream;
    return stream;
}

// Hands zlib the next piece of input once it has used up the last one.
void FeedInput(z_stream& z, const Bytef*& next, int64_t& remaining) {
    // Input zlib has not read yet must stay in place, so a new piece goes in only at avail_in 0.
    // An input of 2.5 GiB goes in as 1, 1 and 0.5 GiB. InflateArray relies on remaining plus
    // avail_in being what is still unread.
    if (z.avail_in != 0 || remaining <= 0) return;
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = static_cast<uInt>(std::min(remaining, kInputPiece));
    next += z.avail_in;
    remaining -= z.avail_in;
}

bool KeptForInvalidDistance(const FbxFieldFileCodec::Stream* stream) {
    return stream->z.msg && std::strcmp(stream->z.msg, "invalid distance code") == 0;
}

}  // namespace

FbxByteSink::~FbxByteSink() = default;

// A null place tells InflateArray that the sink has no buffer of its own, so it inflates into the
// stream's output and passes that to Write.
void FbxByteSink::GetBuffer(void*& place, int64_t& size) {
    place = nullptr;
    size = 0;
}

int64_t FbxChannelSink::Write(const void* data, int64_t size) {
    if (!mChannel || size <= 0) return 0;
    return static_cast<int64_t>(mChannel->Write(data, static_cast<uint64_t>(size)));
}

int64_t FbxFixedBufferStream::Write(const void* data, int64_t size) {
    if (size <= 0) return 0;
    int64_t n = std::min(size, mCapacity - mFill);
    if (n <= 0) return 0;
    // Inflating straight into the buffer hands back the very bytes already in place.
    if (data != mBuffer + mFill) std::memmove(mBuffer + mFill, data, static_cast<size_t>(n));
    mFill += n;
    return n;
}

void FbxFixedBufferStream::GetBuffer(void*& place, int64_t& size) {
    place = mBuffer + mFill;
    size = mCapacity - mFill;
}

FbxFieldFileCodec::State& FbxFieldFileCodec::EnsureState() {
    if (!mState) mState = FbxMakeOwned<State>();
    return *mState;
}

// A level outside 0 to 9 is ignored and the former one stays, also for zlib's -1. BeginStream
// reads the level once, so a stream already begun keeps its old one.
void FbxFieldFileCodec::SetLevel(int32_t level) {
    State& state = EnsureState();
    if (level >= 0 && level <= 9) state.level = level;
}

int32_t FbxFieldFileCodec::Level() {
    return EnsureState().level;
}

bool FbxFieldFileCodec::ShouldCompress(int64_t count, int32_t components, int32_t elementSize) {
    return count * components * elementSize >= kCompressMinBytes;
}

// Returns null when a stream of that direction is already held or zlib refuses to start, and
// throws when memory ran out. The slot is filled only after a good init.
FbxFieldFileCodec::Stream* FbxFieldFileCodec::BeginStream(bool deflating) {
    State& state = EnsureState();
    Stream*& slot = deflating ? state.deflate : state.inflate;
    if (slot) return nullptr;
    Stream* stream = NewStream();
    int result = deflating ? deflateInit(&stream->z, state.level) : inflateInit(&stream->z);
    if (result != Z_OK) {
        bool outOfMemory = stream->allocationFailed;
        FbxFreeMemory(stream);
        if (outOfMemory) throw std::bad_alloc();
        return nullptr;
    }
    slot = stream;
    return stream;
}

FbxFieldFileCodec::Stream* FbxFieldFileCodec::BeginDeflate() {
    return BeginStream(true);
}

FbxFieldFileCodec::Stream* FbxFieldFileCodec::BeginInflate() {
    return BeginStream(false);
}

void FbxFieldFileCodec::EndStream(Stream*& slot, bool deflating, bool always) {
    if (!slot) return;
    // A stream that met "invalid distance code" stays held, so this holder starts no
    // other stream of that direction until it is released.
    if (!always && KeptForInvalidDistance(slot)) return;
    if (deflating) {
        deflateEnd(&slot->z);
    } else {
        inflateEnd(&slot->z);
    }
    FbxFreeMemory(slot);
    slot = nullptr;
}

// Only the stream now held is ended; a null or outdated pointer does nothing.
void FbxFieldFileCodec::EndDeflate(Stream* stream) {
    if (mState && stream && stream == mState->deflate) EndStream(mState->deflate, true, false);
}

void FbxFieldFileCodec::EndInflate(Stream* stream) {
    if (mState && stream && stream == mState->inflate) EndStream(mState->inflate, false, false);
}

FbxFieldFileCodec::FbxFieldFileCodec() = default;

FbxFieldFileCodec::~FbxFieldFileCodec() {
    Release();
}

// Ends both streams even if one was kept for its error. Dropping the state drops the level too, so
// the next use starts again at kDefaultLevel.
void FbxFieldFileCodec::Release() {
    if (!mState) return;
    EndStream(mState->deflate, true, true);
    EndStream(mState->inflate, false, true);
    mState.reset();
}

// Returns the bytes the sink took in this call, or that count negated when deflate or the sink
// fails. Without finish, part of the data may stay inside zlib, so its output can turn up in a
// later call.
int64_t FbxFieldFileCodec::DeflateChunk(Stream* stream, FbxByteSink& sink, const void* data, int64_t size,
                                        bool finish) {
    z_stream& z = stream->z;
    auto* next = static_cast<const Bytef*>(data);
    int64_t remaining = size;
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = 0;
    int64_t written = 0;
    for (;;) {
        FeedInput(z, next, remaining);
        z.next_out = stream->output;
        z.avail_out = kOutputBytes;
        // Z_FINISH waits until the last piece is handed over; sooner, it would end the stream with
        // input still to come.
        int result = deflate(&z, finish && remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (stream->allocationFailed) {
            EndStream(mState->deflate, true, true);
            throw std::bad_alloc();
        }
        if (result == Z_STREAM_ERROR) return -written;
        int64_t produced = kOutputBytes - z.avail_out;
        if (produced > 0) {
            int64_t accepted = sink.Write(stream->output, produced);
            if (accepted != produced) return -(written + std::max<int64_t>(accepted, 0));
            written += produced;
        }
        if (result == Z_STREAM_END) break;
        // A filled output buffer may mean more is waiting. With 100000 bytes to give, the first
        // pass yields 65536 and loops; the second yields 34464, leaves avail_out above 0 and ends.
        if (z.avail_out != 0 && z.avail_in == 0 && remaining == 0) break;
    }
    return written;
}

// Packed items, which a stride of 0 also means, go in as one run; large spaced items go in one by
// one, small ones through a staging buffer. The stream is not finished here, so more arrays can
// follow.
int64_t FbxFieldFileCodec::DeflateArray(Stream* stream, FbxByteSink& sink, const void* data, int64_t count,
                                        int32_t components, int64_t stride, int32_t elementSize) {
    if (!data || count <= 0 || !mState || !stream || stream != mState->deflate) return 0;
    int64_t itemSize = int64_t{components} * elementSize;
    if (itemSize <= 0) return 0;
    auto* items = static_cast<const char*>(data);
    if (stride == 0 || stride == itemSize) {
        return DeflateChunk(stream, sink, items, static_cast<int64_t>(FbxCheckedSize(count, itemSize)),
                            false);
    }
    int64_t total = 0;
    if (itemSize >= kCompressMinBytes) {
        for (int64_t i = 0; i < count; ++i) {
            int64_t result = DeflateChunk(stream, sink, items + i * stride, itemSize, false);
            if (result < 0) return result - total;
            total += result;
        }
        return total;
    }
    // Small interleaved items are gathered so deflate sees few, larger pieces.
    unsigned char staging[kStagingBytes];
    // Items of 24 bytes go 170 to a piece, 4080 bytes; 400 items make pieces of 170, 170 and 60.
    // kCompressMinBytes must not exceed kStagingBytes, or an item could outgrow the buffer and
    // make perPiece 0.
    int64_t perPiece = kStagingBytes / itemSize;
    for (int64_t first = 0; first < count; first += perPiece) {
        int64_t n = std::min(perPiece, count - first);
        for (int64_t i = 0; i < n; ++i) {
            std::memcpy(staging + i * itemSize, items + (first + i) * stride, static_cast<size_t>(itemSize));
        }
        int64_t result = DeflateChunk(stream, sink, staging, n * itemSize, false);
        if (result < 0) return result - total;
        total += result;
    }
    return total;
}

int64_t FbxFieldFileCodec::FinishDeflate(Stream* stream, FbxByteSink& sink) {
    if (!mState || !stream || stream != mState->deflate) return 0;
    // With no input left, Z_FINISH makes zlib give out what it still holds and the closing
    // checksum.
    int64_t result = DeflateChunk(stream, sink, nullptr, 0, true);
    EndDeflate(stream);
    return result;
}

int64_t FbxFieldFileCodec::CompressArray(FbxByteSink& sink, const void* data, int64_t count,
                                         int32_t components, int64_t stride, int32_t elementSize) {
    if (!data || count <= 0) return 0;
    Stream* stream = BeginDeflate();
    if (!stream) return 0;
    int64_t body = DeflateArray(stream, sink, data, count, components, stride, elementSize);
    if (body < 1) {
        EndDeflate(stream);
        return body;
    }
    int64_t tail = FinishDeflate(stream, sink);
    // A body of 500 and a tail of -20 give -520, so the caller still learns how much reached the
    // sink.
    return tail > 0 ? body + tail : tail - body;
}

namespace {

// One decompressor per thread that inflates, made at its first array and freed when
// the thread ends: a file holds thousands of arrays, and a decompressor per array was
// one malloc and free of its tables each. It keeps no state between calls, so arrays
// of any file may share it. libdeflate before 1.19 takes no allocator per
// decompressor, so it comes from malloc, outside the memory handlers.
struct ThreadDecompressor {
    libdeflate_decompressor* decompressor = nullptr;
    ~ThreadDecompressor() { libdeflate_free_decompressor(decompressor); }
};

libdeflate_decompressor* ThisThreadsDecompressor() {
    thread_local ThreadDecompressor held;
    if (!held.decompressor) held.decompressor = libdeflate_alloc_decompressor();
    if (!held.decompressor) throw std::bad_alloc();
    return held.decompressor;
}

}  // namespace

// Unpacks a zlib stream whose unpacked size is known exactly. Both counts must match, and after
// false, out may hold part of the data.
bool FbxFieldFileCodec::InflateWhole(const void* data, int64_t size, void* out, int64_t outSize) {
    if (!data || size <= 0 || !out || outSize < 0) return false;
    libdeflate_decompressor* decompressor = ThisThreadsDecompressor();
    size_t consumed = 0, produced = 0;
    // Asking for both counts lets a short stream or trailing bytes come back as
    // success, to be refused here as the streaming road refuses them.
    const libdeflate_result result = libdeflate_zlib_decompress_ex(decompressor, data, size_t(size), out,
                                                                   size_t(outSize), &consumed, &produced);
    return result == LIBDEFLATE_SUCCESS && consumed == size_t(size) && produced == size_t(outSize);
}

// The CRC-32 fills the high half and the Adler-32 the low half, each from its usual start value.
// The text "123456789" gives CBF43926 and 091E01DE, thus 0xCBF43926091E01DE. Empty input gives 0.
uint64_t FbxFieldFileCodec::Checksum(const void* data, int64_t size) {
    if (!data || size <= 0) return 0;
    const uint64_t crc = libdeflate_crc32(0, data, size_t(size));
    return crc << 32 | libdeflate_adler32(1, data, size_t(size));
}

// Returns the compressed bytes used, fewer than size when data follows the stream, and -1 on
// failure. After a failure BeginInflate finds the slot taken, so later calls return 0 until
// Release.
int64_t FbxFieldFileCodec::InflateArray(FbxByteSink& sink, const void* data, int64_t size) {
    if (!data || size <= 0) return 0;
    Stream* stream = BeginInflate();
    if (!stream) return 0;
    z_stream& z = stream->z;
    auto* next = static_cast<const Bytef*>(data);
    int64_t remaining = size;
    z.avail_in = 0;
    int last = Z_OK;
    int64_t outcome = 0;
    for (;;) {
        FeedInput(z, next, remaining);
        void* place = nullptr;
        int64_t room = 0;
        sink.GetBuffer(place, room);
        Bytef* out = stream->output;
        uInt outSize = kOutputBytes;
        if (place) {
            if (room <= 0) break;  // the sink is full
            out = static_cast<Bytef*>(place);
            outSize = static_cast<uInt>(std::min(room, kMaxDirectOutput));
        }
        z.next_out = out;
        z.avail_out = outSize;
        last = inflate(&z, Z_NO_FLUSH);
        if (stream->allocationFailed) {
            EndStream(mState->inflate, false, true);
            throw std::bad_alloc();
        }
        int64_t consumed = size - remaining - z.avail_in;
        if (last == Z_NEED_DICT || last == Z_DATA_ERROR || last == Z_MEM_ERROR || last == Z_STREAM_ERROR) {
            outcome = -consumed;
            break;
        }
        int64_t produced = outSize - z.avail_out;
        if (produced > 0 && sink.Write(out, produced) != produced) {
            outcome = -consumed;
            break;
        }
        outcome = consumed;
        if (last == Z_STREAM_END) break;
        // Room left with no more input means a cut-off stream. An avail_in of 0 with remaining
        // above 0 goes round again for the next piece.
        if (z.avail_out != 0 && (z.avail_in != 0 || remaining == 0)) break;
    }
    if (last != Z_STREAM_END && outcome > 0) outcome = -outcome;
    if (outcome < 1) return -1;  // the stream stays held until Release
    EndInflate(stream);
    return outcome;
}

}  // namespace vuvuvu
