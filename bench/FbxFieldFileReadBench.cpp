// Reading whole scenes through the field file's read API, every record and every value,
// against the floor of reading the same compressed array payloads with fread and
// inflating them with plain zlib into one reused buffer, all in this run. The API walk
// is timed in both forms: arrays returned by pointer, and arrays decoded into storage
// the caller gives (one reused buffer, as the floor's). The text form of each scene is
// walked too and compared with the binary form.
//
// Two scenes from tests/fixtures/fbxfieldfiles.py: many models and small meshes
// (--scene), and one skinned mesh of about a million triangles whose geometry block
// holds most of ~100 MB of decoded arrays (--skinned-scene). Each walk is repeated
// interleaved; ratios are per repetition, printed as median and range. Times are the
// process's processor time (user and system, page faults included), which other work
// on a shared machine disturbs far less than the wall clock.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FbxArrayFloor.h"
#include "FbxBenchTiming.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

constexpr int kRepetitions = 7;

uint64_t Touch(const void* data, uint64_t bytes) {
    auto* p = static_cast<const unsigned char*>(data);
    uint64_t sum = 0;
    for (uint64_t i = 0; i < bytes; i += 4096) sum += p[i];
    return sum + (bytes ? p[bytes - 1] : 0);
}

// ---------------------------------------------------------------- the floor

using bench::ArrayPlace;

std::vector<ArrayPlace> ArraysOf(const std::string& path) {
    const std::vector<unsigned char> file = bench::ReadWholeFileWithFread(path);
    std::vector<ArrayPlace> places;
    bench::FindArrays(file, 27, file.size(), places);
    return places;
}

uint64_t Floor(const std::string& path, const std::vector<ArrayPlace>& places) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    uint64_t largestStored = 0, largestDecoded = 0;
    for (const ArrayPlace& p : places) {
        largestStored = std::max(largestStored, p.storedBytes);
        largestDecoded = std::max(largestDecoded, p.decodedBytes);
    }
    std::vector<unsigned char> stored(largestStored), decoded(largestDecoded);
    z_stream z{};
    inflateInit(&z);
    uint64_t sum = 0;
    for (const ArrayPlace& p : places) {
        std::fseek(in, long(p.offset), SEEK_SET);
        unsigned char* target = p.compressed ? stored.data() : decoded.data();
        if (std::fread(target, 1, p.storedBytes, in) != p.storedBytes) std::abort();
        if (p.compressed) {
            inflateReset(&z);
            z.next_in = stored.data();
            z.avail_in = uInt(p.storedBytes);
            z.next_out = decoded.data();
            z.avail_out = uInt(p.decodedBytes);
            if (inflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        }
        sum += Touch(decoded.data(), p.decodedBytes);
    }
    inflateEnd(&z);
    std::fclose(in);
    return sum;
}

// ---------------------------------------------------------------- the read API

// What a converter knows of each array: its element type, which the text form does not
// store.
char ElementCode(const char* name) {
    for (const char* doubles :
         {"Vertices", "Normals", "UV", "Colors", "Weights", "Transform", "TransformLink"}) {
        if (std::strcmp(name, doubles) == 0) return 'd';
    }
    return 'i';
}

struct Walk {
    bool into = false;
    uint64_t arraySum = 0;
    uint64_t valueSum = 0;
    std::vector<double> storage;  // the caller's, reused

    void Array(FbxFieldFile& f, const char* name) {
        const char code = ElementCode(name);
        if (f.IsBinary() && f.CurrentValueType() != code) std::abort();
        int32_t count = 0;
        const void* data = nullptr;
        if (into) {
            count = f.ArrayValueCount();
            if (storage.size() < size_t(count)) storage.resize(size_t(count));
            count = code == 'd' ? f.ReadDoubleArrayInto(storage.data(), count)
                                : f.ReadIntArrayInto(reinterpret_cast<int32_t*>(storage.data()), count);
            data = storage.data();
        } else if (code == 'd') {
            data = f.ReadDoubleArrayValue(count);
        } else {
            data = f.ReadIntArrayValue(count);
        }
        if (count <= 0) std::abort();
        arraySum += Touch(data, uint64_t(count) * (code == 'd' ? 8 : 4));
    }

    void Block(FbxFieldFile& f) {
        for (int32_t i = 0; i < f.FieldCount(); ++i) {
            int32_t occurrence = 0;
            const char* name = f.FieldNameAt(i, &occurrence);
            if (!f.OpenReadFieldAt(name, occurrence)) std::abort();
            bool array = false;
            while (f.RemainingValueCount() > 0) {
                switch (f.CurrentValueType()) {
                    case 'I':
                        valueSum += uint64_t(f.ReadIntValue());
                        break;
                    case 'L':
                        valueSum += uint64_t(f.ReadInt64Value());
                        break;
                    case 'D':
                        valueSum += uint64_t(f.ReadDoubleValue() * 1000.0);
                        break;
                    case 'S':
                        valueSum += uint64_t(f.ReadStringValue()[0]);
                        break;
                    default:
                        Array(f, name);
                        array = true;
                }
            }
            if (!array && f.EnterReadBlock()) {
                Block(f);
                f.LeaveReadBlock();
            }
            f.CloseReadField();
        }
    }
};

uint64_t WalkApi(const std::string& path, bool into, uint64_t* valueSum = nullptr) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    file.SetVersion7Mode(true);
    if (!file.OpenProject(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    Walk walk;
    walk.into = into;
    walk.Block(file);
    if (status.Code() != 0) std::abort();
    if (valueSum) *valueSum = walk.valueSum;
    return walk.arraySum;
}

bool RunScene(const char* title, const std::string& script, const char* mode, const std::string& base) {
    const std::string binary = base + ".fbx", text = base + "-ascii.fbx";
    const std::string command = "python3 \"" + script + "\" " + mode + " \"" + binary + "\" \"" + text + "\"";
    if (std::system(command.c_str()) != 0) return false;
    const std::vector<ArrayPlace> places = ArraysOf(binary);
    uint64_t decoded = 0;
    for (const ArrayPlace& p : places) decoded += p.decodedBytes;

    // Once each first, so every walk reads from the page cache.
    uint64_t floorSum = Floor(binary, places), binaryValues = 0, textValues = 0;
    uint64_t sums[4] = {WalkApi(binary, false, &binaryValues), WalkApi(binary, true), WalkApi(text, false),
                        WalkApi(text, true, &textValues)};
    std::vector<double> floorTimes, times[4], ratios[4];
    for (int r = 0; r < kRepetitions; ++r) {
        uint64_t sum = 0;
        double floor = bench::ProcessSeconds(sum, [&] { return Floor(binary, places); });
        floorTimes.push_back(floor);
        const double apiTimes[4] = {bench::ProcessSeconds(sum, [&] { return WalkApi(binary, false); }),
                                    bench::ProcessSeconds(sum, [&] { return WalkApi(binary, true); }),
                                    bench::ProcessSeconds(sum, [&] { return WalkApi(text, false); }),
                                    bench::ProcessSeconds(sum, [&] { return WalkApi(text, true); })};
        for (int k = 0; k < 4; ++k) {
            times[k].push_back(apiTimes[k]);
            // Binary walks against the floor, text walks against the same binary walk.
            ratios[k].push_back(apiTimes[k] / (k < 2 ? floor : apiTimes[k - 2]));
        }
    }
    std::remove(binary.c_str());
    std::remove(text.c_str());

    std::printf("%s: %zu arrays, %.1f MB decoded, %d repetitions (median [min, max])\n", title, places.size(),
                double(decoded) / 1e6, kRepetitions);
    bench::Spread f = bench::SpreadOf(floorTimes);
    std::printf("  floor, fread + inflate into one buffer  %7.3f s\n", f.median);
    const char* names[4] = {"read API, binary, pointer reads     ", "read API, binary, into caller storage",
                            "read API, text,   pointer reads     ", "read API, text,   into caller storage"};
    const char* against[4] = {"floor (target <= 1.1)", "floor (target <= 1.1)", "binary (target <= 2)",
                              "binary (target <= 2)"};
    for (int k = 0; k < 4; ++k) {
        bench::Spread t = bench::SpreadOf(times[k]), q = bench::SpreadOf(ratios[k]);
        std::printf("  %s  %7.3f s  ratio to %s %.3f [%.3f, %.3f]\n", names[k], t.median, against[k],
                    q.median, q.low, q.high);
    }
    bool same = sums[0] == floorSum && sums[1] == floorSum && sums[2] == floorSum && sums[3] == floorSum;
    if (!same || binaryValues == 0 || textValues == 0) {
        std::printf("  checksums differ: floor %llu, walks %llu %llu %llu %llu\n",
                    (unsigned long long)floorSum, (unsigned long long)sums[0], (unsigned long long)sums[1],
                    (unsigned long long)sums[2], (unsigned long long)sums[3]);
        return false;
    }
    return true;
}

}  // namespace

int main() {
    const char* folder = std::getenv("TMPDIR");
    std::string base = std::string(folder && *folder ? folder : "/tmp") + "/vuvuvu-field-read-bench";
    std::string source = __FILE__;
    std::string script = source.substr(0, source.rfind("bench/")) + "tests/fixtures/fbxfieldfiles.py";
    bool ok = RunScene("models and small meshes", script, "--scene", base);
    ok = RunScene("one skinned mesh of a million triangles", script, "--skinned-scene", base + "-skinned") &&
         ok;
    return ok ? 0 : 1;
}
