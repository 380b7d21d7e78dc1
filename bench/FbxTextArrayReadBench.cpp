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
//
// The same scene as FBX 6.1 text (tests/fixtures/fbxconverter6.py --bench-text quads),
// at 200 x 200 cells, holds its lists as plain values written out on the record's own
// line and the lines after it: read there as the FBX 6 readers read them (all of a
// record's values at once, ReadUniformNumbers), every other record's values as texts,
// against the floor of the lists parsed with std::from_chars.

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
constexpr int kColumns6 = 200;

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

// The records of the FBX 6.1 scene that hold a list of plain numbers, and their
// element type: 'd' or 'i'; 0 for any other record.
char PlainListCode(const char* name, size_t length) {
    const std::string field(name, length);
    for (const char* doubles : {"Vertices", "Normals", "UV", "Weights", "Transform", "TransformLink"})
        if (field == doubles) return 'd';
    for (const char* ints : {"PolygonVertexIndex", "UVIndex", "Indexes"})
        if (field == ints) return 'i';
    return 0;
}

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

// The file's bytes, read the plain way.
std::vector<char> WholeFile(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::fseek(in, 0, SEEK_END);
    std::vector<char> bytes(size_t(std::ftell(in)));
    std::fseek(in, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size()) std::abort();
    std::fclose(in);
    return bytes;
}

Hash Floor(const std::string& path) {
    const std::vector<char> bytes = WholeFile(path);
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

// A plain list: numbers after "Name: ", each followed by a comma while more come,
// which may end a line.
template <typename T>
const char* ParseList(const char* at, const char* end, std::vector<T>& out, Hash& hash) {
    out.clear();
    for (;;) {
        while (at < end && IsSeparator(*at)) ++at;
        std::from_chars_result read{};
        if constexpr (std::is_same_v<T, int32_t>) {
            long long value = 0;
            read = std::from_chars(at, end, value);
            out.push_back(int32_t(value));
        } else {
            T value{};
            read = std::from_chars(at, end, value);
            out.push_back(value);
        }
        if (read.ec != std::errc()) std::abort();
        at = read.ptr;
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        if (at == end || *at != ',') break;
        ++at;
    }
    hash.Add(out.data(), int64_t(out.size()));
    return at;
}

Hash Floor6(const std::string& path) {
    const std::vector<char> bytes = WholeFile(path);
    const char* const end = bytes.data() + bytes.size();
    std::vector<double> doubles;
    std::vector<int32_t> ints;
    Hash hash;
    // Each line: blanks, a name and ": "; a list's values may run on over later lines.
    for (const char* at = bytes.data(); at < end;) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        const char* name = at;
        while (at < end && *at != ':' && *at != '\n') ++at;
        const char code = at < end && *at == ':' ? PlainListCode(name, size_t(at - name)) : 0;
        if (code == 'd') at = ParseList(at + 1, end, doubles, hash);
        if (code == 'i') at = ParseList(at + 1, end, ints, hash);
        const void* line = std::memchr(at, '\n', size_t(end - at));
        at = line ? static_cast<const char*>(line) + 1 : end;
    }
    return hash;
}

// ---------------------------------------------------------------- the read API

struct Walk {
    bool plainLists = false;  // FBX 6.1: lists of plain values, no arrays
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
            const char list = plainLists ? PlainListCode(name, std::strlen(name)) : 0;
            if (list == 'd') {
                Into(doubles, f.ValueCount(),
                     [&](double* out, int32_t n) { return f.ReadUniformNumbers(out, n); });
                array = true;
            } else if (list == 'i') {
                Into(ints, f.ValueCount(),
                     [&](int32_t* out, int32_t n) { return f.ReadUniformNumbers(out, n); });
                array = true;
            }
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

Hash ReadApi(const std::string& path, bool version6 = false) {
    FbxErrorState status;
    // FBX 7.5 files take the wide record layout, text ones too.
    FbxFieldFile file(version6 ? FbxRecordWidth::eNarrow : FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(!version6);
    if (!file.OpenProject(path.c_str(), nullptr, false, true, nullptr)) std::abort();
    Walk walk;
    walk.plainLists = version6;
    walk.Block(file);
    if (status.Code() != 0) std::abort();
    return walk.hash;
}

// Both reads of one scene in turn; false when they disagree.
template <typename Ours, typename Plain>
bool Compare(const char* what, Ours ours, Plain plain) {
    // Once each first, so both read from the page cache.
    const Hash first = ours(), floor = plain();
    std::vector<double> oursTimes, floorTimes, ratios;
    bool same = first == floor && first.count > 0;
    for (int turn = 0; turn < kTurns; ++turn) {
        Hash a, b;
        const double o = bench::ProcessSeconds(a, ours);
        const double f = bench::ProcessSeconds(b, plain);
        same = same && a == first && b == floor;
        oursTimes.push_back(o);
        floorTimes.push_back(f);
        ratios.push_back(o / f);
    }
    const bench::Spread o = bench::SpreadOf(oursTimes), f = bench::SpreadOf(floorTimes),
                        r = bench::SpreadOf(ratios);
    std::printf("%s: %llu values, %d turns (median [min, max])\n", what, (unsigned long long)first.count,
                kTurns);
    std::printf("  floor, fread + std::from_chars    %7.3f s [%.3f, %.3f]\n", f.median, f.low, f.high);
    std::printf("  read API                          %7.3f s [%.3f, %.3f]\n", o.median, o.low, o.high);
    std::printf("  ratio to the floor                %7.3f [%.3f, %.3f]\n", r.median, r.low, r.high);
    if (!same) std::printf("  the two reads disagree\n");
    return same;
}

bool Written(const std::string& script, const std::string& path, int columns) {
    const std::string command = "python3 \"" + script + "\" --bench-text quads \"" + path + "\" " +
                                std::to_string(columns) + " " + std::to_string(columns);
    return std::system(command.c_str()) == 0;
}

}  // namespace

int main() {
    const std::string path = bench::RunOwnTempPath("vuvuvu-text-array-read-bench", ".fbx");
    if (!Written(VUVUVU_FIXTURES_DIR "/fbxconverter.py", path, kColumns)) return 1;
    char what[160];
    std::snprintf(what, sizeof what, "FBX 7.5 text scene, %d x %d quads, arrays read count then into storage",
                  kColumns, kColumns);
    bool same = Compare(
        what, [&] { return ReadApi(path); }, [&] { return Floor(path); });
    std::remove(path.c_str());

    const std::string path6 = bench::RunOwnTempPath("vuvuvu-text-list-read-bench", ".fbx");
    if (!Written(VUVUVU_FIXTURES_DIR "/fbxconverter6.py", path6, kColumns6)) return 1;
    std::snprintf(what, sizeof what, "FBX 6.1 text scene, %d x %d quads, lists of plain values read whole",
                  kColumns6, kColumns6);
    same = Compare(
               what, [&] { return ReadApi(path6, true); }, [&] { return Floor6(path6); }) &&
           same;
    std::remove(path6.c_str());
    return same ? 0 : 1;
}
