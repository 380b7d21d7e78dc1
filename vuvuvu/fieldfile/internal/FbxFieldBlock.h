#pragma once
// One list of sibling records (the top level of a section, or the children of one
// record) loaded into memory, its records grouped by name. Children are loaded only
// when a reader enters them. All values of a binary block go into one buffer sized
// by the block's span in the file; a child block fills the unused tail of its
// parent's buffer, so entering and leaving children allocates nothing for values. The
// memory line counts the buffer as far as values are written into it, not the span.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstddef>
#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/base/text/FbxNameTable.h"
#include "vuvuvu/fieldfile/FbxFieldRecord.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxCutShort.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxScratchPool.h"

namespace vuvuvu {

class FbxArrayDecodeAhead;
class FbxFileAccount;
class FbxFileChannel;
class FbxFieldValues;
class FbxTaskPool;

// How a binary record's values fail to take exactly its value bytes.
struct FbxValuesFault {
    enum class Kind : uint8_t {
        eNone,
        eBytesOver,  // the values end `at` bytes in, before the value bytes do
        eTooMany,    // more values than the value bytes can hold, two bytes each at least
        eValue,      // value `value` (from 0), `at` bytes in, cannot be taken: `why`
    };
    Kind kind = Kind::eNone;
    int64_t record = -1;  // where the record starts in the file
    uint64_t count = 0;   // the values the record says it holds
    int64_t valueBytes = 0;
    int64_t value = 0;
    int64_t at = 0;
    binary_layout::ValueFault why = binary_layout::ValueFault::eNone;
    int32_t detail = 0;  // eUnknownType: the type code's byte; eUnknownEncoding: the encoding
};

// The first fault of the `count` values that `data` holds in `valueBytes` bytes, for the
// record at `record`: kind eNone where they take those bytes exactly. Data is read only
// where the count fits them.
FbxValuesFault FbxFindValuesFault(int64_t record, const char* data, uint64_t count, int64_t valueBytes,
                                  bool byteSwapped);

// `field "<name>" at byte <record>: <what is wrong>` into `out` (cut to `size`); empty
// for kind eNone.
void FbxDescribeValuesFault(const FbxValuesFault& fault, const char* name, char* out, size_t size);

// The value records of one block, made in chunks and freed all together with the
// block: freeing a block of a million records one by one costs a scattered free each.
class FbxFieldValuesArena {
public:
    // Chunks stay small enough to come from memory the process already holds.
    static constexpr int32_t kMaxChunkRecords = 4096;

    FbxFieldValuesArena() = default;
    ~FbxFieldValuesArena() { Clear(); }
    FbxFieldValuesArena(const FbxFieldValuesArena&) = delete;
    FbxFieldValuesArena& operator=(const FbxFieldValuesArena&) = delete;

    // Room for this many more records, for a block that knows its count: up to a chunk's
    // most, or all in one chunk when they fill a large block.
    void Reserve(int32_t more);
    // A new empty record, the arena's until Clear.
    FbxFieldValues* Add();
    // Ends every record and frees the chunks.
    void Clear();
    int32_t Count() const { return mCount; }
    int32_t ChunkCount() const;

private:
    struct Chunk;
    void AddChunk(int32_t capacity);

    Chunk* mLast = nullptr;  // the newest chunk, linked to the ones before
    int32_t mCount = 0;
};

// All records of one name in a block, in file order.
// Most names occur once in a block, so the first occurrence is held apart and
// such a group has no list.
struct FbxFieldGroup {
    // The block's arena owns every occurrence.
    FbxFieldValues* first = nullptr;
    FbxDynArray<FbxFieldValues*> later;
    int32_t current = 0;
    const char* name = nullptr;  // the block's name table's copy

    FbxFieldGroup() = default;
    ~FbxFieldGroup();
    FbxFieldGroup(const FbxFieldGroup&) = delete;
    FbxFieldGroup& operator=(const FbxFieldGroup&) = delete;

    int32_t Count() const { return first ? later.Count() + 1 : 0; }
    FbxFieldValues* At(int32_t i) const {
        if (i == 0) return first;
        return i > 0 && i < Count() ? later[i - 1] : nullptr;
    }
    // Occurrences are only ever appended, so the newest is the last one.
    FbxFieldValues* LastAdded() const { return At(Count() - 1); }
};

class FbxFieldBlock {
public:
    // Blocks spanning more than this get a buffer for their own values alone, or, when
    // even those take more, one value buffer per record.
    static constexpr int64_t kSharedBufferLimit = 262144000;

    // A binary block given a shared buffer uses it without owning it.
    FbxFieldBlock(FbxFileChannel* channel, int64_t start, bool binary, bool byteSwapped,
                  FbxRecordWidth recordWidth, char* sharedBuffer = nullptr, int64_t sharedCapacity = 0);
    ~FbxFieldBlock();
    FbxFieldBlock(const FbxFieldBlock&) = delete;
    FbxFieldBlock& operator=(const FbxFieldBlock&) = delete;

    // False when the block is unreadable; the caller then frees it.
    bool Load();
    // Where the file ended, when a binary Load failed because it ended too soon.
    const FbxCutShort& CutShort() const { return mCutShort; }
    // When a binary Load failed on a record whose values do not take exactly its value
    // bytes (they leave some over, run past them, or one of them cannot be measured),
    // `field "<name>" at byte <offset>: ...` into `out` (cut to `size`); empty otherwise.
    void DescribeDamagedValues(char* out, size_t size);
    // The group of that name, found or created, with a new empty occurrence appended.
    FbxFieldGroup* AddFieldGroup(const char* name);
    // The new child block (not yet loaded) replaces any open child. Its records, null
    // record included, must end by childEnd (the parent record's end; 0: no bound).
    FbxFieldBlock* OpenChildBlock(int64_t childOffset, int64_t childEnd);
    void CloseChildBlock();
    void Rewind();
    // A binary block whose records, null record included, must end by this offset fails
    // to load; 0 leaves only the file size as the bound.
    void LimitTo(int64_t end) { mLimit = end; }
    int64_t Limit() const { return mLimit; }
    // The account arrays decoded from this block and its children spend from; not owned.
    void SetAccount(FbxFileAccount* account) { mShared.account = account; }
    // Set on a root block before it loads: the pool its chain decodes arrays into, not
    // owned and outliving the block. Null: a pool of the block's own.
    void SetScratchPool(FbxScratchPool* pool) { mShared.pool = pool ? pool : &mOwnPool; }
    // Set on a root block: the threads its children inflate their arrays on, not owned;
    // null or one thread inflates each array when it is read. A child of the root
    // decodes its records' arrays, their children's included, ahead on them, from the
    // first one read.
    void SetDecodePool(FbxTaskPool* pool) { mDecodePool = pool; }
    // What the block and its children decoded ahead; null for nothing.
    const FbxArrayDecodeAhead* DecodedAhead() const { return mShared.ahead; }

    int32_t GroupCount() const { return mNames.Count(); }
    // The records in file order: record i's group and its occurrence number there.
    int32_t RecordCount() const { return mOrder.Count(); }
    const FbxFieldValuesArena& Values() const { return mValues; }
    FbxFieldGroup* RecordAt(int32_t i, int32_t* occurrence = nullptr) const;
    FbxFieldGroup* GroupAt(int32_t i, const char** name = nullptr) const;
    // Names compare without regard to letter case.
    FbxFieldGroup* FindGroup(const char* name, int32_t* indexOut = nullptr) const;

    FbxFileChannel* Channel() const { return mChannel; }
    int64_t Start() const { return mStart; }
    bool IsBinary() const { return mBinary; }
    bool IsByteSwapped() const { return mByteSwapped; }
    FbxRecordWidth RecordWidth() const { return mRecordWidth; }
    int64_t Capacity() const { return mCapacity; }
    int64_t Used() const { return mUsed; }
    FbxFieldBlock* Child() const { return mChild.get(); }
    FbxFieldBlock* Parent() const { return mParent; }
    int32_t CurrentGroup() const { return mCurrentGroup; }
    void SetCurrentGroup(int32_t group) { mCurrentGroup = group; }

private:
    struct RecordPlace {
        FbxFieldGroup* group;
        int32_t occurrence;
    };

    // What the first pass over a block's record headers found.
    struct HeaderWalk {
        int64_t end = 0;  // where the null record that ends the list begins
        int64_t records = 0;
        uint64_t valueTotal = 0;  // what the records' own values take, each within its record
    };

    // The steps of Load for a binary file: walk the headers, size the value buffer by
    // them, then read each record's name and values.
    bool LoadBinary();
    bool WalkHeaders(int64_t fileSize, HeaderWalk& walk);
    // Shares the parent's buffer, takes one of the block's own, or leaves each record
    // to a buffer of its own (`perRecord`). False where the shared buffer is too short.
    bool SizeBuffer(const HeaderWalk& walk, bool& perRecord);
    // False where the system refused the memory.
    bool AllocateOwnBuffer(int64_t bytes);
    void ReserveRecords(int64_t records);
    bool ReadRecords(int64_t fileSize, bool perRecord);
    // The record at `position`; `next` is where the next one begins, 0 at the null record.
    bool ReadRecord(int64_t position, int64_t fileSize, bool perRecord, int64_t& next);
    // The record's values, into `data`; `taken` what they parsed to, -1 where they did not.
    bool ReadValues(const FbxRecordHeader& record, int64_t position, int64_t valuesStart, bool perRecord,
                    FbxFieldValues* values, const char*& data, int64_t& taken);
    // Where a file of `fileSize` bytes ends when a read needed it to reach `needed`:
    // inside the record at `record`, or, where that would begin at the end, right after
    // the record at `previous` (-1: where the list should begin). Nothing when the file
    // is long enough (the read failed for another reason). False, for the load to return.
    bool NoteCutShort(int64_t record, int64_t previous, int64_t needed, int64_t fileSize);
    // The name of the record at `record`, and what of the record the file holds: its
    // header and name (eInsideRecord, `name` set), its header alone (eInsideName), or
    // part of a header, a record's or the null record's before the footer, as far as
    // its bytes tell (`name` empty).
    FbxCutShort::Where ReadNameAt(int64_t record, char (&name)[256]);
    // For DescribeDamagedValues. False, for the load to return.
    bool NoteDamagedValues(const FbxValuesFault& fault);
    void DecodeAhead();
    // Before values are read into the buffer this block shares up to `end`: the line
    // counts the buffer as far as it is written (std::bad_alloc past it).
    void UseBuffer(const char* end);

    static constexpr int64_t kBufferChargeAhead = int64_t{64} << 10;

    int32_t mCurrentGroup = 0;
    FbxNameTable mNames{20};
    FbxDynArray<RecordPlace> mOrder;
    FbxOwned<FbxArrayDecodeAhead> mOwnAhead;  // freed after the values, which point into it
    FbxFieldValuesArena mValues;
    FbxFileChannel* mChannel;  // borrowed
    int64_t mStart;
    int64_t mLimit = 0;
    bool mBinary;
    bool mByteSwapped;
    FbxRecordWidth mRecordWidth;
    FbxOwnedBlock<char> mOwnedBuffer;  // null while the parent's buffer is shared
    char* mBuffer;
    bool mOwnsBuffer;
    bool mTailForChildren = false;  // the buffer spans the children, which share its tail
    // The block that owns the buffer this one's values lie in (null: none shared), and,
    // of that block, how far the line counts its buffer.
    FbxFieldBlock* mBufferOwner = nullptr;
    int64_t mBufferCharged = 0;
    int64_t mCapacity;
    int64_t mUsed = 0;
    FbxOwned<FbxFieldBlock> mChild;
    FbxFieldBlock* mParent = nullptr;  // borrowed
    // The root block's pool serves its whole chain; destroyed after every child.
    FbxScratchPool mOwnPool;
    // What every record of the block takes: the pool (the own one unless set), the
    // account, and the arrays decoded ahead, this block's own or its parent's.
    FbxFieldValuesShared mShared{&mOwnPool, nullptr, nullptr};
    FbxTaskPool* mDecodePool = nullptr;
    FbxCutShort mCutShort;
    FbxValuesFault mDamagedValues;
};

}  // namespace vuvuvu
