#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFilesShared.h"
#include "vuvuvu/base/platform/internal/FbxPlatformSystemCalls.h"

namespace vuvuvu::platform {

namespace {

// The ending signals with a name, beside SIGRTMIN to SIGRTMAX: the one list of them
// (the header says which are left out, and why).
constexpr int kNamedEndingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGABRT,   SIGUSR1,
                                       SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM,   SIGXCPU,
                                       SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
// A bit for each signal, at its number less one.
static_assert(NSIG <= 65);

uint64_t BitOf(int signalNumber) {
    return uint64_t(1) << (signalNumber - 1);
}

uint64_t EndingSignalBits() {
    uint64_t bits = 0;
    for (int signalNumber : kNamedEndingSignals) bits |= BitOf(signalNumber);
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) bits |= BitOf(realTime);
    return bits;
}

sigset_t SignalsOf(uint64_t bits) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (bits & BitOf(signalNumber)) sigaddset(&signals, signalNumber);
    }
    return signals;
}

// Blocks the ending signals for the calling thread; the bits of those it blocked.
uint64_t BlockEndingSignals() {
    const uint64_t ending = EndingSignalBits();
    const sigset_t signals = SignalsOf(ending);
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return 0;
    uint64_t blocked = 0;
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if ((ending & BitOf(signalNumber)) && sigismember(&before, signalNumber) != 1)
            blocked |= BitOf(signalNumber);
    }
    return blocked;
}

void Unblock(uint64_t bits) {
    if (bits == 0) return;
    const sigset_t signals = SignalsOf(bits);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

// The newest armed step; the list changes only in the hands of the thread that holds
// it (inside a hold), so a handler that finds it held waits for another thread's hold
// to end. The holder is known by pthread_self, which a forked child's thread keeps.
UndoStep* gNewest = nullptr;
std::atomic<pthread_t> gListHolder{};
// A handler may rely on lock-free atomics only.
static_assert(std::atomic<pthread_t>::is_always_lock_free && std::atomic<int>::is_always_lock_free);
std::atomic<bool> gInstalled{false};

// The process is ending: the first signal a handler took, which every handler ends
// it by, and whether a handler began and finished carrying out the steps.
std::atomic<int> gEndingSignal{0};
std::atomic<bool> gUndoBegun{false};
std::atomic<bool> gUndoDone{false};

// How deep the calling thread's holds are.
thread_local int tHoldDepth = 0;

bool TryTakeList(pthread_t self) {
    pthread_t none{};
    return gListHolder.compare_exchange_strong(none, self, std::memory_order_acquire,
                                               std::memory_order_relaxed);
}

void TakeList() {
    const pthread_t self = pthread_self();
    while (!TryTakeList(self)) sched_yield();
}

void GiveList() {
    gListHolder.store(pthread_t{}, std::memory_order_release);
}

[[noreturn]] void EndAsKilledBy(int signalNumber) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signalNumber, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signalNumber);
    raise(signalNumber);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Not reached: the signal, open and left to the default, has ended the process.
    _exit(128 + signalNumber);
}

// Never returns: once one handler has begun, the process only ends, and any handler,
// on any thread, ends it by the first signal once the steps are carried out. A
// handler that returned would let the next pending signal in on its thread, with the
// list already taken for good.
void UndoThenEnd(int signalNumber) {
    int ending = 0;
    if (!gEndingSignal.compare_exchange_strong(ending, signalNumber)) signalNumber = ending;
    const pthread_t self = pthread_self();
    // This thread has the list already when the signal cut into its own hold, which
    // only one that cannot wait does (abort's, which abort unblocks): the hold cannot
    // end, so the steps are carried out as they stand.
    bool listHeld = gListHolder.load(std::memory_order_acquire) == self;
    while (!listHeld && !gUndoDone.load(std::memory_order_acquire)) {
        listHeld = TryTakeList(self);
        if (!listHeld) sched_yield();
    }
    // The list stays taken: the process is ending. Begun already with the list in this
    // thread's hands, the steps were cut short by this very signal: it ends at once.
    if (listHeld && !gUndoBegun.exchange(true)) {
        bool newerDone = true;
        for (const UndoStep* step = gNewest; step; step = step->older) {
            if (step->afterTheNewer && !newerDone) continue;
            int error = 0;
            newerDone = (CarryOutUndo(*step, &error) || error == ENOENT) && newerDone;
        }
        gUndoDone.store(true, std::memory_order_release);
    }
    EndAsKilledBy(signalNumber);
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
    handler.sa_handler = UndoThenEnd;
    // Another ending signal waits while the handler runs; the handler never returns.
    handler.sa_mask = SignalsOf(EndingSignalBits());
    sigaction(signalNumber, &handler, nullptr);
}

// A fork holds the list across it, so that the child's copy is whole and free of
// other threads' holds, which do not go on in the child. The steps armed so far stay
// the parent's: a child that a signal ends takes back only what it made itself.
thread_local uint64_t tBlockedForFork = 0;

void BeforeFork() {
    tBlockedForFork = BlockEndingSignals();
    if (tHoldDepth++ == 0) TakeList();
}

void AfterForkInParent() {
    if (--tHoldDepth == 0) GiveList();
    Unblock(tBlockedForFork);
}

void AfterForkInChild() {
    gNewest = nullptr;
    gEndingSignal.store(0);
    gUndoBegun.store(false);
    gUndoDone.store(false);
    AfterForkInParent();
}

// Registered as the library loads, before any thread can hold the list.
[[maybe_unused]] const int gForkHandlers = pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);

}  // namespace

void InstallUndoOnSignal() {
    if (gInstalled.exchange(true)) return;
    const uint64_t ending = EndingSignalBits();
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) {
        if (ending & BitOf(signalNumber)) InstallFor(signalNumber);
    }
    if (LeftToDefault(SIGXFSZ)) signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsBlocked::EndingSignalsBlocked() : mBlocked(BlockEndingSignals()) {}

EndingSignalsBlocked::~EndingSignalsBlocked() {
    Unblock(mBlocked);
}

// The signals are blocked first (the member) and open again last, so no handler runs
// on this thread while it has the list.
UndoHold::UndoHold() {
    if (tHoldDepth++ == 0) TakeList();
}

UndoHold::~UndoHold() {
    if (--tHoldDepth == 0) GiveList();
}

bool UndoHold::IsHeld() {
    return tHoldDepth > 0;
}

void ArmUndo(UndoStep& step) {
    if (step.armed) return;
    step.older = gNewest;
    step.newer = nullptr;
    if (gNewest) gNewest->newer = &step;
    gNewest = &step;
    step.armed = true;
}

void DisarmUndo(UndoStep& step) {
    if (!step.armed) return;
    if (step.newer) step.newer->older = step.older;
    if (step.older) step.older->newer = step.newer;
    if (gNewest == &step) gNewest = step.older;
    step.newer = step.older = nullptr;
    step.armed = false;
}

namespace {

// The folder holding `relative`'s last part, walked from `folder`, which it closes.
int OpenFolderFrom(int folder, const char* relative, const char** leaf) {
    const char* part = relative;
    for (const char* slash; folder >= 0 && (slash = std::strchr(part, '/')) != nullptr; part = slash + 1) {
        char name[256];
        const size_t length = size_t(slash - part);
        if (!IsPlainName(part, length)) {
            close(folder);
            errno = length > NAME_MAX ? ENAMETOOLONG : EINVAL;
            return -1;
        }
        std::memcpy(name, part, length);
        name[length] = '\0';
        const int child =
            gSystemCalls.openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, 0);
        // A link there is refused as no folder; said as the link it is.
        if (child < 0 && detail::IsLinkAt(folder, name)) errno = ELOOP;
        close(folder);
        folder = child;
    }
    if (folder >= 0 && !IsPlainName(part, std::strlen(part))) {
        close(folder);
        errno = std::strlen(part) > NAME_MAX ? ENAMETOOLONG : EINVAL;
        return -1;
    }
    if (leaf) *leaf = part;
    return folder;
}

}  // namespace

int OpenFolderOf(const char* trusted, const char* relative, const char** leaf) {
    if (!trusted || !*trusted || !relative) return -1;
    return OpenFolderFrom(gSystemCalls.open(trusted, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0), relative, leaf);
}

int OpenFolderOfAt(int folder, const char* relative, const char** leaf) {
    if (folder < 0 || !relative) {
        errno = EBADF;
        return -1;
    }
    // The caller's descriptor stays open: the walk starts from a second one.
    return OpenFolderFrom(gSystemCalls.fcntl(folder, F_DUPFD_CLOEXEC, 0), relative, leaf);
}

void CloseFolder(int folder) {
    if (folder >= 0) close(folder);
}

bool CarryOutUndo(const UndoStep& step, int* error) {
    const int savedErrno = errno;
    errno = 0;
    bool done = false;
    if (!step.relative) {
        done = step.kind == UndoStep::eRemoveFolder ? gSystemCalls.rmdir(step.trusted) == 0
               : step.kind == UndoStep::eRemoveFile ? gSystemCalls.unlink(step.trusted) == 0
                                                    : false;
    } else {
        const char* leaf = nullptr;
        const int folder = step.trusted ? OpenFolderOf(step.trusted, step.relative, &leaf)
                                        : OpenFolderOfAt(step.trustedFolder, step.relative, &leaf);
        if (folder >= 0) {
            switch (step.kind) {
                case UndoStep::eRemoveFile:
                    done = gSystemCalls.unlinkat(folder, step.aside ? step.aside : leaf, 0) == 0;
                    break;
                case UndoStep::eRemoveFolder:
                    done = gSystemCalls.unlinkat(folder, leaf, AT_REMOVEDIR) == 0;
                    break;
                case UndoStep::ePutBack:
                    done = step.aside && gSystemCalls.renameat(folder, step.aside, folder, leaf) == 0;
                    break;
            }
            close(folder);
        }
    }
    if (error) *error = done ? 0 : errno;
    errno = savedErrno;
    return done;
}

EntryKind ExamineAt(int folder, const char* name) {
    struct stat info;
    if (gSystemCalls.fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryKind::eMissing : EntryKind::eUnexamined;
    if (S_ISREG(info.st_mode)) return EntryKind::ePlainFile;
    return S_ISDIR(info.st_mode) ? EntryKind::eFolder : EntryKind::eOther;
}

bool MakeFolderAt(int folder, const char* name) {
    return gSystemCalls.mkdirat(folder, name, 0777) == 0;
}

bool EmptyFileAt(int folder, const char* name) {
    const int descriptor =
        gSystemCalls.openat(folder, name, O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    if (descriptor < 0) return false;
    return close(descriptor) == 0;
}

int CreateNewFileAt(int folder, const char* name) {
    return gSystemCalls.openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool WriteAllAndClose(int descriptor, const void* data, uint64_t size) {
    const char* next = static_cast<const char*>(data);
    bool whole = true;
    for (uint64_t written = 0; whole && written < size;) {
        const ssize_t done = gSystemCalls.write(descriptor, next + written, size - written);
        if (done < 0 && errno == EINTR) continue;
        whole = done > 0;
        if (whole) written += uint64_t(done);
    }
    return close(descriptor) == 0 && whole;
}

bool RemoveFileAt(int folder, const char* name) {
    return gSystemCalls.unlinkat(folder, name, 0) == 0;
}

}  // namespace vuvuvu::platform
