// Reading the arrays of an FBX 7.5 text scene through the field file's read API, as the
// readers read them (the count first, then the values into the caller's storage),
// against the floor of the same numbers parsed from the same bytes with
// std::from_chars: the file read with fread a piece of whole lines at a time through
// one buffer, each array's values parsed in place into storage of their count, as the
// read's caller gives. Both sides hash every value they read, and the hashes must be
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

// One value read with from_chars into its slot: a number only when from_chars reads it
// whole, up to a separator, the same check the text read makes. Past it.
template <typename T>
const char* ParseValue(const char* at, const char* end, T& slot) {
    std::from_chars_result read{};
    if constexpr (std::is_same_v<T, float>) {
        double value = 0.0;
        read = std::from_chars(at, end, value);
        slot = float(value);
    } else if constexpr (std::is_same_v<T, int32_t>) {
        long long value = 0;
        read = std::from_chars(at, end, value);
        slot = int32_t(value);
    } else {
        read = std::from_chars(at, end, slot);
    }
    if (read.ec != std::errc() || (read.ptr != end && !IsSeparator(*read.ptr))) std::abort();
    return read.ptr;
}

// The file's bytes read the plain way, with fread, a piece at a time through one
// buffer, as the text read takes them: each piece ends with a whole line (the rest is
// kept for the next), so no value is split between two. Holding the whole file instead
// made the floor pay for faulting in fresh pages for all of it on every run (a file past
// the allocator's 32 MiB mapping threshold gets new ones each time), work the read does
// not do.
class LinePieces {
public:
    explicit LinePieces(const std::string& path) : mIn(std::fopen(path.c_str(), "rb")), mBuffer(kPieceBytes) {
        if (!mIn) std::abort();
    }
    ~LinePieces() { std::fclose(mIn); }
    LinePieces(const LinePieces&) = delete;
    LinePieces& operator=(const LinePieces&) = delete;

    // The next piece, [begin, end); false at the file's end.
    bool Next(const char*& begin, const char*& end) {
        mHeld -= mUsed;
        std::memmove(mBuffer.data(), mBuffer.data() + mUsed, mHeld);
        mUsed = 0;
        while (mUsed == 0) {
            if (mHeld == mBuffer.size()) mBuffer.resize(mBuffer.size() * 2);
            const size_t read = std::fread(mBuffer.data() + mHeld, 1, mBuffer.size() - mHeld, mIn);
            mHeld += read;
            if (read == 0) {
                mUsed = mHeld;
                break;
            }
            const void* lastBreak = memrchr(mBuffer.data(), '\n', mHeld);
            if (lastBreak) mUsed = size_t(static_cast<const char*>(lastBreak) - mBuffer.data()) + 1;
        }
        begin = mBuffer.data();
        end = begin + mUsed;
        return mUsed > 0;
    }

private:
    static constexpr size_t kPieceBytes = size_t(1) << 20;
    std::FILE* mIn;
    std::vector<char> mBuffer;
    size_t mHeld = 0;  // bytes in the buffer
    size_t mUsed = 0;  // of them, the piece given last
};

// The arrays of an FBX 7.5 text file, piece by piece: each is its name, ": *", the
// count, " {", a line break and "a: ", then the values, over as many lines as they take.
class ArrayFloor {
public:
    void Piece(const char* at, const char* end) {
        while (at < end) {
            if (mCode == 0) {
                at = FindArray(at, end);
            } else if (!mAtValues) {
                const void* colon = std::memchr(at, ':', size_t(end - at));
                if (!colon) return;
                at = static_cast<const char*>(colon) + 1;
                mAtValues = true;
            } else {
                at = ParseByCode(at, end);
            }
        }
    }
    const Hash& Result() const { return mHash; }

private:
    // Past the count of the next array of the piece, its state set; the piece's end when
    // it holds none. A piece starts a line, so the name is in it.
    const char* FindArray(const char* begin, const char* end) {
        for (const char* at = begin; (at = static_cast<const char*>(std::memchr(at, '*', size_t(end - at))));
             ++at) {
            const char* name = at - 2;
            if (name < begin || name[0] != ':' || name[1] != ' ') continue;
            while (name > begin && name[-1] != '\t' && name[-1] != '\n') --name;
            long long count = 0;
            const char* after = std::from_chars(at + 1, end, count).ptr;
            mCode = ElementCode(name, size_t(at - 2 - name));
            mCount = count;
            mDone = 0;
            mAtValues = false;
            return after;
        }
        return end;
    }

    const char* ParseByCode(const char* at, const char* end) {
        switch (mCode) {
            case 'd':
                return ParseSome(at, end, mDoubles);
            case 'f':
                return ParseSome(at, end, mFloats);
            case 'l':
                return ParseSome(at, end, mLongs);
            default:
                return ParseSome(at, end, mInts);
        }
    }

    // The array's values that the piece holds; once all are read, their hash.
    template <typename T>
    const char* ParseSome(const char* at, const char* end, std::vector<T>& out) {
        if (int64_t(out.size()) < mCount) out.resize(size_t(mCount));
        for (; mDone < mCount; ++mDone) {
            while (at < end && IsSeparator(*at)) ++at;
            if (at == end) return end;
            at = ParseValue(at, end, out[size_t(mDone)]);
        }
        mHash.Add(out.data(), mCount);
        mCode = 0;
        return at;
    }

    char mCode = 0;  // the element type of the array being read; 0 between arrays
    bool mAtValues = false;
    int64_t mCount = 0, mDone = 0;
    std::vector<double> mDoubles;
    std::vector<float> mFloats;
    std::vector<int32_t> mInts;
    std::vector<int64_t> mLongs;
    Hash mHash;
};

// The lists of an FBX 6.1 text file, piece by piece: numbers after "Name: ", each
// followed by a comma while more come, which may end a line.
class ListFloor {
public:
    void Piece(const char* at, const char* end) {
        while (at < end) {
            if (mCode == 'd') {
                at = ParseSome(at, end, mDoubles);
            } else if (mCode == 'i') {
                at = ParseSome(at, end, mInts);
            } else {
                at = ReadLineStart(at, end);
            }
        }
    }
    const Hash& Result() const { return mHash; }

private:
    // A line: blanks, a name and ": "; past the colon of a list, else past the line.
    const char* ReadLineStart(const char* at, const char* end) {
        while (at < end && (*at == ' ' || *at == '\t')) ++at;
        const char* name = at;
        while (at < end && *at != ':' && *at != '\n') ++at;
        mCode = at < end && *at == ':' ? PlainListCode(name, size_t(at - name)) : 0;
        if (mCode != 0) return at + 1;
        return NextLine(at, end);
    }
    static const char* NextLine(const char* at, const char* end) {
        const void* line = std::memchr(at, '\n', size_t(end - at));
        return line ? static_cast<const char*>(line) + 1 : end;
    }

    // The list's values that the piece holds; at its last, its hash, past its line.
    template <typename T>
    const char* ParseSome(const char* at, const char* end, std::vector<T>& out) {
        for (;;) {
            while (at < end && IsSeparator(*at)) ++at;
            if (at == end) return end;
            T value{};
            at = ParseValue(at, end, value);
            out.push_back(value);
            while (at < end && (*at == ' ' || *at == '\t')) ++at;
            if (at == end || *at != ',') break;
            ++at;
        }
        mHash.Add(out.data(), int64_t(out.size()));
        out.clear();
        mCode = 0;
        return NextLine(at, end);
    }

    char mCode = 0;  // the element type of the list being read; 0 between lists
    std::vector<double> mDoubles;
    std::vector<int32_t> mInts;
    Hash mHash;
};

// The file's pieces, in order, through a floor (ArrayFloor or ListFloor).
template <typename Floor>
Hash FloorOf(const std::string& path) {
    LinePieces pieces(path);
    Floor floor;
    for (const char *begin, *end; pieces.Next(begin, end);) floor.Piece(begin, end);
    return floor.Result();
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
        what, [&] { return ReadApi(path); }, [&] { return FloorOf<ArrayFloor>(path); });
    std::remove(path.c_str());

    const std::string path6 = bench::RunOwnTempPath("vuvuvu-text-list-read-bench", ".fbx");
    if (!Written(VUVUVU_FIXTURES_DIR "/fbxconverter6.py", path6, kColumns6)) return 1;
    std::snprintf(what, sizeof what, "FBX 6.1 text scene, %d x %d quads, lists of plain values read whole",
                  kColumns6, kColumns6);
    same = Compare(
               what, [&] { return ReadApi(path6, true); }, [&] { return FloorOf<ListFloor>(path6); }) &&
           same;
    std::remove(path6.c_str());
    return same ? 0 : 1;
}
