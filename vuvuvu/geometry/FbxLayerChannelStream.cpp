/*
 * Serializes integers, texts and layer arrays to a user stream, and frames a channel's content as
 * a length-prefixed record. Integers have a fixed byte order, and arrays and texts start with a
 * 32-bit count. A short read or write makes the helpers answer false, so callers chain them and
 * stop at the first failure. Arrays and texts are read in growing chunks, so memory use follows
 * the bytes that really arrive and not the announced count.
 */
#include "vuvuvu/geometry/internal/FbxLayerChannelStream.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

namespace vuvuvu::layerstream {

// The lowest byte goes first whatever the host's order: 258 becomes 2, 1, 0, 0. The cast to
// unsigned lets negative values shift as plain bit patterns.
bool WriteInt(FbxUserStream& stream, int32_t value) {
    uint8_t bytes[4];
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return stream.Write(bytes, 4) == 4;
}

bool ReadInt(FbxUserStream& stream, int32_t& value) {
    uint8_t bytes[4];
    if (stream.Read(bytes, 4) != 4) return false;
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    value = static_cast<int32_t>(word);
    return true;
}

bool WriteInt64(FbxUserStream& stream, int64_t value) {
    uint8_t bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    return stream.Write(bytes, 8) == 8;
}

bool ReadInt64(FbxUserStream& stream, int64_t& value) {
    uint8_t bytes[8];
    if (stream.Read(bytes, 8) != 8) return false;
    uint64_t word = 0;
    for (int i = 0; i < 8; ++i) word |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    value = static_cast<int64_t>(word);
    return true;
}

bool WriteByte(FbxUserStream& stream, uint8_t value) {
    return stream.Write(&value, 1) == 1;
}

bool ReadByte(FbxUserStream& stream, uint8_t& value) {
    return stream.Read(&value, 1) == 1;
}

bool WriteArray(FbxUserStream& stream, FbxLayerChannelArray& array) {
    const int32_t count = array.GetCount();
    if (count < 0 || !WriteInt(stream, count)) return false;
    if (count == 0) return true;
    // Items go out as their raw memory, without the byte ordering used for the count. The buffer
    // is released before the result is returned, so a failed write does not leave the array
    // locked.
    void* items = array.GetBuffer(FbxLayerChannelArray::eRead);
    if (!items) return false;
    const uint64_t bytes = static_cast<uint64_t>(count) * array.ItemSize();
    const bool written = stream.Write(items, bytes) == bytes;
    array.ReleaseBuffer(items);
    return written;
}

bool ReadArray(FbxUserStream& stream, FbxLayerChannelArray& array) {
    int32_t count = 0;
    if (!ReadInt(stream, count) || count < 0) return false;
    if (!array.ReallocItems(0)) return false;
    const int64_t itemSize = array.ItemSize();
    int32_t done = 0;
    while (done < count) {
        // Each chunk is at least one item and at most doubles what is already there. If the first
        // chunk holds 100 items, a count of 1000 is read as 100, 100, 200, 400 and 200.
        const int64_t chunkItems = std::max<int64_t>(std::max<int64_t>(kFirstChunkBytes / itemSize, 1), done);
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(chunkItems, count - done));
        if (!array.AddItems(take)) return false;
        // The buffer is taken anew on each pass because AddItems may have moved the items.
        void* items = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
        if (!items) return false;
        const uint64_t bytes = static_cast<uint64_t>(take) * itemSize;
        const uint64_t read =
            stream.Read(static_cast<uint8_t*>(items) + static_cast<size_t>(done) * itemSize, bytes);
        array.ReleaseBuffer(items);
        if (read != bytes) return false;
        done += take;
    }
    return true;
}

bool WriteText(FbxUserStream& stream, const char* text) {
    // A null text is written as length 0, so it reads back as an empty text. No terminator is
    // stored.
    const size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(INT32_MAX) || !WriteInt(stream, static_cast<int32_t>(length)))
        return false;
    return length == 0 || stream.Write(text, length) == length;
}

bool ReadText(FbxUserStream& stream, FbxCharString& text) {
    int32_t length = 0;
    if (!ReadInt(stream, length)) return false;
    if (length < 1) {
        text = "";
        return true;
    }
    FbxDynArray<char> bytes;
    int32_t done = 0;
    while (done < length) {
        const int32_t take =
            static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(kFirstChunkBytes, done), length - done));
        // The extra byte leaves room for the terminator, which the stream does not carry.
        bytes.Resize(done + take + 1);
        if (stream.Read(bytes.Data() + done, static_cast<uint64_t>(take)) != static_cast<uint64_t>(take))
            return false;
        done += take;
        bytes[done] = '\0';
    }
    text = bytes.Data();
    return true;
}

// Reads the bytes and drops them, so the stream needs no seeking: 10000 bytes go as 4096, 4096 and
// 1808. A negative count reads nothing and answers false.
bool SkipBytes(FbxUserStream& stream, int64_t count) {
    uint8_t scratch[4096];
    while (count > 0) {
        const uint64_t take = static_cast<uint64_t>(std::min<int64_t>(count, sizeof scratch));
        if (stream.Read(scratch, take) != take) return false;
        count -= static_cast<int64_t>(take);
    }
    return count == 0;
}

bool WriteFramedRecord(FbxUserStream& stream, FbxLayerChannel& channel) {
    // The first pass only counts, since the length must precede the content. WriteContent
    // therefore has to produce the same bytes twice in a row. A failure in the second pass comes
    // after the length is already on the stream.
    FbxCountingStream sizing;
    if (!channel.WriteContent(sizing) || sizing.Count() > static_cast<uint64_t>(INT64_MAX)) return false;
    if (!WriteInt64(stream, static_cast<int64_t>(sizing.Count()))) return false;
    // The record must be exactly as long as announced, or the reader falls out of step.
    FbxCountingStream counted(&stream);
    return channel.WriteContent(counted) && counted.Count() == sizing.Count();
}

uint64_t FbxBoundedReadStream::Read(void* buffer, uint64_t count) {
    const uint64_t take = std::min(count, mLeft);
    if (take == 0) return 0;
    const uint64_t read = mStream.Read(buffer, take);
    // The budget falls by what was delivered, not by what was asked. With 6 bytes left, ReadInt64
    // gets 6 of its 8 bytes and fails instead of running into the next record.
    mLeft -= read;
    return read;
}

}  // namespace vuvuvu::layerstream
