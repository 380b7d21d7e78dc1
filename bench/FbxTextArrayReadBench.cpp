// Reading the arrays of an FBX 7.5 text scene through the field file's read API, as the
// readers read them (the count first, then the values into the caller's storage),
// against the floor of the same numbers parsed from the same bytes with
// std::from_chars: the file read whole with fread, each array's values parsed in place
// into one reused buffer. Both sides hash every value they read, and the hashes must be
// equal. Both check that every value is a number.
//
// The scene is the converter bench's skinned grid of quads (tests/fixtures/
// fbxconverter.py --bench-text quads), normals and UVs by polygon vertex, 100 bones
// and their curves, at 300 x 300 cells. The two reads take turns; times are the
// process's processor time, which other work on a shared machine disturbs far less
// than the wall clock; the ratio is taken per turn and printed as median [min, max].

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "FbxBenchTempFile.h"
#include "FbxBenchTiming.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

constexpr int kTurns = 9;
constexpr int kColumns = 300;

// The element type a reader asks each array for; the text does not store it.
char ElementCode(const char* name, size_t length) {
    const std::string field(name, length);
    for (const char* doubles : {"Vertices", "Normals", "UV", "Weights", "Transform", "TransformLink"})
        if (field == doubles) return 'd';
    if (field == "KeyTime") return 'l';
    if (field == "KeyValueFloat" || field == "KeyAttrDataFloat") return 'f';
    return 'i';
}

// Every value's bits, in order.
struct Hash {
    uint64_t value = 1469598103934665603ull;
    uint64_t count = 0;

    template <typename T>
    void Add(const T* values, int64_t n) {
        for (int64_t k = 0; k < n; ++k) {
            uint64_t bits = 0;
            std::memcpy(&bits, &values[k], sizeof(T));
            value = (value ^ bits) * 1099511628211ull;
        }
        count += uint64_t(n);
    }
    bool operator==(const Hash& other) const { return value == other.value && count == other.count; }
};

// ---------------------------------------------------------------- the floor

bool IsSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A value is a number only when from_chars reads it whole, up to a separator: the
// same check the text read makes.
template <typename T>
const char* ParseValues(const char* at, const char* end, int64_t count, std::vector<T>& out, Hash& hash) {
    if (int64_t(out.size()) < count) out.resize(size_t(count));
    for (int64_t k = 0; k < count; ++k) {
        while (at < end && IsSeparator(*at)) ++at;
        std::from_chars_result read{};
        if constexpr (std::is_same_v<T, float>) {
            double value = 0.0;
            read = std::from_chars(at, end, value);
            out[size_t(k)] = float(value);
        } else if constexpr (std::is_same_v<T, int32_t>) {
            long long value = 0;
            read = std::from_chars(at, end, value);
            out[size_t(k)] = int32_t(value);
        } else {
            read = std::from_chars(at, end, out[size_t(k)]);
        }
        if (read.ec != std::errc() || (read.ptr != end && !IsSeparator(*read.ptr))) std::abort();
        at = read.ptr;
    }
    hash.Add(out.data(), count);
    return at;
}

Hash Floor(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::fseek(in, 0, SEEK_END);
    std::vector<char> bytes(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    const char* const end = bytes.data() + bytes.size();
    std::vector<double> doubles;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<int64_t> longs;
    Hash hash;
    // Each array: its name, ": *", the count, " {", a line break and "a: ".
    for (const char* at = bytes.data();
         (at = static_cast<const char*>(std::memchr(at, '*', size_t(end - at))));) {
        const char* name = at - 2;
        if (name < bytes.data() || name[0] != ':' || name[1] != ' ') {
            ++at;
            continue;
        }
        while (name > bytes.data() && name[-1] != '\t' && name[-1] != '\n') --name;
        long long count = 0;
        at = std::from_chars(at + 1, end, count).ptr;
        at = static_cast<const char*>(std::memchr(at, ':', size_t(end - at))) + 1;
        switch (ElementCode(name, size_t(std::strchr(name, ':') - name))) {
            case 'd':
                at = ParseValues(at, end, count, doubles, hash);
                break;
            case 'f':
                at = ParseValues(at, end, count, floats, hash);
                break;
            case 'l':
                at = ParseValues(at, end, count, longs, hash);
                break;
            default:
                at = ParseValues(at, end, count, ints, hash);
        }
    }
    return hash;
}

// ---------------------------------------------------------------- the read API

struct Walk {
    Hash hash;
    std::vector<double> doubles;
    std::vector<float> floats;
    std::vector<int32_t> ints;
    std::vector<int64_t> longs;

    template <typename T, typename Read>
    void Into(std::vector<T>& storage, int32_t count, Read read) {
        if (storage.size() < size_t(count)) storage.resize(size_t(count));
        if (read(storage.data(), count) != count) std::abort();
        hash.Add(storage.data(), count);
    }

    void Array(FbxFieldFile& f, const char* name) {
        const int32_t count = f.ArrayValueCount();
        if (count <= 0) std::abort();
        switch (ElementCode(name, std::strlen(name))) {
            case 'd':
                Into(doubles, count, [&](double* out, int32_t n) { return f.ReadDoubleArrayInto(out, n); });
                break;
            case 'f':
                Into(floats, count, [&](float* out, int32_t n) { return f.ReadFloatArrayInto(out, n); });
                break;
            case 'l':
                Into(longs, count, [&](int64_t* out, int32_t n) { return f.ReadInt64ArrayInto(out, n); });
                break;
            default:
                Into(ints, count, [&](int32_t* out, int32_t n) { return f.ReadIntArrayInto(out, n); });
        }
    }

    void Block(FbxFieldFile& f) {
        for (int32_t i = 0; i < f.FieldCount(); ++i) {
            int32_t occurrence = 0;
            const char* name = f.FieldNameAt(i, &occurrence);
            if (!f.OpenReadFieldAt(name, occurrence)) std::abort();
            bool array = false;
            while (f.RemainingValueCount() > 0) {
                if (f.CurrentValueType() == 'a') {
                    Array(f, name);
                    array = true;
                } else {
                    f.ReadStringValue();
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

Hash ReadApi(const std::string& path) {
    FbxErrorState status;
    // FBX 7.5 files take the wide record layout, text ones too.
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    if (!file.OpenProject(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    Walk walk;
    walk.Block(file);
    if (status.Code() != 0) std::abort();
    return walk.hash;
}

}  // namespace

int main() {
    const std::string script = VUVUVU_FIXTURES_DIR "/fbxconverter.py";
    const std::string path = bench::RunOwnTempPath("vuvuvu-text-array-read-bench", ".fbx");
    const std::string command = "python3 \"" + script + "\" --bench-text quads \"" + path + "\" " +
                                std::to_string(kColumns) + " " + std::to_string(kColumns);
    if (std::system(command.c_str()) != 0) return 1;

    // Once each first, so both read from the page cache.
    Hash ours = ReadApi(path), floor = Floor(path);
    std::vector<double> oursTimes, floorTimes, ratios;
    bool same = ours == floor && ours.count > 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        Hash a, b;
        const double o = bench::ProcessSeconds(a, [&] { return ReadApi(path); });
        const double f = bench::ProcessSeconds(b, [&] { return Floor(path); });
        same = same && a == ours && b == floor;
        oursTimes.push_back(o);
        floorTimes.push_back(f);
        ratios.push_back(o / f);
    }
    std::remove(path.c_str());

    const bench::Spread o = bench::SpreadOf(oursTimes), f = bench::SpreadOf(floorTimes),
                        r = bench::SpreadOf(ratios);
    std::printf("FBX 7.5 text scene, %d x %d quads: %llu array values, %d turns (median [min, max])\n",
                kColumns, kColumns, (unsigned long long)ours.count, kTurns);
    std::printf("  floor, fread + std::from_chars    %7.3f s [%.3f, %.3f]\n", f.median, f.low, f.high);
    std::printf("  read API, count then into storage %7.3f s [%.3f, %.3f]\n", o.median, o.low, o.high);
    std::printf("  ratio to the floor                %7.3f [%.3f, %.3f]\n", r.median, r.low, r.high);
    if (!same) {
        std::printf("  the two reads disagree\n");
        return 1;
    }
    return 0;
}
