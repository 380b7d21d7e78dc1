#pragma once
// The timing every benchmark shares: the best of a few runs of a body that returns a
// checksum of what it touched, so the work cannot be optimised away.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <vector>

namespace vuvuvu::bench {

template <typename Body>
double BestSeconds(int runs, uint64_t& checksum, Body body) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        checksum = body();
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (seconds < best) best = seconds;
    }
    return best;
}

// The best of a few runs of each body, the bodies taking turns run by run, so that a
// change in the machine's load meanwhile falls on all of them alike. The checksum is
// the last body's.
template <typename... Bodies>
std::array<double, sizeof...(Bodies)> BestSecondsInTurns(int runs, uint64_t& checksum, Bodies... bodies) {
    std::array<double, sizeof...(Bodies)> best;
    best.fill(1e30);
    for (int run = 0; run < runs; ++run) {
        size_t which = 0;
        ((best[which] = std::min(best[which], BestSeconds(1, checksum, bodies)), ++which), ...);
    }
    return best;
}

// Processor time of one run of a body that returns a checksum, for walks that
// take turns with their floor run by run.
template <typename Checksum, typename Body>
double ProcessSeconds(Checksum& checksum, Body body) {
    const std::clock_t start = std::clock();
    checksum = body();
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The median of repeated measurements with the smallest and largest.
struct Spread {
    double median, low, high;
};

inline Spread SpreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace vuvuvu::bench
