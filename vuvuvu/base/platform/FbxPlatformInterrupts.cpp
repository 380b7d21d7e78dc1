#include "vuvuvu/base/platform/internal/FbxPlatformInterrupts.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu::platform {

namespace {

enum SlotState : int { kFree = 0, kFilling = 1, kArmed = 2, kRemoving = 3 };

struct InterruptSlot {
    std::atomic<int> state{kFree};
    char path[kInterruptPathBytes];
};

// A handler may rely on lock-free atomics only; a slot's state guards its path.
static_assert(std::atomic<int>::is_always_lock_free);

InterruptSlot gSlots[kInterruptSlots];
std::atomic<bool> gInstalled{false};

// The catchable signals whose default ends the process, in the order of the held
// bits.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,  SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGPROF, SIGVTALRM};
constexpr int kEndingSignalCount = int(sizeof kEndingSignals / sizeof kEndingSignals[0]);

sigset_t SignalsOf(int held) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (held & (1 << i)) sigaddset(&signals, kEndingSignals[i]);
    }
    return signals;
}

constexpr int kAllHeld = (1 << kEndingSignalCount) - 1;

void RemoveArmedThenStop(int signalNumber) {
    const int savedErrno = errno;
    for (InterruptSlot& slot : gSlots) {
        int armed = kArmed;
        if (slot.state.compare_exchange_strong(armed, kRemoving)) unlink(slot.path);
    }
    CarryOutArmedUndo();
    errno = savedErrno;
    // Blocked while this handler runs, the signal arrives again on return, now with
    // the default action: the process ends as killed by it.
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

// Whether the process leaves the signal to the system's default.
bool LeftToDefault(int signalNumber) {
    struct sigaction current {};
    if (sigaction(signalNumber, nullptr, &current) != 0) return false;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_DFL;
}

void InstallFor(int signalNumber) {
    if (!LeftToDefault(signalNumber)) return;
    struct sigaction handler {};
    handler.sa_handler = RemoveArmedThenStop;
    // A second signal during the removal waits: the first one ends the process.
    handler.sa_mask = SignalsOf(kAllHeld);
    sigaction(signalNumber, &handler, nullptr);
}

}  // namespace

void InstallInterruptRemoval() {
    if (gInstalled.exchange(true)) return;
    for (int signalNumber : kEndingSignals) InstallFor(signalNumber);
    if (LeftToDefault(SIGXFSZ)) signal(SIGXFSZ, SIG_IGN);
}

int ArmInterruptRemoval(const char* path) {
    if (!path) return -1;
    const size_t length = std::strlen(path);
    if (length >= kInterruptPathBytes) return -1;
    for (int index = 0; index < kInterruptSlots; ++index) {
        InterruptSlot& slot = gSlots[index];
        int free = kFree;
        if (!slot.state.compare_exchange_strong(free, kFilling)) continue;
        std::memcpy(slot.path, path, length + 1);
        slot.state.store(kArmed, std::memory_order_release);
        return index;
    }
    return -1;
}

void DisarmInterruptRemoval(int slot) {
    if (slot < 0 || slot >= kInterruptSlots) return;
    // A slot the handler is removing stays its own: the process is ending.
    int armed = kArmed;
    gSlots[slot].state.compare_exchange_strong(armed, kFree);
}

int HoldInterrupts() {
    const sigset_t signals = SignalsOf(kAllHeld);
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return 0;
    int held = 0;
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (sigismember(&before, kEndingSignals[i]) != 1) held |= 1 << i;
    }
    return held;
}

void ReleaseInterrupts(int held) {
    if (held == 0) return;
    const sigset_t signals = SignalsOf(held);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace vuvuvu::platform
