// Finding where a time falls among a curve's keys (KFCurve::FractionalKeyIndex,
// behind every read of a curve at a time), with one cursor kept across reads:
// curves of 1,000, 10,000 and 100,000 keys read at 1,000,000 random times, and
// at as many increasing times (a key passed every few reads, as sampling does).
//
// The floor, timed in the same run, does the same job on the keys' times kept
// as one flat array: a binary search (std::upper_bound) for random times and a
// cursor stepped forward for increasing times, each giving the same fractional
// index, checked equal. Times are processor time; the walks take turns. Target:
// random reads at most 2x their floor at every size. Increasing reads are shown
// beside their floor; what they must keep is the speed the step-by-step search
// had, one step per key passed.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "bench/FbxBenchTiming.h"
#include "vuvuvu/animation/kfcurve/KFCurve.h"

namespace {

using namespace vuvuvu;

constexpr int kReads = 1000000;
constexpr int kRepetitions = 7;

struct Curve {
    FbxOwned<KFCurve> store;
    std::vector<int64_t> times;
};

Curve MakeCurve(int keys) {
    Curve made{KFCurve::Create(), {}};
    std::mt19937 random(keys);
    std::uniform_int_distribution<int64_t> gap(FbxTimeValue::kTicksPerSecond / 60,
                                               FbxTimeValue::kTicksPerSecond / 20);
    made.store->ReserveKeys(keys, true);
    int64_t time = 0;
    for (int k = 0; k < keys; ++k) {
        made.store->FillKey(k, FbxTimeValue(time), static_cast<float>(k % 17));
        made.store->KeySetAttribute(k, {eKFInterpolationLinear, 0.0f, 0.0f, 0, 0});
        made.times.push_back(time);
        time += gap(random);
    }
    return made;
}

// The same answer as the curve's: the segment's start key plus the part of it
// passed, or the half-indices outside the keys.
double IndexIn(const std::vector<int64_t>& times, size_t after, int64_t t) {
    if (after == 0) return -0.5;
    if (after == times.size() && t > times.back()) return times.size() - 0.5;
    const size_t d = after - 1;
    if (times[d] == t) return static_cast<double>(d);
    const double from = static_cast<double>(times[d]);
    return d + (static_cast<double>(t) - from) / (static_cast<double>(times[d + 1]) - from);
}

double OursOver(const Curve& curve, const std::vector<int64_t>& reads) {
    double sum = 0.0;
    int32_t hint = 0;
    for (const int64_t t : reads) sum += curve.store->FractionalKeyIndex(FbxTimeValue(t), &hint);
    return sum;
}

double FloorRandom(const Curve& curve, const std::vector<int64_t>& reads) {
    double sum = 0.0;
    for (const int64_t t : reads) {
        const auto after = std::upper_bound(curve.times.begin(), curve.times.end(), t) - curve.times.begin();
        sum += IndexIn(curve.times, static_cast<size_t>(after), t);
    }
    return sum;
}

double FloorIncreasing(const Curve& curve, const std::vector<int64_t>& reads) {
    double sum = 0.0;
    size_t after = 0;
    for (const int64_t t : reads) {
        while (after < curve.times.size() && curve.times[after] <= t) ++after;
        sum += IndexIn(curve.times, after, t);
    }
    return sum;
}

// Returns false when the answers differ.
template <typename FloorBody>
bool Measure(const char* order, const Curve& curve, const std::vector<int64_t>& reads, FloorBody floorBody) {
    double ours = OursOver(curve, reads);
    double floor = floorBody(curve, reads);
    if (std::fabs(ours - floor) > 1e-9 * std::max(1.0, std::fabs(floor))) {
        std::printf("%s reads of %zu keys differ: %.17g %.17g\n", order, curve.times.size(), ours, floor);
        return false;
    }
    std::vector<double> floorTimes, oursTimes, ratios;
    for (int r = 0; r < kRepetitions; ++r) {
        const double f = bench::ProcessSeconds(floor, [&] { return floorBody(curve, reads); });
        const double o = bench::ProcessSeconds(ours, [&] { return OursOver(curve, reads); });
        floorTimes.push_back(f);
        oursTimes.push_back(o);
        ratios.push_back(o / f);
    }
    const bench::Spread f = bench::SpreadOf(floorTimes), o = bench::SpreadOf(oursTimes),
                        q = bench::SpreadOf(ratios);
    std::printf(
        "  %-10s %6zu keys: floor %6.1f ms [%.1f, %.1f], ours %6.1f ms [%.1f, %.1f], ratio %5.2f [%.2f, "
        "%.2f]\n",
        order, curve.times.size(), f.median * 1e3, f.low * 1e3, f.high * 1e3, o.median * 1e3, o.low * 1e3,
        o.high * 1e3, q.median, q.low, q.high);
    return true;
}

}  // namespace

int main() {
    KFCurve::InitKeyPools();
    std::printf("%d reads, %d repetitions (median [min, max]); random target <= 2\n", kReads, kRepetitions);
    for (const int keys : {1000, 10000, 100000}) {
        const Curve curve = MakeCurve(keys);
        std::mt19937 random(7);
        std::uniform_int_distribution<int64_t> anyTime(-1000, curve.times.back() + 1000);
        std::vector<int64_t> reads(kReads);
        for (int64_t& t : reads) t = anyTime(random);
        if (!Measure("random", curve, reads, FloorRandom)) return 1;
        const int64_t step = std::max<int64_t>(1, (curve.times.back() + 1000) / kReads);
        for (int i = 0; i < kReads; ++i) reads[i] = i * step;
        if (!Measure("increasing", curve, reads, FloorIncreasing)) return 1;
    }
    return 0;
}
