#pragma once
// The scan both constant-key reducers run over a span of keys, whatever the
// curve type: from the span's top down, each run of keys whose windows hold
// around the run's top value is removed, and the key that failed is not taken
// as the next run's top.

#include <cstdint>

namespace vuvuvu {

// windowAround(n) gives the test holds(k, first, last) for key n's value;
// removeRun(lowest, count, first, last) removes a run (all keys when it covers them).
template <typename WindowAround, typename RemoveRun>
void RemoveConstantKeyRuns(int32_t first, int32_t last, bool keepEnds, WindowAround windowAround,
                           RemoveRun removeRun) {
    int32_t n = last;
    int32_t lowest = first;
    if (keepEnds) {
        n = last - 1;
        lowest = first + 1;
        if (n < 0) return;
    }
    while (n >= lowest) {
        const auto holds = windowAround(n);
        int32_t run = 0;
        int32_t runLowest = n;
        int32_t stoppedAt = n;
        for (int32_t k = n; k >= lowest; --k) {
            stoppedAt = k;
            if (!holds(k, first, last)) break;
            ++run;
            runLowest = k;
        }
        if (run > 0) {
            removeRun(runLowest, run, first, last);
            last -= run;
        }
        n = stoppedAt - 1;
    }
}

}  // namespace vuvuvu
