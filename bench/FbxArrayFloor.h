#pragma once
// The floor of reading a binary FBX file: its bytes with fread, its arrays found by
// walking the records here, independently of the library, and inflated with plain
// zlib. Files with 32-bit record fields (versions up to 7400).

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vuvuvu::bench {

struct ArrayPlace {
    std::string_view record;  // the name of the record holding the array, in the file's bytes
    char code;                // element type: b c i f d l
    uint64_t offset;          // of the stored payload
    uint64_t storedBytes;
    uint64_t decodedBytes;
    bool compressed;
};

inline uint32_t FileU32(const std::vector<unsigned char>& file, uint64_t at) {
    uint32_t value;
    std::memcpy(&value, &file[at], 4);
    return value;
}

// Appends the arrays of the records between `position` and `end`, nested ones
// included, in file order.
inline void FindArrays(const std::vector<unsigned char>& file, uint64_t position, uint64_t end,
                       std::vector<ArrayPlace>& places) {
    while (position + 13 <= end) {
        const uint64_t recordEnd = FileU32(file, position);
        const uint32_t count = FileU32(file, position + 4);
        const uint32_t valueBytes = FileU32(file, position + 8);
        if (recordEnd == 0) return;
        const std::string_view name(reinterpret_cast<const char*>(&file[position + 13]), file[position + 12]);
        uint64_t at = position + 13 + file[position + 12];
        const uint64_t valuesEnd = at + valueBytes;
        for (uint32_t v = 0; v < count; ++v) {
            const char code = char(file[at++]);
            switch (code) {
                case 'C':
                case 'B':
                    at += 1;
                    break;
                case 'Y':
                    at += 2;
                    break;
                case 'I':
                case 'F':
                    at += 4;
                    break;
                case 'D':
                case 'L':
                    at += 8;
                    break;
                case 'S':
                case 'R':
                    at += 4 + FileU32(file, at);
                    break;
                default: {
                    const uint32_t elements = FileU32(file, at);
                    const bool compressed = file[at + 4] == 1;
                    const uint32_t stored = FileU32(file, at + 8);
                    const uint64_t size = code == 'd' || code == 'l' ? 8 : code == 'i' || code == 'f' ? 4 : 1;
                    places.push_back({name, code, at + 12, stored, elements * size, compressed});
                    at += 12 + stored;
                }
            }
        }
        if (valuesEnd < recordEnd) FindArrays(file, valuesEnd, recordEnd, places);
        position = recordEnd;
    }
}

inline std::vector<unsigned char> ReadWholeFileWithFread(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::fseek(in, 0, SEEK_END);
    std::vector<unsigned char> file(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(file.data(), 1, file.size(), in) != file.size()) std::abort();
    std::fclose(in);
    return file;
}

// One zlib stream, reset for every array.
class ArrayInflater {
public:
    ArrayInflater() { inflateInit(&mStream); }
    ~ArrayInflater() { inflateEnd(&mStream); }
    ArrayInflater(const ArrayInflater&) = delete;
    ArrayInflater& operator=(const ArrayInflater&) = delete;

    // Decodes the array into `out`, which holds at least its decoded bytes.
    void Decode(const std::vector<unsigned char>& file, const ArrayPlace& place, void* out) {
        if (!place.compressed) {
            std::memcpy(out, &file[place.offset], place.decodedBytes);
            return;
        }
        inflateReset(&mStream);
        mStream.next_in = const_cast<unsigned char*>(&file[place.offset]);
        mStream.avail_in = uInt(place.storedBytes);
        mStream.next_out = static_cast<unsigned char*>(out);
        mStream.avail_out = uInt(place.decodedBytes);
        if (inflate(&mStream, Z_FINISH) != Z_STREAM_END) std::abort();
    }

private:
    z_stream mStream{};
};

}  // namespace vuvuvu::bench
