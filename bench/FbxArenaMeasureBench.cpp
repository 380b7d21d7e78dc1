// The cost of one measure of a held heap's arena (what a memory line does when its
// bound of an arena that grows by mappings would refuse a block) and of one trim (what
// a line does as it opens), in a process whose threads left 0, 4, 8 and 32 arenas full
// of free chunks before the heap was held: each thread makes pairs of blocks of 110
// sizes from 24 bytes to 46 KiB, frees the first of each pair and keeps the second, so
// that no free chunk joins another, then ends. The floor is the system's part of that
// work done the plain way, in the same child: glibc's trim, its list of size classes
// read whole into a string, and, where there are other arenas, the list of mappings
// read whole; each row prints the measure's and the trim's ratio to it, and that of the
// bound by the arenas' system size a line tries before a measure. The rows against
// each other show how the cost grows with the arenas.
//
// Each count runs in a child process of its own (the heap is held for good there):
// the median [min, max] of 200 calls, in microseconds.
//
//   bench_FbxArenaMeasureBench [--calls N]

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "FbxBenchTiming.h"
#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace {

namespace platform = vuvuvu::platform;

constexpr int kSizes = 110;

size_t SizeOf(int i) {
    // 24 to 1000 bytes by 16, then by a twelfth more each step, to 46 KiB.
    if (i < 62) return 24 + 16 * size_t(i);
    size_t size = 1000;
    for (int k = 62; k < i; ++k) size += size / 12;
    return size;
}

struct Filling {
    pthread_barrier_t* allStarted;
    int pairs;
};

void Fill(int pairs);

void* FillArena(void* argument) {
    const Filling& filling = *static_cast<Filling*>(argument);
    // The first block takes the thread an arena; only then do the others start theirs.
    void* volatile first = std::malloc(16);
    std::free(first);
    pthread_barrier_wait(filling.allStarted);
    Fill(filling.pairs);
    return nullptr;
}

// Leaves the arena of the calling thread full of free chunks; the kept blocks stay.
void Fill(int pairs) {
    std::vector<void*> freed;
    freed.reserve(size_t(kSizes * pairs));
    for (int i = 0; i < kSizes; ++i) {
        for (int p = 0; p < pairs; ++p) {
            void* kept = std::malloc(SizeOf(i));
            void* spare = std::malloc(SizeOf(i));
            if (kept) std::memset(kept, 1, SizeOf(i));
            if (spare) std::memset(spare, 1, SizeOf(i));
            freed.push_back(spare);
        }
    }
    for (void* block : freed) std::free(block);
    // Sorts the frees into their bins: a request none of them fits goes through them all.
    void* volatile sorting = std::malloc(120000);
    std::free(sorting);
}

// Leaves `arenas` arenas full of free chunks: as many threads, all alive at once.
bool LeaveFreeArenas(int arenas, int pairs) {
    if (arenas == 0) return true;
    mallopt(M_ARENA_MAX, 64);
    pthread_barrier_t allStarted;
    pthread_barrier_init(&allStarted, nullptr, unsigned(arenas));
    Filling filling{&allStarted, pairs};
    std::vector<pthread_t> threads(static_cast<size_t>(arenas));
    for (pthread_t& thread : threads)
        if (pthread_create(&thread, nullptr, FillArena, &filling) != 0) return false;
    for (pthread_t& thread : threads) pthread_join(thread, nullptr);
    pthread_barrier_destroy(&allStarted);
    return true;
}

struct Costs {
    double measure[3];  // median, min, max, microseconds
    double trim[3];
    double bound[3];
    double plain[3];
};

// The floor: trim, the list of size classes, the list of mappings (where there are
// other arenas, as the measure reads it only then), each read whole; its bytes.
size_t PlainMeasure(bool otherArenas) {
    malloc_trim(0);
    char* text = nullptr;
    size_t size = 0;
    size_t bytes = 0;
    if (FILE* list = open_memstream(&text, &size)) {
        malloc_info(0, list);
        std::fclose(list);
        bytes += size;
        std::free(text);
    }
    if (otherArenas) {
        const int maps = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
        char buffer[16384];
        for (ssize_t got; maps >= 0 && (got = read(maps, buffer, sizeof buffer)) > 0;) bytes += size_t(got);
        if (maps >= 0) close(maps);
    }
    return bytes;
}

template <typename Body>
void Time(int calls, double (&out)[3], Body body) {
    std::vector<double> times;
    for (int call = 0; call < calls; ++call) {
        const auto start = std::chrono::steady_clock::now();
        body();
        times.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    const vuvuvu::bench::Spread spread = vuvuvu::bench::SpreadOf(times);
    out[0] = spread.median;
    out[1] = spread.low;
    out[2] = spread.high;
}

// In a child: the arenas left, the heap held, then the calls timed.
bool MeasureIn(int arenas, int pairs, int calls, Costs& costs) {
    int pipe[2];
    if (::pipe(pipe) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(pipe[0]);
        Costs out{};
        Fill(8);
        if (!LeaveFreeArenas(arenas, pairs) || !platform::HoldHeap(size_t{1} << 20)) _exit(1);
        size_t sum = 0;
        Time(calls, out.measure, [&] { sum += platform::MeasureMappedArena().resident; });
        Time(calls, out.trim, [&] { sum += platform::TrimHeap().held; });
        Time(calls, out.bound, [&] { sum += platform::ArenaSystemBytes(); });
        Time(calls, out.plain, [&] { sum += PlainMeasure(arenas > 0); });
        if (sum == 0 || write(pipe[1], &out, sizeof out) != ssize_t(sizeof out)) _exit(1);
        _exit(0);
    }
    close(pipe[1]);
    const bool read = child > 0 && ::read(pipe[0], &costs, sizeof costs) == ssize_t(sizeof costs);
    close(pipe[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    return read && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    int calls = 200;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) calls = std::max(1, std::atoi(argv[++i]));
    std::printf(
        "one measure, one trim and one system bound of a held heap, %d calls each, median [min, max] "
        "microseconds\n",
        calls);
    std::printf("%-20s %24s %24s %7s %24s %7s %24s %7s\n", "free arenas (pairs)", "floor", "measure",
                "/floor", "trim", "/floor", "system bound", "/floor");
    // Pairs as tools/malloc-sweep.py leaves them.
    const int shapes[][2] = {{0, 8}, {4, 8}, {8, 8}, {32, 2}};
    for (const auto& shape : shapes) {
        Costs costs{};
        if (!MeasureIn(shape[0], shape[1], calls, costs)) {
            std::printf("%d free arenas: the child failed\n", shape[0]);
            return 1;
        }
        char label[32];
        std::snprintf(label, sizeof label, "%d (%d)", shape[0], shape[1]);
        std::printf("%-20s", label);
        const auto spreadOf = [](const double(&cost)[3]) {
            std::array<char, 64> text{};
            std::snprintf(text.data(), text.size(), "%.0f [%.0f, %.0f]", cost[0], cost[1], cost[2]);
            return text;
        };
        std::printf(" %24s", spreadOf(costs.plain).data());
        for (const double(*cost)[3] : {&costs.measure, &costs.trim, &costs.bound})
            std::printf(" %24s %7.2f", spreadOf(*cost).data(), (*cost)[0] / costs.plain[0]);
        std::printf("\n");
    }
    return 0;
}
