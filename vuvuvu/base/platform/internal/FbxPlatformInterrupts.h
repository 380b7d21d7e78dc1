#pragma once
// Files a program removes when a signal ends it: new files that must not outlive a
// stopped run. The signals are the catchable ones whose default ends the process:
// SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU,
// SIGVTALRM and SIGPROF. The paths sit in a fixed table, so the handler only reads
// memory and calls unlink; it allocates nothing.
//
// Process-wide: one table for the whole process. A slot is armed and disarmed by
// the thread that took it; the handler may run on any thread, and a slot it has
// begun to remove is neither disarmed nor taken again under it.

#include <cstddef>

namespace vuvuvu::platform {

inline constexpr int kInterruptSlots = 8;
// Room for a path and its closing NUL; the system takes no longer path.
inline constexpr size_t kInterruptPathBytes = 4096;

// For each of the signals: when the process leaves it to the system's default
// (neither ignored, as a shell does with SIGINT for background jobs, nor handled by
// the program), installs the handler that removes the armed paths in slot order,
// then ends the process as the signal would have (killed by it, so a shell shows
// 128 + its number). SIGXFSZ, when left to the default, is ignored from then on, so
// that a write past the file-size limit fails (EFBIG) instead of ending the process.
// Calls after the first do nothing.
void InstallInterruptRemoval();

// Takes the first free slot for a copy of the path; -1 when every slot is taken or
// the path is too long.
int ArmInterruptRemoval(const char* path);
// Gives the slot back; its path is no longer removed.
void DisarmInterruptRemoval(int slot);

// The signals wait for the calling thread until the release: for steps that must not
// be cut in two, such as creating a file and arming its slot. The answer names the
// signals this hold blocked (those blocked before stay so), for the release. A
// thread started meanwhile begins with them blocked (StartThread and StartTaskPool
// start every thread so); a thread with them open may still take one.
int HoldInterrupts();
void ReleaseInterrupts(int held);

}  // namespace vuvuvu::platform
