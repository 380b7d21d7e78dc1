// Reading every record of a large binary field file and decoding every array,
// against the floor of reading the same compressed payloads with fread and inflating
// them with plain zlib into preallocated buffers, both in this run.
//
// The input (about 500 MB of inflated arrays, mostly compressed doubles and ints) is
// written here with zlib and a hand-made 64-bit record layout.

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/fieldfile/internal/FbxFieldBlock.h"
#include "vuvuvu/fieldfile/internal/FbxFieldSections.h"
#include "vuvuvu/fieldfile/internal/FbxFieldValues.h"
#include "vuvuvu/fieldfile/internal/FbxFileChannel.h"

namespace {

// One array has 131,072 elements: 1,048,576 bytes as doubles or 524,288 as ints. Two double arrays
// and one int array take turns, so the target is passed after 572 arrays with 500,170,752 bytes,
// spread over 9 chunks.
constexpr uint64_t kTargetInflatedBytes = 500ull * 1000 * 1000;
constexpr int kElements = 1 << 17;
constexpr int kArraysPerChunk = 64;

// Filled in by WriteInput so that Floor can go straight to each payload without parsing any
// records.
struct ArrayPlace {
    uint64_t offset;  // of the compressed payload
    uint64_t storedBytes;
    uint64_t inflatedBytes;
};

// Appends to the file and keeps its own count of the bytes written, which gives record positions
// without asking the stream. It borrows the FILE; WriteInput opens and closes it.
class Writer {
public:
    explicit Writer(std::FILE* out) : mOut(out) {}
    uint64_t Offset() const { return mOffset; }
    void Bytes(const void* data, size_t n) {
        std::fwrite(data, 1, n, mOut);
        mOffset += n;
    }
    template <typename T>
    void Number(T value) {
        Bytes(&value, sizeof value);
    }
    // A record header with EndOffset left to patch; returns where it starts.
    uint64_t BeginRecord(const char* name, uint64_t count, uint64_t valueBytes) {
        // The header is three 64-bit numbers (end offset, value count, bytes of values), then the
        // name's length in one byte and the name. The end isn't known yet, so a 0 holds its place
        // and the returned start must be handed to EndRecord.
        uint64_t start = mOffset;
        Number<uint64_t>(0);
        Number<uint64_t>(count);
        Number<uint64_t>(valueBytes);
        Number<uint8_t>(uint8_t(std::strlen(name)));
        Bytes(name, std::strlen(name));
        return start;
    }
    // Writes the current end over the placeholder, then returns to the end of the file so that
    // later writes append. It bypasses Bytes because overwriting must not move mOffset.
    void EndRecord(uint64_t start) {
        uint64_t end = mOffset;
        std::fseek(mOut, long(start), SEEK_SET);
        std::fwrite(&end, 8, 1, mOut);
        std::fseek(mOut, 0, SEEK_END);
    }
    void NullRecord() {
        // An empty header: three 8-byte zeros and a zero name length make 25 bytes. It closes a
        // list of nested records.
        static const unsigned char zeros[25] = {};
        Bytes(zeros, sizeof zeros);
    }

private:
    std::FILE* mOut;
    uint64_t mOffset = 0;
};

std::vector<ArrayPlace> WriteInput(const std::string& path) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    Writer w(out);
    // 23 bytes here and the 4-byte version after them put the first record at offset 27, the start
    // that Library passes to FbxFindSections.
    w.Bytes("Razerod FBX Binary  \0\x1a\0", 23);
    w.Number<uint32_t>(7500);
    std::vector<ArrayPlace> places;
    std::vector<unsigned char> raw(kElements * 8);
    std::vector<unsigned char> packed(compressBound(uLong(raw.size())));
    uint64_t inflated = 0;
    int index = 0;
    uint32_t seed = 12345;
    while (inflated < kTargetInflatedBytes) {
        // The 5 bytes of values are the type letter and a 4-byte int, written on the next two
        // lines.
        uint64_t chunk = w.BeginRecord("Chunk", 1, 5);
        w.Number<char>('I');
        w.Number<int32_t>(index);
        for (int a = 0; a < kArraysPerChunk && inflated < kTargetInflatedBytes; ++a, ++index) {
            bool doubles = index % 3 != 2;
            size_t rawBytes = size_t(kElements) * (doubles ? 8 : 4);
            seed = seed * 1103515245u + 12345u;
            // The shifted seed has 24 bits, so base lies in [0, 1) and differs from array to
            // array.
            double base = double(seed >> 8) / double(1 << 24);
            for (int i = 0; i < kElements; ++i) {
                if (doubles) {
                    double v = base + (i % 977) * 0.001;
                    std::memcpy(&raw[size_t(i) * 8], &v, 8);
                } else {
                    int32_t v = (i * 31 + index) % 65521;
                    std::memcpy(&raw[size_t(i) * 4], &v, 4);
                }
            }
            // compress2 reads this as the room available and overwrites it with the size it used,
            // so it must be set again for each array.
            uLongf packedBytes = uLongf(packed.size());
            if (compress2(packed.data(), &packedBytes, raw.data(), uLong(rawBytes), 1) != Z_OK) std::abort();
            // The 13 bytes ahead of the payload are 1 for the type letter, 4 for the element
            // count, 4 for the encoding (a 1 and three zero bytes) and 4 for the packed size.
            uint64_t record = w.BeginRecord(doubles ? "Vertices" : "Indices", 1, 13 + packedBytes);
            w.Number<char>(doubles ? 'd' : 'i');
            w.Number<uint32_t>(kElements);
            w.Number<uint8_t>(1);
            const unsigned char high[3] = {0, 0, 0};
            w.Bytes(high, 3);
            w.Number<uint32_t>(uint32_t(packedBytes));
            // Must come after the fields above and before the payload, since only then does
            // Offset() point at the first compressed byte.
            places.push_back({w.Offset(), packedBytes, rawBytes});
            w.Bytes(packed.data(), packedBytes);
            w.EndRecord(record);
            inflated += rawBytes;
        }
        w.NullRecord();
        w.EndRecord(chunk);
    }
    w.NullRecord();
    // Section end: footer code, padding to 16, footer block, magic.
    static const unsigned char code[16] = {};
    w.Bytes(code, 16);
    static const unsigned char zeros[16] = {};
    // Adds between 1 and 16 bytes: an offset with remainder 5 gets 11, and one already on a
    // multiple of 16 gets a full 16.
    w.Bytes(zeros, 16 - w.Offset() % 16);
    unsigned char block[128] = {};
    uint32_t version = 7500;
    std::memcpy(block + 4, &version, 4);
    w.Bytes(block, sizeof block);
    static const unsigned char magic[16] = {0xf8, 0x5a, 0x8c, 0x6a, 0xde, 0xf5, 0xd9, 0x7e,
                                            0xec, 0xe9, 0x0c, 0xe3, 0x75, 0x8f, 0x29, 0x0b};
    w.Bytes(magic, 16);
    std::fclose(out);
    return places;
}

// Reads one byte in every 4096 and the last one, so the result depends on decoded memory at little
// cost: 257 reads for a double array. The sum lets main compare both sides.
uint64_t Touch(const void* data, uint64_t bytes) {
    auto* p = static_cast<const unsigned char*>(data);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < bytes; i += 4096) sum += p[i];
    return sum + (bytes ? p[bytes - 1] : 0);
}

uint64_t Floor(const std::string& path, const std::vector<ArrayPlace>& places) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    uint64_t largestStored = 0, largestInflated = 0;
    for (const ArrayPlace& p : places) {
        largestStored = std::max(largestStored, p.storedBytes);
        largestInflated = std::max(largestInflated, p.inflatedBytes);
    }
    std::vector<unsigned char> stored(largestStored), inflated(largestInflated);
    z_stream z{};
    inflateInit(&z);
    uint64_t sum = 0;
    for (const ArrayPlace& p : places) {
        std::fseek(in, long(p.offset), SEEK_SET);
        if (std::fread(stored.data(), 1, p.storedBytes, in) != p.storedBytes) std::abort();
        // One zlib state serves all payloads; resetting it between them avoids setting it up again
        // each time.
        inflateReset(&z);
        z.next_in = stored.data();
        z.avail_in = uInt(p.storedBytes);
        z.next_out = inflated.data();
        z.avail_out = uInt(p.inflatedBytes);
        // The output room is exactly the inflated size, so the stream has to end within this
        // single call; anything else stops the program.
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        sum += Touch(inflated.data(), p.inflatedBytes);
    }
    inflateEnd(&z);
    std::fclose(in);
    return sum;
}

uint64_t Library(const std::string& path, uint64_t& arrays) {
    using namespace vuvuvu;
    FbxFileChannel channel;
    if (!channel.Open(path.c_str(), FbxOpenMode::eRead)) std::abort();
    FbxDynArray<FbxFieldSection> sections;
    FbxFindSections(channel, 27, 7500, false, sections);
    uint64_t sum = 0;
    // Reset on each call, because main runs this several times and compares the count of a single
    // run.
    arrays = 0;
    for (const FbxFieldSection& section : sections) {
        FbxFieldBlock root(&channel, section.start, true, false, FbxRecordWidth::eWide);
        if (!root.Load()) std::abort();
        FbxFieldGroup* chunks = root.FindGroup("Chunk");
        for (int32_t c = 0; chunks && c < chunks->Count(); ++c) {
            FbxFieldBlock* child =
                root.OpenChildBlock(chunks->At(c)->ChildOffset(), chunks->At(c)->ChildEnd());
            if (!child->Load()) std::abort();
            // Arrays are visited by record name, not in file order as in Floor. The totals still
            // agree because adding unsigned integers gives the same result in any order.
            for (int32_t g = 0; g < child->GroupCount(); ++g) {
                const char* name = nullptr;
                FbxFieldGroup* group = child->GroupAt(g, &name);
                bool doubles = std::strcmp(name, "Vertices") == 0;
                for (int32_t o = 0; o < group->Count(); ++o) {
                    int32_t count = 0;
                    const void* data =
                        doubles ? static_cast<const void*>(group->At(o)->DoubleArrayAt(0, count, false))
                                : static_cast<const void*>(group->At(o)->IntArrayAt(0, count, false));
                    if (!data) std::abort();
                    // The data is used before CloseChildBlock is called for the block it came
                    // from.
                    sum += Touch(data, uint64_t(count) * (doubles ? 8 : 4));
                    ++arrays;
                }
            }
            root.CloseChildBlock();
        }
    }
    return sum;
}

}  // namespace

int main() {
    const char* folder = std::getenv("TMPDIR");
    // An unset and an empty TMPDIR both lead to /tmp.
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vuvuvu-field-file-bench.fbx";
    std::vector<ArrayPlace> places = WriteInput(path);
    uint64_t inflated = 0;
    for (const ArrayPlace& p : places) inflated += p.inflatedBytes;

    uint64_t floorSum = 0, librarySum = 0, arrays = 0;
    // Warm the page cache once so both sides read from memory.
    Floor(path, places);
    double floorSeconds = vuvuvu::bench::BestSeconds(3, floorSum, [&] { return Floor(path, places); });
    double librarySeconds = vuvuvu::bench::BestSeconds(3, librarySum, [&] { return Library(path, arrays); });
    // Removed before the comparison so that a mismatch, which returns early, doesn't leave about
    // 500 MB worth of packed arrays behind.
    std::remove(path.c_str());
    // The sums show that both sides decoded the same bytes at the sampled places, and the count
    // that no array was skipped or read twice. Times are printed only if both agree.
    if (floorSum != librarySum || arrays != places.size()) {
        std::printf("mismatch: %llu arrays of %zu, sums %llu vs %llu\n", (unsigned long long)arrays,
                    places.size(), (unsigned long long)librarySum, (unsigned long long)floorSum);
        return 1;
    }
    std::printf("arrays: %zu, inflated: %.1f MB\n", places.size(), double(inflated) / 1e6);
    std::printf("floor (fread + zlib into preallocated buffers): %.3f s\n", floorSeconds);
    std::printf("blocks + array decoders:                        %.3f s\n", librarySeconds);
    // The target is only printed; a higher ratio doesn't change the exit code.
    std::printf("ratio: %.3f (target <= 1.2)\n", librarySeconds / floorSeconds);
    return 0;
}
