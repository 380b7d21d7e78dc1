#pragma once
// The timing every benchmark shares: the best of a few runs of a body that returns a
// checksum of what it touched, so the work cannot be optimised away.

#include <chrono>
#include <cstdint>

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

}  // namespace vuvuvu::bench
