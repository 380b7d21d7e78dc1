#pragma once
// The compressed arrays of one record's children, and of theirs, inflated all at once
// on the threads of the file's decode pool when a reader reads the first of them: the
// arrays of a geometry, and of the deformers beside it, are independent streams, so
// they need not wait for each other. A read of such an array then copies its bytes
// instead of inflating them. What was
// decoded ahead is only ever a copy of what the read would have decoded itself: an
// array that failed, or that the read finds different (another length or size),
// is inflated by the read as before, so its outcome, its status and what it spends
// from the account are the serial read's.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/fieldfile/FbxFieldRecord.h"

namespace vuvuvu {

class FbxFileAccount;
class FbxFileChannel;
class FbxTaskPool;

class FbxArrayDecodeAhead {
public:
    // Fewer decoded bytes than this in all are left to the reads: waking the pool
    // and copying would cost more than it saves.
    static constexpr int64_t kMinBytes = 65536;
    // Decoded bytes a span may hold ahead, per stored byte of the span.
    static constexpr int64_t kAheadPerStoredByte = 16;
    // Records nest no deeper than this below the record entered.
    static constexpr int32_t kMaxDepth = 64;

    // The record list at [start, end) of the channel, and below it; nothing is read
    // until the first array is asked for. The account bounds what is decoded ahead
    // (its room when that happens) and is not spent from; channel, account and pool are
    // not owned and outlive this.
    FbxArrayDecodeAhead(FbxFileChannel& channel, int64_t start, int64_t end, FbxRecordWidth width,
                        bool byteSwapped, const FbxFileAccount* account, FbxTaskPool& pool);
    ~FbxArrayDecodeAhead();
    FbxArrayDecodeAhead(const FbxArrayDecodeAhead&) = delete;
    FbxArrayDecodeAhead& operator=(const FbxArrayDecodeAhead&) = delete;

    // The array whose stream starts at that offset of the file, from a stream of that
    // length into that many bytes, copied into out and true. The first call decodes,
    // on the pool, every compressed array from that offset to the end of the list
    // (a pass over the records that reads no array costs nothing); each is handed out
    // once and its buffer freed. False leaves out untouched: the caller inflates it.
    bool Take(int64_t fileOffset, int64_t length, int64_t decodedBytes, void* out);

    bool HasRun() const { return mRan; }
    int32_t Count() const { return mArrays.Count(); }

private:
    struct Array {
        int64_t offset;   // of its stream in the file
        int64_t length;   // of its stream
        int64_t decoded;  // bytes; -1 when it failed
        char* out;        // null once taken or failed
    };
    struct Walk;
    void Run(int64_t from);
    void Clear();

    FbxFileChannel& mChannel;
    int64_t mStart;
    int64_t mEnd;
    FbxRecordWidth mWidth;
    bool mByteSwapped;
    const FbxFileAccount* mAccount;
    FbxTaskPool& mPool;
    bool mRan = false;
    FbxDynArray<Array> mArrays;  // by offset
};

}  // namespace vuvuvu
