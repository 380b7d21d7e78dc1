#pragma once
// Ours against its floor, taking turns run by run from scratch: each side answers its
// seconds and a check value, and the two checks must agree. The iteration time is
// ours' best; the counters carry the floor's best and the median ratio with its spread.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace vuvuvu::bench {

// Ours and Floor: () -> std::pair<double seconds, Check>. Valid: (const Check&) -> bool.
template <typename Ours, typename Floor, typename Valid>
void MeasureRatioInTurns(benchmark::State& state, int runs, Ours ours, Floor floor, Valid valid) {
    std::vector<double> ratios;
    double oursBest = 1e30, floorBest = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto [oursSeconds, oursCheck] = ours();
        const auto [floorSeconds, floorCheck] = floor();
        if (!(oursCheck == floorCheck) || !valid(oursCheck)) state.SkipWithError("the two reads disagree");
        oursBest = std::min(oursBest, oursSeconds);
        floorBest = std::min(floorBest, floorSeconds);
        ratios.push_back(oursSeconds / floorSeconds);
    }
    std::sort(ratios.begin(), ratios.end());
    state.SetIterationTime(oursBest);
    state.counters["floor_ms"] = floorBest * 1e3;
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_min"] = ratios.front();
    state.counters["ratio_max"] = ratios.back();
}

// The same for two reads of one file, each (path, Check& out) -> seconds.
template <typename Check, typename Valid>
void MeasureReadsInTurns(benchmark::State& state, int runs, const std::string& path,
                         double (*ours)(const std::string&, Check&),
                         double (*floor)(const std::string&, Check&), Valid valid) {
    const auto timed = [&path](double (*read)(const std::string&, Check&)) {
        Check check{};
        const double seconds = read(path, check);
        return std::make_pair(seconds, check);
    };
    MeasureRatioInTurns(
        state, runs, [&] { return timed(ours); }, [&] { return timed(floor); }, valid);
}

}  // namespace vuvuvu::bench
