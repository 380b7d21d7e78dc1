// What tarvik holds that its memory line cannot count: the heap's free room, the
// threads' stacks, the code and the system's libraries. The program's reserve
// (ConvertMain.cpp) is the most this reaches over the files it is run on: the rows of
// the peak-memory bench (tests/fixtures/fbxhostile.py) and the fixture catalogue.
//
// Each file is converted in a child process as tarvik converts it, the process
// started as tarvik's is (vuvuvu::FbxStartProgram), under a line opened
// here at tarvik's own limit, RunMemoryLimit, which ConvertMain then leaves as it
// is. A thread samples the resident size and the line's count every millisecond.
// Per file: its size, the line, the peak resident size, the line's own peak count,
// the resident size less the count at the sample of most resident (what the count
// did not see where the process held most), the peak resident size less the line's
// peak, and the exit status; then the most of the last two over all files. The
// floor is a run on an empty file (no input weighs in).
//
//   bench_ConvertReserveBench FILE_OR_FOLDER ...   (a folder: its .fbx files, not below)

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ConvertMain.h"
#include "vuvuvu/FbxProgramStart.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
constexpr uint64_t kCapAboveLine = uint64_t{4} << 30;

struct Measured {
    int64_t line = 0;
    int64_t peakResident = 0;
    int64_t linePeak = 0;
    int64_t unseenAtPeak = 0;  // resident size less the line's count, at the sample of most resident
    bool sampled = false;
    int status = 0;
};

// The child's side: converts the file under a line at tarvik's limit and writes the
// figures to `out`.
[[noreturn]] void ConvertAndMeasure(const std::string& path, uint64_t size, int out) {
    const int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0) _exit(127);
    Measured measured;
    measured.line = tarvik::RunMemoryLimit(size);
    const rlimit cap{uint64_t(measured.line) + kCapAboveLine, uint64_t(measured.line) + kCapAboveLine};
    setrlimit(RLIMIT_AS, &cap);
    {
        vuvuvu::FbxMemoryLine line(measured.line);
        std::atomic<bool> done{false};
        int64_t mostResident = -1;
        std::thread sampler([&] {
            while (!done.load(std::memory_order_relaxed)) {
                const int64_t live = line.Live();
                const int64_t resident = vuvuvu::FbxProcessResidentBytes();
                if (resident > mostResident) {
                    mostResident = resident;
                    measured.unseenAtPeak = resident - live;
                    measured.sampled = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const char* argv[] = {"tarvik", path.c_str()};
        measured.status = tarvik::ConvertMain(2, argv);
        done = true;
        sampler.join();
        measured.linePeak = line.Peak();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    measured.peakResident = int64_t(usage.ru_maxrss) * 1024;
    if (write(out, &measured, sizeof measured) != ssize_t(sizeof measured)) _exit(126);
    _exit(0);
}

bool Measure(const std::string& path, uint64_t size, Measured& measured) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        ConvertAndMeasure(path, size, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    const bool got = child > 0 && read(pipeEnds[0], &measured, sizeof measured) == ssize_t(sizeof measured);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return got;
}

void RemoveOutputs(const std::string& input) {
    for (const char* suffix : {".bin", ".bin.txt", ".anm", ".anm.txt"}) std::remove((input + suffix).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    vuvuvu::FbxStartProgram();
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path given = argv[i];
        if (std::filesystem::is_directory(given)) {
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(given))
                if (entry.is_regular_file() && entry.path().extension() == ".fbx")
                    found.push_back(entry.path());
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(given);
        }
    }
    if (files.empty()) {
        std::printf("usage: bench_ConvertReserveBench FILE_OR_FOLDER ...\n");
        return 1;
    }
    const std::string floorFile =
        (std::filesystem::temp_directory_path() / "vuvuvu-reserve-floor.fbx").string();
    std::fclose(std::fopen(floorFile.c_str(), "wb"));
    Measured floor;
    if (!Measure(floorFile, 0, floor)) return 1;
    std::remove(floorFile.c_str());
    std::printf(
        "MiB; unseen = resident less the line's count at the 1 ms sample of most resident; "
        "HWM-peak = peak resident less the line's peak\n");
    std::printf("floor (an empty file): peak %.1f, less the line's peak %.1f\n",
                double(floor.peakResident) / kMiB, double(floor.peakResident - floor.linePeak) / kMiB);
    std::printf("%-44s %10s %8s %8s %9s %8s %9s %5s\n", "file", "size KB", "line", "peak", "line peak",
                "unseen", "HWM-peak", "exit");
    int64_t mostUnseen = INT64_MIN, mostGap = INT64_MIN;
    std::string mostUnseenFile, mostGapFile;
    for (const std::string& file : files) {
        const uint64_t size = std::filesystem::file_size(file);
        Measured measured;
        const bool got = Measure(file, size, measured);
        RemoveOutputs(file);
        if (!got) {
            std::printf("%-44s did not report (a crash or the address-space cap)\n", file.c_str());
            continue;
        }
        const int64_t gap = measured.peakResident - measured.linePeak;
        char unseen[32] = "-";  // a run too short to sample
        if (measured.sampled)
            std::snprintf(unseen, sizeof unseen, "%.1f", double(measured.unseenAtPeak) / kMiB);
        std::printf("%-44s %10.1f %8.1f %8.1f %9.1f %8s %9.1f %5d\n",
                    std::filesystem::path(file).filename().c_str(), double(size) / 1000.0,
                    double(measured.line) / kMiB, double(measured.peakResident) / kMiB,
                    double(measured.linePeak) / kMiB, unseen, double(gap) / kMiB, measured.status);
        if (measured.sampled && measured.unseenAtPeak > mostUnseen) {
            mostUnseen = measured.unseenAtPeak;
            mostUnseenFile = file;
        }
        if (gap > mostGap) {
            mostGap = gap;
            mostGapFile = file;
        }
    }
    std::printf("most unseen at the peak sample: %.1f MiB (%s)\n", double(mostUnseen) / kMiB,
                mostUnseenFile.c_str());
    std::printf("most peak resident less the line's peak: %.1f MiB (%s)\n", double(mostGap) / kMiB,
                mostGapFile.c_str());
    return 0;
}
