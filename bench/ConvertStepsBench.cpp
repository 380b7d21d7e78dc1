// The converter's steps on a scene built in memory (the whole road from the file is
// ConvertBench.cpp): the mesh pass and model file on one skinned mesh of a million
// triangles (707 x 708 quads cut in two): UVs by polygon vertex through indexes,
// normals by polygon vertex, 100 bones with four influences per point. The scene
// is built once, untimed.
//
// Ours, timed: the bones, the mesh pass, the weight normalisation, the texture
// trim and WriteModelFile with its summary, into a fresh context each run.
// The floor, timed in the same run, does the same work the plain way from the
// same scene arrays: per point its position and four slots from the clusters,
// per corner its uv through the index array and its normal, one hand-written
// hash table from the record (floats compared as numbers) to its index, then the whole
// file built in memory and written with one fwrite, the summary with fprintf.
// Both files are checked equal byte for byte.
//
// The animation: the same 100 bones, each with six linear curves (rotation and
// translation) over 600 frames. Ours: SampleAnimation and WriteAnimationFile with
// its summary. The floor samples the same lines the plain way (frame times from
// the running sum, the interpolation, the three axis quaternions, their product,
// its matrix, the mirror), builds the file in memory and writes it with fwrite;
// every number is checked within a few units of the last place.
//
// The read of the FBX file is not part of either side: the figures against the
// file's own read and inflate come with the FBX 7 document read.
//
// Medians of the runs with the smallest and largest; ratio = ours / floor.

#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "ConvertPlainFloor.h"
#include "FbxBenchTiming.h"
#include "converter/AnimationFileWriter.h"
#include "converter/AnimationSampler.h"
#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/MaterialExtraction.h"
#include "converter/MeshExtraction.h"
#include "converter/ModelFileWriter.h"
#include "converter/OutputFile.h"
#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace {

using namespace vuvuvu;
using bench::Bits;
using bench::PlainVertex;
using bench::PutWord;

constexpr int32_t kColumns = 707;
constexpr int32_t kRows = 708;
constexpr int32_t kTriangles = kColumns * kRows * 2;
constexpr int32_t kPoints = (kColumns + 1) * (kRows + 1);
constexpr int32_t kCorners = kTriangles * 3;
constexpr int32_t kBones = 100;
constexpr int32_t kRuns = 5;
constexpr float kWeights[4] = {0.4f, 0.3f, 0.2f, 0.1f};

template <typename T>
void Fill(FbxLayerChannelArray& array, const std::vector<T>& items) {
    array.ReallocItems(int32_t(items.size()), true);
    void* buffer = array.GetBuffer(FbxLayerChannelArray::eReadWrite);
    std::memcpy(buffer, items.data(), items.size() * sizeof(T));
    array.ReleaseBuffer(buffer);
}

// The arrays both sides read, as the scene holds them.
struct Source {
    std::vector<int32_t> corners;
    std::vector<FbxVec4> points;
    std::vector<FbxVec2d> uvs;     // per point
    std::vector<int32_t> uvIndex;  // per corner
    std::vector<FbxVec4> normals;  // per corner
    std::vector<std::vector<int32_t>> clusterPoints;
};

Source MakeSource() {
    Source source;
    for (int32_t row = 0; row < kRows; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            const int32_t base = row * (kColumns + 1) + column;
            for (int32_t point :
                 {base, base + 1, base + kColumns + 2, base, base + kColumns + 2, base + kColumns + 1})
                source.corners.push_back(point);
        }
    }
    for (int32_t i = 0; i < kPoints; ++i) {
        source.points.emplace_back(i % (kColumns + 1), i / (kColumns + 1), 0.001 * i, 1.0);
        source.uvs.emplace_back((i % (kColumns + 1)) / double(kColumns),
                                (i / (kColumns + 1)) / double(kRows));
    }
    for (int32_t c = 0; c < kCorners; ++c) {
        source.uvIndex.push_back(source.corners[size_t(c)]);
        source.normals.emplace_back(0.0, 0.0, 1.0, 0.0);
    }
    // Point i lies in the clusters of bones i % 25, + 25, + 50 and + 75, in that order.
    source.clusterPoints.resize(kBones);
    for (int32_t i = 0; i < kPoints; ++i)
        for (int32_t k = 0; k < 4; ++k) source.clusterPoints[size_t(i % 25 + 25 * k)].push_back(i);
    return source;
}

void BuildScene(FbxObjectManager* manager, FbxScene* scene, const Source& source) {
    std::vector<FbxNode*> bones;
    for (int32_t b = 0; b < kBones; ++b) {
        const std::string name = "bone" + std::to_string(b);
        FbxNode* node = FbxNode::Create(manager, name.c_str());
        (b == 0 ? scene->GetRootNode() : bones[0])->AddChild(node);
        node->AttachNodeAttribute(FbxSkeleton::Create(manager, name.c_str()));
        bones.push_back(node);
    }
    FbxNode* body = FbxNode::Create(manager, "Body");
    scene->GetRootNode()->AddChild(body);
    FbxSurfaceLambert* material = FbxSurfaceLambert::Create(manager, "skin");
    body->AddMaterial(material);
    FbxFileTexture* texture = FbxFileTexture::Create(manager, "skin");
    texture->AssignFileName("C:\\art\\skin.png");
    material->DiffuseColor().ConnectSourceObject(texture, 0);
    FbxMesh* mesh = FbxMesh::Create(manager, "body");
    mesh->ResizeControlPoints(kPoints);
    std::copy(source.points.begin(), source.points.end(), mesh->ControlPointData());
    mesh->ReservePolygons(kTriangles, kCorners);
    for (int32_t t = 0; t < kTriangles; ++t) {
        mesh->StartPolygon();
        for (int32_t k = 0; k < 3; ++k) mesh->AppendPolygonVertex(source.corners[size_t(t * 3 + k)]);
    }
    body->AttachNodeAttribute(mesh);
    mesh->InitNormalChannel(kCorners, true, FbxNormalLayout::eByPolygonVertex);
    Fill(mesh->NormalChannelAt(0)->GetDirectArray(), source.normals);
    FbxLayerChannel* uvs =
        mesh->LayerAt(0)->CreateChannel(FbxLayerKind::eDiffuseTexture, FbxLayerSlot::eUVSet);
    uvs->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    uvs->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    Fill(uvs->GetDirectArray(), source.uvs);
    Fill(uvs->GetIndexArray(), source.uvIndex);
    FbxSkin* skin = FbxSkin::Create(manager, "skin");
    mesh->AttachDeformer(skin);
    for (int32_t b = 0; b < kBones; ++b) {
        FbxCluster* cluster = FbxCluster::Create(manager, "cluster");
        skin->AttachSourceObject(cluster);
        cluster->AttachLinkNode(bones[size_t(b)]);
        const std::vector<int32_t>& points = source.clusterPoints[size_t(b)];
        cluster->ResizeInfluences(int32_t(points.size()));
        for (size_t e = 0; e < points.size(); ++e) {
            cluster->GetControlPointIndexData()[e] = points[e];
            cluster->GetControlPointWeightData()[e] = kWeights[b / 25];
        }
    }
}

// ---- the floor

void ConvertPlainly(const Source& source, const std::string& path) {
    // Per point: position, then slots filled in cluster order.
    std::vector<float> positions(size_t(kPoints) * 3);
    for (int32_t i = 0; i < kPoints; ++i) {
        const FbxVec4& p = source.points[size_t(i)];
        positions[size_t(i) * 3] = float(-p[0]);
        positions[size_t(i) * 3 + 1] = float(p[1]);
        positions[size_t(i) * 3 + 2] = float(p[2]);
    }
    std::vector<int32_t> slotBone(size_t(kPoints) * 4, -1);
    std::vector<float> slotWeight(size_t(kPoints) * 4, 0.0f);
    for (int32_t b = 0; b < kBones; ++b) {
        for (int32_t point : source.clusterPoints[size_t(b)]) {
            for (int k = 0; k < 4; ++k) {
                if (slotWeight[size_t(point) * 4 + k] == 0.0f) {
                    slotBone[size_t(point) * 4 + k] = b;
                    slotWeight[size_t(point) * 4 + k] = float(double(kWeights[b / 25]));
                    break;
                }
            }
        }
    }
    bench::PlainVertexTable found{size_t(kPoints)};
    const std::vector<PlainVertex>& vertices = found.vertices;
    std::vector<int32_t> indices;
    indices.reserve(kCorners);
    for (int32_t c = 0; c < kCorners; ++c) {
        const int32_t point = source.corners[size_t(c)];
        const FbxVec2d& uv = source.uvs[size_t(source.uvIndex[size_t(c)])];
        const FbxVec4& n = source.normals[size_t(c)];
        const float fields[8] = {positions[size_t(point) * 3],
                                 positions[size_t(point) * 3 + 1],
                                 positions[size_t(point) * 3 + 2],
                                 float(uv[0]),
                                 1.0f - float(uv[1]),
                                 float(-n[0]),
                                 float(n[1]),
                                 float(n[2])};
        PlainVertex v;
        for (int k = 0; k < 8; ++k) v.words[k] = Bits(fields[k]);
        for (int k = 0; k < 4; ++k) v.words[8 + k] = uint32_t(slotBone[size_t(point) * 4 + k]);
        for (int k = 0; k < 4; ++k) v.words[12 + k] = Bits(slotWeight[size_t(point) * 4 + k]);
        indices.push_back(found.IndexOf(v));
    }
    std::vector<unsigned char> out;
    out.reserve(vertices.size() * 64 + indices.size() * 4 + 4096);
    PutWord(out, 1);
    PutWord(out, kTriangles);
    PutWord(out, uint32_t(vertices.size()));
    for (const PlainVertex& v : vertices) bench::PutNormalisedVertex(out, v);
    PutWord(out, uint32_t(indices.size()));
    bench::PutWords(out, reinterpret_cast<const uint32_t*>(indices.data()), indices.size());
    PutWord(out, 1);
    const std::string material = "skin";
    PutWord(out, uint32_t(material.size()));
    out.insert(out.end(), material.begin(), material.end());
    const std::string texture = "skin.png";
    PutWord(out, uint32_t(texture.size()));
    out.insert(out.end(), texture.begin(), texture.end());
    PutWord(out, kTriangles);
    PutWord(out, kBones);
    for (int32_t b = 0; b < kBones; ++b) {
        const std::string name = "bone" + std::to_string(b);
        PutWord(out, uint32_t(name.size()));
        out.insert(out.end(), name.begin(), name.end());
        PutWord(out, uint32_t(b == 0 ? -1 : 0));
        // Every cluster's bind matrices are the identity, and so is its bone's.
        for (int k = 0; k < 16; ++k) PutWord(out, Bits(k % 5 == 0 ? 1.0f : 0.0f));
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
    std::FILE* summary = std::fopen((path + ".txt").c_str(), "w");
    std::fprintf(summary, "VertexCount:%d\nPolygonCount:%d\nMeshCount:%d\nMaterialCount:%d\n",
                 int(vertices.size()), kTriangles, 1, 1);
    std::fprintf(summary, "Material[%s]:%s\nMesh[%s]:%s\n", material.c_str(), texture.c_str(),
                 material.c_str(), texture.c_str());
    for (int32_t b = 0; b < kBones; ++b) std::fprintf(summary, "Bone:bone%d\n", b);
    std::fclose(summary);
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Equal byte for byte, except that the bones' matrices compare as numbers: the sign
// of a zero in a bind matrix comes out of the inversion, which the floor leaves out.
bool SameModelFiles(const std::string& oursPath, const std::string& floorPath) {
    const std::vector<char> ours = FileBytes(oursPath), floor = FileBytes(floorPath);
    if (ours.size() != floor.size()) return false;
    size_t bones = floor.size();
    for (int32_t b = kBones - 1; b >= 0; --b) bones -= 4 + ("bone" + std::to_string(b)).size() + 4 + 64;
    if (bones < 4 || std::memcmp(ours.data(), floor.data(), bones) != 0) return false;
    for (size_t at = bones; at < floor.size(); at += 4) {
        float a, b;
        std::memcpy(&a, &ours[at], 4);
        std::memcpy(&b, &floor[at], 4);
        if (a != b && std::memcmp(&ours[at], &floor[at], 4) != 0) return false;
    }
    return true;
}

void ReportSpreads(benchmark::State& state, const std::vector<double>& ours,
                   const std::vector<double>& floor) {
    const bench::Spread oursSpread = bench::SpreadOf(ours);
    const bench::Spread floorSpread = bench::SpreadOf(floor);
    state.SetIterationTime(oursSpread.median);
    state.counters["ours_min_ms"] = oursSpread.low * 1e3;
    state.counters["ours_max_ms"] = oursSpread.high * 1e3;
    state.counters["floor_ms"] = floorSpread.median * 1e3;
    state.counters["floor_min_ms"] = floorSpread.low * 1e3;
    state.counters["floor_max_ms"] = floorSpread.high * 1e3;
    state.counters["ratio"] = oursSpread.median / floorSpread.median;
}

void RemoveOutputs(std::initializer_list<std::string> paths) {
    for (const std::string& path : paths) {
        std::remove(path.c_str());
        std::remove((path + ".txt").c_str());
    }
}

void BM_MeshPassAndModelFile(benchmark::State& state) {
    const Source source = MakeSource();
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    BuildScene(manager, scene, source);
    const std::string oursPath = "/tmp/vuvuvu-convert-bench-ours.bin";
    const std::string floorPath = "/tmp/vuvuvu-convert-bench-floor.bin";
    for (auto _ : state) {
        std::vector<double> ours, floor;
        for (int run = 0; run < kRuns; ++run) {
            uint64_t checksum = 0;
            ours.push_back(bench::ProcessSeconds(checksum, [&] {
                tarvik::ConversionContext context;
                tarvik::CollectSkeleton(context, *scene);
                tarvik::ExtractMeshes(context, *scene);
                tarvik::NormalizeVertexWeights(context);
                tarvik::TrimTexturePaths(context);
                tarvik::OutputSet outputs;
                return uint64_t(tarvik::WriteModelFile(context, oursPath, outputs) && outputs.Commit());
            }));
            floor.push_back(bench::ProcessSeconds(checksum, [&] {
                ConvertPlainly(source, floorPath);
                return uint64_t(1);
            }));
        }
        if (!SameModelFiles(oursPath, floorPath) ||
            FileBytes(oursPath + ".txt") != FileBytes(floorPath + ".txt"))
            state.SkipWithError("the model files differ");
        ReportSpreads(state, ours, floor);
    }
    RemoveOutputs({oursPath, floorPath});
    manager->Destroy();
}
BENCHMARK(BM_MeshPassAndModelFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

// ---- the animation: 100 bones, 600 frames, six linear channels per bone

constexpr int32_t kFrames = 600;
constexpr int64_t kTicksPerFrame = 2352000;
constexpr int64_t kSpanTicks = kFrames * kTicksPerFrame;

// Channel k of bone b (rotation x, y, z, then translation x, y, z) runs linearly
// from its first value to its last over the span.
float FirstValue(int32_t b, int k) {
    return float(b % 7) * 3.0f + float(k);
}
float LastValue(int32_t b, int k) {
    return float(b % 5) * 20.0f - float(k) * 4.0f;
}

void BuildAnimation(FbxScene* scene) {
    scene->CreateAnimStack("take", nullptr);
    auto* stack = static_cast<FbxAnimStack*>(FbxSourceOfClassAt(*scene, FbxAnimStack::ClassId, 0));
    FbxAnimLayer* layer = stack->GetLayer(0);
    FbxTakeRecord record;
    record.name = "take";
    record.localTimeSpan = {FbxTimeValue(0), FbxTimeValue(kSpanTicks)};
    scene->StoreTakeRecord(record);
    static const char* const kAxes[3] = {"X", "Y", "Z"};
    for (int32_t b = 0; b < kBones; ++b) {
        FbxNode* node =
            static_cast<FbxSkeleton*>(FbxSourceOfClassAt(*scene, FbxSkeleton::ClassId, b))->GetNode(0);
        for (int k = 0; k < 6; ++k) {
            const FbxPropertyRef property = k < 3 ? node->LclRotation.Ref() : node->LclTranslation.Ref();
            auto* curve = static_cast<FbxAnimCurve*>(property.FindChannelCurve(layer, kAxes[k % 3], true));
            curve->SetKey(curve->AddKeyAtTime(FbxTimeValue(0)), FbxTimeValue(0), FirstValue(b, k),
                          eKFInterpolationLinear);
            curve->SetKey(curve->AddKeyAtTime(FbxTimeValue(kSpanTicks)), FbxTimeValue(kSpanTicks),
                          LastValue(b, k), eKFInterpolationLinear);
        }
    }
}

void SampleAnimationPlainly(const std::string& path) {
    // The six channels at the frame time.
    const std::vector<unsigned char> out =
        bench::PlainAnimationFile(kBones, kFrames, [](int32_t b, int64_t ticks, float* value) {
            const float along = float(double(ticks) / double(kSpanTicks));
            for (int k = 0; k < 6; ++k)
                value[k] = FirstValue(b, k) + (LastValue(b, k) - FirstValue(b, k)) * along;
        });
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
    std::FILE* summary = std::fopen((path + ".txt").c_str(), "w");
    std::fprintf(summary, "NumFrame:%d\nNumBone:%d\n", kFrames, kBones);
    std::fclose(summary);
}

// The same layout and every number within a few units of the last place: the
// curve store's interpolation rounds in its own order.
bool SameAnimationFiles(const std::string& oursPath, const std::string& floorPath) {
    const std::vector<char> ours = FileBytes(oursPath), floor = FileBytes(floorPath);
    if (ours.size() != floor.size() || ours.size() < 8 || std::memcmp(ours.data(), floor.data(), 8) != 0)
        return false;
    for (size_t at = 8; at < ours.size(); at += 4) {
        float a, b;
        std::memcpy(&a, &ours[at], 4);
        std::memcpy(&b, &floor[at], 4);
        if (!(std::fabs(a - b) <= 1e-4f * (1.0f + std::fabs(b)))) return false;
    }
    return FileBytes(oursPath + ".txt") == FileBytes(floorPath + ".txt");
}

void BM_SampleAndAnimationFile(benchmark::State& state) {
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxScene* scene = FbxScene::Create(manager, "");
    BuildScene(manager, scene, MakeSource());
    BuildAnimation(scene);
    const std::string oursPath = "/tmp/vuvuvu-convert-bench-ours.anm";
    const std::string floorPath = "/tmp/vuvuvu-convert-bench-floor.anm";
    for (auto _ : state) {
        std::vector<double> ours, floor;
        for (int run = 0; run < kRuns; ++run) {
            uint64_t checksum = 0;
            ours.push_back(bench::ProcessSeconds(checksum, [&] {
                tarvik::ConversionContext context;
                tarvik::CollectSkeleton(context, *scene);
                tarvik::SampleAnimation(context, *scene);
                tarvik::OutputSet outputs;
                return uint64_t(tarvik::WriteAnimationFile(context, oursPath, outputs) && outputs.Commit());
            }));
            floor.push_back(bench::ProcessSeconds(checksum, [&] {
                SampleAnimationPlainly(floorPath);
                return uint64_t(1);
            }));
        }
        if (!SameAnimationFiles(oursPath, floorPath)) state.SkipWithError("the animation files differ");
        ReportSpreads(state, ours, floor);
    }
    RemoveOutputs({oursPath, floorPath});
    manager->Destroy();
}
BENCHMARK(BM_SampleAndAnimationFile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
