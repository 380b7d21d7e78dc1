// Text arrays: an array value of a text file is a "*N" count and a child block holding
// the elements, decoded when read and kept per block level.

#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldFileTextArrays.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

// Takes the one field of an array block, converting values as they come. Into storage
// of the claimed count that the caller gives, or into a buffer of its own that grows
// with the elements actually there, up to the claimed count, so a count that the text
// does not back costs no memory.
class ArraySink : public FbxAsciiBlockSink {
public:
    static constexpr int32_t kFirstElements = 1024;

    ArraySink(int32_t expected, int32_t elementSize, bool (*convert)(const char*, int64_t, void*),
              void* storage)
        : mOut(static_cast<char*>(storage)),
          mCapacity(storage ? expected : 0),
          mExpected(expected),
          mElementSize(elementSize),
          mConvert(convert) {}
    ArraySink(const ArraySink&) = delete;
    ArraySink& operator=(const ArraySink&) = delete;

    void StartOccurrence(const char*, int64_t) override { ++mOccurrences; }
    void AppendValue(const char* text, int64_t length, bool quotedWithMore) override {
        if (mCount < mExpected) {
            if (mCount == mCapacity) Grow();
            if (quotedWithMore || !mConvert(text, length, mOut + int64_t(mCount) * mElementSize))
                mNotNumbers = true;
        }
        if (mCount < INT32_MAX) ++mCount;
    }
    void SetChildOffset(int64_t) override {}

    // The block held one field of exactly the claimed count, every value a number.
    bool Complete() const { return mOccurrences == 1 && mCount == mExpected && !mNotNumbers; }
    // The values of the block's one field, none for an empty block, -1 for more fields.
    int64_t ValueCount() const { return mOccurrences > 1 ? -1 : mCount; }
    // The elements of a complete array in the sink's own buffer, given up to the caller.
    FbxOwnedBlock<void> Take() {
        if (!Complete()) return nullptr;
        mOut = nullptr;
        return FbxOwnedBlock<void>(mOwned.release());
    }

private:
    void Grow() {
        int32_t capacity = mCapacity == 0              ? std::min(mExpected, kFirstElements)
                           : mCapacity > mExpected / 2 ? mExpected
                                                       : mCapacity * 2;
        void* grown = FbxReallocMemory(mOwned.get(),
                                       size_t(FbxCheckedSize(uint64_t(capacity), uint64_t(mElementSize))));
        (void)mOwned.release();  // moved into the grown block
        mOwned.reset(static_cast<char*>(grown));
        mOut = mOwned.get();
        mCapacity = capacity;
    }

    FbxOwnedBlock<char> mOwned;
    char* mOut;
    int32_t mCapacity;
    int32_t mExpected;
    int32_t mElementSize;
    bool (*mConvert)(const char* text, int64_t length, void* slot);
    int32_t mOccurrences = 0;
    int32_t mCount = 0;
    bool mNotNumbers = false;
};

// Finds, after a block failed to convert, the first value that its element type
// refuses; none when every value converts (the count was what failed).
class RefusedValueSink : public FbxAsciiBlockSink {
public:
    explicit RefusedValueSink(bool (*convert)(const char*, int64_t, void*)) : mConvert(convert) {}

    void StartOccurrence(const char*, int64_t) override {}
    void AppendValue(const char* text, int64_t length, bool quotedWithMore) override {
        alignas(8) char slot[8];
        if (found || (!quotedWithMore && mConvert(text, length, slot))) return;
        found = true;
        foundText = text;
        foundLength = length;
        foundQuoted = quotedWithMore;
    }
    void SetChildOffset(int64_t) override {}

    bool found = false;
    const char* foundText = nullptr;
    int64_t foundLength = 0;
    bool foundQuoted = false;

private:
    bool (*mConvert)(const char* text, int64_t length, void* slot);
};

// The text of the block after a text array, gathered unless the count's look at it
// gathered it just before.
FbxAsciiStatement& Gathered(FbxAsciiStatement* kept, FbxAsciiStatement& own, FbxFileChannel* channel,
                            int64_t start, int32_t depth, FbxAsciiBlockExtents* extents) {
    FbxAsciiStatement& statement = kept ? *kept : own;
    if (!statement.Holds(channel, start, depth)) statement.Read(channel, start, depth, extents);
    return statement;
}

// The elements of a gathered array block, exactly `expected` of them and every one a
// number, into `out`, or into storage of the call's own (handed back) when `out` is
// null; false for any other block. A bare block, the form writers give arrays, is read
// straight from its text, each value checked as it is converted; any other layout is
// parsed.
template <typename Converter>
bool ConvertElements(FbxAsciiStatement& statement, int32_t expected, int32_t elementSize, Converter convert,
                     void* out, FbxOwnedBlock<void>& owned) {
    if (!statement.Whole()) return false;
    int64_t count = 0;
    if (FbxCountBareArrayValues(statement, count)) {
        // The values are there to count, so storage sized by them is backed by the file.
        if (count != expected) return false;
        FbxOwnedBlock<char> storage;
        if (!out) {
            storage.reset(static_cast<char*>(
                FbxAllocMemory(size_t(FbxCheckedSize(uint64_t(expected), uint64_t(elementSize))))));
        }
        const int64_t start = FbxBareArrayValuesStart(statement);
        if (convert.bare(statement.Text() + start, statement.Length() - start, out ? out : storage.get(),
                         expected) != expected)
            return false;
        if (!out) owned.reset(storage.release());
        return true;
    }
    ArraySink sink(expected, elementSize, convert.value, out);
    FbxAsciiParser parser;
    parser.Parse(statement, sink);
    if (!sink.Complete()) return false;
    if (!out) owned = sink.Take();
    return true;
}

// The values of a gathered block's one field, as its parse gives them; -1 for more
// fields. The read that follows parses the block anyway; counting a plain array's
// values by the parse's rule from its characters keeps this pass from parsing it a
// second time, and leaves the text gathered for that read.
int64_t StatementValueCount(FbxAsciiStatement& statement) {
    int64_t count = 0;
    if (FbxCountBareArrayValues(statement, count)) return count;
    ArraySink sink(0, 1, nullptr, nullptr);
    FbxAsciiParser parser;
    parser.Parse(statement, sink);
    return sink.ValueCount();
}

// Whether a value text is a number of any element type: what an array's refusal can
// name before its type is known.
bool AnyNumber(const char* text, int64_t length, void*) {
    const char* end = text + length;
    while (text < end && FbxListCharOf(*text) == FbxListChar::eBlank) ++text;
    while (end > text && FbxListCharOf(end[-1]) == FbxListChar::eBlank) --end;
    return end > text && FbxNumberTextEnd(text, end) == end;
}

}  // namespace

int32_t FbxFieldFile::AsciiArrayCount(FbxFieldValues* values, int32_t index, int32_t elementSize) const {
    const std::string_view whole = values->WholeTextAt(index);
    const char* text = whole.data();
    if (whole.empty() || text[0] != '*' || values->ChildOffset() <= mReader->currentBlock->Start()) return -1;
    // A "*" value with a block after it is an array: from here a count that does not
    // say how many values the block holds is damage, never an empty array. Writers
    // write the count as plain digits; anything else ("12abc", "12.0", "+12") is no count.
    const char* end = text + whole.size();
    long long count = -1;
    const auto [stop, error] = std::from_chars(text + 1, end, count);
    const bool digits = error == std::errc() && stop == end && text[1] != '-';
    const long long largest = elementSize == 8 ? 0xFFFFFFF : elementSize == 4 ? 0x1FFFFFFF : INT32_MAX;
    char why[96];
    if (!digits) {
        std::snprintf(why, sizeof why, "its count \"%.*s\" is no count (plain digits after its \"*\")",
                      int(std::min<size_t>(whole.size(), 32)), text);
        return NoteRefusedArray(why), NoteDamagedValue(), -1;
    }
    if (count > largest) {
        std::snprintf(why, sizeof why, "its count %lld is more elements than an array holds", count);
        return NoteRefusedArray(why), NoteDamagedValue(), -1;
    }
    if (count == 0) {
        const int64_t held = AsciiBlockValueCount(values);
        if (held == 0) return 0;
        NoteRefusedCount(values, 0);
        return NoteDamagedValue(), -1;
    }
    // Every element takes a character and a separator or the closing brace, so a count
    // the rest of the file cannot hold is a lie, refused before anyone sizes storage by it.
    const int64_t fileSize = mCurrentChannel->GetSize();
    if (fileSize > 0 && count > (fileSize - values->ChildOffset()) / 2) {
        std::snprintf(why, sizeof why, "its count %lld is more values than the file's bytes after it hold",
                      count);
        return NoteRefusedArray(why), NoteDamagedValue(), -1;
    }
    return int32_t(count);
}

int64_t FbxFieldFile::AsciiBlockValueCount(const FbxFieldValues* values) const {
    FbxAsciiStatement own;
    FbxAsciiStatement& statement =
        Gathered(mReader->statement.get(), own, mCurrentChannel, values->ChildOffset(), mReader->depth + 1,
                 mReader->extents.get());
    const int64_t count = StatementValueCount(statement);
    return statement.Whole() ? count : -1;
}

bool FbxFieldFile::ConvertAsciiArray(const FbxFieldValues* values, int32_t expected, int32_t elementSize,
                                     TextConverter convert, void* out) {
    FbxAsciiStatement own;
    FbxAsciiStatement& statement =
        Gathered(mReader->statement.get(), own, mCurrentChannel, values->ChildOffset(), mReader->depth + 1,
                 mReader->extents.get());
    FbxOwnedBlock<void> none;
    if (ConvertElements(statement, expected, elementSize, convert, out, none)) return true;
    NoteRefusedBlock(statement, convert, expected);
    NoteDamagedValue();
    return false;
}

void* FbxFieldFile::DecodeAsciiArray(FbxFieldValues* values, int32_t index, int32_t elementSize,
                                     TextConverter convert, int32_t& count) {
    count = 0;
    const int32_t expected = AsciiArrayCount(values, index, elementSize);
    if (expected <= 0) return nullptr;

    // Spent at the claimed size before parsing: a claim the text does not back fails
    // anyway, one that it does is what the array will hold.
    const int64_t bytes = int64_t(expected) * elementSize;
    if (!mReader->account.SpendForBuffer(bytes)) return nullptr;
    FbxBufferSpend buffer(mReader->account, bytes);
    FbxAsciiStatement own;
    FbxAsciiStatement& statement =
        Gathered(mReader->statement.get(), own, mCurrentChannel, values->ChildOffset(), mReader->depth + 1,
                 mReader->extents.get());
    FbxOwnedBlock<void> out;
    // The block after the count is no array of it (a second array or a block of fields
    // took its place, or a value is no number), or the file ends inside it.
    if (!ConvertElements(statement, expected, elementSize, convert, nullptr, out) || !out) {
        NoteRefusedBlock(statement, convert, expected);
        NoteDamagedValue();
        return nullptr;
    }
    void* elements = out.get();
    // One decoded array per occurrence, as with binary arrays.
    KeepAsciiArray(values, std::move(out), bytes);
    buffer.HandOver();
    count = expected;
    return elements;
}

void FbxFieldFile::NoteRefusedBlock(FbxAsciiStatement& statement, TextConverter convert,
                                    int64_t claimed) const {
    if (mReader->refusedValue[0] || !statement.Whole()) return;
    RefusedValueSink sink(convert.value);
    FbxAsciiParser parser;
    parser.Parse(statement, sink);
    if (sink.found) return NoteRefusedText(sink.foundText, sink.foundLength, sink.foundQuoted);
    // Every value converts: the count is what failed.
    const int64_t held = StatementValueCount(statement);
    char why[96];
    if (held < 0) {
        std::snprintf(why, sizeof why, "its block holds more than one field");
    } else {
        std::snprintf(why, sizeof why, "its count is %lld, its block holds %lld value%s",
                      static_cast<long long>(claimed), static_cast<long long>(held), held == 1 ? "" : "s");
    }
    NoteRefusedArray(why);
}

void FbxFieldFile::NoteRefusedCount(const FbxFieldValues* values, int64_t claimed) const {
    if (mReader->refusedValue[0]) return;
    FbxAsciiStatement own;
    FbxAsciiStatement& statement =
        Gathered(mReader->statement.get(), own, mCurrentChannel, values->ChildOffset(), mReader->depth + 1,
                 mReader->extents.get());
    // The elements' type is not known yet: a value is named when it is no number of any.
    NoteRefusedBlock(statement, TextConverter{AnyNumber, nullptr}, claimed);
}

void FbxFieldFile::KeepAsciiArray(const FbxFieldValues* owner, FbxOwnedBlock<void> data, int64_t bytes) {
    if (!mReader->textArrays) mReader->textArrays = FbxMakeOwned<FbxFieldTextArrays>();
    FbxDynArray<FbxFieldTextArrays::Entry>& entries = mReader->textArrays->entries;
    if (auto* known = mReader->textArrays->index.Find(owner)) {
        FbxFieldTextArrays::Entry& entry = entries[known->value];
        FbxFreeMemory(entry.data);
        mReader->account.BufferFreed(entry.bytes);
        entry.data = data.release();
        entry.bytes = bytes;
        return;
    }
    // Room first and the index next, so the append cannot fail once the index knows it.
    if (entries.Count() == entries.Capacity()) entries.Reserve(std::max(8, entries.Capacity() * 2));
    mReader->textArrays->index.Insert(owner, entries.Count());
    entries.Append(FbxFieldTextArrays::Entry{owner, mReader->depth, data.release(), bytes});
}

void FbxFieldFile::DropLevel(int32_t depth) {
    if (!mReader->textArrays) return;
    FbxDynArray<FbxFieldTextArrays::Entry>& entries = mReader->textArrays->entries;
    int32_t count = entries.Count();
    for (; count > 0 && entries[count - 1].depth >= depth; --count) {
        FbxFreeMemory(entries[count - 1].data);
        mReader->account.BufferFreed(entries[count - 1].bytes);
        mReader->textArrays->index.Remove(entries[count - 1].owner);
    }
    entries.Resize(count, true);
}

}  // namespace vuvuvu
