// The FBX 7 reader's mesh path over one mesh of 1,000,000 quads (4,000,000 polygon
// vertices on a grid of 1001 x 1001 points) with normals by polygon vertex, one UV
// set by polygon vertex through an index (IndexToDirect) and a material element by
// polygon, in two files the library's field writer makes before anything is timed:
// binary with compressed arrays, and ASCII.
//
// Timed in the same run, taking turns: ours reads the Objects section into a scene;
// the floor walks the same records through the same read API, decodes every array
// into caller storage of its final shape and does the same arithmetic on it (points
// and normals widened to four doubles, corners decoded and split into polygons and
// checked against the points, UV indices checked against the UVs). Both must end with
// the same values. Each run starts from a fresh manager and reader; times are the
// process's processor time, which other work on a shared machine disturbs less than
// the wall clock. Ratio = ours / floor, median of the runs with its spread. The
// floor runs the library's field-file reading (so says the output): the ratio is
// the mesh reader's cost above the field file, whose own floor is plain fread and
// zlib (FbxFieldFileReadBench).

#include <benchmark/benchmark.h>

#include <climits>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/FbxBenchRatio.h"
#include "bench/FbxBenchTempFile.h"
#include "bench/FbxReaderV7BenchSession.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/records/internal/FbxObjectTypeList.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

// One more point than quads runs along each side, so the grid has 1001 x 1001 = 1,002,001 points
// for 1,000,000 quads and 4,000,000 corners. Array counts are passed on as int32_t, and the
// largest array written, the normals, holds 12,000,000 doubles, so a much larger grid has to be
// checked against that range.
constexpr int32_t kColumns = 1000;
constexpr int32_t kRows = 1000;  // 1M quads
constexpr int32_t kPoints = (kColumns + 1) * (kRows + 1);
constexpr int32_t kPolygons = kColumns * kRows;
constexpr int32_t kCorners = 4 * kPolygons;
// WriteMeshFile stores this id as the first value of the Geometry record and ReadOurs finds the
// mesh by it, so both have to keep using the same constant.
constexpr int64_t kMeshId = 1000;
constexpr int kRuns = 7;

// ---------------------------------------------------------------- the files

struct MeshArrays {
    // Flat arrays in the file's own layout: three doubles for a point or a normal and two for a
    // UV. That makes 3,006,003 point values, 12,000,000 normal values and 2,004,002 UV values.
    std::vector<double> points, normals, uvs;
    std::vector<int32_t> corners, uvIndex, materials;
};

// Points and UVs are laid out row by row, so the point at (row, column) has index row * 1001 +
// column. UVs follow the same order, which lets a corner use one number both as its point index
// and as its UV index.
MeshArrays GridMesh() {
    MeshArrays mesh;
    for (int32_t row = 0; row <= kRows; ++row)
        for (int32_t column = 0; column <= kColumns; ++column) {
            mesh.points.insert(mesh.points.end(), {double(column), double(row), double((row + column) % 7)});
            mesh.uvs.insert(mesh.uvs.end(), {column / 1000.0, row / 1000.0});
        }
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            // a is the quad's corner at (row, column) and d the one a row further on. The first
            // quad gives a = 0 and d = 1001, so its corners run 0, 1, 1002, 1001 around the edge.
            const int32_t a = row * (kColumns + 1) + column, d = a + kColumns + 1;
            const int32_t quad[4] = {a, a + 1, d + 1, d};
            for (int32_t k = 0; k < 4; ++k) {
                // The last corner of a polygon is stored as -index - 1, which is how a reader
                // finds where the polygon ends. The first quad is stored as 0, 1, 1002, -1002. The
                // extra 1 is needed because index 0 has no negative form of its own.
                mesh.corners.push_back(k == 3 ? -quad[k] - 1 : quad[k]);
                mesh.uvIndex.push_back(quad[k]);
                mesh.normals.insert(mesh.normals.end(), {0.0, double(k % 2), 1.0});
            }
            // Materials change in bands of 100 rows: rows 0 to 99 get 0, rows 100 to 199 get 1,
            // rows 200 to 299 get 0 again.
            mesh.materials.push_back((row / 100) % 2);
        }
    return mesh;
}

// Leaves both the field and its block open so that the caller can add the element's arrays; each
// call has to be paired with WriteElementEnd. ReadElementHead reads the same number and four
// fields in this order.
void WriteElementHead(FbxFieldFile& file, const char* block, int32_t version, const char* name,
                      const char* mapping, const char* reference) {
    file.BeginWriteField(block);
    file.WriteIntValue(0);
    file.BeginWriteBlock();
    file.WriteIntField("Version", version);
    file.WriteStringField("Name", name);
    file.WriteStringField("MappingInformationType", mapping);
    file.WriteStringField("ReferenceInformationType", reference);
}

void WriteElementEnd(FbxFieldFile& file) {
    file.EndWriteBlock();
    file.EndWriteField();
}

void WriteIntArrayField(FbxFieldFile& file, const char* name, const std::vector<int32_t>& values) {
    file.BeginWriteField(name);
    file.WriteIntArrayValue(int32_t(values.size()), values.data());
    file.EndWriteField();
}

void WriteDoubleArrayField(FbxFieldFile& file, const char* name, const std::vector<double>& values) {
    file.BeginWriteField(name);
    file.WriteDoubleArrayValue(int32_t(values.size()), values.data());
    file.EndWriteField();
}

// Every BeginWriteField and BeginWriteBlock is matched by its End call, innermost first. False
// comes back either when the file can't be created or when Close reports failure, so the caller
// has one result to test.
bool WriteMeshFile(const std::string& path, bool binary, const MeshArrays& mesh) {
    // Declared before the file that is given it, so it is destroyed after the file.
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eWide, status);
    file.SetVersion7Mode(true);
    file.SetCompressArrays(binary);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, binary ? 7500 : 7400,
                                 binary, false, nullptr))
        return false;
    file.BeginWriteField("Definitions");
    file.BeginWriteBlock();
    file.BeginWriteField("ObjectType");
    file.WriteStringValue("Geometry");
    file.BeginWriteBlock();
    file.WriteIntField("Count", 1);
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    file.BeginWriteField("Geometry");
    file.WriteInt64Value(kMeshId);
    file.WriteStringValue("Geometry::Grid");
    file.WriteStringValue("Mesh");
    file.BeginWriteBlock();
    file.WriteIntField("GeometryVersion", 124);
    WriteDoubleArrayField(file, "Vertices", mesh.points);
    WriteIntArrayField(file, "PolygonVertexIndex", mesh.corners);
    WriteElementHead(file, "LayerElementNormal", 101, "", "ByPolygonVertex", "Direct");
    WriteDoubleArrayField(file, "Normals", mesh.normals);
    WriteElementEnd(file);
    // The only element with a non-empty name. Its UV array has one pair per grid point and UVIndex
    // one entry per corner, so 4,000,000 corners share 1,002,001 pairs.
    WriteElementHead(file, "LayerElementUV", 101, "map1", "ByPolygonVertex", "IndexToDirect");
    WriteDoubleArrayField(file, "UV", mesh.uvs);
    WriteIntArrayField(file, "UVIndex", mesh.uvIndex);
    WriteElementEnd(file);
    WriteElementHead(file, "LayerElementMaterial", 101, "", "ByPolygon", "IndexToDirect");
    WriteIntArrayField(file, "Materials", mesh.materials);
    WriteElementEnd(file);
    file.BeginWriteField("Layer");
    file.WriteIntValue(0);
    file.BeginWriteBlock();
    file.WriteIntField("Version", 100);
    // The layer names each element by type and number. TypedIndex 0 matches the 0 that
    // WriteElementHead writes as the element's own number, and DigestOfMesh later looks for all
    // three on layer 0.
    for (const char* type : {"LayerElementNormal", "LayerElementMaterial", "LayerElementUV"}) {
        file.BeginWriteField("LayerElement");
        file.BeginWriteBlock();
        file.WriteStringField("Type", type);
        file.WriteIntField("TypedIndex", 0);
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    return file.Close();
}

// ---------------------------------------------------------------- what both must end with

// Every value each side kept, summed in the same order on both sides.
struct Digest {
    // Sums are kept apart by kind of array, so a difference shows which array disagrees.
    double points = 0, normals = 0, uvs = 0;
    int64_t corners = 0, polygons = 0, uvIndex = 0, materials = 0;
    int64_t counts = 0;

    // Exact comparison, doubles included. It holds because both sides add the same values in the
    // same order and so round alike; changing the order on one side alone could make equal data
    // compare unequal.
    bool operator==(const Digest&) const = default;

    // The weight runs 1, 2, 3, 4, 5 and repeats, so two different neighbouring values that change
    // places alter the sum, which a plain sum would miss.
    void Doubles(double& sum, const double* values, int64_t count) {
        for (int64_t i = 0; i < count; ++i) sum += values[i] * double(1 + i % 5);
        // Folds each array's length into one number that depends on the order of the calls, so
        // both sides must add their seven arrays in the same sequence. The first length,
        // 4,008,004, is multiplied by 31 six times and reaches about 3.6e15, well inside 64 bits.
        counts = counts * 31 + count;
    }
    void Ints(int64_t& sum, const int32_t* values, int64_t count) {
        for (int64_t i = 0; i < count; ++i) sum += int64_t(values[i]) * (1 + i % 5);
        counts = counts * 31 + count;
    }
    // Uses start and size only; the third member of a record takes no part in the comparison.
    void Polygons(const FbxPolygonRecord* records, int64_t count) {
        for (int64_t i = 0; i < count; ++i) polygons += records[i].start * 3 + records[i].size;
        counts = counts * 31 + count;
    }
};

template <typename T>
const T* ItemsOf(FbxLayerChannelArray& array) {
    FbxLayerChannelStorage* storage = array.GetStorage();
    return storage ? reinterpret_cast<const T*>(storage->Items()) : nullptr;
}

// Sums the arrays in the order ReadFloor uses: points, corners, polygons, normals, UVs, UV
// indices, materials. If the layer or one of its three channels is missing, the digest stays
// empty, which the check in MeasureMeshRead turns down.
Digest DigestOfMesh(FbxMesh& mesh) {
    Digest digest;
    const FbxGeometryLayer* layer = mesh.LayerAt(0);
    FbxLayerChannel* normals = layer ? layer->GetNormalChannel() : nullptr;
    FbxLayerChannel* material = layer ? layer->GetMaterialChannel() : nullptr;
    FbxLayerChannel* uv = layer ? layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture) : nullptr;
    if (!normals || !material || !uv) return digest;
    digest.Doubles(digest.points, mesh.ControlPointData()->Data(), 4 * int64_t(mesh.ControlPointCount()));
    digest.Ints(digest.corners, mesh.PolygonVertexData(), mesh.PolygonVertexCount());
    digest.Polygons(mesh.PolygonData(), mesh.CountPolygons());
    FbxLayerChannelArray& normalArray = normals->GetDirectArray();
    digest.Doubles(digest.normals, ItemsOf<double>(normalArray), 4 * int64_t(normalArray.GetCount()));
    FbxLayerChannelArray& uvArray = uv->GetDirectArray();
    digest.Doubles(digest.uvs, ItemsOf<double>(uvArray), 2 * int64_t(uvArray.GetCount()));
    FbxLayerChannelArray& uvIndex = uv->GetIndexArray();
    digest.Ints(digest.uvIndex, ItemsOf<int32_t>(uvIndex), uvIndex.GetCount());
    FbxLayerChannelArray& materials = material->GetIndexArray();
    digest.Ints(digest.materials, ItemsOf<int32_t>(materials), materials.GetCount());
    return digest;
}

// ---------------------------------------------------------------- the two sides

using Session = bench::ReaderV7Session;

template <typename Body>
double ProcessorSeconds(Body body) {
    const std::clock_t start = std::clock();
    body();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

std::pair<double, Digest> ReadOurs(const std::string& path) {
    Session session(path);
    FbxObjectTypeList types;
    // The type list has to be filled before the Objects section is read with it. It stays outside
    // the timed part, as the floor goes straight to Objects and does no matching work.
    session.reader->ReadDefinitions(session.scene, types);
    const double seconds =
        ProcessorSeconds([&] { session.reader->ReadObjectsSection(session.scene, types, nullptr); });
    FbxObject* object = session.reader->FindObjectById(kMeshId);
    // dynamic_cast of a null pointer gives null, so an id that isn't found and an object of
    // another class both end in the empty digest.
    auto* mesh = dynamic_cast<FbxMesh*>(object);
    return {seconds, mesh ? DigestOfMesh(*mesh) : Digest{}};
}

template <typename T>
std::unique_ptr<T[]> Uninitialised(int64_t count) {
    return std::make_unique_for_overwrite<T[]>(size_t(count));
}

// The three names of a layer element's head, and its number.
void ReadElementHead(FbxFieldFile& file) {
    file.ReadIntValue();
    file.ReadIntField("Version", 0);
    file.ReadStringField("Name", "");
    file.ReadStringField("MappingInformationType", "");
    file.ReadStringField("ReferenceInformationType", "");
}

// Triples decoded into the front of four-double items, then spread from the back.
std::unique_ptr<double[]> ReadWidened(FbxFieldFile& file, const char* name, double w, int32_t& items) {
    items = 0;
    if (!file.OpenReadField(name)) return nullptr;
    const int32_t count = file.ArrayValueCount();
    items = count / 3;
    auto values = Uninitialised<double>(4 * int64_t(items));
    if (file.ReadDoubleArrayInto(values.get(), 4 * items) != count) items = 0;
    // Going from the back keeps unread triples intact: item i is written at 4 * i, at or beyond
    // its source at 3 * i. Item 1 reads slots 3 to 5 and writes 4 to 7, so the three values are
    // copied out first. From the front, item 0 would overwrite the x of item 1.
    for (int32_t i = items - 1; i >= 0; --i) {
        const double x = values[3 * i], y = values[3 * i + 1], z = values[3 * i + 2];
        double* item = values.get() + 4 * i;
        item[0] = x;
        item[1] = y;
        item[2] = z;
        item[3] = w;
    }
    file.CloseReadField();
    return values;
}

template <typename T>
std::unique_ptr<T[]> ReadPlain(FbxFieldFile& file, const char* name, int32_t& count) {
    count = 0;
    if (!file.OpenReadField(name)) return nullptr;
    count = file.ArrayValueCount();
    auto values = Uninitialised<T>(count);
    int32_t read = 0;
    if constexpr (std::is_same_v<T, double>)
        read = file.ReadDoubleArrayInto(values.get(), count);
    else
        read = file.ReadIntArrayInto(values.get(), count);
    if (read != count) count = 0;
    file.CloseReadField();
    return values;
}

// The unsigned casts fold two tests into one: -1 becomes 4294967295 and fails like an index that
// is too large. The loop has no early exit, and a count of 0 gives true.
bool AllBelow(const int32_t* values, int32_t count, int32_t limit) {
    bool ok = true;
    for (int32_t i = 0; i < count; ++i) ok &= uint32_t(values[i]) < uint32_t(limit);
    return ok;
}

std::pair<double, Digest> ReadFloor(const std::string& path) {
    Session session(path);
    FbxFieldFile& file = *session.reader->GetFieldFile();
    Digest digest;
    std::unique_ptr<double[]> points, normals, uvs;
    std::unique_ptr<int32_t[]> corners, uvIndex, materials;
    std::unique_ptr<FbxPolygonRecord[]> polygons;
    int32_t pointCount = 0, cornerCount = 0, polygonCount = 0, normalCount = 0, uvValues = 0,
            uvIndexCount = 0, materialCount = 0;
    bool inRange = true;
    // Only reading, decoding and checking are timed; the digest is added up after the clock stops,
    // as in ReadOurs. The buffers live outside the lambda for that reason.
    const double seconds = ProcessorSeconds([&] {
        if (!file.OpenReadField("Objects") || !file.EnterReadBlock()) return;
        if (file.OpenReadField("Geometry")) {
            file.ReadInt64Value();
            file.ReadStringValue();
            file.ReadStringValue();
            if (file.EnterReadBlock()) {
                file.ReadIntField("GeometryVersion", 0);
                points = ReadWidened(file, "Vertices", 0.0, pointCount);
                corners = ReadPlain<int32_t>(file, "PolygonVertexIndex", cornerCount);
                polygons = Uninitialised<FbxPolygonRecord>(cornerCount / 3 + 1);
                int32_t start = 0;
                for (int32_t i = 0; i < cornerCount; ++i) {
                    const int32_t stored = corners[i];
                    // Undoes the end mark: -1002 gives 1001. INT_MIN is handled apart because
                    // negating it overflows; it becomes 2147483646, which then fails the range
                    // check below.
                    const int32_t index = stored >= 0         ? stored
                                          : stored == INT_MIN ? INT_MAX - 1
                                                              : -stored - 1;
                    corners[i] = index;
                    inRange &= uint32_t(index) < uint32_t(pointCount);
                    if (stored < 0) {
                        // The first quad ends at i = 3 and gives start 0 and size 4; the next one
                        // starts at 4. Corners after the last end mark would get no record.
                        polygons[polygonCount++] = FbxPolygonRecord{start, i + 1 - start, -1};
                        start = i + 1;
                    }
                }
                if (file.OpenReadField("LayerElementNormal") && file.EnterReadBlock()) {
                    ReadElementHead(file);
                    normals = ReadWidened(file, "Normals", 1.0, normalCount);
                    file.LeaveReadBlock();
                    file.CloseReadField();
                }
                if (file.OpenReadField("LayerElementUV") && file.EnterReadBlock()) {
                    ReadElementHead(file);
                    uvs = ReadPlain<double>(file, "UV", uvValues);
                    uvIndex = ReadPlain<int32_t>(file, "UVIndex", uvIndexCount);
                    // uvValues counts doubles, so half of it is the number of pairs an index may
                    // reach: 2,004,002 values allow indices below 1,002,001.
                    inRange &= AllBelow(uvIndex.get(), uvIndexCount, uvValues / 2);
                    file.LeaveReadBlock();
                    file.CloseReadField();
                }
                if (file.OpenReadField("LayerElementMaterial") && file.EnterReadBlock()) {
                    ReadElementHead(file);
                    materials = ReadPlain<int32_t>(file, "Materials", materialCount);
                    file.LeaveReadBlock();
                    file.CloseReadField();
                }
                // The layer's values are read and dropped. They affect no digest, but the walk
                // belongs to the floor's cost because the same records are in the file ReadOurs
                // reads.
                if (file.OpenReadField("Layer") && file.EnterReadBlock()) {
                    file.ReadIntField("Version", 0);
                    const int32_t elements = file.CountFields("LayerElement");
                    for (int32_t e = 0; e < elements; ++e) {
                        if (!file.OpenReadFieldAt("LayerElement", e)) continue;
                        if (file.EnterReadBlock()) {
                            file.ReadStringField("Type", "");
                            file.ReadIntField("TypedIndex", 0);
                            file.LeaveReadBlock();
                        }
                        file.CloseReadField();
                    }
                    file.LeaveReadBlock();
                    file.CloseReadField();
                }
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        file.LeaveReadBlock();
        file.CloseReadField();
    });
    // A field that was missing leaves its pointer null, and an index out of range clears inRange.
    // Either way the digest goes back empty.
    if (!inRange || !points || !normals || !uvs || !uvIndex || !materials) return {seconds, digest};
    digest.Doubles(digest.points, points.get(), 4 * int64_t(pointCount));
    digest.Ints(digest.corners, corners.get(), cornerCount);
    digest.Polygons(polygons.get(), polygonCount);
    digest.Doubles(digest.normals, normals.get(), 4 * int64_t(normalCount));
    digest.Doubles(digest.uvs, uvs.get(), uvValues / 2 * 2);
    digest.Ints(digest.uvIndex, uvIndex.get(), uvIndexCount);
    digest.Ints(digest.materials, materials.get(), materialCount);
    return {seconds, digest};
}

void MeasureMeshRead(benchmark::State& state, bool binary) {
    const std::string path =
        bench::RunOwnTempPath(binary ? "vuvuvu-bench-fbx7-mesh" : "vuvuvu-bench-fbx7-mesh-ascii", ".fbx");
    // The mesh is a temporary that is freed once this condition has been evaluated, so its arrays
    // don't stay in memory during the timed runs.
    if (!WriteMeshFile(path, binary, GridMesh())) {
        state.SkipWithError("the benchmark file could not be written");
        return;
    }
    for (auto _ : state) {
        bench::MeasureRatioInTurns(
            state, kRuns, [&] { return ReadOurs(path); }, [&] { return ReadFloor(path); },
            [](const Digest& digest) {
                // Two empty digests would compare equal, so a digest counts as usable only when
                // these sums are non-zero, which they are for the grid written here.
                return digest.polygons != 0 && digest.normals != 0 && digest.uvs != 0;
            });
    }
    // The size has to be taken before the file is removed on the next line.
    state.counters["file_mb"] = double(std::filesystem::file_size(path)) / 1e6;
    std::filesystem::remove(path);
    state.counters["polygons"] = kPolygons;
    state.counters["corners"] = kCorners;
    state.SetLabel("floor uses the library's field-file read API");
}

void BM_Fbx7MeshBinaryCompressed(benchmark::State& state) {
    MeasureMeshRead(state, true);
}
void BM_Fbx7MeshAscii(benchmark::State& state) {
    MeasureMeshRead(state, false);
}

// One iteration, because the kRuns turns for both sides happen inside MeasureRatioInTurns. With
// manual time the benchmark library reports the time set on the state instead of its own clock.
BENCHMARK(BM_Fbx7MeshBinaryCompressed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Fbx7MeshAscii)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
