// The converter's whole road on a production-sized character: tarvik's ConvertMain in
// this process, from the FBX file to the model file, the animation file and both
// summaries, against the floor of the same work done plainly in the same run.
//
// The scenes come from tests/fixtures/fbxconverter.py (--bench), written untimed at
// the start: one skinned mesh over a grid of unit cells, as 1,001,112 triangles or
// as the same surface in 500,556 quads, with normals and UVs by polygon vertex, 100
// bones with four influences per point, and a 600-frame take of six linear curves
// per bone; a binary FBX 7.4 file with compressed arrays. The triangles once more as
// an FBX 6.1 binary file of plain values (tests/fixtures/fbxconverter6.py --bench), as
// older writers store arrays: a number per value, each with its type code.
//
// The floor: fread of the whole file, its records walked and every array inflated
// with zlib (the arrays the extraction needs into their own buffers, the rest into
// one reused buffer), then the extraction written out plainly from those arrays:
// quads cut into the triangles (2, 3, 0), (2, 0, 1) that a unit square gets, per
// corner the mirrored position, uv and normal and the point's four bone slots, one
// hand-written hash table from the record to its index, the bind matrices as T x L^-1,
// the frames sampled from the curves, and both files and summaries written with
// fwrite and fprintf. Both sides' files are checked equal (bind matrices and sampled
// matrices as numbers, within a few units of the last place). The targets are set
// against the read alone (fread, and every array inflated into one reused buffer,
// nothing extracted): the conversion may cost at most that much more than getting
// its data off the disk. The FBX 6.1 file is held to the floors of its FBX 7 twin:
// the same scene, read the way the newer format allows.
//
// Times are wall seconds (the targets' measure) and the process's processor time,
// ours and the floor taking turns run by run; medians of kRuns runs with the
// smallest and largest. Ours runs on every core this process may use (it inflates on
// one thread, the reader's default, unless asked for more), and again confined as
// taskset would to 1 core and to 2, each against the read, which runs on one. The peak resident size of the
// built tarvik converting the file in a child process is set against the decoded size of the file's arrays.
// With the argument "scaling" it times ours alone on the triangles at three sizes instead (RunScaling);
// with "meshes", ours against the read on scenes of 1,000 and 4,000 small meshes (RunMeshes).

#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ConvertPlainFloor.h"
#include "FbxArrayFloor.h"
#include "FbxBenchTiming.h"
#include "converter/ConvertMain.h"

extern char** environ;

namespace {

using namespace vuvuvu;
using bench::Bits;
using bench::PlainVertex;
using bench::PutWord;

constexpr int kRuns = 7;
constexpr int32_t kBones = 100;
constexpr int32_t kFrames = 600;
constexpr int64_t kTicksPerSecond = 141120000;
constexpr int64_t kFileTicksPerSecond = 46186158000;

void PutText(std::vector<unsigned char>& out, const std::string& text) {
    PutWord(out, uint32_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

// ---- the floor's arrays

struct SceneArrays {
    std::vector<double> points, normals, uvs;
    std::vector<int32_t> polygonVertices, uvIndex;
    std::vector<std::vector<int32_t>> clusterPoints;
    std::vector<std::vector<double>> clusterWeights, meshBinds, linkBinds;
    std::vector<std::vector<int64_t>> keyTimes;
    std::vector<std::vector<float>> keyValues;
    uint64_t decodedBytes = 0;
    uint64_t checksum = 0;
};

template <typename T>
void DecodeInto(bench::ArrayInflater& inflater, const std::vector<unsigned char>& file,
                const bench::ArrayPlace& place, std::vector<T>& out) {
    out.resize(place.decodedBytes / sizeof(T));
    inflater.Decode(file, place, out.data());
}

SceneArrays ReadPlainly(const std::string& path) {
    const std::vector<unsigned char> file = bench::ReadWholeFileWithFread(path);
    std::vector<bench::ArrayPlace> places;
    bench::FindArrays(file, 27, file.size(), places);
    SceneArrays scene;
    std::vector<unsigned char> reused;
    bench::ArrayInflater inflater;
    for (const bench::ArrayPlace& place : places) {
        scene.decodedBytes += place.decodedBytes;
        const std::string_view name = place.record;
        if (name == "Vertices") {
            DecodeInto(inflater, file, place, scene.points);
        } else if (name == "PolygonVertexIndex") {
            DecodeInto(inflater, file, place, scene.polygonVertices);
        } else if (name == "Normals") {
            DecodeInto(inflater, file, place, scene.normals);
        } else if (name == "UV") {
            DecodeInto(inflater, file, place, scene.uvs);
        } else if (name == "UVIndex") {
            DecodeInto(inflater, file, place, scene.uvIndex);
        } else if (name == "Indexes") {
            DecodeInto(inflater, file, place, scene.clusterPoints.emplace_back());
        } else if (name == "Weights") {
            DecodeInto(inflater, file, place, scene.clusterWeights.emplace_back());
        } else if (name == "Transform") {
            DecodeInto(inflater, file, place, scene.meshBinds.emplace_back());
        } else if (name == "TransformLink") {
            DecodeInto(inflater, file, place, scene.linkBinds.emplace_back());
        } else if (name == "KeyTime") {
            DecodeInto(inflater, file, place, scene.keyTimes.emplace_back());
        } else if (name == "KeyValueFloat") {
            DecodeInto(inflater, file, place, scene.keyValues.emplace_back());
        } else {
            if (reused.size() < place.decodedBytes) reused.resize(place.decodedBytes);
            inflater.Decode(file, place, reused.data());
            scene.checksum += place.decodedBytes ? reused[place.decodedBytes - 1] : 0;
        }
    }
    return scene;
}

// The read the targets are set against: every array inflated into one reused buffer.
uint64_t ReadIntoOneBuffer(const std::string& path) {
    const std::vector<unsigned char> file = bench::ReadWholeFileWithFread(path);
    std::vector<bench::ArrayPlace> places;
    bench::FindArrays(file, 27, file.size(), places);
    uint64_t largest = 0, decoded = 0;
    for (const bench::ArrayPlace& place : places) largest = std::max(largest, place.decodedBytes);
    std::vector<unsigned char> reused(largest);
    bench::ArrayInflater inflater;
    for (const bench::ArrayPlace& place : places) {
        inflater.Decode(file, place, reused.data());
        decoded += place.decodedBytes;
    }
    return decoded;
}

// ---- the floor's model file

struct Affine {
    double m[16];
};

Affine FromArray(const std::vector<double>& source) {
    Affine a;
    for (int k = 0; k < 16; ++k) a.m[k] = source[size_t(k)];
    return a;
}

Affine Mirrored(Affine a) {
    for (int k : {1, 2, 4, 8, 12}) a.m[k] = -a.m[k];
    return a;
}

Affine Inverse(const Affine& a) {
    const double* m = a.m;
    double cofactor[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            cofactor[r][c] = m[4 * ((r + 1) % 3) + (c + 1) % 3] * m[4 * ((r + 2) % 3) + (c + 2) % 3] -
                             m[4 * ((r + 1) % 3) + (c + 2) % 3] * m[4 * ((r + 2) % 3) + (c + 1) % 3];
    const double det = m[0] * cofactor[0][0] + m[1] * cofactor[0][1] + m[2] * cofactor[0][2];
    Affine out{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.m[4 * r + c] = cofactor[c][r] / det;
    for (int j = 0; j < 3; ++j)
        out.m[12 + j] = -(m[12] * out.m[j] + m[13] * out.m[4 + j] + m[14] * out.m[8 + j]);
    out.m[15] = 1.0;
    return out;
}

// Points go through `first`, then `second`.
Affine Product(const Affine& first, const Affine& second) {
    Affine out{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            const double value = first.m[4 * i] * second.m[j] + first.m[4 * i + 1] * second.m[4 + j] +
                                 first.m[4 * i + 2] * second.m[8 + j];
            out.m[4 * i + j] = i == 3 ? value + second.m[12 + j] : value;
        }
    out.m[15] = 1.0;
    return out;
}

void WriteModelPlainly(const SceneArrays& scene, const std::string& path) {
    const size_t points = scene.points.size() / 3;
    std::vector<int32_t> slotBone(points * 4, -1);
    std::vector<float> slotWeight(points * 4, 0.0f);
    for (size_t b = 0; b < scene.clusterPoints.size(); ++b) {
        const std::vector<int32_t>& members = scene.clusterPoints[b];
        for (size_t e = 0; e < members.size(); ++e) {
            const size_t point = size_t(members[e]);
            for (size_t k = 0; k < 4; ++k) {
                if (slotWeight[point * 4 + k] == 0.0f) {
                    slotBone[point * 4 + k] = int32_t(b);
                    slotWeight[point * 4 + k] = float(scene.clusterWeights[b][e]);
                    break;
                }
            }
        }
    }
    bench::PlainVertexTable found(points);
    const std::vector<PlainVertex>& vertices = found.vertices;
    std::vector<int32_t> indices;
    indices.reserve(scene.polygonVertices.size() * 3 / 2);
    auto corner = [&](size_t c, int32_t point) {
        const size_t p = size_t(point);
        const double* uv = &scene.uvs[size_t(scene.uvIndex[c]) * 2];
        const double* n = &scene.normals[c * 3];
        const float fields[8] = {float(-scene.points[p * 3]),
                                 float(scene.points[p * 3 + 1]),
                                 float(scene.points[p * 3 + 2]),
                                 float(uv[0]),
                                 1.0f - float(uv[1]),
                                 float(-n[0]),
                                 float(n[1]),
                                 float(n[2])};
        PlainVertex v;
        for (int k = 0; k < 8; ++k) v.words[k] = Bits(fields[k]);
        for (int k = 0; k < 4; ++k) v.words[8 + k] = uint32_t(slotBone[p * 4 + size_t(k)]);
        for (int k = 0; k < 4; ++k) v.words[12 + k] = Bits(slotWeight[p * 4 + size_t(k)]);
        indices.push_back(found.IndexOf(v));
    };
    int32_t triangles = 0;
    static constexpr int kQuadCut[6] = {2, 3, 0, 2, 0, 1};
    for (size_t start = 0, c = 0; c < scene.polygonVertices.size(); ++c) {
        if (scene.polygonVertices[c] >= 0) continue;
        const size_t size = c + 1 - start;
        auto pointAt = [&](size_t k) {
            const int32_t value = scene.polygonVertices[start + k];
            return value < 0 ? -value - 1 : value;
        };
        if (size == 3) {
            for (size_t k = 0; k < 3; ++k) corner(start + k, pointAt(k));
            triangles += 1;
        } else {
            for (int k : kQuadCut) corner(start + size_t(k), pointAt(size_t(k)));
            triangles += 2;
        }
        start = c + 1;
    }
    std::vector<unsigned char> out;
    out.reserve(vertices.size() * 64 + indices.size() * 4 + 16384);
    PutWord(out, 1);
    PutWord(out, uint32_t(triangles));
    PutWord(out, uint32_t(vertices.size()));
    for (const PlainVertex& v : vertices) bench::PutNormalisedVertex(out, v);
    PutWord(out, uint32_t(indices.size()));
    bench::PutWords(out, reinterpret_cast<const uint32_t*>(indices.data()), indices.size());
    PutWord(out, 1);
    PutText(out, "skin");
    PutText(out, "skin.png");
    PutWord(out, uint32_t(triangles));
    PutWord(out, kBones);
    for (int32_t b = 0; b < kBones; ++b) {
        PutText(out, "bone" + std::to_string(b));
        PutWord(out, uint32_t(b == 0 ? -1 : 0));
        // The mesh's bind matrix is kept as "Transform" times "TransformLink".
        const Affine link = FromArray(scene.linkBinds[size_t(b)]);
        const Affine mesh = Product(FromArray(scene.meshBinds[size_t(b)]), link);
        const Affine bind = Product(Mirrored(mesh), Inverse(Mirrored(link)));
        for (double value : bind.m) PutWord(out, Bits(float(value)));
    }
    WriteBytes(path, out);
    std::FILE* summary = std::fopen((path + ".txt").c_str(), "w");
    std::fprintf(summary, "VertexCount:%d\nPolygonCount:%d\nMeshCount:1\nMaterialCount:1\n",
                 int(vertices.size()), triangles);
    std::fprintf(summary, "Material[skin]:skin.png\nMesh[skin]:skin.png\n");
    for (int32_t b = 0; b < kBones; ++b) std::fprintf(summary, "Bone:bone%d\n", b);
    std::fclose(summary);
}

// ---- the floor's animation file

// Curves in file order: per bone rotation x, y, z, then translation x, y, z; two
// linear keys each.
void WriteAnimationPlainly(const SceneArrays& scene, const std::string& path) {
    const std::vector<unsigned char> out =
        bench::PlainAnimationFile(kBones, kFrames, [&](int32_t b, int64_t ticks, float* value) {
            for (int k = 0; k < 6; ++k) {
                const size_t curve = size_t(b) * 6 + size_t(k);
                const std::vector<int64_t>& times = scene.keyTimes[curve];
                const std::vector<float>& values = scene.keyValues[curve];
                const int64_t t0 = times[0] / kFileTicksPerSecond * kTicksPerSecond;
                const int64_t t1 = times[1] / kFileTicksPerSecond * kTicksPerSecond;
                value[k] = values[0] + (values[1] - values[0]) * float(double(ticks - t0) / double(t1 - t0));
            }
        });
    WriteBytes(path, out);
    std::FILE* summary = std::fopen((path + ".txt").c_str(), "w");
    std::fprintf(summary, "NumFrame:%d\nNumBone:%d\n", kFrames, kBones);
    std::fclose(summary);
}

uint64_t ConvertPlainly(const std::string& input, const std::string& output) {
    const SceneArrays scene = ReadPlainly(input);
    WriteModelPlainly(scene, output + ".bin");
    WriteAnimationPlainly(scene, output + ".anm");
    return scene.checksum;
}

// ---- ours

// ConvertMain in this process; its console lines go to /dev/null.
int ConvertInProcess(const std::string& input) {
    std::fflush(stdout);
    const int saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
    const char* argv[] = {"tarvik", input.c_str()};
    const int status = tarvik::ConvertMain(2, argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    return status;
}

// Wall-clock seconds of the body, run with this thread confined to its first `cores`
// usable cores (0: all of them); the threads it starts inherit that, as under taskset.
template <typename Checksum, typename Body>
double WallSecondsOnCores(int cores, Checksum& checksum, Body body) {
    cpu_set_t saved;
    CPU_ZERO(&saved);
    sched_getaffinity(0, sizeof saved, &saved);
    if (cores > 0) {
        cpu_set_t confined;
        CPU_ZERO(&confined);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
            if (CPU_ISSET(cpu, &saved)) CPU_SET(cpu, &confined), ++taken;
        sched_setaffinity(0, sizeof confined, &confined);
    }
    const auto start = std::chrono::steady_clock::now();
    checksum = body();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sched_setaffinity(0, sizeof saved, &saved);
    return seconds;
}

int UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

struct ChildRun {
    uint64_t peakBytes = 0;  // 0 when the run failed
    double seconds = 0.0;    // processor time, user and system
};

// The built tarvik converting the file as a program: its peak resident size and its
// processor time, the page faults of a fresh process included.
ChildRun RunChild(const std::string& input) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {TARVIK_PROGRAM, input.c_str(), nullptr};
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, TARVIK_PROGRAM, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (spawned != 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return {uint64_t(usage.ru_maxrss) * 1024, seconds(usage.ru_utime) + seconds(usage.ru_stime)};
}

// ---- the check

std::vector<unsigned char> FileBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return {};
    std::vector<unsigned char> bytes;
    unsigned char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}

bool Close(const unsigned char* a, const unsigned char* b) {
    float x, y;
    std::memcpy(&x, a, 4);
    std::memcpy(&y, b, 4);
    return std::fabs(x - y) <= 1e-5f * std::fmax(1.0f, std::fabs(y));
}

// The model files equal byte for byte up to the bones, whose matrices compare as
// numbers: the floor's inverse rounds in its own order.
bool SameModelFiles(const std::vector<unsigned char>& ours, const std::vector<unsigned char>& floor) {
    if (ours.size() != floor.size()) return false;
    size_t bones = floor.size();
    for (int32_t b = kBones - 1; b >= 0; --b) bones -= 4 + ("bone" + std::to_string(b)).size() + 4 + 64;
    if (bones < 4 || std::memcmp(ours.data(), floor.data(), bones) != 0) return false;
    for (int32_t b = 0; b < kBones; ++b) {
        const size_t header = 4 + ("bone" + std::to_string(b)).size() + 4;
        if (std::memcmp(&ours[bones], &floor[bones], header) != 0) return false;
        for (size_t k = 0; k < 16; ++k)
            if (!Close(&ours[bones + header + 4 * k], &floor[bones + header + 4 * k])) return false;
        bones += header + 64;
    }
    return true;
}

// The same counts and every sampled number within a few units of the last place.
bool SameAnimationFiles(const std::vector<unsigned char>& ours, const std::vector<unsigned char>& floor) {
    if (ours.size() != floor.size() || ours.size() < 8 || std::memcmp(ours.data(), floor.data(), 8) != 0)
        return false;
    for (size_t at = 8; at < ours.size(); at += 4 + size_t(kFrames) * 64) {
        if (std::memcmp(&ours[at], &floor[at], 4) != 0) return false;
        for (size_t k = 0; k < size_t(kFrames) * 16; ++k)
            if (!Close(&ours[at + 4 + 4 * k], &floor[at + 4 + 4 * k])) return false;
    }
    return true;
}

bool SameOutputs(const std::string& ours, const std::string& floor) {
    const char* differing = nullptr;
    for (const char* summary : {".bin.txt", ".anm.txt"})
        if (FileBytes(ours + summary) != FileBytes(floor + summary)) differing = summary;
    if (!SameModelFiles(FileBytes(ours + ".bin"), FileBytes(floor + ".bin"))) differing = ".bin";
    if (!SameAnimationFiles(FileBytes(ours + ".anm"), FileBytes(floor + ".anm"))) differing = ".anm";
    if (differing) std::printf("  the %s files differ from the floor's\n", differing);
    return !differing;
}

void RemoveOutputs(const std::string& base) {
    for (const char* suffix : {".bin", ".bin.txt", ".anm", ".anm.txt"}) std::remove((base + suffix).c_str());
}

struct Scene {
    const char* kind;
    double target;
    std::string input;
    // The FBX 7 file of the same scene, whose floors the input is held to; the input
    // itself when empty.
    std::string twin;
    ChildRun child;
};

// Wall and processor seconds of one run of a body that returns a checksum.
template <typename Checksum, typename Body>
std::pair<double, double> TimedRun(Checksum& checksum, Body body) {
    const auto start = std::chrono::steady_clock::now();
    const double processor = bench::ProcessSeconds(checksum, body);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), processor};
}

struct Timings {
    std::vector<double> wall, processor;
    void Add(std::pair<double, double> run) {
        wall.push_back(run.first);
        processor.push_back(run.second);
    }
};

std::vector<double> Ratios(const std::vector<double>& ours, const std::vector<double>& floor) {
    std::vector<double> ratios;
    for (size_t k = 0; k < ours.size(); ++k) ratios.push_back(ours[k] / floor[k]);
    return ratios;
}

void PrintSpread(const char* label, const std::vector<double>& values) {
    const bench::Spread s = bench::SpreadOf(values);
    std::printf("%s %7.3f [%.3f, %.3f]", label, s.median, s.low, s.high);
}

bool RunScene(const Scene& scene, const std::string& folder) {
    const char* kind = scene.kind;
    const std::string& input = scene.input;
    const std::string& twin = scene.twin.empty() ? input : scene.twin;
    const ChildRun& child = scene.child;
    const std::string floorOutput = folder + "/vuvuvu-convert-bench-floor-" + kind;
    // Once each untimed, so both read from the page cache.
    uint64_t checksum = ConvertPlainly(twin, floorOutput);
    const uint64_t payload = ReadPlainly(twin).decodedBytes;
    bool ok = ConvertInProcess(input) == 0 && SameOutputs(input, floorOutput);
    Timings ours, floor, reads;
    // Ours confined to 1 core and to 2: wall seconds.
    const int coreCounts[2] = {1, 2};
    std::vector<double> oursOnCores[2];
    for (int run = 0; run < kRuns && ok; ++run) {
        floor.Add(TimedRun(checksum, [&] { return ConvertPlainly(twin, floorOutput); }));
        uint64_t decoded = 0;
        reads.Add(TimedRun(decoded, [&] { return ReadIntoOneBuffer(twin); }));
        int status = 0;
        ours.Add(TimedRun(status, [&] { return ConvertInProcess(input); }));
        ok = status == 0 && decoded == payload;
        for (int k = 0; k < 2 && ok; ++k) {
            oursOnCores[k].push_back(
                WallSecondsOnCores(coreCounts[k], status, [&] { return ConvertInProcess(input); }));
            ok = status == 0;
        }
    }
    ok = ok && SameOutputs(input, floorOutput);
    if (!ok || child.peakBytes == 0) {
        std::printf("%s: the conversion failed or its files differ from the floor's (left in %s*)\n", kind,
                    input.c_str());
        return false;
    }
    std::remove(input.c_str());
    RemoveOutputs(input);
    RemoveOutputs(floorOutput);
    std::printf("%s: %.1f MB of decoded arrays%s, %d runs, median [min, max]\n", kind, double(payload) / 1e6,
                scene.twin.empty() ? "" : " (in its FBX 7 twin, whose floors these are)", kRuns);
    const struct {
        const char* label;
        const Timings& timings;
    } rows[] = {{"  floor: fread, inflate, plain extraction and files", floor},
                {"  ours:  ConvertMain, file to both files            ", ours},
                {"  read:  fread and inflate only                     ", reads}};
    std::printf("%53s %23s %23s\n", "", "wall seconds", "processor seconds");
    for (const auto& row : rows) {
        PrintSpread(row.label, row.timings.wall);
        PrintSpread("", row.timings.processor);
        std::printf("\n");
    }
    PrintSpread("  ratio ours / floor                                 ", Ratios(ours.wall, floor.wall));
    PrintSpread("", Ratios(ours.processor, floor.processor));
    std::printf("\n");
    PrintSpread("  ratio ours / read                                  ", Ratios(ours.wall, reads.wall));
    PrintSpread("", Ratios(ours.processor, reads.processor));
    std::printf("  (target, wall: <= %.1f)\n", scene.target);
    for (int k = 0; k < 2; ++k) {
        const bench::Spread w = bench::SpreadOf(oursOnCores[k]);
        const bench::Spread q = bench::SpreadOf(Ratios(oursOnCores[k], reads.wall));
        std::printf(
            "  ours on %d core%s (of %d), wall %7.3f [%.3f, %.3f], ratio to the read %.2f [%.2f, %.2f]\n",
            coreCounts[k], coreCounts[k] == 1 ? " " : "s", UsableCores(), w.median, w.low, w.high, q.median,
            q.low, q.high);
    }
    std::printf(
        "  tarvik as a program, one run: %.3f processor seconds, peak RSS %.1f MB = %.2f x the decoded "
        "arrays (target <= 2)\n",
        child.seconds, double(child.peakBytes) / 1e6, double(child.peakBytes) / double(payload));
    return true;
}

// ---- the cost per triangle at three sizes

// The triangle scene at about 10k, 100k and 1M triangles (the same 100 bones and
// 600 frames at each size), ours on every core and on one: wall nanoseconds per
// triangle, and the cost each added triangle takes from one size to the next,
// which stays flat when the cost is linear (the bones and frames cost the same at
// every size and weigh most at the smallest).
int RunScaling(const std::string& base, const std::string& script) {
    struct Size {
        int columns, rows;
    };
    const Size sizes[] = {{70, 71}, {223, 224}, {707, 708}};
    const std::string input = base + "/vuvuvu-convert-bench-scaling.fbx";
    std::printf("cost per triangle, %d runs, median wall seconds [min, max]\n", kRuns);
    double previous[2] = {0.0, 0.0};
    int64_t previousTriangles = 0;
    for (const Size& size : sizes) {
        const int64_t triangles = 2 * int64_t(size.columns) * size.rows;
        const std::string command = "python3 \"" + script + "\" --bench triangles \"" + input + "\" " +
                                    std::to_string(size.columns) + " " + std::to_string(size.rows);
        if (std::system(command.c_str()) != 0) return 1;
        int status = ConvertInProcess(input);  // untimed, so the file comes from the page cache
        std::vector<double> seconds[2];
        for (int run = 0; run < kRuns && status == 0; ++run)
            for (int k = 0; k < 2 && status == 0; ++k)
                seconds[k].push_back(
                    WallSecondsOnCores(k == 0 ? 0 : 1, status, [&] { return ConvertInProcess(input); }));
        std::remove(input.c_str());
        RemoveOutputs(input);
        if (status != 0) {
            std::printf("the conversion of %lld triangles failed\n", static_cast<long long>(triangles));
            return 1;
        }
        for (int k = 0; k < 2; ++k) {
            const bench::Spread w = bench::SpreadOf(seconds[k]);
            std::printf("  %8lld triangles, %s: %7.3f [%.3f, %.3f] s, %6.0f ns per triangle",
                        static_cast<long long>(triangles), k == 0 ? "every core" : "one core  ", w.median,
                        w.low, w.high, w.median / double(triangles) * 1e9);
            if (previousTriangles > 0)
                std::printf(", %6.0f ns per added triangle",
                            (w.median - previous[k]) / double(triangles - previousTriangles) * 1e9);
            std::printf("\n");
            previous[k] = w.median;
        }
        previousTriangles = triangles;
    }
    return 0;
}

// ---- the cost per mesh at two sizes

// Scenes of 1,000 and 4,000 meshes, each a 16 x 16 quad grid with normals by polygon
// vertex (tests/fixtures/fbxhostile.py --grid-meshes), ours against the read of the
// same file (fread and every array inflated into one reused buffer), taking turns run
// by run: processor seconds per mesh, which stay flat when the cost is linear in the
// mesh count, and the ratio to the read.
int RunMeshes(const std::string& base, const std::string& script) {
    const int counts[] = {1000, 4000};
    const std::string input = base + "/vuvuvu-convert-bench-meshes.fbx";
    std::printf("cost per mesh, %d runs, median processor seconds [min, max]\n", kRuns);
    for (const int count : counts) {
        const std::string command =
            "python3 \"" + script + "\" --grid-meshes " + std::to_string(count) + " \"" + input + "\"";
        if (std::system(command.c_str()) != 0) return 1;
        int status = ConvertInProcess(input);  // untimed, so the file comes from the page cache
        std::vector<double> ours, floor, ratios;
        for (int run = 0; run < kRuns && status == 0; ++run) {
            const std::clock_t start = std::clock();
            status = ConvertInProcess(input);
            ours.push_back(double(std::clock() - start) / CLOCKS_PER_SEC);
            uint64_t decoded = 0;
            floor.push_back(bench::ProcessSeconds(decoded, [&] { return ReadIntoOneBuffer(input); }));
            ratios.push_back(ours.back() / floor.back());
        }
        std::remove(input.c_str());
        RemoveOutputs(input);
        if (status != 0) {
            std::printf("the conversion of %d meshes failed\n", count);
            return 1;
        }
        const bench::Spread o = bench::SpreadOf(ours), f = bench::SpreadOf(floor),
                            r = bench::SpreadOf(ratios);
        std::printf(
            "  %5d meshes: %7.3f [%.3f, %.3f] s, %.3f ms per mesh; the read %.3f ms per mesh; "
            "ratio %.1f [%.1f, %.1f]\n",
            count, o.median, o.low, o.high, o.median / count * 1e3, f.median / count * 1e3, r.median, r.low,
            r.high);
    }
    return 0;
}

}  // namespace

// With the argument "scaling", only the cost per triangle at three sizes; with
// "meshes", only the cost per mesh at two mesh counts.
int main(int argc, char** argv) {
    const char* folder = std::getenv("TMPDIR");
    const std::string base = folder && *folder ? folder : "/tmp";
    const std::string source = __FILE__;
    const std::string script = source.substr(0, source.rfind("bench/")) + "tests/fixtures/fbxconverter.py";
    if (argc == 2 && std::string_view(argv[1]) == "scaling") return RunScaling(base, script);
    if (argc == 2 && std::string_view(argv[1]) == "meshes")
        return RunMeshes(base, script.substr(0, script.rfind('/') + 1) + "fbxhostile.py");
    const std::string script6 = script.substr(0, script.size() - 3) + "6.py";
    const std::string triangles = base + "/vuvuvu-convert-bench-triangles.fbx";
    Scene scenes[] = {{"triangles", 1.3, triangles, "", {}},
                      {"quads", 1.6, base + "/vuvuvu-convert-bench-quads.fbx", "", {}},
                      {"fbx6-triangles", 1.8, base + "/vuvuvu-convert-bench-triangles6.fbx", triangles, {}}};
    // The child runs come first, while this process is small: a spawned child starts
    // in its parent's memory, and its peak counts the parent's.
    for (Scene& scene : scenes) {
        const bool legacy = !scene.twin.empty();
        const std::string command = "python3 \"" + (legacy ? script6 : script) + "\" --bench " +
                                    (legacy ? "triangles" : scene.kind) + " \"" + scene.input + "\"";
        if (std::system(command.c_str()) != 0) return 1;
        scene.child = RunChild(scene.input);
    }
    // The FBX 7 triangles go last: the FBX 6.1 scene's floors read them.
    std::swap(scenes[0], scenes[2]);
    bool ok = true;
    for (const Scene& scene : scenes) ok = RunScene(scene, base) && ok;
    return ok ? 0 : 1;
}
