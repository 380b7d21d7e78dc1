#include "vuvuvu/fieldfile/internal/FbxArrayDecodeAhead.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "vuvuvu/base/files/FbxByteOrder.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileCodec.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

using binary_layout::ArrayElementBytes;
using binary_layout::kArrayHeaderBytes;

// The records of the span, walked in file order; a record that does not hold
// together ends the walk (its block's own load then judges it).
struct FbxArrayDecodeAhead::Walk {
    const unsigned char* bytes;
    int64_t base;  // the file offset of bytes[0]
    FbxRecordWidth width;
    bool swapped;
    int64_t from;  // arrays before this file offset are left out
    int64_t room;
    FbxDynArray<Array>& found;
    int64_t total = 0;

    // Values of one record at [at, end); false when they do not hold together.
    bool Values(int64_t at, int64_t end, uint64_t count) {
        const auto* data = reinterpret_cast<const char*>(bytes);
        for (uint64_t v = 0; v < count; ++v) {
            if (at >= end) return false;
            const int64_t step = binary_layout::ValueStep(data, at, end, swapped);
            if (step < 0) return false;
            if (binary_layout::IsArrayCode(data[at])) {
                const binary_layout::ArrayHeader header =
                    binary_layout::LoadArrayHeader(data + at + 1, swapped);
                Add(data[at], header.count, header.encoding, at + 1 + kArrayHeaderBytes,
                    int64_t(header.length));
            }
            at += step;
        }
        return true;
    }

    void Add(char code, uint32_t elements, uint8_t encoding, int64_t at, int64_t length) {
        const int32_t elementBytes = ArrayElementBytes(code);
        if (encoding != 1 || elementBytes == 0 || elements == 0 || elements > uint32_t(INT32_MAX) ||
            length <= 0)
            return;
        const int64_t decoded = int64_t(elements) * elementBytes;
        if (base + at < from || decoded > length * FbxFieldValues::kMaxInflateRatio || decoded > room - total)
            return;
        total += decoded;
        found.Append(Array{base + at, length, decoded, nullptr});
    }

    // The record list at [at, end), null record or end closing it.
    bool List(int64_t at, int64_t end, int32_t depth) {
        const int64_t headerBytes = FbxRecordHeader::Bytes(width);
        while (at + headerBytes <= end) {
            const FbxRecordHeader record = FbxRecordHeader::Decode(bytes + at, width, swapped);
            if (record.end == 0) return true;
            if (record.end <= uint64_t(base + at) || record.end > uint64_t(base + end)) return false;
            const int64_t recordEnd = int64_t(record.end) - base;
            const int64_t values = at + headerBytes + record.nameLength;
            if (values > recordEnd || record.valueBytes > uint64_t(recordEnd - values)) return false;
            const int64_t valuesEnd = values + int64_t(record.valueBytes);
            if (!Values(values, valuesEnd, record.valueCount)) return false;
            if (valuesEnd < recordEnd && (depth >= kMaxDepth || !List(valuesEnd, recordEnd, depth + 1)))
                return false;
            at = recordEnd;
        }
        return true;
    }
};

namespace {

struct AheadJob {
    const unsigned char* bytes;
    int64_t base;
    const int32_t* order;  // largest first, so the longest stream starts first
    FbxArrayDecodeAhead* owner;
};

}  // namespace

FbxArrayDecodeAhead::FbxArrayDecodeAhead(FbxFileChannel& channel, int64_t start, int64_t end,
                                         FbxRecordWidth width, bool byteSwapped,
                                         const FbxFileAccount* account, FbxTaskPool& pool)
    : mChannel(channel),
      mStart(start),
      mEnd(end),
      mWidth(width),
      mByteSwapped(byteSwapped),
      mAccount(account),
      mPool(pool) {}

FbxArrayDecodeAhead::~FbxArrayDecodeAhead() {
    Clear();
}

void FbxArrayDecodeAhead::Clear() {
    for (int32_t i = 0; i < mArrays.Count(); ++i) FbxFreeIfSet(mArrays[i].out);
    mArrays.Resize(0);
}

void FbxArrayDecodeAhead::Run(int64_t from) {
    mRan = true;
    const int64_t size = mEnd - mStart;
    // What is decoded ahead stays until a read takes it, and the account is spent by
    // the reads alone: a span whose arrays no read asks for may hold no more than a
    // few times its own size.
    int64_t room = size > INT64_MAX / kAheadPerStoredByte ? INT64_MAX : size * kAheadPerStoredByte;
    if (mAccount) room = std::min(room, mAccount->Room());
    if (mPool.Threads() < 2 || mEnd <= from || room < kMinBytes) return;
    FbxOwnedBlock<unsigned char> bytes;
    FbxDynArray<int32_t> order;
    // Memory is taken here, on the reading thread (the memory handlers are only ever
    // called there); when it runs short nothing is decoded ahead, and the reads alone
    // meet the shortage, as on one thread.
    try {
        bytes.reset(static_cast<unsigned char*>(FbxAllocBytes(uint64_t(size))));
        const int64_t stood = mChannel.Tell();
        const bool read =
            mChannel.Seek(mStart) == 0 && mChannel.Read(bytes.get(), uint64_t(size)) == uint64_t(size);
        mChannel.Seek(stood);
        if (!read) return;
        Walk walk{bytes.get(), mStart, mWidth, mByteSwapped, from, room, mArrays};
        walk.List(0, size, 0);
        if (mArrays.Count() < 2 || walk.total < kMinBytes) {
            Clear();
            return;
        }
        order.Resize(mArrays.Count());
        for (int32_t i = 0; i < mArrays.Count(); ++i) {
            order[i] = i;
            mArrays[i].out = static_cast<char*>(FbxAllocBytes(uint64_t(mArrays[i].decoded)));
        }
    } catch (const std::bad_alloc&) {
        Clear();
        return;
    }
    // Largest first, file order among equals (no temporary buffer, as stable_sort takes).
    std::sort(order.Data(), order.Data() + order.Count(), [&](int32_t a, int32_t b) {
        return mArrays[a].decoded != mArrays[b].decoded ? mArrays[a].decoded > mArrays[b].decoded : a < b;
    });

    AheadJob job{bytes.get(), mStart, order.Data(), this};
    mPool.Run(
        mArrays.Count(),
        [](void* data, int32_t index) {
            const AheadJob& job = *static_cast<const AheadJob*>(data);
            Array& array = job.owner->mArrays[job.order[index]];
            bool inflated = false;
            try {
                inflated = FbxFieldFileCodec::InflateWhole(job.bytes + (array.offset - job.base),
                                                           array.length, array.out, array.decoded);
            } catch (const std::bad_alloc&) {
                inflated = false;  // the read inflates it itself, and meets the shortage there
            }
            if (!inflated) array.decoded = -1;  // taken by no read
        },
        &job);
    for (int32_t i = 0; i < mArrays.Count(); ++i)
        if (mArrays[i].decoded < 0) FbxFreeAndClear(mArrays[i].out);
}

bool FbxArrayDecodeAhead::Take(int64_t fileOffset, int64_t length, int64_t decodedBytes, void* out) {
    if (!mRan) Run(fileOffset);
    const Array* first = mArrays.Data();
    const Array* last = first + mArrays.Count();
    Array* found = const_cast<Array*>(std::lower_bound(
        first, last, fileOffset, [](const Array& array, int64_t offset) { return array.offset < offset; }));
    if (found == last || found->offset != fileOffset || found->length != length ||
        found->decoded != decodedBytes || !found->out)
        return false;
    std::memcpy(out, found->out, size_t(decodedBytes));
    FbxFreeAndClear(found->out);
    return true;
}

}  // namespace vuvuvu
