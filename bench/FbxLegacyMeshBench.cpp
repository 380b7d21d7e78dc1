// The FBX 6 mesh read over one skinned mesh of 1,000,000 triangles (a grid of
// 1001 x 501 points) with normals by polygon vertex, one UV set by polygon vertex
// through an index (IndexToDirect) and 64 "Link" clusters giving every point four
// influences, in two files the library's field writer makes before anything is
// timed: binary with compressed arrays, and ASCII with plain values.
//
// Timed in the same run, taking turns: ours reads the geometry block with the legacy
// mesh reader (points, polygons, layer elements, links into a skin); the floor walks
// the same records through the same field-file read API, decodes every number into
// caller storage of its final shape and does the same arithmetic (points and normals
// widened to four doubles, corners decoded and split into polygons and checked
// against the points, UV indices checked against the UVs, each link's bind matrix
// multiplied). Both must end with the same values. Times are processor time, ratio =
// ours / floor, median of the runs with its spread. The floor runs the library's
// field-file reading (so says the output): the ratio is the mesh reader's cost
// above it.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/FbxBenchRatio.h"
#include "bench/FbxBenchTempFile.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyFieldArrays.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacySectionContext.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelStorage.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/objects/FbxOwnedManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

using namespace vuvuvu;

constexpr int32_t kColumns = 1000;
constexpr int32_t kRows = 500;  // 500,000 quads, 1,000,000 triangles
// A grid of quads has one more point than quads in each direction, so this is 1001 * 501 =
// 501,501.
constexpr int32_t kPoints = (kColumns + 1) * (kRows + 1);
// MakeMesh spaces a point's four bones 16 apart, which gives four different bones because 64 is 4
// * 16. Change one number only together with the other.
constexpr int32_t kBones = 64;
constexpr int kRuns = 5;

// ---------------------------------------------------------------- the files

struct SkinnedMesh {
    // Flat lists: three numbers per point and per normal, two per UV. Points and UVs go by grid
    // point, normals by corner.
    std::vector<double> points, normals, uvs;
    // One entry per triangle corner in both lists. In corners, the last corner of each polygon is
    // stored as its bitwise complement.
    std::vector<int32_t> corners, uvIndex;
    // One list per bone, parallel to boneWeights: entry i of both belongs to the same influence.
    std::vector<std::vector<int32_t>> boneIndices;
    std::vector<std::vector<double>> boneWeights;
};

SkinnedMesh MakeMesh() {
    SkinnedMesh mesh;
    for (int32_t row = 0; row <= kRows; ++row)
        for (int32_t column = 0; column <= kColumns; ++column) {
            // The height steps through 0 to 1.2 in a pattern of 13, so neighbouring points differ;
            // row 2, column 3 gives 17 % 13 = 4, so 0.4.
            mesh.points.insert(mesh.points.end(),
                               {column * 0.01, row * 0.01, ((row * 7 + column) % 13) * 0.1});
            // The divisors are kColumns and kRows written out, and keep the UVs within 0 to 1;
            // they have to follow if the grid size changes.
            mesh.uvs.insert(mesh.uvs.end(), {column / 1000.0, row / 500.0});
        }
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column) {
            // The quad's corners run a, a + 1, d + 1, d, where d is the point one row above a. The
            // first quad has a = 0 and d = 1001, which gives the triangles 0, 1, 1002 and 0, 1002,
            // 1001.
            const int32_t a = row * (kColumns + 1) + column, d = a + kColumns + 1;
            const int32_t triangles[2][3] = {{a, a + 1, d + 1}, {a, d + 1, d}};
            for (const auto& triangle : triangles)
                for (int32_t k = 0; k < 3; ++k) {
                    // The complement marks the end of a polygon and stays negative even for point
                    // 0, where a minus sign would be lost. The first triangle is stored as 0, 1,
                    // -1003.
                    mesh.corners.push_back(k == 2 ? ~triangle[k] : triangle[k]);
                    // The UVs were made one per grid point in point order, so the point's number
                    // is also its UV's number. Here it is stored plain, without the end mark.
                    mesh.uvIndex.push_back(triangle[k]);
                    // The values vary with the corner and the column so that a misplaced normal
                    // changes the digest; they are not of unit length. Corner 2 in column 13 gets
                    // 0.2, 0.5, 0.97.
                    mesh.normals.insert(mesh.normals.end(), {0.1 * k, 0.5, 1.0 - 0.01 * (column % 10)});
                }
        }
    mesh.boneIndices.resize(kBones);
    mesh.boneWeights.resize(kBones);
    for (int32_t p = 0; p < kPoints; ++p)
        for (int32_t k = 0; k < 4; ++k) {
            // Runs of 97 consecutive points share the same four bones. Point 9700 has 9700 / 97 =
            // 100, so its bones are 36, 52, 4 and 20 after the remainder by 64.
            const int32_t bone = (p / 97 + k * 16) % kBones;
            // Points are visited in rising order and each has four different bones, so a bone's
            // index list rises without duplicates. The weights pushed beside it are 0.1, 0.3, 0.5
            // and 0.7 for k from 0 to 3.
            mesh.boneIndices[size_t(bone)].push_back(p);
            mesh.boneWeights[size_t(bone)].push_back(0.1 + 0.2 * k);
        }
    return mesh;
}

// Bone and scale together tell the matrices apart: bone 4 gets 1, 1.25, -2 at scale 0.25 (its
// Transform) and -6, -0.5, -2 at scale -1.5 (its TransformLink).
FbxAffineMatrix BoneMatrix(int32_t bone, double scale) {
    FbxAffineMatrix matrix;
    matrix.StoreTranslation(FbxVec4(bone * scale, 1.0 + scale, -bone * 0.5, 1.0));
    return matrix;
}

// The sixteen numbers go out row by row, element (r, c) at 4 * r + c, either as a single array
// value or as sixteen separate values.
void WriteMatrixField(FbxFieldFile& file, const char* name, const FbxAffineMatrix& matrix, bool arrays) {
    double values[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) values[4 * r + c] = matrix.ElementAt(r, c);
    file.BeginWriteField(name);
    if (arrays) {
        file.WriteDoubleArrayValue(16, values);
    } else {
        for (double v : values) file.WriteDoubleValue(v);
    }
    file.EndWriteField();
}

// Stores a list as one array value or as one value per number; the floor's ReadItems and ReadInts
// take both forms. The branch on T is made at compile time because the array calls need a pointer
// of the matching type. Any T other than double is written as int32_t.
template <typename T>
void WriteNumbers(FbxFieldFile& file, const char* name, const std::vector<T>& values, bool arrays) {
    file.BeginWriteField(name);
    if constexpr (std::is_same_v<T, double>) {
        if (arrays)
            file.WriteDoubleArrayValue(int32_t(values.size()), values.data());
        else
            for (double v : values) file.WriteDoubleValue(v);
    } else {
        if (arrays)
            file.WriteIntArrayValue(int32_t(values.size()), values.data());
        else
            for (int32_t v : values) file.WriteIntValue(v);
    }
    file.EndWriteField();
}

// Writes one layer element by polygon vertex. The index name is used only when indices is given,
// so a "Direct" element passes null for both, while "IndexToDirect" needs both.
void WriteElement(FbxFieldFile& file, const char* block, const char* reference, bool arrays, const char* data,
                  const std::vector<double>& values, const char* index, const std::vector<int32_t>* indices) {
    // The number after the block's name is the element's index among those of its type. The Layer
    // block in WriteMeshFile refers to it as TypedIndex 0.
    file.BeginWriteField(block);
    file.WriteIntValue(0);
    file.BeginWriteBlock();
    file.WriteIntField("Version", 101);
    file.WriteStringField("Name", "");
    file.WriteStringField("MappingInformationType", "ByPolygonVertex");
    file.WriteStringField("ReferenceInformationType", reference);
    WriteNumbers(file, data, values, arrays);
    if (indices) WriteNumbers(file, index, *indices, arrays);
    file.EndWriteBlock();
    file.EndWriteField();
}

// Writes Objects, and in it one Geometry with the mesh, its layer and its links. Fields and blocks
// nest, so each begin needs its end in reverse order. Returns false when the file can't be
// created, otherwise what closing it reports.
bool WriteMeshFile(const std::string& path, bool binary, const SkinnedMesh& mesh) {
    FbxErrorState status;
    FbxFieldFile file(FbxRecordWidth::eNarrow, status);
    // FBX 6.1 binary writers store long lists as compressed arrays; text files as values.
    file.SetVersion7Mode(binary);
    file.SetCompressArrays(binary);
    if (!file.CreateFileFromName(path.c_str(), FbxFieldFile::WriterKind::FbxWriter, 6100, binary, false,
                                 nullptr))
        return false;
    file.BeginWriteField("Objects");
    file.BeginWriteBlock();
    file.BeginWriteField("Geometry");
    // Session reads these two strings, in this order, before either side enters the geometry's
    // block.
    file.WriteStringValue("Geometry::Skinned");
    file.WriteStringValue("Mesh");
    file.BeginWriteBlock();
    file.WriteIntField("GeometryVersion", 124);
    WriteNumbers(file, "Vertices", mesh.points, binary);
    WriteNumbers(file, "PolygonVertexIndex", mesh.corners, binary);
    WriteElement(file, "LayerElementNormal", "Direct", binary, "Normals", mesh.normals, nullptr, nullptr);
    WriteElement(file, "LayerElementUV", "IndexToDirect", binary, "UV", mesh.uvs, "UVIndex", &mesh.uvIndex);
    // The layer names the two elements by type and index; DigestOfMesh then looks for both on
    // layer 0 of the mesh that was read. The floor goes straight to the elements and doesn't read
    // this block.
    file.BeginWriteField("Layer");
    file.WriteIntValue(0);
    file.BeginWriteBlock();
    file.WriteIntField("Version", 100);
    for (const char* type : {"LayerElementNormal", "LayerElementUV"}) {
        file.BeginWriteField("LayerElement");
        file.BeginWriteBlock();
        file.WriteStringField("Type", type);
        file.WriteIntField("TypedIndex", 0);
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    // Links are written in bone order, and both digests fold them in the order they come back.
    // Floating-point sums depend on that order, so the two sides must go through the links alike.
    for (int32_t bone = 0; bone < kBones; ++bone) {
        file.BeginWriteField("Link");
        file.WriteStringValue(("Model::Bone" + std::to_string(bone)).c_str());
        file.BeginWriteBlock();
        file.WriteStringField("Mode", "Total1");
        WriteNumbers(file, "Indexes", mesh.boneIndices[size_t(bone)], binary);
        WriteNumbers(file, "Weights", mesh.boneWeights[size_t(bone)], binary);
        WriteMatrixField(file, "Transform", BoneMatrix(bone, 0.25), binary);
        WriteMatrixField(file, "TransformLink", BoneMatrix(bone, -1.5), binary);
        file.EndWriteBlock();
        file.EndWriteField();
    }
    file.EndWriteBlock();
    file.EndWriteField();
    file.EndWriteBlock();
    file.EndWriteField();
    return file.Close();
}

// ---------------------------------------------------------------- what both must end with

struct Digest {
    double points = 0, normals = 0, uvs = 0, weights = 0, matrices = 0;
    int64_t corners = 0, polygons = 0, uvIndex = 0, influences = 0, counts = 0;

    // Compares the double sums exactly, with no tolerance. This holds only if both sides decode
    // the same bits and add them in the same order.
    bool operator==(const Digest&) const = default;

    // The factors 1 to 5 make the sum depend on position: 2, 3 gives 2 * 1 + 3 * 2 = 8, but 3, 2
    // gives 7. A plain sum would miss swapped items.
    void Doubles(double& sum, const double* values, int64_t count) {
        for (int64_t i = 0; i < count; ++i) sum += values[i] * double(1 + i % 5);
        counts = counts * 31 + count;
    }
    void Ints(int64_t& sum, const int32_t* values, int64_t count) {
        for (int64_t i = 0; i < count; ++i) sum += int64_t(values[i]) * (1 + i % 5);
        counts = counts * 31 + count;
    }
    // Folds where each polygon starts and how many corners it has: a triangle starting at corner 3
    // adds 3 * 3 + 3 = 12. The record's third field, which the floor sets to -1, is left out.
    void Polygons(const FbxPolygonRecord* records, int64_t count) {
        for (int64_t i = 0; i < count; ++i) polygons += records[i].start * 3 + records[i].size;
        counts = counts * 31 + count;
    }
    // The sixteen elements get the factors 1 to 16, so a transposed matrix or a shifted element
    // shows in the sum.
    void Matrix(const FbxAffineMatrix& matrix) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) matrices += matrix.ElementAt(r, c) * (1 + r * 4 + c);
    }
};

// Views the array's items as a flat list of T without copying. The caller must pick T to fit the
// stored item: double for vectors, with the count multiplied by their width, and int32_t for
// indices. Null when the array has no storage.
template <typename T>
const T* ItemsOf(FbxLayerChannelArray& array) {
    FbxLayerChannelStorage* storage = array.GetStorage();
    return storage ? reinterpret_cast<const T*>(storage->Items()) : nullptr;
}

// Folds the library's mesh in the same order of lists as ReadFloor folds its own buffers. A mesh
// without normals, UVs or a skin gives the default digest, which the check in
// BM_LegacySkinnedMeshRead turns down.
Digest DigestOfMesh(FbxMesh& mesh) {
    Digest digest;
    const FbxGeometryLayer* layer = mesh.LayerAt(0);
    FbxLayerChannel* normals = layer ? layer->GetNormalChannel() : nullptr;
    FbxLayerChannel* uv = layer ? layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture) : nullptr;
    auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(0, FbxDeformer::eSkin));
    if (!normals || !uv || !skin) return digest;
    // Control points are held as four doubles, so the fourth counts too; the floor widens its
    // points with 0.0 to match.
    digest.Doubles(digest.points, mesh.ControlPointData()->Data(), 4 * int64_t(mesh.ControlPointCount()));
    digest.Ints(digest.corners, mesh.PolygonVertexData(), mesh.PolygonVertexCount());
    digest.Polygons(mesh.PolygonData(), mesh.CountPolygons());
    FbxLayerChannelArray& normalArray = normals->GetDirectArray();
    digest.Doubles(digest.normals, ItemsOf<double>(normalArray), 4 * int64_t(normalArray.GetCount()));
    FbxLayerChannelArray& uvArray = uv->GetDirectArray();
    digest.Doubles(digest.uvs, ItemsOf<double>(uvArray), 2 * int64_t(uvArray.GetCount()));
    FbxLayerChannelArray& uvIndex = uv->GetIndexArray();
    digest.Ints(digest.uvIndex, ItemsOf<int32_t>(uvIndex), uvIndex.GetCount());
    for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
        FbxCluster* cluster = skin->ClusterAt(c);
        const int32_t n = cluster->GetControlPointIndexCount();
        digest.Ints(digest.influences, cluster->GetControlPointIndexData(), n);
        digest.Doubles(digest.weights, cluster->GetControlPointWeightData(), n);
        // The floor's counterpart is the product of the link's two matrices, TransformLink times
        // Transform.
        digest.Matrix(cluster->GetBindMeshMatrix());
    }
    return digest;
}

// ---------------------------------------------------------------- the two sides

struct Session {
    FbxErrorState status;
    // Members are built in the order they are declared: the file needs status before it, and the
    // scene needs the manager, which needs its owner.
    FbxFieldFile file{FbxRecordWidth::eNarrow, status};
    const FbxOwnedManager owner{FbxObjectManager::Create()};
    FbxObjectManager* manager = owner.get();
    FbxScene* scene = FbxScene::Create(manager, "scene");

    // Goes to the Geometry field and past its two strings, but leaves its block for the caller to
    // enter. Opening the file and finding the geometry thus stay outside the measured time.
    explicit Session(const std::string& path) {
        file.OpenFileForRead(path.c_str(), nullptr, false, true, nullptr);
        file.OpenReadField("Objects");
        file.EnterReadBlock();
        file.OpenReadField("Geometry");
        file.ReadStringValue();
        file.ReadStringValue();
    }
    ~Session() { file.Close(); }
};

// std::clock counts the processor time of the whole process, so time spent waiting is left out and
// work on other threads is added in.
template <typename Body>
double ProcessorSeconds(Body body) {
    const std::clock_t start = std::clock();
    body();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

std::pair<double, Digest> ReadOurs(const std::string& path) {
    Session session(path);
    FbxMesh* mesh = FbxMesh::CreateInContainer(session.scene, "Skinned");
    FbxLegacySectionContext context(session.file, session.status, *session.manager);
    context.container = session.scene;
    // Only entering the block and reading the mesh are timed. The objects are made before the
    // clock starts, and the digest is taken after it stops, while the session still keeps the mesh
    // alive.
    const double seconds = ProcessorSeconds([&] {
        if (session.file.EnterReadBlock()) {
            ReadLegacyMeshV6(context, *mesh);
            session.file.LeaveReadBlock();
        }
    });
    return {seconds, DigestOfMesh(*mesh)};
}

// The numbers of a named field, in either stored form, into `width`-of-`slot` items.
std::unique_ptr<double[]> ReadItems(FbxFieldFile& file, const char* name, int32_t width, int32_t slot,
                                    int32_t& items) {
    // A missing field gives null and a count of zero, and folding zero items in Digest doesn't
    // touch the pointer.
    items = 0;
    if (!file.OpenReadField(name)) return nullptr;
    // Whole items only: numbers left over after the last full item are not read.
    items = LegacyNumberCount(file) / width;
    auto values = std::make_unique_for_overwrite<double[]>(size_t(slot) * size_t(items));
    LegacyReadDoubles(file, values.get(), width * items);
    // Widens three numbers to four in place, from the last item back, because going forward would
    // overwrite numbers not yet moved. With two items, item 1 moves from places 3-5 to 4-7, then
    // item 0 from 0-2 to 0-3. The ranges overlap, so x, y and z are copied out first. UVs have
    // equal width and slot and skip the loop.
    for (int32_t i = items - 1; slot != width && i >= 0; --i) {
        const double x = values[size_t(3 * i)], y = values[size_t(3 * i + 1)], z = values[size_t(3 * i + 2)];
        double* item = values.get() + 4 * i;
        item[0] = x;
        item[1] = y;
        item[2] = z;
        item[3] = 0.0;
    }
    file.CloseReadField();
    return values;
}

std::unique_ptr<int32_t[]> ReadInts(FbxFieldFile& file, const char* name, int32_t& count) {
    count = 0;
    if (!file.OpenReadField(name)) return nullptr;
    count = LegacyNumberCount(file);
    auto values = std::make_unique_for_overwrite<int32_t[]>(size_t(count));
    LegacyReadInts(file, values.get(), count);
    file.CloseReadField();
    return values;
}

std::pair<double, Digest> ReadFloor(const std::string& path) {
    Session session(path);
    FbxFieldFile& file = session.file;
    Digest digest;
    const double seconds = ProcessorSeconds([&] {
        if (!file.EnterReadBlock()) return;
        int32_t points = 0, corners = 0, normals = 0, uvs = 0, uvIndexCount = 0;
        auto pointData = ReadItems(file, "Vertices", 3, 4, points);
        auto cornerData = ReadInts(file, "PolygonVertexIndex", corners);
        std::vector<FbxPolygonRecord> polygons;
        polygons.reserve(size_t(corners / 3 + 1));
        bool inRange = true;
        int32_t start = 0;
        for (int32_t i = 0; i < corners; ++i) {
            const int32_t stored = cornerData[size_t(i)];
            const int32_t index = stored >= 0 ? stored : ~stored;
            // Cast to unsigned, a negative index becomes a huge one, so a single comparison checks
            // both ends. The result is gathered without a branch and acted on once, after the UV
            // indices are checked too.
            inRange &= uint32_t(index) < uint32_t(points);
            // The plain index replaces the stored one, since the mesh's polygon vertices are
            // compared in that form.
            cornerData[size_t(i)] = index;
            // A negative number closes the polygon. From 0, 1, -1003 comes index 1002 at i = 2,
            // the record start 0 and size 3, and the next start at 3.
            if (stored < 0) {
                polygons.push_back({start, i + 1 - start, -1});
                start = i + 1;
            }
        }
        std::unique_ptr<double[]> normalData, uvData;
        std::unique_ptr<int32_t[]> uvIndex;
        if (file.OpenReadField("LayerElementNormal") && file.EnterReadBlock()) {
            normalData = ReadItems(file, "Normals", 3, 4, normals);
            file.LeaveReadBlock();
            file.CloseReadField();
        }
        if (file.OpenReadField("LayerElementUV") && file.EnterReadBlock()) {
            uvData = ReadItems(file, "UV", 2, 2, uvs);
            uvIndex = ReadInts(file, "UVIndex", uvIndexCount);
            for (int32_t i = 0; i < uvIndexCount; ++i)
                inRange &= uint32_t(uvIndex[size_t(i)]) < uint32_t(uvs);
            file.LeaveReadBlock();
            file.CloseReadField();
        }
        // With an index out of range nothing has been folded yet, so the digest stays at its
        // default and can't pass for a good read. The session's destructor closes the file.
        if (!inRange) return;
        digest.Doubles(digest.points, pointData.get(), 4 * int64_t(points));
        digest.Ints(digest.corners, cornerData.get(), corners);
        digest.Polygons(polygons.data(), int64_t(polygons.size()));
        digest.Doubles(digest.normals, normalData.get(), 4 * int64_t(normals));
        digest.Doubles(digest.uvs, uvData.get(), 2 * int64_t(uvs));
        digest.Ints(digest.uvIndex, uvIndex.get(), uvIndexCount);
        for (int32_t l = 0; l < file.CountFields("Link"); ++l) {
            if (!file.OpenReadFieldAt("Link", l)) continue;
            // The link's name has to be consumed before its block can be entered; its text isn't
            // needed.
            file.ReadStringValue();
            if (file.EnterReadBlock()) {
                int32_t count = 0;
                auto indices = ReadInts(file, "Indexes", count);
                // Sized by the index count, as the file holds one weight for each index.
                auto weights = std::make_unique_for_overwrite<double[]>(size_t(count));
                if (file.OpenReadField("Weights")) {
                    LegacyReadDoubles(file, weights.get(), count);
                    file.CloseReadField();
                }
                const FbxAffineMatrix transform = LegacyReadMatrixField(file, "Transform");
                const FbxAffineMatrix link = LegacyReadMatrixField(file, "TransformLink");
                digest.Ints(digest.influences, indices.get(), count);
                digest.Doubles(digest.weights, weights.get(), count);
                digest.Matrix(link.Multiply(transform));
                file.LeaveReadBlock();
            }
            file.CloseReadField();
        }
        file.LeaveReadBlock();
    });
    return {seconds, digest};
}

const std::string& MeshFile(bool binary) {
    // Removed with its files when the run ends.
    static const struct RunFolder {
        // Statics in a function are built on the first call, in this order, and destroyed in
        // reverse at exit, so the folder exists before the files are written and is removed at the
        // end.
        std::string path = bench::RunOwnTempPath("vuvuvu-bench-legacy-mesh", "");
        RunFolder() { std::filesystem::create_directories(path); }
        ~RunFolder() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } runFolder;
    const std::string& folder = runFolder.path;
    static const std::string binaryPath = folder + "/skinned_6100.fbx";
    static const std::string asciiPath = folder + "/skinned_ascii_6100.fbx";
    // The initialiser runs once, so the first call writes both files from one mesh, whichever is
    // asked for, and later calls only return a path.
    static const bool written = [] {
        const SkinnedMesh mesh = MakeMesh();
        return WriteMeshFile(binaryPath, true, mesh) && WriteMeshFile(asciiPath, false, mesh);
    }();
    (void)written;
    return binary ? binaryPath : asciiPath;
}

void BM_LegacySkinnedMeshRead(benchmark::State& state) {
    // Taken before the loop, so making the mesh and writing the files falls outside what is
    // measured.
    const std::string& path = MeshFile(state.range(0) != 0);
    for (auto _ : state) {
        vuvuvu::bench::MeasureRatioInTurns(
            state, kRuns, [&] { return ReadOurs(path); }, [&] { return ReadFloor(path); },
            [](const Digest& digest) { return digest.polygons != 0 && digest.influences != 0; });
    }
    state.SetLabel("floor uses the library's field-file read API");
}

// One iteration is enough because the kRuns turns happen inside it, and the reported time is the
// one set by hand rather than the loop's own. Argument 1 picks the binary file, 0 the ASCII one.
BENCHMARK(BM_LegacySkinnedMeshRead)
    ->Arg(1)
    ->ArgName("binary")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LegacySkinnedMeshRead)
    ->Arg(0)
    ->ArgName("binary")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
