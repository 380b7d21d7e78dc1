// The field write API: records and their bookkeeping in binary files, the text
// layout of text files, and every scalar value type.

#include <bit>
#include <climits>
#include <cstring>
#include <type_traits>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxBase64.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldNumberText.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteState.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

namespace {

constexpr char kFieldNotOpened[] = "Write field error : Field not opened";
constexpr char kNullValue[] = "Write field error : NULL value";
constexpr char kDoesNotFit[] = "Write field error : Value does not fit the record";
constexpr int64_t kMaxBinaryRaw = 0x7FFFFFFF;
constexpr int64_t kMaxTextRaw = 762;
constexpr int64_t kMaxTextRawVersion7 = 2688;
// Texts up to this length are built in place in the output buffer.
constexpr int64_t kPlacedText = 4096;

// The escapes of the text form, in the order the reader undoes them.
struct Escape {
    char character;
    const char* text;
};
constexpr Escape kEscapes[] = {{'"', "&quot;"}, {'\n', "&lf;"}, {'\r', "&cr;"}};

const char* EscapeOf(char c) {
    for (const Escape& escape : kEscapes) {
        if (escape.character == c) return escape.text;
    }
    return nullptr;
}

// One store of the whole value where the machine is little-endian: bytes stored one by
// one and then read back as a word stall the processor on every value.
inline void StoreLittle(void* to, uint64_t value, int32_t bytes) {
    auto* out = static_cast<unsigned char*>(to);
    if constexpr (std::endian::native == std::endian::little) {
        if (bytes == 8) {
            std::memcpy(out, &value, 8);
        } else if (bytes == 4) {
            const uint32_t narrow = uint32_t(value);
            std::memcpy(out, &narrow, 4);
        } else if (bytes == 2) {
            const uint16_t narrow = uint16_t(value);
            std::memcpy(out, &narrow, 2);
        } else {
            for (int32_t k = 0; k < bytes; ++k) out[k] = static_cast<unsigned char>(value >> (8 * k));
        }
    } else {
        for (int32_t k = 0; k < bytes; ++k) out[k] = static_cast<unsigned char>(value >> (8 * k));
    }
}

// The bits of a number as the binary form stores them, little-endian.
template <typename T>
uint64_t FieldNumberBits(T value) {
    if constexpr (std::is_floating_point_v<T>) {
        return std::bit_cast<std::conditional_t<sizeof(T) == 8, uint64_t, uint32_t>>(value);
    } else {
        return uint64_t(std::make_unsigned_t<T>(value));
    }
}

template <typename T>
int32_t FieldNumberText(T value, char* out) {
    if constexpr (std::is_same_v<T, double>) {
        return FbxDoubleText(value, out);
    } else if constexpr (std::is_same_v<T, float>) {
        return FbxFloatText(value, out);
    } else if constexpr (std::is_signed_v<T>) {
        return FbxIntegerText(value, out);
    } else {
        return FbxUnsignedText(value, out);
    }
}

// A record's end offset, value count and value length; the bytes stored.
inline int32_t StoreRecordFields(unsigned char* out, bool wide, uint64_t end, uint64_t count,
                                 uint64_t bytes) {
    if (wide) {
        StoreLittle(out, end, 8);
        StoreLittle(out + 8, count, 8);
        StoreLittle(out + 16, bytes, 8);
        return 24;
    }
    StoreLittle(out, end, 4);
    StoreLittle(out + 4, count, 4);
    StoreLittle(out + 8, bytes, 4);
    return 12;
}

bool NeedsQuotes(const char* name) {
    return std::strpbrk(name, "@:;, \t\n\r") != nullptr;
}

// A quoted name's quotes are not part of it: a leading one, and a closing one after it.
// What is left must be carried by a quoted text, which ends at a quote or a line break,
// and hold no brace, which opens or closes a block wherever it stands.
bool CarriedAsTextName(const char* name, int64_t length) {
    if (length > 0 && name[0] == '"') {
        ++name;
        length -= length > 1 && name[length - 2] == '"' ? 2 : 1;
    }
    for (int64_t i = 0; i < length; ++i) {
        if (std::strchr("\"\n\r{}", name[i])) return false;
    }
    return true;
}

// A character that stands for itself as a bare value; others are written as a quoted
// text of one character, which reads back as that character (a NUL as the empty text).
bool IsBareCharacter(char c) {
    if (c < 0x21 || c > 0x7E) return false;
    return std::strchr(",:;@{}*", c) == nullptr;
}

// The first "::" of a text, or null. The library's searches are far quicker than a
// loop of our own over the bytes, even on short names.
const char* FindNameSeparator(const char* text, int64_t length) {
    const char* end = text + length;
    for (const char* at = text; (at = static_cast<const char*>(std::memchr(at, ':', size_t(end - at))));
         ++at) {
        if (at[1] == ':') return at;
    }
    return nullptr;
}

// A text holding "::" as the part after it, 0, 1, and the part before it: "Model::Cube"
// as "Cube", 0, 1, "Model".
void StoreSwappedHalves(char* at, const char* text, int64_t length, const char* colons) {
    const int64_t before = colons - text;
    const int64_t after = length - before - 2;
    FbxFieldWriteBuffer::Copy(at, colons + 2, after);
    std::memcpy(at + after, "\0\1", 2);
    FbxFieldWriteBuffer::Copy(at + 2 + after, text, before);
}

// A binary text value: its code, its length and its bytes. Inline: most values of a
// scene are short texts.
inline void StoreBinaryText(char* at, const char* text, int64_t length, const char* colons) {
    at[0] = 'S';
    StoreLittle(at + 1, uint64_t(length), 4);
    if (colons) return StoreSwappedHalves(at + 5, text, length, colons);
    FbxFieldWriteBuffer::Copy(at + 5, text, length);
}

// Settings may come before the first write, so each makes the write state when needed.
FbxFieldWriteState& WriteStateFor(FbxOwned<FbxFieldWriteState>& writer) {
    if (!writer) writer = FbxMakeOwned<FbxFieldWriteState>();
    return *writer;
}

}  // namespace

// ---------------------------------------------------------------- plumbing

bool FbxFieldFile::Writing() const {
    return mWriter && mWriter->output.Active();
}

// The output is active exactly while the channel it writes to is open.
bool FbxFieldFile::CanWrite() const {
    return Writing() && !mStatus.IsError();
}

void FbxFieldFile::WriteFailed(int32_t code, const char* message) {
    if (mWriter) mWriter->failed = true;
    if (mStatus.IsError()) return;
    if (message) {
        mStatus.SetCodeAndMessage(code, "%s", message);
    } else {
        mStatus.SetCodeDefault(code);
    }
}

bool FbxFieldFile::Put(const void* data, int64_t size) {
    return mWriter->output.Put(data, size);
}

bool FbxFieldFile::PutText(const char* text) {
    return mWriter->output.PutText(text);
}

void FbxFieldFile::CheckWritten(bool numeric) {
    FbxFieldWriteBuffer& output = mWriter->output;
    if (!output.Failed() && !(output.TakeReached() && mRootChannel->RootHasError())) return;
    WriteFailed(eFbxUnknownError, numeric ? "Write error" : nullptr);
}

bool FbxFieldFile::FitsRecordWidth(uint64_t value) const {
    return mWidth == FbxRecordWidth::eWide || value <= UINT32_MAX;
}

int64_t FbxFieldFile::OffsetLimit() const {
    return mWidth == FbxRecordWidth::eWide ? INT64_MAX : int64_t(UINT32_MAX);
}

// Room in the buffer for binary values of that many bytes in all, counted in their
// record, when they pass every check a value goes through: an open field, no error, a
// buffer that takes them and offsets the record fields hold. Null leaves them to the
// checked way. Within the file's offsets the record's value count and length fit too:
// its values lie between its start and their end, each at least a byte long. Nothing
// reaches the channel, so there is nothing to look at afterwards.
inline char* FbxFieldFile::PlaceBinaryValues(int64_t bytes, int32_t values) {
    FbxFieldWriteState* writer = mWriter.get();
    if (!writer || writer->valueCounter <= 0 || mStatus.IsError()) return nullptr;
    char* at = writer->output.Place(bytes);
    if (!at) return nullptr;
    FbxFieldWriteState::Level& record = writer->levels[writer->recordDepth];
    record.valueCount += uint64_t(values);
    record.valueBytes += uint64_t(bytes);
    writer->valueCounter += values;
    return at;
}

bool FbxFieldFile::PutRecordFields(uint64_t end, uint64_t count, uint64_t bytes) {
    unsigned char fields[24];
    return Put(fields, StoreRecordFields(fields, mWidth == FbxRecordWidth::eWide, end, count, bytes));
}

bool FbxFieldFile::CompleteRecord(int32_t level, uint64_t end) {
    const FbxFieldWriteState::Level& record = mWriter->levels[level];
    if (record.start == 0) return true;
    if (record.presetEnd == end && record.presetCount == record.valueCount &&
        record.presetBytes == record.valueBytes) {
        return true;
    }
    unsigned char fields[24];
    const int32_t size =
        StoreRecordFields(fields, mWidth == FbxRecordWidth::eWide, end, record.valueCount, record.valueBytes);
    return mWriter->output.Patch(int64_t(record.start), fields, size);
}

// The record last begun at that level, when its header is still held (or there is
// none), completed in place; false sends the caller the checked way.
inline bool FbxFieldFile::CompleteHeldRecord(int32_t level, uint64_t end) {
    const FbxFieldWriteState::Level& record = mWriter->levels[level];
    if (record.start == 0) return true;
    FbxFieldWriteBuffer& output = mWriter->output;
    if (!output.Holds(int64_t(record.start))) return false;
    StoreRecordFields(reinterpret_cast<unsigned char*>(output.HeldAt(int64_t(record.start))),
                      mWidth == FbxRecordWidth::eWide, end, record.valueCount, record.valueBytes);
    return true;
}

// Fills in the header of a record whose bytes are about to leave the buffer with what
// it will hold if nothing more comes, while that costs no seek: a record holding one
// large array then never needs a patch in the file.
void FbxFieldFile::PresetRecord(int32_t level, uint64_t end, uint64_t count, uint64_t bytes) {
    FbxFieldWriteState::Level& record = mWriter->levels[level];
    if (record.start == 0 || !mWriter->output.Holds(int64_t(record.start))) return;
    unsigned char fields[24];
    const int32_t size = StoreRecordFields(fields, mWidth == FbxRecordWidth::eWide, end, count, bytes);
    if (!mWriter->output.Patch(int64_t(record.start), fields, size)) return;
    record.presetEnd = end;
    record.presetCount = count;
    record.presetBytes = bytes;
}

void FbxFieldFile::PutIndent(int32_t extra) {
    static const char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    for (int32_t remaining = mWriter->blockDepth + extra; remaining > 0; remaining -= 16) {
        Put(kTabs, remaining < 16 ? remaining : 16);
    }
}

void FbxFieldFile::BreakLineIfFull() {
    FbxFieldWriteState& writer = *mWriter;
    if (writer.column <= (mVersion7Mode ? 256 : 120)) return;
    Put("\n", 1);
    static const char kBlanks[] = "                                ";
    for (int32_t remaining = writer.continuationIndent; remaining > 0; remaining -= 32) {
        Put(kBlanks, remaining < 32 ? remaining : 32);
    }
    writer.column = writer.continuationIndent;
}

// Checks that one more value of that many bytes fits the open record; false writes
// nothing. A value outside a field is still written, as it always was, but the error
// stops every later write.
bool FbxFieldFile::BeginValue(uint64_t bytes) {
    if (!CanWrite()) return false;
    FbxFieldWriteState& writer = *mWriter;
    if (mBinary) {
        const FbxFieldWriteState::Level& record = writer.levels[writer.recordDepth];
        if (!FitsRecordWidth(record.valueCount + 1) || !FitsRecordWidth(record.valueBytes + bytes) ||
            !FitsRecordWidth(uint64_t(writer.output.Tell()) + bytes)) {
            WriteFailed(eFbxInvalidParameter, kDoesNotFit);
            return false;
        }
    }
    if (writer.valueCounter <= 0) WriteFailed(eFbxInvalidParameter, kFieldNotOpened);
    return true;
}

void FbxFieldFile::EndValue(uint64_t bytes, bool numeric) {
    FbxFieldWriteState& writer = *mWriter;
    if (mBinary) {
        FbxFieldWriteState::Level& record = writer.levels[writer.recordDepth];
        record.valueCount += 1;
        record.valueBytes += bytes;
    }
    ++writer.valueCounter;
    CheckWritten(numeric);
}

void FbxFieldFile::WriteBinaryNumber(char code, const void* bytes, int32_t size) {
    if (char* at = PlaceBinaryValues(size + 1, 1)) {
        at[0] = code;
        std::memcpy(at + 1, bytes, size_t(size));
        return;
    }
    WriteBinaryNumberChecked(code, bytes, size);
}

void FbxFieldFile::WriteBinaryNumberChecked(char code, const void* bytes, int32_t size) {
    if (!BeginValue(uint64_t(size) + 1)) return;
    if (char* at = mWriter->output.Reserve(size + 1)) {
        at[0] = code;
        std::memcpy(at + 1, bytes, size_t(size));
    } else {
        // Room for the buffer's widest small move, though at most 9 bytes are used: GCC
        // cannot see that and flags the wider moves of a 9-byte buffer in optimised builds.
        unsigned char value[FbxFieldWriteBuffer::kSmallBytes];
        value[0] = static_cast<unsigned char>(code);
        std::memcpy(value + 1, bytes, size_t(size));
        Put(value, size + 1);
    }
    EndValue(uint64_t(size) + 1, true);
}

void FbxFieldFile::PutValueText(const char* text, int32_t length, bool numeric) {
    if (mWriter->valueCounter > 1) Put(",", 1);
    Put(text, length);
    mWriter->column += length;
    BreakLineIfFull();
    EndValue(0, numeric);
}

void FbxFieldFile::WriteTextNumber(const char* text, int32_t length) {
    if (!BeginValue(0)) return;
    PutValueText(text, length, true);
}

// ---------------------------------------------------------------- fields and blocks

// A binary record header goes straight into the buffer when every check passes and the
// record before it at its level is still held; anything else takes the checked way.
void FbxFieldFile::BeginWriteField(const char* name) {
    FbxFieldWriteState* writer = mWriter.get();
    if (!mBinary || !name || name[0] == '"' || name[0] == '\0' || !writer || writer->valueCounter != 0 ||
        mStatus.IsError() || !writer->output.Placing()) {
        return BeginWriteFieldChecked(name);
    }
    const int64_t length = int64_t(std::strlen(name));
    const bool wide = mWidth == FbxRecordWidth::eWide;
    const int64_t start = writer->output.Tell();
    char* at = length <= kMaxNameLength && CompleteHeldRecord(writer->recordDepth, uint64_t(start))
                   ? writer->output.Place((wide ? 25 : 13) + length)
                   : nullptr;
    if (!at) return BeginWriteFieldChecked(name);
    writer->levels[writer->recordDepth] = FbxFieldWriteState::Level{uint64_t(start), 0, 0, 0, 0, 0};
    // Record fields left 0 for now, the name's length and the name; two fixed sizes, as
    // a size picked at run time makes the compiler loop.
    if (wide) {
        std::memset(at, 0, 24);
        at += 24;
    } else {
        std::memset(at, 0, 12);
        at += 12;
    }
    at[0] = static_cast<char>(length);
    FbxFieldWriteBuffer::Copy(at + 1, name, length);
    writer->valueCounter = 1;
    writer->column = writer->continuationIndent = writer->blockDepth * writer->blockDepth + 4;
}

void FbxFieldFile::BeginWriteFieldChecked(const char* name) {
    if (!CanWrite()) return;
    FbxFieldWriteState& writer = *mWriter;
    const char* stored = name ? name : "";
    int64_t length = int64_t(std::strlen(stored));
    // The surrounding quotes of a quoted name are not stored.
    if (mBinary && length > 0 && stored[0] == '"') {
        ++stored;
        length -= length > 1 && stored[length - 2] == '"' ? 2 : 1;
    }
    if (length > kMaxNameLength) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Field name too long");
        return;
    }
    // An empty name is the mark of a block's end in binary files, and no name in text.
    if (length <= 0 || (stored[0] == '"' && length <= 2 && stored[length - 1] == '"')) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Field name empty");
        return;
    }
    if (!mBinary && !CarriedAsTextName(stored, length)) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Field name cannot be written in a text file");
        return;
    }
    if (writer.valueCounter > 0) WriteFailed(eFbxUnknownError, "Begin Field error: last field not closed");
    writer.valueCounter = 1;
    writer.textArrayWritten = false;
    if (mBinary) {
        const uint64_t start = uint64_t(writer.output.Tell());
        if (!FitsRecordWidth(start + 3 * 4 + 1 + uint64_t(length))) {
            WriteFailed(eFbxInvalidParameter, kDoesNotFit);
            return;
        }
        CompleteRecord(writer.recordDepth, start);
        writer.levels[writer.recordDepth] = FbxFieldWriteState::Level{start, 0, 0, 0, 0, 0};
        // Record fields left 0 for now, the name's length and the name.
        const int64_t fieldBytes = mWidth == FbxRecordWidth::eWide ? 24 : 12;
        if (char* at = writer.output.Reserve(fieldBytes + 1 + length)) {
            // Two fixed sizes: a size picked at run time makes the compiler loop.
            if (fieldBytes == 24) {
                std::memset(at, 0, 24);
            } else {
                std::memset(at, 0, 12);
            }
            at[fieldBytes] = static_cast<char>(length);
            FbxFieldWriteBuffer::Copy(at + fieldBytes + 1, stored, length);
        } else {
            PutRecordFields(0, 0, 0);
            const unsigned char nameLength = static_cast<unsigned char>(length);
            Put(&nameLength, 1);
            Put(stored, length);
        }
    } else {
        PutIndent(0);
        const bool opens = stored[0] == '"';
        const bool closes = length > 1 && stored[length - 1] == '"';
        const bool quoted = !opens && !closes && NeedsQuotes(stored);
        if (quoted || (closes && !opens)) Put("\"", 1);
        Put(stored, length);
        if (quoted || (opens && !closes)) Put("\"", 1);
        Put(": ", 2);
    }
    writer.column = writer.continuationIndent = writer.blockDepth * writer.blockDepth + 4;
    CheckWritten(false);
}

void FbxFieldFile::EndWriteField() {
    // A binary field ends in the writer's state alone.
    if (mBinary && mWriter && mWriter->output.Placing() && !mStatus.IsError()) {
        mWriter->valueCounter = 0;
        return;
    }
    if (!CanWrite()) return;
    if (!mBinary) Put("\n", 1);
    mWriter->valueCounter = 0;
    CheckWritten(false);
}

void FbxFieldFile::BeginWriteBlock() {
    if (!CanWrite()) return;
    FbxFieldWriteState& writer = *mWriter;
    if (writer.blockDepth + 1 >= kMaxWriteDepth) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Blocks nest too deep");
        return;
    }
    if (writer.valueCounter == 0) WriteFailed(eFbxInvalidParameter, kFieldNotOpened);
    if (!mBinary && writer.textArrayWritten) return WriteFailed(eFbxInvalidParameter, kFbxTextArrayNotAlone);
    writer.valueCounter = 0;
    if (mBinary) {
        ++writer.recordDepth;
        writer.levels[writer.recordDepth] = FbxFieldWriteState::Level();
    } else {
        Put(" {\n", 3);
    }
    ++writer.blockDepth;
    CheckWritten(false);
}

// A binary block's null record goes straight into the buffer as a record header does.
void FbxFieldFile::EndWriteBlock() {
    FbxFieldWriteState* writer = mWriter.get();
    if (!mBinary || !writer || writer->blockDepth == 0 || mStatus.IsError() || !writer->output.Placing()) {
        return EndWriteBlockChecked();
    }
    const bool wide = mWidth == FbxRecordWidth::eWide;
    const int64_t end = writer->output.Tell();
    char* at = CompleteHeldRecord(writer->recordDepth, uint64_t(end)) ? writer->output.Place(wide ? 25 : 13)
                                                                      : nullptr;
    if (!at) return EndWriteBlockChecked();
    if (wide) {
        std::memset(at, 0, 25);
    } else {
        std::memset(at, 0, 13);
    }
    writer->levels[writer->recordDepth] = FbxFieldWriteState::Level();
    --writer->recordDepth;
    --writer->blockDepth;
    writer->valueCounter = 0;
}

void FbxFieldFile::EndWriteBlockChecked() {
    if (!CanWrite()) return;
    FbxFieldWriteState& writer = *mWriter;
    if (writer.blockDepth == 0) {
        WriteFailed(eFbxInvalidParameter, "Write field error : No block open");
        return;
    }
    if (mBinary) {
        const uint64_t end = uint64_t(writer.output.Tell());
        if (!FitsRecordWidth(end + 13)) {
            WriteFailed(eFbxInvalidParameter, kDoesNotFit);
            return;
        }
        CompleteRecord(writer.recordDepth, end);
        PutRecordFields(0, 0, 0);
        Put("", 1);
        writer.levels[writer.recordDepth] = FbxFieldWriteState::Level();
        --writer.recordDepth;
        --writer.blockDepth;
    } else {
        --writer.blockDepth;
        PutIndent(0);
        Put("}", 1);
    }
    writer.valueCounter = 0;
    CheckWritten(false);
}

void FbxFieldFile::WriteComment(const char* text) {
    if (!Writing() || mStatus.IsError()) return;
    if (!mRootChannel->RootIsOpen()) {
        WriteFailed(eFbxUnknownError, "File not opened");
        return;
    }
    if (mBinary) return;
    // A comment line inside a text field would end it there.
    if (mWriter->valueCounter > 0) {
        WriteFailed(eFbxInvalidParameter, "Write field error : Comment inside a field");
        return;
    }
    PutIndent(0);
    // Written as it is: the text never serves as a format.
    if (text && *text) {
        Put(";", 1);
        PutText(text);
    }
    Put("\n", 1);
    CheckWritten(false);
}

// ---------------------------------------------------------------- numbers

void FbxFieldFile::WriteBoolValue(bool value) {
    WriteIntValue(value ? 1 : 0);
}

template <typename T>
void FbxFieldFile::WriteNumberValue(char code, T value) {
    if (mBinary) {
        unsigned char bytes[sizeof(T)];
        StoreLittle(bytes, FieldNumberBits(value), int32_t(sizeof(T)));
        return WriteBinaryNumber(code, bytes, int32_t(sizeof(T)));
    }
    char text[kFbxNumberTextBytes];
    WriteTextNumber(text, FieldNumberText(value, text));
}

void FbxFieldFile::WriteSignedByteValue(int8_t value) {
    WriteNumberValue('Z', value);
}

void FbxFieldFile::WriteByteValue(uint8_t value) {
    WriteNumberValue('Z', value);
}

void FbxFieldFile::WriteShortValue(int16_t value) {
    WriteNumberValue('Y', value);
}

void FbxFieldFile::WriteUShortValue(uint16_t value) {
    WriteNumberValue('Y', value);
}

void FbxFieldFile::WriteIntValue(int32_t value) {
    WriteNumberValue('I', value);
}

void FbxFieldFile::WriteUIntValue(uint32_t value) {
    WriteNumberValue('I', value);
}

void FbxFieldFile::WriteInt64Value(int64_t value) {
    WriteNumberValue('L', value);
}

void FbxFieldFile::WriteUInt64Value(uint64_t value) {
    WriteNumberValue('L', value);
}

void FbxFieldFile::WriteFloatValue(float value) {
    WriteNumberValue('F', value);
}

void FbxFieldFile::WriteDoubleValue(double value) {
    WriteNumberValue('D', value);
}

void FbxFieldFile::WriteDoubles(const double* values, int32_t count) {
    if (!values && count > 0) {
        if (CanWrite()) WriteFailed(eFbxInvalidParameter, kNullValue);
        return;
    }
    // When all of them pass, the values go in one piece; otherwise one by one, so that
    // a refusal falls on the same value.
    if (char* at = mBinary && count > 0 ? PlaceBinaryValues(9 * int64_t(count), count) : nullptr) {
        for (int32_t i = 0; i < count; ++i, at += 9) {
            uint64_t bits;
            std::memcpy(&bits, &values[i], 8);
            at[0] = 'D';
            StoreLittle(at + 1, bits, 8);
        }
        return;
    }
    for (int32_t i = 0; i < count; ++i) WriteDoubleValue(values[i]);
}

// ---------------------------------------------------------------- characters, texts, raw data

void FbxFieldFile::WriteCharValue(char value) {
    if (mBinary) return WriteBinaryNumber('C', &value, 1);
    if (!BeginValue(0)) return;
    if (const char* escape = EscapeOf(value))
        return PutValueText(escape, int32_t(std::strlen(escape)), false);
    if (IsBareCharacter(value)) return PutValueText(&value, 1, false);
    const char quoted[3] = {'"', value, '"'};
    if (value == '\0') return PutValueText("\"\"", 2, false);
    PutValueText(quoted, 3, false);
}

void FbxFieldFile::WriteStringBytes(const char* bytes, int64_t length) {
    if (char* at = length <= kPlacedText ? PlaceBinaryValues(length + 5, 1) : nullptr) {
        return StoreBinaryText(at, bytes, length, nullptr);
    }
    WriteBinaryText(bytes, length, nullptr);
}

// The checked way of a binary text; colons: its first "::", or null to store the bytes
// as they are.
void FbxFieldFile::WriteBinaryText(const char* text, int64_t length, const char* colons) {
    if (!CanWrite()) return;
    if (length > kMaxBinaryRaw - 5) return WriteFailed(eFbxInvalidParameter, kDoesNotFit);
    if (!BeginValue(uint64_t(length) + 5)) return;
    if (char* at = length <= kPlacedText ? mWriter->output.Reserve(length + 5) : nullptr) {
        StoreBinaryText(at, text, length, colons);
    } else {
        unsigned char head[5] = {'S'};
        StoreLittle(head + 1, uint64_t(length), 4);
        Put(head, 5);
        if (colons) {
            const int64_t before = colons - text;
            Put(colons + 2, length - before - 2);
            Put("\0\1", 2);
            Put(text, before);
        } else {
            Put(text, length);
        }
    }
    EndValue(uint64_t(length) + 5, false);
}

void FbxFieldFile::WriteStringValue(const char* text) {
    if (!mBinary || !text) return WriteTextString(text);
    const int64_t length = int64_t(std::strlen(text));
    const char* colons = FindNameSeparator(text, length);
    if (char* at = length <= kPlacedText ? PlaceBinaryValues(length + 5, 1) : nullptr) {
        return StoreBinaryText(at, text, length, colons);
    }
    WriteBinaryText(text, length, colons);
}

// Text files, and a null text in either form.
void FbxFieldFile::WriteTextString(const char* text) {
    if (!CanWrite()) return;
    if (!text) {
        WriteFailed(eFbxInvalidParameter, kNullValue);
        return;
    }
    FbxFieldWriteState& writer = *mWriter;
    const int64_t length = int64_t(std::strlen(text));
    if (!BeginValue(0)) return;
    Put(writer.valueCounter > 1 ? ", \"" : "\"", writer.valueCounter > 1 ? 3 : 1);
    const char* piece = text;
    for (const char* at = text; *at; ++at) {
        const char* escape = EscapeOf(*at);
        if (!escape) continue;
        Put(piece, at - piece);
        PutText(escape);
        piece = at + 1;
    }
    Put(piece, text + length - piece);
    Put("\"", 1);
    // The text as given, its quotes and the separator before it.
    writer.column +=
        int32_t(length > INT32_MAX / 2 ? INT32_MAX / 2 : length) + (writer.valueCounter > 1 ? 4 : 2);
    BreakLineIfFull();
    EndValue(0, false);
}

int64_t FbxFieldFile::MaxRawDataSize() const {
    if (mBinary) return kMaxBinaryRaw;
    return mVersion7Mode ? kMaxTextRawVersion7 : kMaxTextRaw;
}

void FbxFieldFile::WriteRawValue(const void* data, int64_t size) {
    if (!CanWrite()) return;
    FbxFieldWriteState& writer = *mWriter;
    // Nothing at all is written for a refused raw value, in either form.
    if (writer.valueCounter <= 0) return WriteFailed(eFbxInvalidParameter, kFieldNotOpened);
    if (size < 0 || size > MaxRawDataSize()) {
        return WriteFailed(eFbxUnknownError, "Raw data size too large for current file mode");
    }
    if (!data) return WriteFailed(eFbxInvalidParameter, kNullValue);
    if (mBinary) {
        if (!BeginValue(uint64_t(size) + 5)) return;
        unsigned char head[5] = {'R'};
        StoreLittle(head + 1, uint64_t(size), 4);
        Put(head, 5);
        Put(data, size);
        EndValue(uint64_t(size) + 5, false);
        return;
    }
    if (!BeginValue(0)) return;
    char text[kMaxTextRawVersion7 * 4 / 3 + 16];
    const int64_t length = size > 0 ? Base64Encode(data, size, text, sizeof text) : 0;
    Put(writer.valueCounter > 1 ? ",\n \"" : "\"", writer.valueCounter > 1 ? 4 : 1);
    Put(text, length);
    Put("\"", 1);
    writer.column += int32_t(length) + 1;
    EndValue(0, false);
}

// ---------------------------------------------------------------- times

void FbxFieldFile::WriteTimeValue(FbxTimeValue time) {
    if (CurrentSectionVersion() < 2001) return WriteDoubleValue(time.Seconds());
    WriteInt64Value(NeedsTimeConversion() ? time.ToFileTicks() : time.Ticks());
}

void FbxFieldFile::WriteTimeSpanValue(FbxTimeValue start, FbxTimeValue stop) {
    WriteTimeValue(start);
    WriteTimeValue(stop);
}

// ---------------------------------------------------------------- whole fields

void FbxFieldFile::WriteBoolField(const char* name, bool value) {
    BeginWriteField(name);
    WriteBoolValue(value);
    EndWriteField();
}

void FbxFieldFile::WriteIntField(const char* name, int32_t value) {
    BeginWriteField(name);
    WriteIntValue(value);
    EndWriteField();
}

void FbxFieldFile::WriteInt64Field(const char* name, int64_t value) {
    BeginWriteField(name);
    WriteInt64Value(value);
    EndWriteField();
}

void FbxFieldFile::WriteDoubleField(const char* name, double value) {
    BeginWriteField(name);
    WriteDoubleValue(value);
    EndWriteField();
}

void FbxFieldFile::WriteDoublesField(const char* name, const double* values, int32_t count) {
    BeginWriteField(name);
    WriteDoubles(values, count);
    EndWriteField();
}

void FbxFieldFile::WriteCharField(const char* name, char value) {
    BeginWriteField(name);
    WriteCharValue(value);
    EndWriteField();
}

void FbxFieldFile::WriteStringField(const char* name, const char* text) {
    BeginWriteField(name);
    WriteStringValue(text);
    EndWriteField();
}

void FbxFieldFile::WriteRawField(const char* name, const void* data, int64_t size) {
    BeginWriteField(name);
    WriteRawValue(data, size);
    EndWriteField();
}

void FbxFieldFile::WriteTimeField(const char* name, FbxTimeValue time) {
    BeginWriteField(name);
    WriteTimeValue(time);
    EndWriteField();
}

void FbxFieldFile::WriteTimeSpanField(const char* name, FbxTimeValue start, FbxTimeValue stop) {
    BeginWriteField(name);
    WriteTimeSpanValue(start, stop);
    EndWriteField();
}

// ---------------------------------------------------------------- settings

void FbxFieldFile::SetCompressArrays(bool on) {
    WriteStateFor(mWriter).compressArrays = on;
}

void FbxFieldFile::SetCompressionThreshold(int32_t bytes) {
    WriteStateFor(mWriter).compressionThreshold = bytes;
}

void FbxFieldFile::SetCompressionLevel(int32_t level) {
    WriteStateFor(mWriter).compressionLevel = level;
}

}  // namespace vuvuvu
