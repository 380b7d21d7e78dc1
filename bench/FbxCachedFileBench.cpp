// Sequential reading of a 1 GB file through FbxCachedFile against plain fread with a
// 1 MiB stdio buffer, both in this run, for small record-sized reads and large chunks.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/base/files/FbxCachedFile.h"

namespace {

// This is 1024 blocks of 1 MiB, so the write loop in main lands exactly on it; a size that is not
// a multiple of the block would be rounded up.
constexpr uint64_t kFileSize = uint64_t{1} << 30;

struct Result {
    double seconds;
    uint64_t checksum;
};

// Carries the sum from one read to the next. The bytes touched depend on where each read begins,
// so two sums compare only when both sides used the same read size. A 13-byte read adds bytes 0
// and 12, and an empty read leaves the sum as it was.
uint64_t Mix(uint64_t sum, const unsigned char* bytes, uint64_t count) {
    // Touch every 64th byte plus the last, so the reads cannot be dropped.
    for (uint64_t i = 0; i < count; i += 64) sum += bytes[i];
    return sum + (count ? bytes[count - 1] : 0);
}

template <typename Body>
Result BestOf(int runs, Body body) {
    Result best{0, 0};
    // The time is the smallest of the runs, while the checksum is the one the last run left.
    best.seconds = vuvuvu::bench::BestSeconds(runs, best.checksum, body);
    return best;
}

Result ReadWithFread(const char* path, uint64_t readSize) {
    return BestOf(3, [&] {
        std::FILE* file = std::fopen(path, "rb");
        std::vector<char> stdioBuffer(1 << 20);
        // The buffer has to be set before the first read and must outlive the stream, so fclose
        // runs before the vector goes out of scope.
        std::setvbuf(file, stdioBuffer.data(), _IOFBF, stdioBuffer.size());
        std::vector<unsigned char> chunk(readSize);
        uint64_t sum = 0;
        for (;;) {
            size_t n = std::fread(chunk.data(), 1, readSize, file);
            sum = Mix(sum, chunk.data(), n);
            // A short read marks the end, and its bytes are already in the sum. With 13-byte reads
            // the last one brings 12 bytes; with 4096 the size divides evenly, and a further read
            // of 0 bytes ends the loop.
            if (n < readSize) break;
        }
        std::fclose(file);
        return sum;
    });
}

Result ReadWithCachedFile(const char* path, uint64_t readSize, uint64_t cacheSize) {
    return BestOf(3, [&] {
        // Built anew inside the timed body, so no run starts with a cache filled by the one
        // before, and setting up and closing count as they do for fread.
        vuvuvu::FbxCachedFile file(cacheSize);
        if (!file.Open(path, vuvuvu::FbxOpenMode::eRead)) std::abort();
        vuvuvu::FbxDiskFile& asFile = file;  // through the virtual slot, as the readers call it
        std::vector<unsigned char> chunk(readSize);
        uint64_t sum = 0;
        for (;;) {
            uint64_t n = asFile.Read(chunk.data(), readSize);
            sum = Mix(sum, chunk.data(), n);
            if (n < readSize) break;
        }
        return sum;
    });
}

}  // namespace

int main() {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/vuvuvu-cached-file-bench.bin";
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return 1;
        std::vector<unsigned char> block(1 << 20);
        for (uint64_t written = 0; written < kFileSize; written += block.size()) {
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<unsigned char>((written / 4096 + i) * 31);
            std::fwrite(block.data(), 1, block.size(), out);
        }
        // Closing flushes the stdio buffer, so the whole file is there before the first reader
        // opens it.
        std::fclose(out);
    }
    std::printf("%-10s %-12s %12s %12s %8s\n", "read size", "cache", "fread s", "cached s", "ratio");
    int status = 0;
    for (uint64_t readSize : {uint64_t{13}, uint64_t{4096}, uint64_t{65536}}) {
        // Measured once per read size and shared by both cache sizes as their floor.
        Result plain = ReadWithFread(path.c_str(), readSize);
        for (uint64_t cacheSize : {uint64_t{8192}, uint64_t{1} << 20}) {
            Result cached = ReadWithCachedFile(path.c_str(), readSize, cacheSize);
            // A mismatch does not stop the run: the row is still printed, and the exit code
            // becomes 1 at the end.
            if (cached.checksum != plain.checksum) {
                std::printf("checksum mismatch\n");
                status = 1;
            }
            std::printf("%-10llu %-12llu %12.3f %12.3f %8.2f\n", static_cast<unsigned long long>(readSize),
                        static_cast<unsigned long long>(cacheSize), plain.seconds, cached.seconds,
                        cached.seconds / plain.seconds);
        }
    }
    std::remove(path.c_str());
    return status;
}
