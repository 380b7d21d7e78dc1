/*
 * Converts bytes to Base64 text and back. The encoder turns three bytes at a time into four
 * characters and pads the last group; the decoder gathers six bits per character and puts out a
 * byte whenever eight are there. The string forms measure or allocate, then call the raw-buffer
 * ones.
 */
#include "vuvuvu/base/text/FbxBase64.h"

#include <array>
#include <cstring>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxOwned.h"

namespace vuvuvu {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Built at compile time, so concurrent first decodes need no lock.
constexpr std::array<int8_t, 256> MakeReverseTable() {
    // -1 marks a byte outside the alphabet, "=" among them, though the decoder stops at "=" before
    // looking it up.
    std::array<int8_t, 256> table{};
    for (auto& entry : table) entry = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return table;
}
constexpr std::array<int8_t, 256> kReverse = MakeReverseTable();

// Keeps size * 4 + 8 within int64_t, so sizes are compared with this before that sum is formed.
constexpr int64_t kMaxEncodable = INT64_MAX / 4 - 8;

}  // namespace

int64_t Base64Encode(const void* data, int64_t size, char* output, int64_t capacity) {
    if (!data) return size == 0 ? 0 : -1;
    if (size <= 0) return 0;
    if (size > kMaxEncodable || !output || capacity < 4 || capacity < (size * 4 + 8) / 3) return -1;
    const auto* bytes = static_cast<const unsigned char*>(data);
    char* out = output;
    int64_t i = 0;
    for (; i + 3 <= size; i += 3) {
        uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        out[0] = kAlphabet[group >> 18];
        out[1] = kAlphabet[(group >> 12) & 63];
        out[2] = kAlphabet[(group >> 6) & 63];
        out[3] = kAlphabet[group & 63];
        out += 4;
    }
    int64_t rest = size - i;
    if (rest > 0) {
        // The missing bytes count as zero bits. One byte 0x4D gives the values 19 and 16, so
        // "TQ==".
        uint32_t group = uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= uint32_t{bytes[i + 1]} << 8;
        out[0] = kAlphabet[group >> 18];
        out[1] = kAlphabet[(group >> 12) & 63];
        out[2] = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
        out[3] = '=';
        out += 4;
    }
    return out - output;
}

int64_t Base64EncodeToString(const void* data, int64_t size, FbxCharString& text) {
    // Cleared before the bytes are read, so data must not point into text.
    text.Clear();
    if (!data) return size == 0 ? 0 : -1;
    if (size <= 0) return 0;
    if (size > kMaxEncodable) return -1;
    int64_t capacity = (size * 4 + 8) / 3;
    if (capacity < 4) capacity = 4;
    if (capacity > INT32_MAX - 1) return -1;  // beyond what a string holds
    FbxOwnedBlock<char> buffer(static_cast<char*>(FbxAllocBytes(static_cast<uint64_t>(capacity))));
    int64_t written = Base64Encode(data, size, buffer.get(), capacity);
    if (written > 0) text.AssignBuffer(static_cast<int32_t>(written), buffer.get());
    return written;
}

int64_t Base64Decode(const char* text, int64_t length, void* output, int64_t capacity) {
    if (length <= 0) return 0;
    // Padding is not taken off the capacity asked for: "TQ==" needs 3 although it yields 1 byte.
    if (!text || !output || length % 4 != 0 || capacity < length / 4 * 3) return -1;
    auto* out = static_cast<unsigned char*>(output);
    int64_t written = 0;
    uint32_t bits = 0;
    int bitCount = 0;
    for (int64_t i = 0; i < length && text[i] != '='; ++i) {
        int value = kReverse[static_cast<unsigned char>(text[i])];
        if (value < 0) return -1;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        bitCount += 6;
        // With "TQ==", T leaves 6 bits and Q makes 12: the upper 8 go out as 0x4D, and the last 4
        // are dropped when "=" ends the loop.
        if (bitCount >= 8) {
            bitCount -= 8;
            out[written++] = static_cast<unsigned char>(bits >> bitCount);
            // Drops the bits already written, so the accumulator stays within 12 bits however long
            // the text is.
            bits &= (1u << bitCount) - 1;
        }
    }
    return written;
}

int64_t Base64DecodeString(const char* text, void* output, int64_t capacity) {
    // Null counts as empty text here, whereas Base64Decode answers -1 to null with a positive
    // length.
    if (!text) return 0;
    return Base64Decode(text, static_cast<int64_t>(std::strlen(text)), output, capacity);
}

}  // namespace vuvuvu
