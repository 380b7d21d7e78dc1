// Array values: in binary files one typed value holding the whole array, raw or as a
// zlib stream; in text files a counted list in a block of its own.

#include <cstring>

#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldNumberText.h"
#include "vuvuvu/fieldfile/internal/FbxFieldWriteState.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace vuvuvu {

// Element types an array value can hold. InfoOf gives Int and UInt the same letter and size, so in
// a binary file the two look alike, and signedness only changes the digits ElementText prints.
enum class FbxArrayElement : int32_t { Byte, Bool, Int, UInt, Float, Double, Int64 };

namespace {

using Element = FbxArrayElement;

// The limit counts single elements, items times components. At 8 bytes each that is at most 8 GB
// of raw data, so the 64-bit size sums below cannot overflow, though a length may need more than
// 32 bits.
constexpr int64_t kMaxArrayEntries = 1073741824;
// Larger stored lengths are written as 0, as every writer of the format does.
constexpr uint64_t kMaxStoredLength = 0x23456789ABCDEF;
// Checked after a whole item, so a line can run past this by the text of one item.
constexpr int64_t kTextLineLimit = 2048;
// The chunk lives on the stack, so raising this raises the stack use of every text array.
constexpr int64_t kTextChunkBytes = 16384;

// The letter leads the value in a binary file. The size is that of one element, both in the
// caller's memory and in the raw form of the file.
struct ElementInfo {
    char letter;
    int32_t size;
};

ElementInfo InfoOf(Element element) {
    switch (element) {
        case Element::Byte:
            return {'c', 1};
        case Element::Bool:
            return {'b', 1};
        case Element::Int:
        case Element::UInt:
            return {'i', 4};
        case Element::Float:
            return {'f', 4};
        case Element::Double:
            return {'d', 8};
        case Element::Int64:
            return {'l', 8};
    }
    // Reached only by a value outside the enumeration, which is then treated as bytes.
    return {'c', 1};
}

// Fills the 12 bytes after the type letter: entries in bytes 0 to 3, the compressed flag in 4,
// bits 32 to 55 of the length in 5 to 7 and its low 32 bits in 8 to 11, each group low byte first.
// A length of 0x0123456789 gives 01 00 00 in bytes 5 to 7 and 89 67 45 23 in 8 to 11.
void StoreArrayHeader(unsigned char header[12], uint64_t entries, bool compressed, uint64_t length) {
    if (length > kMaxStoredLength) length = 0;
    for (int k = 0; k < 4; ++k) header[k] = static_cast<unsigned char>(entries >> (8 * k));
    header[4] = compressed ? 1 : 0;
    for (int k = 0; k < 3; ++k) header[5 + k] = static_cast<unsigned char>(length >> (32 + 8 * k));
    for (int k = 0; k < 4; ++k) header[8 + k] = static_cast<unsigned char>(length >> (8 * k));
}

// One element in the text form's number format.
int32_t ElementText(Element element, const unsigned char* at, char* out) {
    switch (element) {
        case Element::Byte:
            return FbxUnsignedText(at[0], out);
        case Element::Bool:
            return FbxIntegerText(at[0], out);
        case Element::Int: {
            int32_t value;
            // Copied out instead of read through a cast pointer, because the caller's stride may
            // leave an element unaligned.
            std::memcpy(&value, at, 4);
            return FbxIntegerText(value, out);
        }
        case Element::UInt: {
            uint32_t value;
            std::memcpy(&value, at, 4);
            return FbxUnsignedText(value, out);
        }
        case Element::Float: {
            float value;
            std::memcpy(&value, at, 4);
            return FbxFloatArrayText(value, out);
        }
        case Element::Double: {
            double value;
            std::memcpy(&value, at, 8);
            return FbxDoubleText(value, out);
        }
        case Element::Int64: {
            int64_t value;
            std::memcpy(&value, at, 8);
            return FbxIntegerText(value, out);
        }
    }
    return 0;
}

}  // namespace

// Tests run in order and the first that fails supplies the message, so later ones may rely on
// earlier ones: the product is formed only when count is not negative and components is at least
// one. When CanWrite refuses, nothing more is reported here.
bool FbxFieldFile::CheckArray(int32_t count, const void* data, int32_t components) {
    if (!CanWrite()) return false;
    const char* refusal = nullptr;
    if (mWriter->valueCounter <= 0) {
        refusal = "Write field error : Field not opened";
    } else if (count < 0) {
        refusal = "Write Array Count : negative count";
    } else if (count > 0 && !data) {
        // Null data is accepted when count is 0, which writes an empty array.
        refusal = "Write Field Error : NULL pointer received";
    } else if (!mVersion7Mode) {
        refusal = "Write field error : Arrays are not supported in FBX files versions prior to 7.0";
    } else if (components < 1) {
        refusal = "Write Array Error : Size must be at least one";
    } else if (int64_t(count) * components > kMaxArrayEntries) {
        // The product is taken in 64 bits: 1000000000 items of 3 components make 3000000000
        // entries, which would wrap in 32 bits and could slip under the limit.
        refusal = "Write Array Error : Attempt to write too many entries in the array";
    }
    if (!refusal) return true;
    WriteFailed(eFbxInvalidParameter, refusal);
    return false;
}

// Shared path of the typed writers below. An item is a run of components elements, and stride is
// the distance in bytes from the start of one item to the start of the next.
void FbxFieldFile::WriteArray(FbxArrayElement element, int32_t count, const void* data, int32_t components,
                              int32_t stride) {
    if (!CheckArray(count, data, components)) return;
    const int64_t itemBytes = int64_t(components) * InfoOf(element).size;
    // Zero means the items are packed. Three doubles per item make 24 bytes, so stride 0 steps by
    // 24, while a stride of 32 skips 8 bytes after each item.
    const int64_t step = stride == 0 ? itemBytes : stride;
    if (mBinary) {
        WriteBinaryArray(element, count, data, components, step);
    } else {
        WriteTextArray(element, count, data, components, step);
    }
}

// Writes the letter, the 12-byte header and the data, in that order. BeginValue is told the most
// the value can take, EndValue what it really took.
void FbxFieldFile::WriteBinaryArray(FbxArrayElement element, int64_t count, const void* data,
                                    int32_t components, int64_t stride) {
    FbxFieldWriteState& writer = *mWriter;
    const ElementInfo info = InfoOf(element);
    const int64_t itemBytes = int64_t(components) * info.size;
    const int64_t rawBytes = count * itemBytes;
    // All three tests must agree before the codec is used. A short array stays raw even when
    // compression is switched on.
    const bool compress = writer.compressArrays && rawBytes >= writer.compressionThreshold &&
                          FbxFieldFileCodec::ShouldCompress(count, components, info.size);
    // Deflate may add a little to data it cannot shrink.
    const uint64_t mostBytes = uint64_t(rawBytes) + (compress ? uint64_t(rawBytes) / 1000 + 64 : 0) + 13;
    // The bound includes the 13 bytes of letter and header. For 100000 raw bytes to be compressed
    // it is 100000 + 100 + 64 + 13 = 100177.
    if (!BeginValue(mostBytes)) return;

    unsigned char header[13];
    header[0] = static_cast<unsigned char>(info.letter);
    const uint64_t entries = uint64_t(count) * uint64_t(components);
    // The stream's length is unknown until it has been written, so the header first carries the
    // raw length and is corrected below if that turns out different.
    StoreArrayHeader(header + 1, entries, compress, uint64_t(rawBytes));
    // One past the letter, which never changes; a later patch covers just the 12 header bytes.
    const int64_t headerAt = writer.output.Tell() + 1;
    Put(header, sizeof header);

    int64_t stored = rawBytes;
    if (compress) {
        writer.codec.SetLevel(writer.compressionLevel);
        const int64_t produced = writer.codec.CompressArray(writer.output, data, count, components,
                                                            stride == itemBytes ? 0 : stride, info.size);
        // The codec writes straight to the output. A result below 1 is a failure, and its negation
        // is taken as the bytes already sent, so the header and EndValue still describe what the
        // file holds.
        if (produced < 1) {
            WriteFailed(eFbxUnknownError, "Error writing compressed array data");
            stored = -produced;
        } else {
            stored = produced;
        }
    } else if (stride == itemBytes) {
        // When the array bypasses the buffer, the record's final figures are handed over before
        // the data goes out. They already include this value: the offset after its last byte, one
        // more value, and 13 bytes plus the raw size.
        if (writer.output.PassesArray(rawBytes)) {
            const FbxFieldWriteState::Level& record = writer.levels[writer.recordDepth];
            PresetRecord(writer.recordDepth, uint64_t(writer.output.Tell() + rawBytes), record.valueCount + 1,
                         record.valueBytes + 13 + uint64_t(rawBytes));
        }
        writer.output.PutArray(data, rawBytes);
    } else {
        // Items with gaps go out one at a time, so the bytes between them never reach the file.
        const auto* item = static_cast<const unsigned char*>(data);
        for (int64_t i = 0; i < count; ++i, item += stride) Put(item, itemBytes);
    }
    // Only the length changes here. The entry count remains that of the uncompressed array.
    if (stored != rawBytes) {
        StoreArrayHeader(header + 1, entries, compress, uint64_t(stored));
        writer.output.Patch(headerAt, header + 1, 12);
    }
    EndValue(13 + uint64_t(stored), false);
}

// Two items of three integers come out as "*6 {", then "a: 1,2,3,4,5,6" on the next line, then "}
// ". The starred number counts elements, not items.
void FbxFieldFile::WriteTextArray(FbxArrayElement element, int64_t count, const void* data,
                                  int32_t components, int64_t stride) {
    FbxFieldWriteState& writer = *mWriter;
    // Tested before BeginValue, so a refused second array leaves no partial text behind.
    if (writer.textArrayWritten) {
        WriteFailed(eFbxInvalidParameter, kFbxTextArrayNotAlone);
        return;
    }
    if (!BeginValue(0)) return;
    writer.textArrayWritten = true;
    const int64_t entries = count * components;
    const int32_t elementBytes = InfoOf(element).size;
    char head[kFbxNumberTextBytes + 8];
    int32_t length = 0;
    if (writer.valueCounter > 1) head[length++] = ',';
    head[length++] = '*';
    length += FbxIntegerText(entries, head + length);
    std::memcpy(head + length, " {\n", 3);
    length += 3;
    Put(head, length);
    PutIndent(1);
    Put("a: ", 3);
    // The first line is charged with the earlier column and the array's head too, so it breaks
    // sooner than later lines, which start from 0.
    int64_t running = writer.column + length + 3;

    // Numbers are gathered into chunks so the buffer sees few, larger pieces.
    char chunk[kTextChunkBytes];
    int64_t fill = 0;
    const auto* item = static_cast<const unsigned char*>(data);
    for (int64_t i = 0; i < count; ++i, item += stride) {
        for (int32_t k = 0; k < components; ++k) {
            // Leaves room for a comma, one number of the longest text and a line break, the most
            // that can be added before the next test.
            if (fill > kTextChunkBytes - kFbxNumberTextBytes - 2) {
                Put(chunk, fill);
                fill = 0;
            }
            // The comma goes before each number except the first, so the list never ends in one.
            // After a line break the next line therefore starts with the comma.
            if (i > 0 || k > 0) {
                chunk[fill++] = ',';
                ++running;
            }
            const int32_t written = ElementText(element, item + int64_t(k) * elementBytes, chunk + fill);
            fill += written;
            running += written;
        }
        // Breaking only between items keeps the components of one item on the same line.
        if (running > kTextLineLimit) {
            chunk[fill++] = '\n';
            running = 0;
        }
    }
    Put(chunk, fill);
    // The closing brace stands on a line of its own, an empty array's included: text
    // before it on the same line is not read as the array's.
    Put("\n", 1);
    PutIndent(0);
    Put("} ", 2);
    // Matches the two characters of the closing "} ", since the line was started afresh.
    writer.column = 2;
    EndValue(0, false);
}

void FbxFieldFile::WriteByteArrayValue(int32_t count, const uint8_t* data, int32_t components,
                                       int32_t stride) {
    WriteArray(FbxArrayElement::Byte, count, data, components, stride);
}

// Relies on bool taking one byte, the size InfoOf gives for it.
void FbxFieldFile::WriteBoolArrayValue(int32_t count, const bool* data, int32_t components, int32_t stride) {
    WriteArray(FbxArrayElement::Bool, count, data, components, stride);
}

void FbxFieldFile::WriteIntArrayValue(int32_t count, const int32_t* data, int32_t components,
                                      int32_t stride) {
    WriteArray(FbxArrayElement::Int, count, data, components, stride);
}

void FbxFieldFile::WriteUIntArrayValue(int32_t count, const uint32_t* data, int32_t components,
                                       int32_t stride) {
    WriteArray(FbxArrayElement::UInt, count, data, components, stride);
}

// In text these go through FbxFloatArrayText, not the double format, so the two kinds of array may
// print the same number differently.
void FbxFieldFile::WriteFloatArrayValue(int32_t count, const float* data, int32_t components,
                                        int32_t stride) {
    WriteArray(FbxArrayElement::Float, count, data, components, stride);
}

void FbxFieldFile::WriteDoubleArrayValue(int32_t count, const double* data, int32_t components,
                                         int32_t stride) {
    WriteArray(FbxArrayElement::Double, count, data, components, stride);
}

void FbxFieldFile::WriteInt64ArrayValue(int32_t count, const int64_t* data, int32_t components,
                                        int32_t stride) {
    WriteArray(FbxArrayElement::Int64, count, data, components, stride);
}

}  // namespace vuvuvu
