// Reading the open file: moving through blocks and reading values, fields and arrays.

#include "vuvuvu/fieldfile/FbxFieldFile.h"

#include <algorithm>
#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/internal/FbxAsciiReader.h"
#include "vuvuvu/fieldfile/internal/FbxBinaryHeaderLayout.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadState.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileAccount.h"
#include "vuvuvu/fieldfile/internal/FbxTextNumbers.h"

namespace vuvuvu {

namespace {

// Empty arrays handed out instead of null; 16-byte aligned like decoded ones.
alignas(16) const unsigned char kEmptyArray[16] = {};

// Array elements convert from their texts by the rules of the matching getter; a
// value that is no number is damage.
template <typename T, T (*FromText)(const char*, int64_t)>
bool ConvertValue(const char* text, int64_t length, void* slot) {
    // The number is built in a local and copied over as bytes, so the slot needs no alignment for
    // T and stays untouched when the text is refused.
    T value{};
    if (!FbxReadWholeTextNumber<T, FromText>(text, length, value)) return false;
    std::memcpy(slot, &value, sizeof(T));
    return true;
}

// The values of bare array text: numbers between separators, each checked where it
// is read, so that the check costs no pass of its own. As the parse of any other
// layout takes them (FbxListGap): a gap that holds an empty value or joins two numbers
// into one is no number.
template <typename T, T (*FromText)(const char*, int64_t)>
int64_t ConvertBare(const char* text, int64_t length, void* out, int64_t capacity) {
    const char* at = text;
    const char* const end = text + length;
    T* slots = static_cast<T*>(out);
    // Three kinds of result share the one number: -1 for damaged text, capacity + 1 for more
    // values than there is room for, and otherwise the count of values written.
    int64_t count = 0;
    while (true) {
        FbxListGap gap;
        at = FbxSkipListGap(at, end, gap);
        // The parting test applies only between two values: before the first one and at the end of
        // the text there is nothing to part.
        if (gap.EmptyValues() > 0 || (at < end && count > 0 && !gap.Parts())) return -1;
        if (at == end) return count;
        // Tested before the slot is written, so the output is never overrun. With a capacity of 3,
        // the text "1,2,3,4" fills three slots and returns 4, which tells the caller that more was
        // there without counting how much.
        if (count == capacity) return count + 1;
        const char* stop = FbxReadTextNumber<T, FromText>(at, end, slots[count]);
        // A run of number characters that is no number ("-", "e", "1-2") ends anywhere
        // but at a separator.
        if (!stop || (stop < end && !FbxIsListSeparator(*stop))) return -1;
        ++count;
        at = stop;
    }
}

// The field file's pair of the two for one element type.
template <typename Pair, typename T, T (*FromText)(const char*, int64_t)>
constexpr Pair Converter() {
    // Both halves use the same FromText, so an element converts alike whether its text comes alone
    // or as part of bare array text.
    return Pair{ConvertValue<T, FromText>, ConvertBare<T, FromText>};
}

// A nonzero number is true, so "2" reads as true just as "1" does.
bool BoolFromText(const char* text, int64_t length) {
    return FbxFieldValues::IntFromText(text, length) != 0;
}

}  // namespace

// ---------------------------------------------------------------- navigation

FbxFieldValues* FbxFieldFile::CurrentValues() const {
    // Finds the occurrence that the value reads work on: the current one of the current group in
    // the current block. The result is null when one of these is not there, so callers test it
    // before use.
    if (!mReader->currentBlock) return nullptr;
    FbxFieldBlock* block = mReader->currentBlock;
    FbxFieldGroup* group = block->GroupAt(block->CurrentGroup());
    FbxFieldValues* values = group ? group->At(group->current) : nullptr;
    // ReadUniform lets go of a binary list's bytes once it has been copied to its end. Reading
    // such a list again must fetch them from the channel first, and doing it here spares the
    // separate readers from knowing about it.
    if (values && values->IsReleased() && block->Channel()) values->Reload(*block->Channel());
    // A list the file no longer holds as it was read first answers nothing, and says
    // so every time it is asked.
    if (values && values->IsLost()) NoteDamagedValue();
    return values;
}

bool FbxFieldFile::Swapped() const {
    return mReader->currentBlock && mReader->currentBlock->IsByteSwapped();
}

// Makes a field current for the value reads. It takes the group's current occurrence, not the
// first, so pairs of open and close walk through repeated fields: after one pair, the next open of
// the same name gets the second occurrence.
bool FbxFieldFile::OpenReadField(const char* name) {
    if (!mReader->currentBlock) return false;
    int32_t index = -1;
    FbxFieldGroup* group = mReader->currentBlock->FindGroup(name, &index);
    if (!group) return false;
    // The group becomes current before its occurrence is tested. An open that fails because no
    // occurrence is left has therefore already moved away from the field that was open before; an
    // unknown name has not.
    mReader->currentBlock->SetCurrentGroup(index);
    FbxFieldValues* values = group->At(group->current);
    if (!values) return false;
    // Reopening an occurrence that was not closed starts again at its first value.
    values->SetCursor(0);
    return true;
}

bool FbxFieldFile::OpenReadFieldAt(const char* name, int32_t n) {
    if (!mReader->currentBlock) return false;
    FbxFieldGroup* group = mReader->currentBlock->FindGroup(name);
    if (!group || n < 0 || n >= group->Count()) return false;
    // The choice lasts beyond this open: CloseReadField moves on to n + 1, so a later
    // OpenReadField of the same name takes the occurrence after this one.
    group->current = n;
    return OpenReadField(name);
}

void FbxFieldFile::CloseReadField() {
    if (!mReader->currentBlock) return;
    FbxFieldGroup* group = mReader->currentBlock->GroupAt(mReader->currentBlock->CurrentGroup());
    // The position may reach Count, one past the last occurrence, and stops there. With two
    // occurrences, closes take it from 0 to 1 to 2, and further closes leave it at 2.
    if (group && group->current < group->Count()) ++group->current;
}

int32_t FbxFieldFile::CountFields(const char* name) const {
    if (!mReader->currentBlock) return 0;
    // FindGroup is asked without making the group current, so counting does not disturb the field
    // being read.
    FbxFieldGroup* group = mReader->currentBlock->FindGroup(name);
    return group ? group->Count() : 0;
}

int32_t FbxFieldFile::FieldCount() const {
    return mReader->currentBlock ? mReader->currentBlock->RecordCount() : 0;
}

const char* FbxFieldFile::FieldNameAt(int32_t i, int32_t* occurrence) const {
    FbxFieldGroup* group = mReader->currentBlock ? mReader->currentBlock->RecordAt(i, occurrence) : nullptr;
    return group ? group->name : nullptr;
}

// Steps down into the children of the current occurrence. After true the caller owes one
// LeaveReadBlock; after false the reader stands in the same block as before, since a child that
// fails to load is left again here.
bool FbxFieldFile::EnterReadBlock() {
    FbxFieldValues* values = CurrentValues();
    if (!values || values->ChildOffset() == 0) return false;
    // Children always follow their record: an offset at or before the block's start
    // would read backwards or loop.
    if (values->ChildOffset() <= mReader->currentBlock->Start()) return Corrupted();
    // Tested before the child is made, so a refusal has nothing to undo. The section's root has
    // depth 0, so a block may lie at the limit itself but not below it.
    if (mReader->depth >= kFbxAsciiMaxBlockDepth) {
        FbxFieldGroup* group = mReader->currentBlock->GroupAt(mReader->currentBlock->CurrentGroup());
        mStatus.AddWarning("field \"%.64s\": its children lie %d deep, past the %d a file may nest",
                           group ? group->name : "", int(mReader->depth) + 1, int(kFbxAsciiMaxBlockDepth));
        return Corrupted();
    }
    FbxFieldBlock* child = mReader->currentBlock->OpenChildBlock(values->ChildOffset(), values->ChildEnd());
    // The child becomes current and the depth is raised before loading, because LeaveReadBlock
    // works from these two and is what takes a failed child down again.
    mReader->currentBlock = child;
    ++mReader->depth;
    if (!LoadBlock(child, mReader->depth)) {
        Corrupted();
        LeaveReadBlock();
        return false;
    }
    return true;
}

// Does nothing in the section's root, which has no parent; the root goes when the section is
// closed.
void FbxFieldFile::LeaveReadBlock() {
    if (!mReader->currentBlock || !mReader->currentBlock->Parent()) return;
    DropLevel(mReader->depth);
    // The parent is fetched before CloseChildBlock, as the child must not be used after that call.
    // Depth and current block then change together, which keeps the depth equal to the number of
    // blocks entered below the root.
    FbxFieldBlock* parent = mReader->currentBlock->Parent();
    parent->CloseChildBlock();
    mReader->currentBlock = parent;
    --mReader->depth;
}

void FbxFieldFile::RewindReadBlock() {
    if (!mReader->currentBlock) return;
    // The level dropped is the one below, not the current one: this block stays open and only goes
    // back to its start.
    DropLevel(mReader->depth + 1);
    mReader->currentBlock->Rewind();
}

// ---------------------------------------------------------------- values

int32_t FbxFieldFile::ValueCount() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->Count() : 0;
}

int32_t FbxFieldFile::RemainingValueCount() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->Count() - values->Cursor() : 0;
}

// Without an occurrence the answer is 'S', as in ReadNumberAsStored, so a caller that looks for a
// number type finds none.
char FbxFieldFile::CurrentValueType() const {
    FbxFieldValues* values = CurrentValues();
    return values ? values->TypeCodeAt(values->Cursor()) : 'S';
}

namespace {

// The value at the cursor, which then moves on; 0 without a current occurrence.
template <typename T>
T ReadAtCursor(FbxFieldValues* values, T (FbxFieldValues::*get)(int32_t, bool) const, bool byteSwapped) {
    // The cursor moves on whatever the value was, so a run of reads stays in step with the list.
    if (!values) return T(0);
    T value = (values->*get)(values->Cursor(), byteSwapped);
    values->SetCursor(values->Cursor() + 1);
    return value;
}

}  // namespace

char FbxFieldFile::ReadCharValue() {
    return ReadAtCursor(CurrentValues(), &FbxFieldValues::CharAt, Swapped());
}

// The numeric reads: a text value is read as a numeric list's value of the type is.
uint8_t FbxFieldFile::ReadByteValue() {
    return ReadNumberValue<uint8_t, FbxFieldValues::ByteFromText>(&FbxFieldValues::ByteAt);
}

int16_t FbxFieldFile::ReadShortValue() {
    return ReadNumberValue<int16_t, FbxFieldValues::ShortFromText>(&FbxFieldValues::ShortAt);
}

uint16_t FbxFieldFile::ReadUShortValue() {
    return ReadNumberValue<uint16_t, FbxFieldValues::UShortFromText>(&FbxFieldValues::UShortAt);
}

int32_t FbxFieldFile::ReadIntValue() {
    return ReadNumberValue<int32_t, FbxFieldValues::IntFromText>(&FbxFieldValues::IntAt);
}

uint32_t FbxFieldFile::ReadUIntValue() {
    return ReadNumberValue<uint32_t, FbxFieldValues::UIntFromText>(&FbxFieldValues::UIntAt);
}

int64_t FbxFieldFile::ReadInt64Value() {
    return ReadNumberValue<int64_t, FbxFieldValues::Int64FromText>(&FbxFieldValues::Int64At);
}

uint64_t FbxFieldFile::ReadUInt64Value() {
    return ReadNumberValue<uint64_t, FbxFieldValues::UInt64FromText>(&FbxFieldValues::UInt64At);
}

float FbxFieldFile::ReadFloatValue() {
    return ReadNumberValue<float, FbxFieldValues::FloatFromText>(&FbxFieldValues::FloatAt);
}

double FbxFieldFile::ReadDoubleValue() {
    return ReadNumberValue<double, FbxFieldValues::DoubleFromText>(&FbxFieldValues::DoubleAt);
}

char FbxFieldFile::ReadNumberAsStored(int64_t& whole, double& real) {
    return ReadNumberAsStored(whole, real, TinyReal::eAsZero);
}

// Reads a number in the form it is stored in. The whole types fill only whole, 'F' and 'D' fill
// only real, and the returned code tells the caller which of the two to use. For other codes
// neither output is set and the cursor stays, so the value can still be read in another way.
char FbxFieldFile::ReadNumberAsStored(int64_t& whole, double& real, TinyReal tiny) {
    FbxFieldValues* values = CurrentValues();
    if (!values) return 'S';
    const int32_t cursor = values->Cursor();
    const char type = values->TypeCodeAt(cursor);
    switch (type) {
        case 'C':
        case 'Z':
        case 'B':
        case 'Y':
        case 'I':
        case 'L':
            whole = values->Int64At(cursor, Swapped());
            break;
        case 'F':
            // eKept asks for the real as stored. Otherwise the value comes through the same getter
            // that ReadFloatValue uses for a binary value.
            real = tiny == TinyReal::eKept ? values->StoredRealAt(cursor, Swapped())
                                           : double(values->FloatAt(cursor, Swapped()));
            break;
        case 'D':
            real = tiny == TinyReal::eKept ? values->StoredRealAt(cursor, Swapped())
                                           : values->DoubleAt(cursor, Swapped());
            break;
        default:
            return type;
    }
    values->SetCursor(cursor + 1);
    return type;
}

// Differs from the two-argument ReadNumberAsStored only for 'F' and 'D' values, which come through
// StoredRealAt here.
char FbxFieldReadProtocol::ReadWholeAsStored(FbxFieldFile& file, int64_t& whole, double& real) {
    return file.ReadNumberAsStored(whole, real, FbxFieldFile::TinyReal::eKept);
}

namespace {

// Copies up to count numbers in one go from the cursor on and moves it by as many as were copied.
// A result of 0 or less leaves the cursor alone, so the caller can turn to single reads; -1 is
// also the answer without an occurrence. notNumbers can be above 0 only for text values, since the
// binary path leaves it at 0.
template <typename T>
int32_t ReadUniform(FbxFieldValues* values, T* out, int32_t count, int32_t& notNumbers) {
    notNumbers = 0;
    if (!values) return -1;
    if (!values->IsBinary()) {
        const int32_t read = values->CopyTextNumbers(values->Cursor(), out, count, notNumbers);
        if (read > 0) values->SetCursor(values->Cursor() + read);
        return read;
    }
    const int32_t read = values->CopyUniformNumbers(values->Cursor(), out, count);
    if (read > 0) values->SetCursor(values->Cursor() + read);
    // Copied to its end, a long list is rarely read again: its bytes can go.
    if (read >= 0 && values->Cursor() == values->Count()) values->ReleaseValueBytes();
    return read;
}

}  // namespace

// Finds the first refused value of a list that has just been copied, to note its text. The cursor
// already stands behind the list, so the values lie before it: with the cursor at 10 and 4 read,
// they are 6 to 9. Each is converted again by itself until one fails, a cost only damaged lists
// have.
template <typename T>
void FbxFieldFile::NoteRefusedListValue(FbxFieldValues* values, int32_t read) const {
    // Only the first refused text is kept, so once one is noted the search is not worth making.
    if (mReader->refusedValue[0] || !values || read <= 0) return;
    for (int32_t i = values->Cursor() - read; i < values->Cursor(); ++i) {
        T one;
        int32_t notNumber = 0;
        if (values->CopyTextNumbers(i, &one, 1, notNumber) != 1 || notNumber == 0) continue;
        const std::string_view text = values->WholeTextAt(i);
        NoteRefusedText(text.data(), int64_t(text.size()), values->IsQuotedWithMore(i));
        return;
    }
}

// Reads one number and holds a text value to being a number as a whole. Binary values and reads
// behind the last value take the plain getter instead, as there is no text to check.
template <typename T, T (*FromText)(const char*, int64_t)>
T FbxFieldFile::ReadNumberValue(T (FbxFieldValues::*get)(int32_t, bool) const) {
    FbxFieldValues* values = CurrentValues();
    if (!values || values->IsBinary() || values->Cursor() >= values->Count())
        return ReadAtCursor(values, get, Swapped());
    const int32_t i = values->Cursor();
    // Moved before the conversion, so a refused text is passed over too and the next read gets the
    // next value.
    values->SetCursor(i + 1);
    const std::string_view whole = values->WholeTextAt(i);
    const char* text = whole.data();
    const int64_t length = int64_t(whole.size());
    const bool quoted = values->IsQuotedWithMore(i);
    T value = T(0);
    // A text quoted with more is refused even if it would convert by itself. Refusal gives 0 and
    // is noted as damage, so a caller that sees 0 cannot tell it from a stored 0 by the value
    // alone.
    if (!quoted && FbxReadWholeTextNumber<T, FromText>(text, length, value)) return value;
    NoteRefusedText(text, length, quoted);
    NoteDamagedValue();
    return T(0);
}

int32_t FbxFieldFile::ReadUniformNumbers(double* out, int32_t count) {
    int32_t notNumbers = 0;
    FbxFieldValues* values = CurrentValues();
    const int32_t read = ReadUniform(values, out, count, notNumbers);
    // Damage is noted once for the call, however many values were refused. The result still counts
    // the refused ones, so a full count does not prove that the list was sound.
    if (notNumbers > 0) {
        NoteRefusedListValue<double>(values, read);
        NoteDamagedValue();
    }
    return read;
}

int32_t FbxFieldFile::ReadUniformNumbers(int32_t* out, int32_t count) {
    int32_t notNumbers = 0;
    FbxFieldValues* values = CurrentValues();
    const int32_t read = ReadUniform(values, out, count, notNumbers);
    if (notNumbers > 0) {
        NoteRefusedListValue<int32_t>(values, read);
        NoteDamagedValue();
    }
    return read;
}

const char* FbxFieldFile::ReadStringValue() {
    FbxFieldValues* values = CurrentValues();
    // Without an occurrence the caller gets an empty text, not null.
    if (!values) return "";
    const char* text = values->StringAt(values->Cursor(), Swapped());
    values->SetCursor(values->Cursor() + 1);
    return text;
}

std::string_view FbxFieldFile::ReadStringView() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return {};
    const std::string_view text = values->StringViewAt(values->Cursor(), Swapped());
    values->SetCursor(values->Cursor() + 1);
    return text;
}

FbxStoredText FbxFieldFile::ReadStoredText() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return {};
    const FbxStoredText text = values->StoredTextAt(values->Cursor(), Swapped());
    values->SetCursor(values->Cursor() + 1);
    return text;
}

// Returns the raw bytes of one value. A null result goes with a length of 0, whatever BinaryAt
// left there.
const void* FbxFieldFile::ReadBinaryValue(int32_t& length) {
    length = 0;
    FbxFieldValues* values = CurrentValues();
    if (!values) return nullptr;
    bool complete = true;
    const void* bytes = values->BinaryAt(values->Cursor(), length, complete, Swapped());
    values->SetCursor(values->Cursor() + 1);
    // A cut chunk sets an error, but the bytes that were found are still handed out; callers that
    // need the whole chunk must look at the status.
    if (!complete) NoteCutBinaryChunk();
    if (!bytes) length = 0;
    return bytes;
}

void FbxFieldFile::NoteCutBinaryChunk() {
    mStatus.SetCodeAndMessage(eFbxUnknownError,
                              "Error decoding binary data chunk. The file may be corrupted.");
}

void FbxFieldFile::ReadDoubles(double* out, int32_t n) {
    // Read singly, so each text value is checked and noted like any other number. An n of 0 or
    // less reads nothing.
    for (int32_t i = 0; i < n; ++i) out[i] = ReadDoubleValue();
}

FbxTimeValue FbxFieldFile::ReadTimeValue() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return FbxTimeValue();
    // A binary value says by its own type whether it holds ticks or seconds. Text values carry no
    // such type, so the section's version decides: 2000 is still read as seconds, 2001 as ticks.
    bool ticks = mBinary ? values->TypeCodeAt(values->Cursor()) == 'L' : CurrentSectionVersion() > 2000;
    if (ticks) {
        int64_t stored = ReadInt64Value();
        // Ticks stored in the file's own unit are converted; seconds do not depend on that unit
        // and need no such step.
        return NeedsTimeConversion() ? FbxTimeValue::FromFileTicks(stored) : FbxTimeValue(stored);
    }
    FbxTimeValue time;
    time.SetSeconds(ReadDoubleValue());
    return time;
}

// ---------------------------------------------------------------- named fields

namespace {

// Open, read one value, close; the fallback when the field is absent.
template <typename T>
T ReadNamed(FbxFieldFile& file, const char* name, T fallback, T (FbxFieldFile::*read)()) {
    // The fallback stands only for a field that cannot be opened. One that is there but holds a
    // text that is no number gives 0, even with a fallback of 5. The close moves the group on, so
    // a second call with the same name reads the next occurrence.
    if (!file.OpenReadField(name)) return fallback;
    T value = (file.*read)();
    file.CloseReadField();
    return value;
}

}  // namespace

char FbxFieldFile::ReadCharField(const char* name, char fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadCharValue);
}

int32_t FbxFieldFile::ReadIntField(const char* name, int32_t fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadIntValue);
}

int64_t FbxFieldFile::ReadInt64Field(const char* name, int64_t fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadInt64Value);
}

double FbxFieldFile::ReadDoubleField(const char* name, double fallback) {
    return ReadNamed(*this, name, fallback, &FbxFieldFile::ReadDoubleValue);
}

const char* FbxFieldFile::ReadStringField(const char* name, const char* fallback) {
    // A null fallback becomes "", so a missing field does not hand null to the caller.
    return ReadNamed(*this, name, fallback ? fallback : "", &FbxFieldFile::ReadStringValue);
}

FbxTimeValue FbxFieldFile::ReadTimeField(const char* name) {
    return ReadNamed(*this, name, FbxTimeValue(), &FbxFieldFile::ReadTimeValue);
}

void FbxFieldFile::ReadTimeSpanField(const char* name, FbxTimeValue& start, FbxTimeValue& stop) {
    // Set first, so an absent field leaves both at the default time and not at what the caller had
    // in them.
    start = stop = FbxTimeValue();
    if (!OpenReadField(name)) return;
    // Both times are values of one occurrence, first start and then stop. Two ReadTimeField calls
    // would not do, since the first one's close would move on to the next occurrence.
    start = ReadTimeValue();
    stop = ReadTimeValue();
    CloseReadField();
}

void FbxFieldFile::ReadDoublesField(const char* name, double* out, const double* fallback, int32_t n) {
    if (!OpenReadField(name)) {
        // The fallback must hold n doubles; without one, out keeps what it had. A negative n
        // counts as 0, because -1 turned into a size_t would ask for an enormous copy.
        if (fallback) std::memcpy(out, fallback, sizeof(double) * size_t(n > 0 ? n : 0));
        return;
    }
    ReadDoubles(out, n);
    CloseReadField();
}

// ---------------------------------------------------------------- arrays

const void* FbxFieldFile::ReadArray(char code, int32_t elementSize, BinaryArrayDecoder decode,
                                    TextConverter convert, int32_t& count) {
    // Set first, as the early returns hand out the empty array and rely on the count being 0.
    count = 0;
    FbxFieldValues* values = CurrentValues();
    if (!values) return kEmptyArray;
    const int32_t index = values->Cursor();
    const char type = values->TypeCodeAt(index);
    // A binary array must have exactly the code asked for. A text array is just 'a' whatever it
    // holds, so the getter's converter decides how it is read. A mismatch returns before the
    // cursor moves, leaving the value for another getter.
    if (type != code && !(!mBinary && type == 'a')) return kEmptyArray;
    values->SetCursor(index + 1);
    // Compared again after decoding: a higher number means the account turned down memory during
    // this read. That is reported as a corrupted file, while elements that merely fail to decode
    // count as a damaged value.
    const int64_t refusals = mReader->account.Refusals();
    const void* data = nullptr;
    if (values->IsBinary()) {
        data = decode(*values, index, count, Swapped());
    } else {
        data = DecodeAsciiArray(values, index, elementSize, convert, count);
    }
    if (mReader->account.Refusals() != refusals) {
        Corrupted();
    } else if (!data && values->IsBinary() && values->ArrayCountAt(index, elementSize, Swapped()) != 0) {
        NoteDamagedValue();  // stored elements that do not decode; an array of none reads empty
    }
    // Callers may count on 16-byte alignment, so a pointer that lacks it is not passed on and the
    // read comes out empty.
    if (!data || count <= 0 || reinterpret_cast<uintptr_t>(data) % 16 != 0) {
        count = 0;
        return kEmptyArray;
    }
    return data;
}

// Tells how many elements the array at the cursor has without moving the cursor, so a caller can
// size its storage and then call the matching Into read on the same value.
int32_t FbxFieldFile::ArrayValueCount() {
    FbxFieldValues* values = CurrentValues();
    if (!values) return 0;
    const int32_t index = values->Cursor();
    if (!values->IsBinary()) {
        const int32_t claimed = AsciiArrayCount(values, index, 1);
        if (claimed <= 0) return 0;
        // Readers size storage and compare the count with their geometry before they
        // read a value, so the count they get is the one the block holds.
        if (AsciiBlockValueCount(values) != claimed) {
            NoteRefusedCount(values, claimed);
            return NoteDamagedValue(), 0;
        }
        return claimed;
    }
    // An element size of 0 marks a type that is no array, which simply has no elements and is not
    // noted as damage.
    const int32_t elementSize = binary_layout::ArrayElementBytes(values->TypeCodeAt(index));
    if (elementSize == 0) return 0;
    const int32_t count = values->ArrayCountAt(index, elementSize, Swapped());
    // A negative count means damage and is noted, while 0 is an ordinary empty array; both give
    // the caller 0.
    if (count < 0) NoteDamagedValue();
    if (count <= 0) return 0;
    // Refused as a read would be now, so a caller never sizes storage past it.
    if (!mReader->account.Allows(int64_t(count) * elementSize)) return Corrupted(), 0;
    return count;
}

// Decodes the array at the cursor into the caller's storage, which must have room for capacity
// elements. It returns the number of elements written, or 0 if the type does not match, the array
// does not fit or decoding fails.
int32_t FbxFieldFile::ReadArrayInto(char code, int32_t elementSize, TextConverter convert, void* out,
                                    int32_t capacity) {
    FbxFieldValues* values = CurrentValues();
    if (!values || !out || capacity <= 0) return 0;
    const int32_t index = values->Cursor();
    const char type = values->TypeCodeAt(index);
    if (type != code && !(!mBinary && type == 'a')) return 0;
    const int32_t count = values->IsBinary() ? values->ArrayCountAt(index, elementSize, Swapped())
                                             : AsciiArrayCount(values, index, elementSize);
    // Too little room means no read at all, not a partial one: 10 elements with a capacity of 8
    // give 0. The cursor has not moved yet, so the caller can come back with more room.
    if (count > capacity) return 0;
    // From here on the array counts as read, and the next read takes the following value even if
    // decoding fails.
    values->SetCursor(index + 1);
    if (count < 0 && values->IsBinary()) NoteDamagedValue();
    if (count <= 0) return 0;
    // Spent for good, as the caller keeps the elements, and charged once: the caller
    // took their storage before the read. A buffer of the file's in use only while
    // decoding.
    const int64_t bytes = int64_t(count) * elementSize;
    // The size is worked out in 64 bits, since a 32-bit product could overflow: 600,000,000
    // elements of 8 bytes are 4,800,000,000 bytes.
    if (!mReader->account.SpendForBuffer(bytes, true)) return Corrupted(), 0;
    FbxBufferSpend buffer(mReader->account, bytes);
    if (values->IsBinary()) {
        const int32_t decoded = values->DecodeArrayInto(index, elementSize, out, count, Swapped());
        if (decoded < 0) NoteDamagedValue();
        // A failed decode becomes 0 elements, so callers can loop up to the result without testing
        // for negative numbers.
        return std::max(decoded, 0);
    }
    // Text converts as a whole or not at all: after a failure the result is 0, and what may stand
    // in out by then is not to be used.
    return ConvertAsciiArray(values, count, elementSize, convert, out) ? count : 0;
}

namespace {

// Turns a typed getter of the values into the plain function ReadArray takes. The getter is a
// template argument, so no state has to travel with the pointer.
template <typename T, const T* (FbxFieldValues::*Decode)(int32_t, int32_t&, bool)>
const void* DecodeBinary(FbxFieldValues& values, int32_t index, int32_t& count, bool byteSwapped) {
    return (values.*Decode)(index, count, byteSwapped);
}

}  // namespace

// This and the array getters after it only choose the stored type code, the element size, the
// binary decoder and the text converter; ReadArray does the work they share.
const uint8_t* FbxFieldFile::ReadByteArrayValue(int32_t& count) {
    return static_cast<const uint8_t*>(
        ReadArray('c', 1, DecodeBinary<uint8_t, &FbxFieldValues::ByteArrayAt>,
                  Converter<TextConverter, uint8_t, FbxFieldValues::ByteFromText>(), count));
}

const bool* FbxFieldFile::ReadBoolArrayValue(int32_t& count) {
    return static_cast<const bool*>(ReadArray('b', 1, DecodeBinary<bool, &FbxFieldValues::BoolArrayAt>,
                                              Converter<TextConverter, bool, BoolFromText>(), count));
}

const int32_t* FbxFieldFile::ReadIntArrayValue(int32_t& count) {
    return static_cast<const int32_t*>(
        ReadArray('i', 4, DecodeBinary<int32_t, &FbxFieldValues::IntArrayAt>,
                  Converter<TextConverter, int32_t, FbxFieldValues::IntFromText>(), count));
}

// The code 'i' serves ReadIntArrayValue as well: the stored type does not tell signed from
// unsigned, so the caller must know which one it wants.
const uint32_t* FbxFieldFile::ReadUIntArrayValue(int32_t& count) {
    return static_cast<const uint32_t*>(
        ReadArray('i', 4, DecodeBinary<uint32_t, &FbxFieldValues::UIntArrayAt>,
                  Converter<TextConverter, uint32_t, FbxFieldValues::UIntFromText>(), count));
}

const float* FbxFieldFile::ReadFloatArrayValue(int32_t& count) {
    return static_cast<const float*>(
        ReadArray('f', 4, DecodeBinary<float, &FbxFieldValues::FloatArrayAt>,
                  Converter<TextConverter, float, FbxFieldValues::FloatFromText>(), count));
}

const double* FbxFieldFile::ReadDoubleArrayValue(int32_t& count) {
    return static_cast<const double*>(
        ReadArray('d', 8, DecodeBinary<double, &FbxFieldValues::DoubleArrayAt>,
                  Converter<TextConverter, double, FbxFieldValues::DoubleFromText>(), count));
}

const int64_t* FbxFieldFile::ReadInt64ArrayValue(int32_t& count) {
    return static_cast<const int64_t*>(
        ReadArray('l', 8, DecodeBinary<int64_t, &FbxFieldValues::Int64ArrayAt>,
                  Converter<TextConverter, int64_t, FbxFieldValues::Int64FromText>(), count));
}

// The Into getters pair the same codes and element sizes with ReadArrayInto. They need no typed
// decoder, since the elements go straight into the caller's storage.
int32_t FbxFieldFile::ReadByteArrayInto(uint8_t* out, int32_t capacity) {
    return ReadArrayInto('c', 1, Converter<TextConverter, uint8_t, FbxFieldValues::ByteFromText>(), out,
                         capacity);
}

int32_t FbxFieldFile::ReadBoolArrayInto(bool* out, int32_t capacity) {
    // Decoded as bytes first: a stored byte other than 0 or 1 is no valid bool.
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    int32_t count = ReadArrayInto('b', 1, Converter<TextConverter, bool, BoolFromText>(), bytes, capacity);
    // Only the elements written are touched. A stored 2 becomes 1 here; texts have already become
    // 0 or 1 through BoolFromText. Going through bytes relies on a bool taking one byte, the
    // element size passed above.
    for (int32_t k = 0; k < count; ++k) bytes[k] = bytes[k] != 0;
    return count;
}

int32_t FbxFieldFile::ReadIntArrayInto(int32_t* out, int32_t capacity) {
    return ReadArrayInto('i', 4, Converter<TextConverter, int32_t, FbxFieldValues::IntFromText>(), out,
                         capacity);
}

int32_t FbxFieldFile::ReadUIntArrayInto(uint32_t* out, int32_t capacity) {
    return ReadArrayInto('i', 4, Converter<TextConverter, uint32_t, FbxFieldValues::UIntFromText>(), out,
                         capacity);
}

int32_t FbxFieldFile::ReadFloatArrayInto(float* out, int32_t capacity) {
    return ReadArrayInto('f', 4, Converter<TextConverter, float, FbxFieldValues::FloatFromText>(), out,
                         capacity);
}

// Binary arrays are not converted between real types: a stored 'f' array gives 0 here and stays at
// the cursor, so ReadFloatArrayInto can still take it.
int32_t FbxFieldFile::ReadDoubleArrayInto(double* out, int32_t capacity) {
    return ReadArrayInto('d', 8, Converter<TextConverter, double, FbxFieldValues::DoubleFromText>(), out,
                         capacity);
}

// Likewise an 'i' array in a binary file is not widened; callers that accept both sizes look at
// CurrentValueType first.
int32_t FbxFieldFile::ReadInt64ArrayInto(int64_t* out, int32_t capacity) {
    return ReadArrayInto('l', 8, Converter<TextConverter, int64_t, FbxFieldValues::Int64FromText>(), out,
                         capacity);
}

}  // namespace vuvuvu
