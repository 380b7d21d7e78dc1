#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/threads/internal/FbxTaskPool.h"
#include "vuvuvu/fieldfile/internal/FbxArrayDecodeAhead.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

// ---------------------------------------------------------------- value records

struct FbxFieldValuesArena::Chunk {
    Chunk* previous;
    int32_t used;
    int32_t capacity;

    FbxFieldValues* Items() { return reinterpret_cast<FbxFieldValues*>(this + 1); }
};

void FbxFieldValuesArena::AddChunk(int32_t capacity) {
    static_assert(sizeof(Chunk) % alignof(FbxFieldValues) == 0, "records follow the header aligned");
    static_assert(alignof(FbxFieldValues) <= alignof(std::max_align_t), "FbxAllocMemory aligns the chunk");
    const uint64_t bytes = sizeof(Chunk) + FbxCheckedSize(uint64_t(capacity), sizeof(FbxFieldValues));
    // A chunk never grows: no spare room, which a large block would be given and the
    // memory line would price.
    auto* chunk = static_cast<Chunk*>(FbxAllocMemoryInUse(bytes, bytes));
    chunk->previous = mLast;
    chunk->used = 0;
    chunk->capacity = capacity;
    mLast = chunk;
}

void FbxFieldValuesArena::Reserve(int32_t more) {
    // A count whose records fill a large block takes them all in one: large pages cost a
    // fault each, where records held while the reader makes its objects would otherwise
    // grow the heap by small pages that each take one.
    if (more > kMaxChunkRecords && uint64_t(more) * sizeof(FbxFieldValues) < kFbxLargeBlockBytes)
        more = kMaxChunkRecords;
    if (more <= 0 || (mLast && mLast->capacity - mLast->used >= more)) return;
    AddChunk(more);
}

FbxFieldValues* FbxFieldValuesArena::Add() {
    if (!mLast || mLast->used == mLast->capacity) {
        // Doubling what the arena holds keeps the chunks few for blocks of unknown size.
        AddChunk(mCount < 8 ? 8 : (mCount < kMaxChunkRecords ? mCount : kMaxChunkRecords));
    }
    FbxFieldValues* values = new (mLast->Items() + mLast->used) FbxFieldValues();
    ++mLast->used;
    ++mCount;
    return values;
}

void FbxFieldValuesArena::Clear() {
    while (mLast) {
        Chunk* chunk = mLast;
        FbxFieldValues* items = chunk->Items();
        for (int32_t i = 0; i < chunk->used; ++i) items[i].~FbxFieldValues();
        mLast = chunk->previous;
        FbxFreeMemory(chunk);
    }
    mCount = 0;
}

int32_t FbxFieldValuesArena::ChunkCount() const {
    int32_t count = 0;
    for (const Chunk* chunk = mLast; chunk; chunk = chunk->previous) ++count;
    return count;
}

// ---------------------------------------------------------------- blocks

FbxFieldGroup::~FbxFieldGroup() = default;

FbxFieldBlock::FbxFieldBlock(FbxFileChannel* channel, int64_t start, bool binary, bool byteSwapped,
                             FbxRecordWidth recordWidth, char* sharedBuffer, int64_t sharedCapacity)
    : mChannel(channel),
      mStart(start),
      mBinary(binary),
      mByteSwapped(byteSwapped),
      mRecordWidth(recordWidth),
      mBuffer(sharedBuffer),
      mOwnsBuffer(sharedBuffer == nullptr),
      mCapacity(sharedBuffer ? sharedCapacity : 0) {}

FbxFieldBlock::~FbxFieldBlock() {
    // Children go first: they may use the tail of this block's buffer.
    CloseChildBlock();
    mValues.Clear();
    for (int32_t i = 0; i < mNames.Count(); ++i) FbxDelete(static_cast<FbxFieldGroup*>(mNames.ItemAt(i)));
    mNames.Clear();
    mOrder.Resize(0);
}

FbxFieldGroup* FbxFieldBlock::GroupAt(int32_t i, const char** name) const {
    return static_cast<FbxFieldGroup*>(mNames.ItemAt(i, name));
}

FbxFieldGroup* FbxFieldBlock::RecordAt(int32_t i, int32_t* occurrence) const {
    if (i < 0 || i >= mOrder.Count()) return nullptr;
    if (occurrence) *occurrence = mOrder[i].occurrence;
    return mOrder[i].group;
}

FbxFieldGroup* FbxFieldBlock::FindGroup(const char* name, int32_t* indexOut) const {
    return static_cast<FbxFieldGroup*>(mNames.Find(name, indexOut));
}

FbxFieldGroup* FbxFieldBlock::AddFieldGroup(const char* name) {
    auto* group = FindGroup(name);
    if (!group) {
        FbxOwned<FbxFieldGroup> added = FbxMakeOwned<FbxFieldGroup>();
        mNames.ItemAt(mNames.Add(name, added.get()), &added->name);
        group = added.release();
    }
    // Room in both lists first, so that once the record is made neither append can fail.
    if (mOrder.Count() == mOrder.Capacity())
        mOrder.Reserve(mOrder.Capacity() < 8 ? 8 : mOrder.Capacity() * 2);
    // A group holds no more records than the order has room for: in a binary block,
    // whose records were counted, that spares the list room it never fills.
    if (group->first && group->later.Count() == group->later.Capacity()) {
        const int32_t most = group->later.Count() + (mOrder.Capacity() - mOrder.Count());
        group->later.Reserve(std::min(detail::NextCapacity(group->later.Capacity(), false), most));
    }
    FbxFieldValues* values = mValues.Add();
    values->SetShared(&mShared);
    if (group->first)
        group->later.Append(values);
    else
        group->first = values;
    mOrder.Append(RecordPlace{group, group->Count() - 1});
    return group;
}

FbxFieldBlock* FbxFieldBlock::OpenChildBlock(int64_t childOffset, int64_t childEnd) {
    CloseChildBlock();
    char* tail = nullptr;
    int64_t tailCapacity = 0;
    if (mBinary && mBuffer && mTailForChildren && mCapacity > mUsed) {
        tail = mBuffer + mUsed;
        tailCapacity = mCapacity - mUsed;
    }
    mChild = FbxMakeOwned<FbxFieldBlock>(mChannel, childOffset, mBinary, mByteSwapped, mRecordWidth, tail,
                                         tailCapacity);
    mChild->mParent = this;
    mChild->mBufferOwner = tail ? mBufferOwner : nullptr;
    mChild->mLimit = childEnd;
    mChild->mShared = mShared;
    mChild->mDecodePool = mDecodePool;
    return mChild.get();
}

void FbxFieldBlock::CloseChildBlock() {
    mChild.reset();
}

void FbxFieldBlock::Rewind() {
    CloseChildBlock();
    mCurrentGroup = 0;
    for (int32_t i = 0; i < mNames.Count(); ++i) {
        if (auto* group = GroupAt(i)) group->current = 0;
    }
}

void FbxFieldBlock::UseBuffer(const char* end) {
    FbxFieldBlock* owner = mBufferOwner;
    if (!owner) return;
    const int64_t used = end - owner->mBuffer;
    if (used <= owner->mBufferCharged) return;
    // Charged a stretch ahead, so that a block of many small records asks the line
    // once in a while, not for each.
    const int64_t charged = std::min(owner->mCapacity, used + kBufferChargeAhead);
    FbxUseMemory(owner->mBuffer, size_t(charged));
    owner->mBufferCharged = charged;
}

bool FbxFieldBlock::Load() {
    if (!mBinary) return false;  // ASCII statements are parsed by the ASCII reader
    DecodeAhead();
    return LoadBinary();
}

void FbxFieldBlock::DecodeAhead() {
    // The first record entered below a root (the "Objects" of a file) decodes for all
    // its children at once; a record too large to hold compressed in memory leaves it
    // to its children.
    if (mShared.ahead || !mParent || !mDecodePool || mDecodePool->Threads() < 2 || !mChannel ||
        !mChannel->RootIsOpen() || mLimit <= mStart || mLimit - mStart > kSharedBufferLimit)
        return;
    mOwnAhead = FbxMakeOwned<FbxArrayDecodeAhead>(*mChannel, mStart, mLimit, mRecordWidth, mByteSwapped,
                                                  mShared.account, *mDecodePool);
    mShared.ahead = mOwnAhead.get();
}

bool FbxFieldBlock::LoadBinary() {
    if (!mChannel || !mChannel->RootIsOpen()) return true;
    const int64_t fileSize = mChannel->GetSize();
    // First only the chain of record headers, to size the value buffer by the block's span.
    HeaderWalk walk;
    if (!WalkHeaders(fileSize, walk)) return false;
    // An empty block (a "{}" of an object record) needs no buffer.
    if (walk.end == mStart) return true;
    bool perRecord = true;
    if (!SizeBuffer(walk, perRecord)) return false;
    ReserveRecords(walk.records);
    return ReadRecords(fileSize, perRecord);
}

bool FbxFieldBlock::WalkHeaders(int64_t fileSize, HeaderWalk& walk) {
    const int64_t headerBytes = FbxRecordHeader::Bytes(mRecordWidth);
    unsigned char header[FbxRecordHeader::kMaxBytes];
    if (mChannel->Seek(mStart) != 0) return false;
    int64_t position = mStart;
    walk.records = 0;
    walk.valueTotal = 0;
    // Children stay inside their parent record: otherwise every level of a nested chain
    // could run on through one shared tail, and a walk would cost depth x tail length.
    const uint64_t limit = mLimit > 0 ? uint64_t(mLimit) : uint64_t(INT64_MAX);
    int64_t previous = -1;  // the record before `position`, none at the list's start
    for (;;) {
        if (uint64_t(position) + uint64_t(headerBytes) > limit) return false;
        if (mChannel->Read(header, uint64_t(headerBytes)) != uint64_t(headerBytes))
            return NoteCutShort(position, previous, position + headerBytes, fileSize);
        const FbxRecordHeader record = FbxRecordHeader::Decode(header, mRecordWidth, mByteSwapped);
        const uint64_t end = record.end;
        if (end == 0) break;
        if (end <= uint64_t(position) || end > limit) return false;
        // A record that takes in the file's last byte leaves no room for the null record
        // that ends its list: the file was cut inside it, or right after it.
        if (fileSize > 0 && end >= uint64_t(fileSize)) {
            return end == uint64_t(fileSize)
                       ? NoteCutShort(fileSize, position, fileSize + headerBytes, fileSize)
                       : NoteCutShort(position, -1, fileSize + 1, fileSize);
        }
        previous = position;
        walk.valueTotal += std::min<uint64_t>(record.valueBytes, end - uint64_t(position));
        position = int64_t(end);
        ++walk.records;
        if (mChannel->Seek(position) != 0) return false;
    }
    walk.end = position;
    return true;
}

bool FbxFieldBlock::SizeBuffer(const HeaderWalk& walk, bool& perRecord) {
    const int64_t span = walk.end - mStart + 1;
    // Past the limit the block's own values still share one buffer, sized by what they
    // take (their records' children lie in the span too); the children, finding no
    // room after them, then load into buffers of their own.
    const int64_t wanted = span <= kSharedBufferLimit ? span : int64_t(walk.valueTotal) + 1;
    perRecord = true;
    mTailForChildren = false;
    if (span <= kSharedBufferLimit && !mOwnsBuffer) {
        if (mCapacity < span) return false;
        perRecord = false;
    } else if (mOwnsBuffer && wanted <= kSharedBufferLimit) {
        perRecord = !AllocateOwnBuffer(wanted);
    }
    if (!perRecord) {
        mCapacity = wanted;
        mUsed = 0;
        mTailForChildren = wanted == span;
    }
    return true;
}

bool FbxFieldBlock::AllocateOwnBuffer(int64_t bytes) {
    mOwnedBuffer.reset();
    mBuffer = nullptr;
    try {
        // Sized by the span, the buffer is mostly room for children, and a child
        // takes the same room as the sibling before it: the line counts what the
        // values fill, not the span.
        mOwnedBuffer.reset(static_cast<char*>(FbxAllocMemoryInUse(uint64_t(bytes), 0)));
        mBuffer = mOwnedBuffer.get();
        mBufferOwner = this;
        mBufferCharged = 0;
        return true;
    } catch (const std::bad_alloc&) {
        return false;  // the caller falls back to one buffer per record
    }
}

void FbxFieldBlock::ReserveRecords(int64_t records) {
    // Every record is a header at least, so the count is bounded by the bytes walked.
    if (records <= INT32_MAX / 2) {
        mValues.Reserve(int32_t(records));
        if (mOrder.Capacity() - mOrder.Count() < int32_t(records))
            mOrder.Reserve(mOrder.Count() + int32_t(records));
    }
}

bool FbxFieldBlock::ReadRecords(int64_t fileSize, bool perRecord) {
    if (mChannel->Seek(mStart) != 0) return false;
    int64_t position = mStart;
    for (;;) {
        int64_t end = 0;
        if (!ReadRecord(position, fileSize, perRecord, end)) return false;
        if (end == 0) return true;  // the null record ends the block
        if (mChannel->Seek(end) != 0) return false;
        position = end;
    }
}

bool FbxFieldBlock::ReadRecord(int64_t position, int64_t fileSize, bool perRecord, int64_t& next) {
    const int64_t headerBytes = FbxRecordHeader::Bytes(mRecordWidth);
    unsigned char header[FbxRecordHeader::kMaxBytes];
    if (mChannel->Read(header, uint64_t(headerBytes)) != uint64_t(headerBytes))
        return NoteCutShort(position, -1, position + headerBytes, mChannel->GetSize());
    const FbxRecordHeader record = FbxRecordHeader::Decode(header, mRecordWidth, mByteSwapped);
    const uint64_t end = record.end;
    const uint64_t count = record.valueCount;
    const uint64_t valueBytes = record.valueBytes;
    const int nameLength = record.nameLength;
    next = 0;
    if (end == 0) return true;
    // Records follow one another, so each ends past where the one before it ended.
    if (end <= uint64_t(position) || end > uint64_t(INT64_MAX) ||
        (fileSize > 0 && end >= uint64_t(fileSize))) {
        return false;
    }
    if (FbxRecordFieldBytes(mRecordWidth) == 8 && int64_t(valueBytes) < 0) return false;
    char name[256];
    if (mChannel->Read(name, uint64_t(nameLength)) != uint64_t(nameLength))
        return NoteCutShort(position, -1, position + headerBytes + nameLength, mChannel->GetSize());
    name[nameLength] = '\0';
    const int64_t valuesStart = position + headerBytes + nameLength;
    // The values must lie inside their record, and every value takes at least two
    // bytes: a count beyond that is a lie, refused before anything is sized by it.
    if (int64_t(end) < valuesStart || valueBytes > uint64_t(int64_t(end) - valuesStart) ||
        valueBytes > uint64_t(INT32_MAX)) {
        return false;
    }
    if (count > valueBytes / 2)
        return NoteDamagedValues(
            FbxFindValuesFault(position, nullptr, count, int64_t(valueBytes), mByteSwapped));

    FbxFieldValues* values = AddFieldGroup(name)->LastAdded();
    const char* data = nullptr;
    int64_t taken = 0;
    if (count != 0 && !ReadValues(record, position, valuesStart, perRecord, values, data, taken))
        return false;
    // Values fill their record's value bytes: one whose own length falls short of
    // what follows it (a raw chunk one byte short) would otherwise read as whole.
    // The bytes stay the values' own after a failed parse, for the walk that says why.
    if (taken != int64_t(valueBytes))
        return NoteDamagedValues(
            FbxFindValuesFault(position, data, count, int64_t(valueBytes), mByteSwapped));
    if (valuesStart + int64_t(valueBytes) < int64_t(end)) {
        values->SetChildOffset(valuesStart + int64_t(valueBytes));
        values->SetChildEnd(int64_t(end));
    }
    next = int64_t(end);
    return true;
}

bool FbxFieldBlock::ReadValues(const FbxRecordHeader& record, int64_t position, int64_t valuesStart,
                               bool perRecord, FbxFieldValues* values, const char*& data, int64_t& taken) {
    const uint64_t count = record.valueCount;
    const uint64_t valueBytes = record.valueBytes;
    FbxOwnedBlock<char> ownData;
    char* buffer;
    if (perRecord) {
        ownData.reset(static_cast<char*>(FbxAllocBytes(valueBytes)));
        buffer = ownData.get();
    } else if (FbxFieldValues::LoadsApart(int64_t(count), int64_t(valueBytes))) {
        // A long list goes whole once copied; in the buffer, its room would stay
        // counted as long as the buffer lives.
        ownData.reset(static_cast<char*>(FbxAllocMemoryInUse(valueBytes, valueBytes)));
        buffer = ownData.get();
    } else {
        if (int64_t(valueBytes) >= mCapacity - mUsed) return false;
        buffer = mBuffer + mUsed;
        UseBuffer(buffer + valueBytes);
        mUsed += int64_t(valueBytes);
    }
    if (mChannel->Read(buffer, valueBytes) != valueBytes)
        return NoteCutShort(position, -1, valuesStart + int64_t(valueBytes), mChannel->GetSize());
    // From here the values own a per-record buffer, whether or not they parse.
    const bool ownsData = ownData.release() != nullptr;
    data = buffer;
    if (values->Parse(int32_t(count), int32_t(valueBytes), buffer, mByteSwapped, ownsData, &taken))
        values->SetFileOffset(valuesStart);
    else
        taken = -1;
    return true;
}

bool FbxFieldBlock::NoteCutShort(int64_t record, int64_t previous, int64_t needed, int64_t fileSize) {
    using Where = FbxCutShort::Where;
    // A read that came up short where the file holds its bytes failed for another reason.
    if (fileSize <= 0 || needed <= fileSize) return false;
    mCutShort = FbxCutShort();
    mCutShort.fileEnd = fileSize;
    if (record < fileSize) {
        mCutShort.at = record;
        mCutShort.where = ReadNameAt(record, mCutShort.name);
    } else if (previous >= 0) {
        mCutShort.where = Where::eAfterRecord;
        mCutShort.at = previous;
        ReadNameAt(previous, mCutShort.name);
    } else {
        mCutShort.where = Where::eBeforeRecords;
    }
    return false;
}

FbxCutShort::Where FbxFieldBlock::ReadNameAt(int64_t record, char (&name)[256]) {
    using Where = FbxCutShort::Where;
    const int64_t headerBytes = FbxRecordHeader::Bytes(mRecordWidth);
    unsigned char header[FbxRecordHeader::kMaxBytes] = {};
    name[0] = '\0';
    if (mChannel->Seek(record) != 0) return Where::eInsideRecord;
    const uint64_t got = mChannel->Read(header, uint64_t(headerBytes));
    if (got < uint64_t(headerBytes)) {
        // Only the null record that ends a list is all zeros, and only a whole end
        // offset of zero tells it from a record whose offset's bytes there are zero.
        for (uint64_t k = 0; k < got; ++k) {
            if (header[k] != 0) return Where::eInsideRecord;
        }
        return got >= uint64_t(FbxRecordFieldBytes(mRecordWidth)) ? Where::eInsideFooter
                                                                  : Where::eInsideRecordOrFooter;
    }
    const int nameLength = FbxRecordHeader::Decode(header, mRecordWidth, mByteSwapped).nameLength;
    // A part of a name would name another record ("Objec" for "Objects").
    if (mChannel->Read(name, uint64_t(nameLength)) != uint64_t(nameLength)) {
        name[0] = '\0';
        return Where::eInsideName;
    }
    name[nameLength] = '\0';
    return Where::eInsideRecord;
}

bool FbxFieldBlock::NoteDamagedValues(const FbxValuesFault& fault) {
    mDamagedValues = fault;
    return false;
}

void FbxFieldBlock::DescribeDamagedValues(char* out, size_t size) {
    if (size == 0) return;
    out[0] = '\0';
    if (mDamagedValues.kind == FbxValuesFault::Kind::eNone) return;
    char name[256];
    ReadNameAt(mDamagedValues.record, name);
    FbxDescribeValuesFault(mDamagedValues, name, out, size);
}

FbxValuesFault FbxFindValuesFault(int64_t record, const char* data, uint64_t count, int64_t valueBytes,
                                  bool byteSwapped) {
    using binary_layout::ValueFault;
    FbxValuesFault fault;
    fault.record = record;
    fault.count = count;
    fault.valueBytes = valueBytes;
    if (count > uint64_t(valueBytes) / 2) {
        fault.kind = FbxValuesFault::Kind::eTooMany;
        return fault;
    }
    int64_t pos = 0;
    for (uint64_t i = 0; i < count; ++i) {
        const binary_layout::ValueMeasure measure =
            pos < valueBytes ? binary_layout::MeasureValue(data, pos, valueBytes, byteSwapped)
                             : binary_layout::ValueMeasure{0, ValueFault::eRunsPast};
        if (measure.fault != ValueFault::eNone) {
            fault.kind = FbxValuesFault::Kind::eValue;
            fault.value = int64_t(i);
            fault.at = pos;
            fault.why = measure.fault;
            if (measure.fault == ValueFault::eUnknownType) fault.detail = uint8_t(data[pos]);
            if (measure.fault == ValueFault::eUnknownEncoding) fault.detail = uint8_t(data[pos + 5]);
            return fault;
        }
        pos += measure.step;
    }
    if (pos != valueBytes) {
        fault.kind = FbxValuesFault::Kind::eBytesOver;
        fault.at = pos;
    }
    return fault;
}

void FbxDescribeValuesFault(const FbxValuesFault& fault, const char* name, char* out, size_t size) {
    using binary_layout::ValueFault;
    using Kind = FbxValuesFault::Kind;
    if (size == 0) return;
    out[0] = '\0';
    const auto record = static_cast<long long>(fault.record);
    const auto count = static_cast<unsigned long long>(fault.count);
    const auto valueBytes = static_cast<long long>(fault.valueBytes);
    const auto at = static_cast<long long>(fault.at);
    if (fault.kind == Kind::eBytesOver) {
        std::snprintf(out, size, "field \"%.64s\" at byte %lld: its values take %lld of its %lld value bytes",
                      name, record, at, valueBytes);
    } else if (fault.kind == Kind::eTooMany) {
        std::snprintf(
            out, size,
            "field \"%.64s\" at byte %lld: its value count %llu is more than its %lld value bytes hold", name,
            record, count, valueBytes);
    } else if (fault.kind == Kind::eValue) {
        char why[64];
        switch (fault.why) {
            case ValueFault::eUnknownType:
                std::snprintf(why, sizeof why, "has an unknown type code 0x%02x", unsigned(fault.detail));
                break;
            case ValueFault::eNegativeLength:
                std::snprintf(why, sizeof why, "has a negative length");
                break;
            case ValueFault::eUnknownEncoding:
                std::snprintf(why, sizeof why, "is an array of unknown encoding %d", int(fault.detail));
                break;
            default:
                std::snprintf(why, sizeof why, "runs past its %lld value bytes", valueBytes);
                break;
        }
        std::snprintf(out, size,
                      "field \"%.64s\" at byte %lld: its value %lld of %llu, at value byte %lld, %s", name,
                      record, static_cast<long long>(fault.value) + 1, count, at, why);
    }
}

}  // namespace vuvuvu
