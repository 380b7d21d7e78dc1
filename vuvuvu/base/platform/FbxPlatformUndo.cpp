#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vuvuvu::platform {

namespace {

// The catchable signals whose default ends the process, in the order of the held
// bits: the one list of them.
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,  SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGPROF, SIGVTALRM};
constexpr int kEndingSignalCount = int(sizeof kEndingSignals / sizeof kEndingSignals[0]);
constexpr int kAllHeld = (1 << kEndingSignalCount) - 1;

sigset_t SignalsOf(int held) {
    sigset_t signals;
    sigemptyset(&signals);
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (held & (1 << i)) sigaddset(&signals, kEndingSignals[i]);
    }
    return signals;
}

// The newest armed step; the list changes only under the flag, taken inside a hold,
// so a handler that finds the flag taken waits for another thread's hold to end.
UndoStep* gNewest = nullptr;
std::atomic_flag gListBusy = ATOMIC_FLAG_INIT;
// A handler may rely on lock-free atomics only.
static_assert(std::atomic<bool>::is_always_lock_free);
std::atomic<bool> gInstalled{false};

// How deep the calling thread's holds are.
thread_local int tHoldDepth = 0;

void TakeList() {
    while (gListBusy.test_and_set(std::memory_order_acquire)) {
    }
}

void GiveList() {
    gListBusy.clear(std::memory_order_release);
}

bool IsPlainName(const char* name, size_t length) {
    return length > 0 && length < 256 && !(length == 1 && name[0] == '.') &&
           !(length == 2 && name[0] == '.' && name[1] == '.');
}

void UndoThenEnd(int signalNumber) {
    const int savedErrno = errno;
    TakeList();
    for (const UndoStep* step = gNewest; step; step = step->older) CarryOutUndo(*step);
    // The list stays taken: the process is ending.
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
    handler.sa_handler = UndoThenEnd;
    // A second signal during the undo waits: the first one ends the process.
    handler.sa_mask = SignalsOf(kAllHeld);
    sigaction(signalNumber, &handler, nullptr);
}

}  // namespace

void InstallUndoOnSignal() {
    if (gInstalled.exchange(true)) return;
    for (int signalNumber : kEndingSignals) InstallFor(signalNumber);
    if (LeftToDefault(SIGXFSZ)) signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsBlocked::EndingSignalsBlocked() : mBlocked(0) {
    const sigset_t signals = SignalsOf(kAllHeld);
    sigset_t before;
    if (pthread_sigmask(SIG_BLOCK, &signals, &before) != 0) return;
    for (int i = 0; i < kEndingSignalCount; ++i) {
        if (sigismember(&before, kEndingSignals[i]) != 1) mBlocked |= 1 << i;
    }
}

EndingSignalsBlocked::~EndingSignalsBlocked() {
    if (mBlocked == 0) return;
    const sigset_t signals = SignalsOf(mBlocked);
    pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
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

int OpenFolderOf(const char* trusted, const char* relative, const char** leaf) {
    if (!trusted || !*trusted || !relative) return -1;
    int folder = open(trusted, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const char* part = relative;
    for (const char* slash; folder >= 0 && (slash = std::strchr(part, '/')) != nullptr; part = slash + 1) {
        char name[256];
        const size_t length = size_t(slash - part);
        if (!IsPlainName(part, length)) {
            close(folder);
            return -1;
        }
        std::memcpy(name, part, length);
        name[length] = '\0';
        const int child = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        close(folder);
        folder = child;
    }
    if (folder >= 0 && !IsPlainName(part, std::strlen(part))) {
        close(folder);
        return -1;
    }
    if (leaf) *leaf = part;
    return folder;
}

void CloseFolder(int folder) {
    if (folder >= 0) close(folder);
}

bool CarryOutUndo(const UndoStep& step) {
    const int savedErrno = errno;
    bool done = false;
    if (!step.relative) {
        done = step.kind == UndoStep::eRemoveFolder ? rmdir(step.trusted) == 0
               : step.kind == UndoStep::eRemoveFile ? unlink(step.trusted) == 0
                                                    : false;
    } else {
        const char* leaf = nullptr;
        const int folder = OpenFolderOf(step.trusted, step.relative, &leaf);
        if (folder >= 0) {
            switch (step.kind) {
                case UndoStep::eRemoveFile:
                    done = unlinkat(folder, leaf, 0) == 0;
                    break;
                case UndoStep::eRemoveFolder:
                    done = unlinkat(folder, leaf, AT_REMOVEDIR) == 0;
                    break;
                case UndoStep::ePutBack:
                    done = step.aside && renameat(folder, step.aside, folder, leaf) == 0;
                    break;
            }
            close(folder);
        }
    }
    errno = savedErrno;
    return done;
}

EntryKind ExamineAt(int folder, const char* name) {
    struct stat info;
    if (fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? EntryKind::eMissing : EntryKind::eOther;
    if (S_ISREG(info.st_mode)) return info.st_nlink == 1 ? EntryKind::ePlainFile : EntryKind::eOther;
    return S_ISDIR(info.st_mode) ? EntryKind::eFolder : EntryKind::eOther;
}

bool MakeFolderAt(int folder, const char* name) {
    return mkdirat(folder, name, 0777) == 0;
}

int CreateNewFileAt(int folder, const char* name) {
    return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

bool WriteAllAndClose(int descriptor, const void* data, uint64_t size) {
    const char* next = static_cast<const char*>(data);
    bool whole = true;
    for (uint64_t written = 0; whole && written < size;) {
        const ssize_t done = write(descriptor, next + written, size - written);
        if (done < 0 && errno == EINTR) continue;
        whole = done > 0;
        if (whole) written += uint64_t(done);
    }
    return close(descriptor) == 0 && whole;
}

bool RemoveFileAt(int folder, const char* name) {
    return unlinkat(folder, name, 0) == 0;
}

}  // namespace vuvuvu::platform
