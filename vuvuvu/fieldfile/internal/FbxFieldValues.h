#pragma once
// The values of one record occurrence. Binary records keep their value bytes and an
// index of where each value starts; ASCII records keep their value texts back to back
// in one block, each followed by a NUL, and where each starts and where the last ends:
// a text is all its bytes, a NUL among them included. Getters
// never fail loudly: an index out of range, a type mismatch or damaged data answers
// 0, "" or an empty array. Number getters read only inside their own value's bytes;
// no getter reads past the record's value bytes.
// Internal to the library: the field file's own machinery, not in vuvuvu/vuvuvu.h.

#include <cstdint>
#include <string_view>

#include "vuvuvu/base/containers/FbxDynArray.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/FbxFieldRecord.h"

namespace vuvuvu {

class FbxArrayDecodeAhead;
class FbxFileAccount;
class FbxFileChannel;
class FbxScratchPool;

// What every record of a block shares: where its decoded arrays take their buffers
// (null: their own), the account they spend from and the arrays decoded ahead (null
// for none). Held by the block, which outlives its records, so that a block of many
// records keeps one copy.
struct FbxFieldValuesShared {
    FbxScratchPool* pool = nullptr;
    FbxFileAccount* account = nullptr;
    FbxArrayDecodeAhead* ahead = nullptr;
};

class FbxFieldValues {
public:
    // Arrays inflate to at most this many bytes per stored byte (zlib's ceiling).
    static constexpr int64_t kMaxInflateRatio = 1032;
    // Records of plain numbers from this many value bytes on give their pages back
    // once copied whole; smaller ones hold too few pages to be worth a system call.
    static constexpr int32_t kReleaseMinBytes = 262144;

    FbxFieldValues() = default;
    ~FbxFieldValues();
    FbxFieldValues(const FbxFieldValues&) = delete;
    FbxFieldValues& operator=(const FbxFieldValues&) = delete;

    // Indexes binary values; false when a value is unknown or runs past valueBytes.
    // `taken`, where given, is set to the bytes the values take (what ends the last).
    bool Parse(int32_t count, int32_t valueBytes, const char* data, bool byteSwapped, bool ownsData,
               int64_t* taken = nullptr);
    // ASCII: appends a copy of one value text, whatever bytes it holds; `quotedWithMore`
    // as the text reader found it (internal/FbxAsciiReader.h), making the value no
    // number of a list. Without a length, the terminated text's own.
    void AddText(const char* text, bool quotedWithMore = false, int64_t length = -1);
    // Where a value text lies, from a base: the text reader's values of one record
    // lie close together in its gathered text.
    struct TextPlace {
        uint32_t start;
        uint32_t length;
    };
    // ASCII: appends copies of `count` value texts at once, into room made once for
    // them all; `quoted` lists, ascending, which of them (0 the
    // first given) are quotedWithMore as AddText takes it.
    void AddTexts(const char* base, const TextPlace* places, int32_t count, const int32_t* quoted,
                  int32_t quotedCount);

    int32_t Count() const;
    char TypeCodeAt(int32_t i) const;

    char CharAt(int32_t i, bool byteSwapped) const;
    uint8_t ByteAt(int32_t i, bool byteSwapped) const;
    int16_t ShortAt(int32_t i, bool byteSwapped) const;
    uint16_t UShortAt(int32_t i, bool byteSwapped) const;
    int32_t IntAt(int32_t i, bool byteSwapped) const;
    uint32_t UIntAt(int32_t i, bool byteSwapped) const;
    int64_t Int64At(int32_t i, bool byteSwapped) const;
    uint64_t UInt64At(int32_t i, bool byteSwapped) const;
    float FloatAt(int32_t i, bool byteSwapped) const;
    double DoubleAt(int32_t i, bool byteSwapped) const;
    // A binary real as stored, a float widened: a value too tiny for DoubleAt, which
    // reads it as 0, keeps its own. 0 for a text value or any other type.
    double StoredRealAt(int32_t i, bool byteSwapped) const;
    // Valid until the next decoding call on this occurrence; never null. A text read
    // as a string ends at its first NUL, as a binary one does.
    const char* StringAt(int32_t i, bool byteSwapped);
    // The same text where the record holds it, neither copied nor terminated: valid while
    // the record lives. A text the record holds in two parts ("name\0\x01class") is
    // joined by StringAt and is valid as that is.
    std::string_view StringViewAt(int32_t i, bool byteSwapped);
    // The same text in the parts the record holds it as, nothing joined.
    FbxStoredText StoredTextAt(int32_t i, bool byteSwapped) const;
    // Plain numbers from value `first` on, `count` at most, when every value of the
    // record is a number of one fixed-size type: each read as ReadNumberAsStored reads
    // it (a whole number as Int64At, a real as FloatAt or DoubleAt), then kept as a
    // double or an int32 saturated as ReadStoredInt32 saturates it. -1 when the values
    // are mixed or not numbers.
    int32_t CopyUniformNumbers(int32_t first, double* out, int32_t count) const;
    int32_t CopyUniformNumbers(int32_t first, int32_t* out, int32_t count) const;
    // The same for the values of a text record, each read as DoubleAt or as Int64At
    // (then saturated) reads it; a value that is no number reads as 0 and is counted in
    // `notNumbers`. -1 for a binary record.
    int32_t CopyTextNumbers(int32_t first, double* out, int32_t count, int32_t& notNumbers) const;
    int32_t CopyTextNumbers(int32_t first, int32_t* out, int32_t count, int32_t& notNumbers) const;
    // Text value i, all its bytes (a quoted one's up to its closing quote, a NUL among
    // them included): what a number or base64 is read from. Empty for a binary record.
    std::string_view WholeTextAt(int32_t i) const;
    // Text value `i` is the quoted part of a token with more beside its quotes, or a
    // quote that nothing closes: no number, whatever it reads as.
    bool IsQuotedWithMore(int32_t i) const;
    // Whether a binary record of `count` values in `valueBytes` bytes may be a long list
    // of plain numbers of one type (each value the same number of bytes, type code
    // included): such a record loads into a block of its own, which it gives up whole
    // once copied (ReleaseValueBytes), so that the memory line stops counting it then.
    static bool LoadsApart(int64_t count, int64_t valueBytes);
    // After a reader has copied a record of plain numbers of one type whole: its value
    // bytes go back to the system (a record as large as a mesh's points would otherwise
    // be held twice while the reader builds from it): a block of the record's own is
    // freed, the record reading as empty until Reload; in a block's buffer, the whole
    // pages of the bytes go, the bytes staying in the same place. Reload reads them
    // again from the file before anything else of the record is read. Nothing for
    // other records, small ones, or ones not loaded from a file. Read again, not mapped
    // from the file: a mapped page of a file that shrinks under the reader kills the
    // process on access.
    void ReleaseValueBytes();
    bool IsReleased() const { return mReleased; }
    // The released bytes read again through the channel the record was loaded
    // through (into a new block of the record's own where its own went, which may
    // throw std::bad_alloc, the record staying released); true when they are the
    // bytes released (by their checksum). Should the file no longer hold them there
    // (changed or cut under the reader, or unreadable), false, and the record is
    // lost: it reads as empty from then on.
    bool Reload(FbxFileChannel& channel);
    bool IsLost() const { return mLost; }

    // complete is false when the stored length ran past the record and was cut.
    const void* BinaryAt(int32_t i, int32_t& length, bool& complete, bool byteSwapped);
    // The most bytes BinaryAt gives for value i, nothing decoded: a text's base64 may
    // decode to fewer.
    int64_t BinaryBoundAt(int32_t i, bool byteSwapped) const;
    // Why a value is no whole chunk of an embedded file's bytes.
    enum class ChunkFault : int32_t {
        eNone,
        eEmpty,      // no bytes
        eCut,        // binary: its stored length runs past the record
        eLength,     // text: a length that is no multiple of 4
        eNotBase64,  // text: a character outside the base64 alphabet
        ePadding,    // text: "=" before the end of its last group
        eTooLong,    // text: decodes to more bytes than a value holds (INT32_MAX)
        eQuote,      // text: quoted with a quote left open or text beside its quotes
    };
    // What a base64 text's length alone makes of it as a chunk: eEmpty, eLength,
    // eTooLong or eNone. `padding`: the "=" it ends in, 0 to 2.
    static ChunkFault TextChunkLengthFault(int64_t length, int32_t padding);
    // Value i's bytes written into `out`, which has room for BinaryBoundAt(i), with no
    // scratch copy between: their length, all of them, or -1 and why. Unlike BinaryAt,
    // text must be base64 as a whole: a decode that stops early is damage, not fewer
    // bytes. An empty value gives 0 and eEmpty; whether that is damage is the caller's.
    int32_t CopyChunkAt(int32_t i, char* out, ChunkFault& fault, bool byteSwapped) const;

    // How a value text converts for each number getter; text arrays convert by the same
    // rules. Given a length, exactly that many bytes are read, whatever follows them;
    // without one, the terminated text.
    static uint8_t ByteFromText(const char* text, int64_t length = -1);
    static int16_t ShortFromText(const char* text, int64_t length = -1);
    static uint16_t UShortFromText(const char* text, int64_t length = -1);
    static int32_t IntFromText(const char* text, int64_t length = -1);
    static uint32_t UIntFromText(const char* text, int64_t length = -1);
    static int64_t Int64FromText(const char* text, int64_t length = -1);
    static uint64_t UInt64FromText(const char* text, int64_t length = -1);
    static float FloatFromText(const char* text, int64_t length = -1);
    static double DoubleFromText(const char* text, int64_t length = -1);

    // The element count of binary array value i, of elements of elementSize bytes, when
    // its header holds up against the bytes stored there (raw: exactly that many
    // elements; zlib: at most kMaxInflateRatio times the stored bytes); 0 for an array
    // of no elements (compressed, or raw with no bytes); -1 otherwise.
    int32_t ArrayCountAt(int32_t i, int32_t elementSize, bool byteSwapped) const;
    // Decodes binary array value i straight into out, which has room for capacity
    // elements; the element count, or -1 on any failure (out then holds no array).
    // Bool elements are left as stored.
    int32_t DecodeArrayInto(int32_t i, int32_t elementSize, void* out, int32_t capacity,
                            bool byteSwapped) const;

    // Decoded into the scratch buffer; null and count 0 on any failure.
    const uint8_t* ByteArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const bool* BoolArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const int32_t* IntArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const uint32_t* UIntArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const float* FloatArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const double* DoubleArrayAt(int32_t i, int32_t& count, bool byteSwapped);
    const int64_t* Int64ArrayAt(int32_t i, int32_t& count, bool byteSwapped);

    bool IsBinary() const { return mData != nullptr; }
    int32_t ValueBytes() const { return mValueBytes; }
    int64_t ChildOffset() const { return mChildOffset; }
    void SetChildOffset(int64_t offset) { mChildOffset = offset; }
    // Binary: the record's EndOffset, which its children must not pass; 0 for text.
    int64_t ChildEnd() const { return mChildEnd; }
    void SetChildEnd(int64_t end) { mChildEnd = end; }
    // Decoded arrays take and give back their buffers in the shared pool, spend from
    // its account (their buffers in use while kept; an array past it fails to decode;
    // none leaves arrays unbounded but for their stored size) and take arrays decoded
    // ahead from it. Not owned; it outlives the record. Null: none of them.
    void SetShared(const FbxFieldValuesShared* shared) { mShared = shared ? shared : &kNoneShared; }
    // Binary: where the value bytes lie in the file, for the arrays decoded ahead there.
    void SetFileOffset(int64_t offset) { mFileOffset = offset; }
    int32_t Cursor() const { return mCursor; }
    void SetCursor(int32_t cursor) { mCursor = cursor; }

private:
    bool IndexValues(int64_t& taken);
    // Whether every value is one fixed-size type, mStride bytes apart.
    bool IndexUniformValues();
    template <typename T>
    int32_t CopyUniform(int32_t first, T* out, int32_t count) const;
    template <typename T>
    int32_t CopyTexts(int32_t first, T* out, int32_t count, int32_t& notNumbers) const;
    // Offset of value i's data (just past its type code) and the end of its bytes.
    bool Span(int32_t i, int64_t& begin, int64_t& end) const;
    int64_t OffsetOf(int32_t i) const;
    const char* TextAt(int32_t i) const;
    // Text value i's length, and where it starts in mOwnedData (i == mCount: where the
    // last one's NUL ends).
    int64_t TextLengthAt(int32_t i) const;
    int64_t TextStart(int32_t i) const {
        return mWideTextStarts ? reinterpret_cast<const int64_t*>(mOffsets.get())[i]
                               : int64_t(reinterpret_cast<const uint32_t*>(mOffsets.get())[i]);
    }
    // The bytes the texts take, their NULs included.
    int64_t TextBytes() const;
    // Appends `count` texts, text k given by textOf(k) as a string view.
    template <typename TextOf>
    void AppendTexts(int32_t count, TextOf textOf, const int32_t* quoted, int32_t quotedCount);
    // A binary value's bytes where they lie.
    const char* StoredBinaryAt(int32_t i, int32_t& length, bool& complete, bool byteSwapped) const;
    struct StoredArray;
    bool StoredArrayAt(int32_t i, int32_t elementSize, bool byteSwapped, StoredArray& stored) const;
    bool DecodeStored(const StoredArray& stored, int32_t elementSize, char* out, bool byteSwapped) const;
    void* DecodeBinaryArray(int32_t i, int32_t elementSize, int32_t& count, bool byteSwapped);
    char* NewScratch(uint64_t bytes);
    char* AllocScratch(uint64_t bytes);
    void ReleaseScratch();
    template <typename T>
    T ReadNumber(int32_t i, bool byteSwapped) const;

    // The texts that were quoted with more beside them, in order; none in files writers
    // write.
    FbxDynArray<int32_t> mQuotedWithMore;
    // Binary: the value bytes, null when they lie in the block's buffer. Text: the
    // texts, back to back, each followed by a NUL.
    FbxOwnedBlock<const char> mOwnedData;
    const char* mData = nullptr;  // binary only: null for a text record
    int32_t mCount = 0;
    uint8_t mInlineOffsets[8] = {};
    // Values of one fixed-size type need no table: value i starts at i * mStride.
    int32_t mStride = 0;
    // Binary: where each value starts, when the inline offsets do not do. Text: where
    // each text starts in mOwnedData, and the end of them all, as uint32_t or, for
    // texts past 4 GiB, int64_t.
    FbxOwnedBlock<int32_t> mOffsets;
    int32_t mValueBytes = 0;
    int64_t mChildOffset = 0;
    int64_t mChildEnd = 0;
    char* mScratch = nullptr;
    uint64_t mScratchCapacity = 0;
    static constexpr FbxFieldValuesShared kNoneShared{};
    const FbxFieldValuesShared* mShared = &kNoneShared;  // never null
    int64_t mBufferBytes = 0;  // of the account, for the array in the scratch buffer
    int64_t mFileOffset = 0;
    uint64_t mReleasedChecksum = 0;
    // Together, so that a block of many records pays for no padding between them.
    int32_t mCursor = 0;
    bool mByteSwapped = false;
    bool mReleased = false;  // the value bytes' whole pages went back; Reload brings them
    bool mLost = false;      // Reload found other bytes: the record reads as empty
    bool mWideTextStarts = false;
};

}  // namespace vuvuvu
