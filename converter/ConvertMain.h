#pragma once
// The program: reads the command line and TARVIK_MEMORY_LIMIT, measures the input,
// opens the run's memory line (every allocation of the run, the library's and its
// own, held to RunMemoryLimit), imports and extracts the scene, runs the writers, and answers the
// exit status, 0 or -1.
//
//     tarvik <file.fbx> [--uemodel] [--rootnomove]

#include <cstdint>

namespace tarvik {

struct ConversionContext;

struct CommandLine {
    const char* inputPath = nullptr;  // null when no argument was given
    bool ueModel = false;
    bool rootNoMove = false;
};

// TARVIK_MEMORY_LIMIT as read from `text` (null or empty: unset, bytes 0): a
// positive number of bytes, or of KiB, MiB or GiB with the suffix K, M or G, of at
// least the 32 MiB the program needs to convert; otherwise `fault` says why, after the variable's name.
struct MemoryLimitSetting {
    int64_t bytes = 0;
    const char* fault = nullptr;
};
MemoryLimitSetting ReadMemoryLimit(const char* text);

// Options are compared whole and case-sensitively; each unknown one prints its
// "Invalid Option [...]." line, and the lines of the options given follow, once
// each, in a fixed order.
CommandLine ReadCommandLine(int argc, const char* const* argv);

// How long a run waits for another holder of its input's lock before it fails.
inline constexpr int32_t kInputLockWaitMilliseconds = 5000;

// The four outputs take their names together once all are written, and the media
// the read extracted stand with them from that step on; a run that fails, or that a
// signal stops before its commit, leaves the earlier ones as they were. For that main
// starts the process as a program (vuvuvu::FbxStartProgram): a signal that ends it
// takes back what the run made, and a file past the size limit is a failed write.
// The run holds the lock of its input's name (FbxFileLock::TakeName: the lock file
// "<input>.lock", gone again at its end) from before its first look at the input to its
// end: another run on the name waits for it `lockWaitMilliseconds`, then fails with
// "Failed Convert <input>: another process holds the input's lock", having touched
// nothing, whatever file the name holds by then. It holds the lock of its media
// folder's name ("<folder>.lock") the same way, there or not, so runs on inputs that
// share one exclude each other ("... holds the lock of the media folder <folder>"); an
// input named as its own media folder ("scene.fbm") holds its own lock alone, and a
// read of it with media to extract beside it fails ("Failed Import <input>: <input>:
// the media folder's name is the input's own: nothing is extracted"). A first look at
// the input that the system refuses fails the run before anything else with "Failed
// Import <input>: <reason>" (a failing disk's "Input/output error").
// Something at a lock file's name that is no regular file (a link, even a broken one,
// a folder, a FIFO), or no lock file to be made there, fails the run before it reads:
// "Failed Convert <lock file>: <why>". The read opens the input by its name more than
// once, the folder part as the system resolves it: a run whose input is replaced
// meanwhile (saved over, removed) fails with "Failed Import <input>: the input was
// replaced or removed while the run read it", whether the read then failed or not,
// rather than keep or report a read of another file.
// Every new file's name is made unique by the system's random bytes: where the system
// gives none, the run fails before its recovery and read with "Failed Import <input>:
// the system gives no random bytes, which new files' names need: <reason>". A failure
// the system caused says its reason after the stage's words ("Failed Convert <output>:
// No space left on device").
int ConvertMain(int argc, const char* const* argv, int32_t lockWaitMilliseconds = kInputLockWaitMilliseconds);

}  // namespace tarvik
