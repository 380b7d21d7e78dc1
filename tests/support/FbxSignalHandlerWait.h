#pragma once
// For the tests that send a second signal while the handler of a first one runs:
// whether a thread of this process is inside the handler of a signal, as /proc shows
// it: the signal blocked (a handler blocks its own) and no longer pending on the
// thread (delivered, not waiting behind a block). A thread that merely blocks the
// signal looks the same until it is sent, so a caller asks only once it is.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace vuvuvu::testing {

// A signal line of the thread's status ("SigBlk:", "SigPnd:") as bits, signal n at
// bit n - 1.
inline uint64_t ThreadSignalBits(pid_t thread, const std::string& field) {
    std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field, 0) == 0) return std::stoull(line.substr(field.size()), nullptr, 16);
    }
    return 0;
}

inline bool InsideHandlerFor(pid_t thread, int signalNumber) {
    const uint64_t bit = uint64_t(1) << (signalNumber - 1);
    return (ThreadSignalBits(thread, "SigBlk:") & bit) != 0 &&
           (ThreadSignalBits(thread, "SigPnd:") & bit) == 0;
}

// Waits, at most 5 s, until the thread is inside the handler of the signal.
inline void WaitUntilInsideHandlerFor(pid_t thread, int signalNumber) {
    for (int wait = 0; wait < 5000 && !InsideHandlerFor(thread, signalNumber); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace vuvuvu::testing
