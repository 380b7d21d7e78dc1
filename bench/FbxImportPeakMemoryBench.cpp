// The library import's peak memory on scenes of many small embedded media: what a
// program that imports a named file holds while the read extracts thousands of files
// into the media folder and the import commits them (a run folder, a lock file).
// Each row's scene comes from tests/fixtures/fbxmanymedia.py: one triangle mesh and
// COUNT videos of 64 bytes, their file names NAME_LENGTH characters with spaces.
//
// Each import runs in a process of its own (this program started again), whose peak
// resident size the system tells at its end. The floor does the same work the plain
// way in a process of its own too: it walks the file's records with reads of a few
// bytes, and writes each video's bytes at its name in the media folder with stdio.
// Both must leave the same files with the same bytes, checked after every run. The
// two take turns, run by run; per row the median peak of the runs with the smallest
// and largest, of ours and the floor, and the ratio of the medians.
//
//   bench_FbxImportPeakMemoryBench [--runs N] [COUNT:NAME_LENGTH ...]   (rows; the default ones when none)
//
// Built with VUVUVU_FIXTURES_DIR, the folder of fbxmanymedia.py.

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/fileio/FbxIOSettings.h"
#include "vuvuvu/fileio/FbxImporter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMiB = 1024.0 * 1024.0;

// ---- the two sides, each the whole of a process

int ImportWithTheLibrary(const char* path) {
    using namespace vuvuvu;
    FbxObjectManager* manager = FbxObjectManager::Create();
    FbxIOSettings* settings = FbxIOSettings::Create(manager, "IOSRoot");
    FbxImporter* importer = FbxImporter::Create(manager, "");
    FbxScene* scene = FbxScene::Create(manager, "scene");
    const bool imported = importer->Initialize(path, -1, settings) && importer->Import(scene);
    manager->Destroy();
    return imported ? 0 : 1;
}

// The floor's reads: the file's bytes at an offset, a few at a time.
struct FloorFile {
    std::FILE* file = nullptr;
    bool ok = true;

    void Read(uint64_t at, void* out, size_t size) {
        ok = ok && std::fseek(file, long(at), SEEK_SET) == 0 && std::fread(out, 1, size, file) == size;
    }
    uint32_t U32(uint64_t at) {
        uint32_t value = 0;
        Read(at, &value, 4);
        return value;
    }
};

// One record of a binary FBX 7.4 file (32-bit fields): where its values and its
// children begin and where it ends.
struct FloorRecord {
    uint64_t end = 0;  // 0: the null record that closes a list
    uint32_t valueCount = 0;
    uint64_t values = 0;
    uint64_t children = 0;
    std::string name;
};

FloorRecord ReadRecord(FloorFile& file, uint64_t at) {
    FloorRecord record;
    record.end = file.U32(at);
    record.valueCount = file.U32(at + 4);
    const uint32_t valueBytes = file.U32(at + 8);
    unsigned char nameLength = 0;
    file.Read(at + 12, &nameLength, 1);
    record.name.resize(nameLength);
    file.Read(at + 13, record.name.data(), nameLength);
    record.values = at + 13 + nameLength;
    record.children = record.values + valueBytes;
    return record;
}

// The first value of a record, a string or raw bytes ('S', 'R').
std::string FirstBytes(FloorFile& file, const FloorRecord& record) {
    char type = 0;
    file.Read(record.values, &type, 1);
    if (record.valueCount == 0 || (type != 'S' && type != 'R')) return {};
    std::string bytes(file.U32(record.values + 1), '\0');
    file.Read(record.values + 5, bytes.data(), bytes.size());
    return bytes;
}

int ExtractThePlainWay(const char* path) {
    FloorFile file{std::fopen(path, "rb")};
    if (!file.file) return 1;
    const std::string media = fs::path(path).replace_extension(".fbm").string();
    fs::create_directory(media);
    int written = 0;
    for (uint64_t at = 27; file.ok;) {
        const FloorRecord top = ReadRecord(file, at);
        if (top.end == 0) break;
        for (uint64_t inner = top.children; top.name == "Objects" && file.ok && inner < top.end;) {
            const FloorRecord object = ReadRecord(file, inner);
            if (object.end == 0) break;
            std::string name, content;
            for (uint64_t child = object.children; object.name == "Video" && file.ok && child < object.end;) {
                const FloorRecord field = ReadRecord(file, child);
                if (field.end == 0) break;
                if (field.name == "Filename") name = FirstBytes(file, field);
                if (field.name == "Content") content = FirstBytes(file, field);
                child = field.end;
            }
            if (!name.empty()) {
                std::FILE* out = std::fopen((media + "/" + name).c_str(), "wb");
                const bool whole =
                    out && std::fwrite(content.data(), 1, content.size(), out) == content.size();
                if (!out || std::fclose(out) != 0 || !whole) return 1;
                ++written;
            }
            inner = object.end;
        }
        at = top.end;
    }
    std::fclose(file.file);
    return file.ok && written > 0 ? 0 : 1;
}

// ---- the bench

struct Run {
    double peakMiB = 0;
    bool ok = false;
};

// This program again, on one side, as a process of its own.
Run RunSide(const char* side, const std::string& input) {
    Run run;
    const pid_t child = fork();
    if (child == 0) {
        const char* argv[] = {"/proc/self/exe", side, input.c_str(), nullptr};
        execv("/proc/self/exe", const_cast<char**>(argv));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || wait4(child, &status, 0, &usage) != child) return run;
    run.peakMiB = double(usage.ru_maxrss) * 1024 / kMiB;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// What the media folder holds: each file's name and bytes, in name order, folded into
// one number; and their count.
struct Media {
    uint64_t check = 0;
    int64_t files = 0;
    bool operator==(const Media&) const = default;
};

Media MediaOf(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    Media media;
    const auto fold = [&media](std::string_view bytes) {
        for (const char c : bytes) media.check = (media.check ^ uint8_t(c)) * 1099511628211ull;
        media.check = (media.check ^ 0xff) * 1099511628211ull;
    };
    for (const std::string& name : names) {
        std::string bytes;
        if (std::FILE* file = std::fopen((folder + "/" + name).c_str(), "rb")) {
            char buffer[4096];
            for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
                bytes.append(buffer, got);
            std::fclose(file);
        }
        fold(name);
        fold(bytes);
        ++media.files;
    }
    return media;
}

struct Row {
    int count = 0;
    int nameLength = 0;
    std::string path;
    std::vector<double> ours, floor;
    bool ok = true;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--import") == 0) return ImportWithTheLibrary(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) return ExtractThePlainWay(argv[2]);
    int runs = 5;
    std::vector<Row> rows;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        Row row;
        if (std::sscanf(argv[i], "%d:%d", &row.count, &row.nameLength) != 2) {
            std::printf("a row is COUNT:NAME_LENGTH, not %s\n", argv[i]);
            return 2;
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        for (const auto& [count, nameLength] :
             {std::pair(2000, 250), std::pair(13000, 250), std::pair(13000, 16)}) {
            rows.emplace_back();
            rows.back().count = count;
            rows.back().nameLength = nameLength;
        }
    }

    const char* tmp = std::getenv("TMPDIR");
    const fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / "vuvuvu-import-peak-bench";
    fs::create_directories(folder);
    std::printf("writing %zu scenes into %s ...\n", rows.size(), folder.c_str());
    std::fflush(stdout);
    for (Row& row : rows) {
        row.path =
            (folder / ("many_" + std::to_string(row.count) + "_" + std::to_string(row.nameLength) + ".fbx"))
                .string();
        const std::string command = "python3 \"" VUVUVU_FIXTURES_DIR "/fbxmanymedia.py\" " +
                                    std::to_string(row.count) + " " + std::to_string(row.nameLength) + " \"" +
                                    row.path + "\"";
        if (std::system(command.c_str()) != 0) return 1;
    }

    bool ok = true;
    for (int run = 0; run < runs; ++run) {
        for (Row& row : rows) {
            const std::string media = fs::path(row.path).replace_extension(".fbm").string();
            fs::remove_all(media);
            const Run ours = RunSide("--import", row.path);
            const Media oursMedia = MediaOf(media);
            fs::remove_all(media);
            const Run floor = RunSide("--floor", row.path);
            const Media floorMedia = MediaOf(media);
            fs::remove_all(media);
            if (!ours.ok || !floor.ok || !(oursMedia == floorMedia) || oursMedia.files != row.count) {
                std::printf("%d media, names of %d: the import %s, the floor %s, %lld and %lld files%s\n",
                            row.count, row.nameLength, ours.ok ? "ended well" : "FAILED",
                            floor.ok ? "ended well" : "FAILED", static_cast<long long>(oursMedia.files),
                            static_cast<long long>(floorMedia.files),
                            oursMedia == floorMedia ? "" : ", NOT THE SAME");
                row.ok = ok = false;
            }
            row.ours.push_back(ours.peakMiB);
            row.floor.push_back(floor.peakMiB);
        }
    }
    std::printf(
        "peak resident size of the process, %d runs each, median [min, max] MiB; ratio of the medians\n",
        runs);
    std::printf("%-26s %24s %24s %8s\n", "scene", "library import", "floor (plain)", "ratio");
    for (const Row& row : rows) {
        const vuvuvu::bench::Spread ours = vuvuvu::bench::SpreadOf(row.ours);
        const vuvuvu::bench::Spread floor = vuvuvu::bench::SpreadOf(row.floor);
        char scene[64], oursText[64], floorText[64];
        std::snprintf(scene, sizeof scene, "%d media, names of %d", row.count, row.nameLength);
        std::snprintf(oursText, sizeof oursText, "%.1f [%.1f, %.1f]", ours.median, ours.low, ours.high);
        std::snprintf(floorText, sizeof floorText, "%.1f [%.1f, %.1f]", floor.median, floor.low, floor.high);
        std::printf("%-26s %24s %24s %8.2f%s\n", scene, oursText, floorText, ours.median / floor.median,
                    row.ok ? "" : "  (some runs failed or differ)");
        std::remove(row.path.c_str());
    }
    return ok ? 0 : 1;
}
