#pragma once
// Undo on a signal: steps that take back what a run made on disk (a file made,
// removed; a folder made, removed while empty; a file set aside under a name beside
// it, put back over its own name), carried out, the newest first, when a signal ends
// the process. Every call here allocates nothing and uses only calls a signal handler
// may make, so a step is carried out with memory refused, and the handler carries out
// the armed ones.
//
// The ending signals are every one a program may catch whose default ends the
// process: SIGHUP, SIGINT, SIGQUIT, SIGABRT (std::terminate's, through abort),
// SIGUSR1, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
// SIGSTKFLT, SIGPWR, and SIGRTMIN to SIGRTMAX. Left out on purpose:
// - SIGKILL and SIGSTOP, which no handler sees;
// - SIGXFSZ, ignored instead (InstallUndoOnSignal);
// - the faults, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGSYS and SIGTRAP: raised by the
//   instruction a thread runs, they cannot wait for a hold (blocked, the system ends
//   the process at once); the sanitizers and debuggers take them to show the fault
//   where it happened; and memory that a fault went through, the list's among it, is
//   not to be trusted with removing files.
//
// Process-wide: one list of armed steps for the whole process, with no bound on its
// length (a step is the caller's own memory, linked in). Steps are armed and disarmed
// only inside an UndoHold, so that the making of a thing and the arming of its step
// are one step to the handler, on any thread. A fork waits for the holds of the other
// threads to end; the child starts with the list free and empty, as the steps armed
// before are the parent's to carry out.

#include <cstdint>

namespace vuvuvu::platform {

struct UndoStep {
    enum Kind : int32_t { eRemoveFile = 0, eRemoveFolder = 1, ePutBack = 2 };
    Kind kind = eRemoveFile;
    // The folder trusted as named, and below it "a/b/name", each part looked up without
    // following a link; null: the step is on `trusted` itself.
    const char* trusted = nullptr;
    const char* relative = nullptr;
    // ePutBack: the name, in the folder of `relative`'s last part, the file waits under;
    // eRemoveFile: when set, the file of that name there goes in place of `relative`'s
    // (a new file written under a name beside its own).
    const char* aside = nullptr;
    // Carried out by a signal only where every step armed after it was, or found
    // nothing to do: a run folder's mark, which must outlive all its folder holds, so
    // that a removal refused part way leaves a folder still known as a run's.
    bool afterTheNewer = false;
    // Where `trusted` is null, the trusted folder open (its descriptor held while the
    // step is armed): `relative` is looked up from it, whatever the length of its path.
    int trustedFolder = -1;
    // The list's own.
    UndoStep* newer = nullptr;
    UndoStep* older = nullptr;
    bool armed = false;
};

// For each ending signal the process leaves to the system's default (neither ignored,
// as a shell does with SIGINT for background jobs, nor handled by the program):
// installs the handler that carries out the armed steps, then ends the process as the
// signal would have (killed by it, so a shell shows 128 + its number). Ending signals
// that come meanwhile, on any thread, end it by the first one, the steps carried out
// once. SIGXFSZ, when left to the default, is ignored from then on, so that a write
// past the file-size limit fails (EFBIG) instead of ending the process. Calls after
// the first do nothing.
void InstallUndoOnSignal();

// While it lives, the ending signals wait for the calling thread (those it found
// blocked stay so). A thread started meanwhile begins with them blocked: StartThread
// and StartTaskPool start every thread so, so that the signals go to the program's
// own threads.
class EndingSignalsBlocked {
public:
    EndingSignalsBlocked();
    ~EndingSignalsBlocked();
    EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
    EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

private:
    uint64_t mBlocked;  // a bit for each signal this one blocked, at its number less one
};

// While a hold lives, the ending signals wait for the calling thread and the list of
// armed steps is that thread's: a handler on another thread waits for the hold's end
// before it walks the list. So steps that must not be cut in two (making a file and
// arming its step; renaming a set of files into place and letting go of what a run
// made with them) are one step to a signal. A handler or a fork may be waiting, so a
// hold makes system calls only: no allocation, no lock. Holds on one thread nest; the
// outermost one holds. SIGABRT alone cuts into a hold (abort unblocks it): the steps
// are then carried out as they stand.
class UndoHold {
public:
    UndoHold();
    ~UndoHold();
    UndoHold(const UndoHold&) = delete;
    UndoHold& operator=(const UndoHold&) = delete;

    // Whether the calling thread is inside a hold.
    static bool IsHeld();

private:
    EndingSignalsBlocked mBlocked;
};

// Inside a hold: from now on, until disarmed, the step is carried out when a signal
// ends the process; the step's texts and the step itself stay where they are
// meanwhile.
void ArmUndo(UndoStep& step);
void DisarmUndo(UndoStep& step);
// Carries out the step; whether it did (a missing file or a folder not empty: false),
// with the system's error in `error` when given (0 when it did).
bool CarryOutUndo(const UndoStep& step, int* error = nullptr);

// ---- the making that the steps take back, each at a folder opened below a trusted one
// Opens the folder that holds `relative`'s last part below `trusted` (its parts looked
// up without following a link); -1 when a part is not a plain name (errno EINVAL, or
// ENAMETOOLONG past 255 bytes) or not a folder (the system's errno). `leaf` is set to
// the last part, inside `relative`.
int OpenFolderOf(const char* trusted, const char* relative, const char** leaf);
// The same below the open folder `folder`, which stays the caller's.
int OpenFolderOfAt(int folder, const char* relative, const char** leaf);
void CloseFolder(int folder);
// The regular file `name` in the folder cut to no bytes, opened for writing without
// following a link or waiting, nothing made; false with errno.
bool EmptyFileAt(int folder, const char* name);
// A plain file is a regular file, whatever number of names it has; a symbolic link, a
// device or a FIFO is eOther; eUnexamined is a look the system refused (errno says why:
// a path too long, a folder the user may not search), which says nothing of the name.
enum class EntryKind { eMissing, ePlainFile, eFolder, eOther, eUnexamined };
EntryKind ExamineAt(int folder, const char* name);
bool MakeFolderAt(int folder, const char* name);
// A new file of the name, never an existing entry nor through a link; the descriptor
// or -1.
int CreateNewFileAt(int folder, const char* name);
// Writes the bytes whole, then closes the descriptor; false when a write or the close
// failed.
bool WriteAllAndClose(int descriptor, const void* data, uint64_t size);
bool RemoveFileAt(int folder, const char* name);

}  // namespace vuvuvu::platform
