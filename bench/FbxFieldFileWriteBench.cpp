// Writing the benchmark scene (models with property blocks, meshes with large arrays,
// the shape of fbxfieldfiles.py --scene) through the field file's write API, against
// its floor in the same run:
//   binary, compressed arrays: deflating the same arrays at the same level into one
//     reused buffer, plus fwrite of as many bytes as the library's file holds;
//   binary, raw arrays: the library's file written as a plain writer writes it: fwrite
//     through the stream's own buffer, the bytes between the arrays from one block
//     (their making is not timed) and each array from where the scene holds it (one
//     fwrite of the whole file from one block is shown beside it);
//   text: formatting the same numbers and texts with the customary formats ("%.15g",
//     "%d") into one buffer, plus fwrite of it.
// Prints each time and ratio.

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"

namespace {

using namespace vuvuvu;

// Each model takes 18 translation numbers, so 2000 models use 36000 doubles. TextFloor loops over
// the same count as WriteScene, which keeps the two outputs comparable.
constexpr int kModels = 2000;
constexpr int kGeometries = 100;
// Each geometry gets 3 doubles per point for vertices (9000), 4 indices per point (12000) and 12
// doubles per point for normals (36000). TextFloor spells those three counts out in its literal
// text, so a change here must be carried over there by hand.
constexpr int kPoints = 3000;
// Shared by the library and DeflateFloor, so that their ratio compares deflate work done at one
// level.
constexpr int kLevel = 3;

// One mesh of 3000 quads. In bytes its arrays take 72000, 48000 and 288000, so the 100 meshes
// carry 40.8 MB of raw array data. The normals are the largest array, and the buffer in
// DeflateFloor is sized by them.
struct Geometry {
    std::vector<double> vertices;
    std::vector<int32_t> indices;
    std::vector<double> normals;
};

struct Scene {
    std::vector<double> translations;  // 6 properties of 3 per model
    std::vector<Geometry> geometries;
};

// Steps the generator, whose unsigned arithmetic wraps modulo 2^32, and scales the top 24 bits
// into the range from low up to but not including high. The result is then cut toward zero to six
// decimals: -49.1234567 becomes -49123456 and then -49.123456. This keeps the decimal texts short.
double Rounded(uint32_t& seed, double low, double high) {
    seed = seed * 1664525u + 1013904223u;
    double value = low + (high - low) * double(seed >> 8) / double(1 << 24);
    return double(int64_t(value * 1e6)) / 1e6;
}

// The seed is fixed and one generator runs through the whole scene, so every run of the program
// measures the same numbers. Adding or reordering a draw changes all the values after it.
Scene MakeScene() {
    Scene scene;
    uint32_t seed = 7;
    for (int k = 0; k < kModels * 18; ++k) scene.translations.push_back(Rounded(seed, -100, 100) * 100 / 100);
    for (int g = 0; g < kGeometries; ++g) {
        Geometry geometry;
        for (int k = 0; k < kPoints * 3; ++k) geometry.vertices.push_back(Rounded(seed, -50, 50));
        for (int k = 0; k < kPoints * 4; ++k) {
            // The same generator step as in Rounded, taken directly because an index needs an
            // integer from 0 to 2999 and no scaling.
            seed = seed * 1664525u + 1013904223u;
            int32_t index = int32_t(seed % kPoints);
            // The fourth index of each quad is stored as -index - 1, which marks the end of the
            // polygon. Subtracting one gives index 0 a negative form too: 0 becomes -1 and 5
            // becomes -6.
            geometry.indices.push_back(k % 4 == 3 ? -index - 1 : index);
        }
        // Three components for each of a quad's four corners, hence 12 per quad; normals are not
        // shared between corners.
        for (int k = 0; k < kPoints * 12; ++k) geometry.normals.push_back(Rounded(seed, -1, 1));
        scene.geometries.push_back(std::move(geometry));
    }
    return scene;
}

// Writes every record through the same nesting: begin a field, write its values, optionally open a
// block for child fields, then close the block before the field. Each Begin has its End at the
// same depth. The arrays go out as vertices, indices, normals, geometry by geometry, and
// ReadRawFile relies on that order when it looks for them.
void WriteScene(FbxFieldFile& f, const Scene& scene) {
    char name[64];
    f.BeginWriteField("Objects");
    f.BeginWriteBlock();
    for (int m = 0; m < kModels; ++m) {
        f.BeginWriteField("Model");
        // Model ids run from 100000 to 101999 and geometry ids from 200000 to 200099, so no two
        // objects share one.
        f.WriteInt64Value(100000 + m);
        std::snprintf(name, sizeof name, "Model::Node%d", m);
        f.WriteStringValue(name);
        f.WriteStringValue("Mesh");
        f.BeginWriteBlock();
        f.WriteIntField("Version", 232);
        f.BeginWriteField("Properties70");
        f.BeginWriteBlock();
        for (int p = 0; p < 6; ++p) {
            f.BeginWriteField("P");
            f.WriteStringValue("Lcl Translation");
            f.WriteStringValue("Lcl Translation");
            f.WriteStringValue("");
            f.WriteStringValue("A");
            // Points straight into the flat array: model 2, property 1 starts at 2 * 18 + 1 * 3 =
            // 39 and takes elements 39 to 41.
            f.WriteDoubles(&scene.translations[size_t(m * 18 + p * 3)], 3);
            f.EndWriteField();
        }
        for (int p = 0; p < 4; ++p) {
            f.BeginWriteField("P");
            f.WriteStringValue("Visibility");
            f.WriteStringValue("double");
            f.WriteStringValue("Number");
            f.WriteStringValue("");
            f.WriteDoubleValue(1.0);
            f.EndWriteField();
        }
        f.EndWriteBlock();
        f.EndWriteField();
        f.EndWriteBlock();
        f.EndWriteField();
    }
    for (int g = 0; g < kGeometries; ++g) {
        const Geometry& geometry = scene.geometries[size_t(g)];
        f.BeginWriteField("Geometry");
        f.WriteInt64Value(200000 + g);
        std::snprintf(name, sizeof name, "Geometry::Mesh%d", g);
        f.WriteStringValue(name);
        f.WriteStringValue("Mesh");
        f.BeginWriteBlock();
        f.BeginWriteField("Vertices");
        f.WriteDoubleArrayValue(int32_t(geometry.vertices.size()), geometry.vertices.data());
        f.EndWriteField();
        f.BeginWriteField("PolygonVertexIndex");
        f.WriteIntArrayValue(int32_t(geometry.indices.size()), geometry.indices.data());
        f.EndWriteField();
        f.BeginWriteField("Normals");
        f.WriteDoubleArrayValue(int32_t(geometry.normals.size()), geometry.normals.data());
        f.EndWriteField();
        f.EndWriteBlock();
        f.EndWriteField();
    }
    f.EndWriteBlock();
    f.EndWriteField();
}

// Seeks to the end and takes the position as the size. The writer must have closed the file first,
// or bytes still in its buffer would not be counted.
uint64_t FileSize(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) std::abort();
    std::fseek(in, 0, SEEK_END);
    uint64_t size = uint64_t(std::ftell(in));
    std::fclose(in);
    return size;
}

// One complete library run, from creating the file to closing it and asking its size. When main
// times it, all of that is included. Any failure aborts, so a partial write never yields a time.
uint64_t Library(const Scene& scene, const std::string& path, bool binary, bool compress) {
    // Declared before the field file, so it is destroyed after the object that was given it.
    FbxErrorState status;
    FbxFieldFile f(FbxRecordWidth::eNarrow, status);
    f.SetVersion7Mode(true);
    f.SetCompressArrays(compress);
    f.SetCompressionLevel(kLevel);
    if (!f.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 7400, binary, false,
                              nullptr)) {
        std::abort();
    }
    WriteScene(f, scene);
    if (!f.Close()) std::abort();
    return FileSize(path);
}

// A new file, as the library makes one.
void WriteAll(const std::string& path, const void* data, uint64_t size) {
    // Opening with "wb" alone would truncate and reuse a file left by the previous repetition. The
    // result is ignored because on the first run there may be nothing to remove.
    std::remove(path.c_str());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size) std::abort();
    std::fclose(out);
}

// Deflates every array into one reused buffer and writes it, then the rest of the
// library file's size.
uint64_t DeflateFloor(const Scene& scene, const std::string& path, uint64_t librarySize) {
    std::remove(path.c_str());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    // compressBound of the largest array, 36000 doubles of 8 bytes, is enough for any of the
    // three. That lets a single deflate call with Z_FINISH complete each stream, and anything but
    // Z_STREAM_END aborts.
    std::vector<unsigned char> packed(compressBound(uLong(kPoints * 12 * 8)));
    z_stream z{};
    if (deflateInit(&z, kLevel) != Z_OK) std::abort();
    uint64_t written = 0;
    auto deflateOne = [&](const void* data, size_t bytes) {
        // Starts a new zlib stream per array while keeping the level and the memory from
        // deflateInit, so allocation is paid for once.
        deflateReset(&z);
        // zlib declares next_in without const by default; deflate only reads from it.
        z.next_in = static_cast<Bytef*>(const_cast<void*>(data));
        z.avail_in = uInt(bytes);
        z.next_out = packed.data();
        z.avail_out = uInt(packed.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
        // avail_out counts down from the buffer's size as output is produced, so the difference is
        // the compressed length.
        size_t produced = packed.size() - z.avail_out;
        std::fwrite(packed.data(), 1, produced, out);
        written += produced;
    };
    for (const Geometry& g : scene.geometries) {
        deflateOne(g.vertices.data(), g.vertices.size() * 8);
        deflateOne(g.indices.data(), g.indices.size() * 4);
        deflateOne(g.normals.data(), g.normals.size() * 8);
    }
    deflateEnd(&z);
    // The sizes are unsigned, so the subtraction below is only valid under this test. The padding
    // brings the floor's file up to the library's size, but the returned count covers the deflated
    // arrays alone.
    if (written < librarySize) {
        std::vector<unsigned char> rest(librarySize - written, 1);
        std::fwrite(rest.data(), 1, rest.size(), out);
    }
    std::fclose(out);
    return written;
}

uint64_t OneWriteFloor(const std::vector<unsigned char>& bytes, const std::string& path) {
    WriteAll(path, bytes.data(), bytes.size());
    return bytes.size();
}

// The library's raw file, and where each array of the scene lies in it.
struct RawFile {
    std::vector<unsigned char> bytes;
    struct Array {
        uint64_t offset;
        // Borrowed from the scene, not copied: the scene must outlive this object and its vectors
        // must not be changed meanwhile.
        const void* data;
        uint64_t size;
    };
    // In ascending file order and without overlap, which RawFloor needs to compute the gaps
    // between them.
    std::vector<Array> arrays;
};

// Loads the library's raw file and finds each array by its content, with no parsing of the format.
// It must run while the path still holds the uncompressed binary form.
RawFile ReadRawFile(const Scene& scene, const std::string& path) {
    RawFile file;
    file.bytes.resize(FileSize(path));
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in || std::fread(file.bytes.data(), 1, file.bytes.size(), in) != file.bytes.size()) std::abort();
    std::fclose(in);
    uint64_t cursor = 0;
    auto locate = [&](const void* data, uint64_t size) {
        const auto* first = static_cast<const unsigned char*>(data);
        // Searches for the first 64 bytes only, so every array must be at least that long; the
        // smallest here has 48000. With no match the offset equals the file size, the bounds test
        // below fails first and memcmp is not reached. A match on the prefix alone is not retried:
        // a difference further on aborts.
        const auto found =
            std::search(file.bytes.begin() + int64_t(cursor), file.bytes.end(), first, first + 64);
        const uint64_t offset = uint64_t(found - file.bytes.begin());
        if (offset + size > file.bytes.size() || std::memcmp(&file.bytes[offset], data, size) != 0)
            std::abort();
        file.arrays.push_back({offset, data, size});
        // The next search begins behind this array, which holds only while the loop below visits
        // arrays in the order WriteScene wrote them.
        cursor = offset + size;
    };
    for (const Geometry& g : scene.geometries) {
        locate(g.vertices.data(), g.vertices.size() * 8);
        locate(g.indices.data(), g.indices.size() * 4);
        locate(g.normals.data(), g.normals.size() * 8);
    }
    return file;
}

// Alternates between the bytes before an array, taken from the loaded file, and the array itself,
// taken from the scene's memory. With an array of 72000 bytes at offset 1000, it writes 1000
// bytes, then 72000, and goes on from 73000. The result matches the library's file, as ReadRawFile
// compared every array in full.
uint64_t RawFloor(const RawFile& file, const std::string& path) {
    std::remove(path.c_str());
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) std::abort();
    uint64_t cursor = 0;
    for (const RawFile::Array& array : file.arrays) {
        std::fwrite(file.bytes.data() + cursor, 1, array.offset - cursor, out);
        std::fwrite(array.data, 1, array.size, out);
        cursor = array.offset + array.size;
    }
    // What follows the last array; without it the file would end too early.
    std::fwrite(file.bytes.data() + cursor, 1, file.bytes.size() - cursor, out);
    if (std::fclose(out) != 0) std::abort();
    return file.bytes.size();
}

// The scene's numbers and texts formatted into one buffer, then written. The numbers
// go through std::to_chars with the customary precision, the fastest way to their
// "%.15g" and "%d" texts.
class TextBuffer {
public:
    // Starts filling at 0 whatever the vector already holds, so a vector passed in again keeps its
    // grown size and its old text is overwritten.
    explicit TextBuffer(std::vector<char>& text) : mText(text) {}
    void Text(const char* text) {
        size_t length = std::strlen(text);
        Room(length);
        std::memcpy(mText.data() + mFill, text, length);
        mFill += length;
    }
    void Number(double value) {
        // Fifteen significant digits with sign, point and exponent need at most 22 characters, so
        // to_chars cannot run out of space and its error code is not looked at.
        Room(32);
        mFill = size_t(std::to_chars(mText.data() + mFill, mText.data() + mText.size(), value,
                                     std::chars_format::general, 15)
                           .ptr -
                       mText.data());
    }
    // Callers with an int must cast to int64_t: a plain int converts equally well to either
    // overload and the call would be ambiguous.
    void Number(int64_t value) {
        Room(32);
        mFill = size_t(std::to_chars(mText.data() + mFill, mText.data() + mText.size(), value).ptr -
                       mText.data());
    }
    void Char(char c) {
        Room(1);
        mText[mFill++] = c;
    }
    size_t Fill() const { return mFill; }

private:
    // Guarantees more than the requested bytes behind mFill. The vector's size serves as capacity
    // and mFill as the length of the text. Doubling keeps regrowth rare, and the constant gives an
    // empty vector its first 64 KB. Growth may move the storage, so callers take data() after this
    // call.
    void Room(size_t bytes) {
        if (mText.size() - mFill < bytes + 64) mText.resize(mText.size() * 2 + 65536 + bytes);
    }
    std::vector<char>& mText;
    size_t mFill = 0;
};

// Follows WriteScene record by record with the punctuation written as literals. A field added to
// one has to be added to the other, or the ratio compares different work.
uint64_t TextFloor(const Scene& scene, const std::string& path, std::vector<char>& text) {
    TextBuffer out(text);
    for (int m = 0; m < kModels; ++m) {
        out.Text("Model: ");
        out.Number(int64_t(100000 + m));
        out.Text(", \"Model::Node");
        out.Number(int64_t(m));
        out.Text("\", \"Mesh\" {\n\tVersion: 232\n\tProperties70:  {\n");
        for (int p = 0; p < 6; ++p) {
            out.Text("\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\"");
            for (int k = 0; k < 3; ++k) {
                out.Char(',');
                out.Number(scene.translations[size_t(m * 18 + p * 3 + k)]);
            }
            out.Char('\n');
        }
        for (int p = 0; p < 4; ++p) out.Text("\t\tP: \"Visibility\", \"double\", \"Number\", \"\",1\n");
        out.Text("\t}\n}\n");
    }
    for (int g = 0; g < kGeometries; ++g) {
        const Geometry& geometry = scene.geometries[size_t(g)];
        out.Text("Geometry: ");
        out.Number(int64_t(200000 + g));
        out.Text(", \"Geometry::Mesh");
        out.Number(int64_t(g));
        out.Text("\", \"Mesh\" {\n\tVertices: *9000 {\n\t\ta: ");
        for (double v : geometry.vertices) {
            out.Number(v);
            out.Char(',');
        }
        out.Text("\n\t} \n\tPolygonVertexIndex: *12000 {\n\t\ta: ");
        for (int32_t v : geometry.indices) {
            out.Number(int64_t(v));
            out.Char(',');
        }
        out.Text("\n\t} \n\tNormals: *36000 {\n\t\ta: ");
        for (double v : geometry.normals) {
            out.Number(v);
            out.Char(',');
        }
        out.Text("\n\t} \n}\n");
    }
    // Only the filled part is written, since the vector is larger than the text in it.
    WriteAll(path, text.data(), out.Fill());
    return out.Fill();
}

// The ratio is library time over floor time: 0.30 s against 0.25 s prints 1.200. The target is
// only printed beside it, and missing it does not change the exit code.
void Report(const char* name, double floorSeconds, double librarySeconds, double target) {
    std::printf("%-18s floor %.4f s  library %.4f s  ratio %.3f (target <= %.1f)\n", name, floorSeconds,
                librarySeconds, librarySeconds / floorSeconds, target);
}

}  // namespace

int main() {
    // An empty TMPDIR counts as unset and falls back to /tmp.
    const char* folder = std::getenv("TMPDIR");
    const std::string base = std::string(folder && *folder ? folder : "/tmp") + "/vuvuvu-field-write-bench";
    const std::string libraryPath = base + "-library.fbx";
    const std::string floorPath = base + "-floor.fbx";
    const Scene scene = MakeScene();
    constexpr int kRuns = 5;
    uint64_t sum = 0;

    // Each library run takes its turn with its floor's runs, so that a change in the
    // machine's load falls on both alike.
    // Binary with compressed arrays.
    const uint64_t compressedSize = Library(scene, libraryPath, true, true);
    // Results come back in the order of the callables: index 0 is the library, index 1 its floor.
    // Report takes the floor first, hence the swapped indices below.
    const auto compressed = bench::BestSecondsInTurns(
        kRuns, sum, [&] { return Library(scene, libraryPath, true, true); },
        [&] { return DeflateFloor(scene, floorPath, compressedSize); });
    std::printf("binary compressed: %.1f MB written\n", double(compressedSize) / 1e6);
    Report("binary compressed", compressed[1], compressed[0], 1.2);

    // Binary with raw arrays.
    const uint64_t rawSize = Library(scene, libraryPath, true, false);
    // Taken before the timed runs start rewriting this path, and kept in memory for both raw
    // floors.
    const RawFile rawFile = ReadRawFile(scene, libraryPath);
    // Short runs: more of them, so the best is not a chance.
    const auto raw = bench::BestSecondsInTurns(
        8 * kRuns, sum, [&] { return Library(scene, libraryPath, true, false); },
        [&] { return RawFloor(rawFile, floorPath); },
        [&] { return OneWriteFloor(rawFile.bytes, floorPath); });
    std::printf("binary raw: %.1f MB written\n", double(rawSize) / 1e6);
    Report("binary raw", raw[1], raw[0], 1.2);
    std::printf("%-18s floor %.4f s  (one write of the whole file: ratio %.3f)\n", "", raw[2],
                raw[0] / raw[2]);

    // Text.
    std::vector<char> text;
    const uint64_t textSize = Library(scene, libraryPath, false, false);
    const auto textSeconds = bench::BestSecondsInTurns(
        kRuns, sum, [&] { return Library(scene, libraryPath, false, false); },
        [&] { return TextFloor(scene, floorPath, text); });
    std::printf("text: %.1f MB written (floor %.1f MB)\n", double(textSize) / 1e6, double(sum) / 1e6);
    Report("text", textSeconds[1], textSeconds[0], 1.5);

    std::remove(libraryPath.c_str());
    std::remove(floorPath.c_str());
    return 0;
}
