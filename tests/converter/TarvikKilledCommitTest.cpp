// A run killed (SIGKILL, which nothing can catch) at each step of its commit (each
// rename, each flush to the disk, each removal, the list), or at each step from the
// making of its first new file or folder, the read's staged media included (each
// folder made, each write of a media file or an output), then the next run on the
// input: before reading anything it puts the folder back whole, all as it was before
// the killed run (the user's texture at its own name) or all as the killed run would
// have left it, with no run folder left; and a whole run then ends as an
// uninterrupted one does. Records of earlier builds' journals are recovered as they
// were. A second run started while a first is held at one of its steps waits for the
// input's lock, fails and touches nothing.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ConvertMain.h"
#include "tests/base/commit/FbxRecordIdentity.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/converter/TarvikRenameHook.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/legacy/FbxCommitJournal.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

// The steps, seen by the test: from the commit (its run folder's "old" made) or,
// counting from the first new file, once a file is made, each rename, flush, removal,
// naming and write this program makes is counted, and at the one of that number
// (from 1) the process kills itself before making it. Off (0) they are only counted;
// before that write nothing is counted.
namespace {
enum class CountFrom { eCommit, eFirstNewFile };
std::atomic<CountFrom> gCountFrom{CountFrom::eCommit};
std::atomic<bool> gCommitStarted{false};
std::atomic<int> gCommitSteps{0};
std::atomic<int> gKillAtCommitStep{0};
std::atomic<int> gRefuseRenames{0};  // every rename fails with this error

// Where a run is held (stopped by SIGSTOP, until the test lets it go on), once:
// before the read makes the media file skin.png (in the run's folder), before the
// making of the animation output's new file (its model written), at its commit, or
// before the opening of its input by name of the number gHoldAtInputOpen (from 1).
enum class HoldAt { eNone, eMediaMaking, eOutputMaking, eCommit, eInputOpen };
std::atomic<HoldAt> gHoldAt{HoldAt::eNone};
std::atomic<int> gHoldAtInputOpen{0};
std::atomic<int> gInputOpens{0};

void HoldIf(HoldAt at) {
    if (at == HoldAt::eNone || gHoldAt != at) return;
    gHoldAt = HoldAt::eNone;
    raise(SIGSTOP);
}

// A new file made at `path`, in the run's folder by its name there: the animation
// output's (its model written), or a media file's.
HoldAt MakingHold(const char* path) {
    if (std::strcmp(path, "skin.png") == 0) return HoldAt::eMediaMaking;
    return std::strcmp(path, "in.fbx.anm") == 0 ? HoldAt::eOutputMaking : HoldAt::eNone;
}

// An open of the input by its name, relative or whole, without making it: counted.
HoldAt OpeningHold(const char* path) {
    const char* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, "in.fbx") != 0) return HoldAt::eNone;
    return ++gInputOpens == gHoldAtInputOpen ? HoldAt::eInputOpen : HoldAt::eNone;
}

void CommitStep() {
    if (gCommitStarted && ++gCommitSteps == gKillAtCommitStep) raise(SIGKILL);
}

ssize_t CountedWriteAt(int descriptor, const void* data, size_t size, off_t offset) {
    CommitStep();
    return ssize_t(syscall(SYS_pwrite64, descriptor, data, size, offset));
}

// A flush, of a file or folder or of a file system's write-back, through the table of
// the commit's calls, which a child running the program in this process replaces.
int CountedFlush(int (*passOn)(int), int descriptor) {
    CommitStep();
    return passOn(descriptor);
}
}  // namespace

namespace {
int Renamed(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    if (const auto hook = tarvik::testing::gRenameHook.load()) hook(to);
    CommitStep();
    if (const int error = gRefuseRenames.load()) {
        errno = error;
        return -1;
    }
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
}  // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    return Renamed(fromFolder, from, toFolder, to, 0u);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    return Renamed(fromFolder, from, toFolder, to, flags);
}

// The locks of the names are no step of the run's making: a killed run's are taken
// over by the next whatever the step (FbxFileLock's tests), so they are not counted.
namespace {
bool IsALockFile(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    return length > 5 && std::strcmp(path + length - 5, ".lock") == 0;
}
}  // namespace

extern "C" int unlink(const char* path) noexcept {
    if (!IsALockFile(path)) CommitStep();
    return int(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int unlinkat(int folder, const char* path, int flags) noexcept {
    if (!IsALockFile(path)) CommitStep();
    return int(syscall(SYS_unlinkat, folder, path, flags));
}

// The run folder's "old", made first of its commit (by its name in the run's folder
// open): that starts the count from the commit where no journal's notes did.
void StartAtTheCommit(const char* path) {
    const size_t length = path ? std::strlen(path) : 0;
    if (!path ||
        (std::strcmp(path, "old") != 0 && (length <= 4 || std::strcmp(path + length - 4, "/old") != 0)))
        return;
    HoldIf(HoldAt::eCommit);
    if (gCountFrom == CountFrom::eCommit) gCommitStarted = true;
}

extern "C" int mkdir(const char* path, mode_t mode) {
    if (!gCommitStarted) StartAtTheCommit(path);
    CommitStep();
    return int(syscall(SYS_mkdirat, AT_FDCWD, path, mode));
}

extern "C" int mkdirat(int folder, const char* path, mode_t mode) {
    if (!gCommitStarted) StartAtTheCommit(path);
    CommitStep();
    return int(syscall(SYS_mkdirat, folder, path, mode));
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    CommitStep();
    return int(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

// A file's making (a new file's, the journal's) starts the count when counting from the
// first new file, journal or none.
int CountedOpen(int folder, const char* path, int flags, va_list rest) {
    mode_t mode = 0;
    const bool makes = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
    if (makes) mode = va_arg(rest, mode_t);
    HoldIf(makes ? MakingHold(path) : OpeningHold(path));
    // A lock file is made at its name, or with no name yet in the input's folder by its
    // path; the run's own files with no name are made in its run folder, by descriptor.
    const bool lockFile = IsALockFile(path) || (folder == AT_FDCWD && (flags & O_TMPFILE) == O_TMPFILE);
    if (makes && gCountFrom == CountFrom::eFirstNewFile && !lockFile) gCommitStarted = true;
    return int(syscall(SYS_openat, folder, path, flags, mode));
}

extern "C" int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = CountedOpen(AT_FDCWD, path, flags, rest);
    va_end(rest);
    return descriptor;
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = CountedOpen(AT_FDCWD, path, flags, rest);
    va_end(rest);
    return descriptor;
}

extern "C" int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = CountedOpen(folder, path, flags, rest);
    va_end(rest);
    return descriptor;
}

extern "C" int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const int descriptor = CountedOpen(folder, path, flags, rest);
    va_end(rest);
    return descriptor;
}

extern "C" ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    return CountedWriteAt(descriptor, data, size, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* data, size_t size, off_t offset) {
    return CountedWriteAt(descriptor, data, size, offset);
}

namespace tarvik::testing {
namespace killed_commit {

namespace fs = std::filesystem;
using Entries = std::map<std::string, std::string>;

// Every entry below the folder: a folder as such, a file by its bytes.
Entries EntriesBelow(const fs::path& folder) {
    return vuvuvu::testing_support::EntriesBelow(folder, vuvuvu::testing_support::BytesAsTheyAre);
}

struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> earlier;  // "" makes a folder
};

// The folder most cases start from: earlier outputs for the run to replace and a
// texture of the user's for its media to set aside.
const Case kEarlierOutputsAndTexture{"earlier outputs and a user's texture",
                                     {{"in.fbx.bin", "earlier bin"},
                                      {"in.fbx.anm", "earlier anm"},
                                      {"in.fbm", ""},
                                      {"in.fbm/skin.png", "mine"}}};

constexpr const char* kWithMedia = "converter7_media_7500.fbx";
constexpr const char* kWithoutMedia = "converter7_7400.fbx";

void Lay(const vuvuvu::testing_support::TempFolder& folder, const char* input, const Case& c) {
    fs::copy_file(vuvuvu::testing::FixturePath(input), folder.Path() / "in.fbx");
    for (const auto& [name, bytes] : c.earlier) {
        if (bytes.empty()) {
            fs::create_directory(folder.Path() / name);
        } else {
            folder.Write(name, bytes);
        }
    }
}

// The system a run meets: as it is; without /proc, where no unnamed file can be
// named; or with its media folder on a file system of its own (a mount), as the run
// is told.
enum class System { eAsItIs, eWithoutProc, eMediaFolderMounted };

// tarvik's main in a child in the folder, killed at that step of its commit (0: at
// none) or held where asked, with TARVIK_MEMORY_LIMIT set when given, its console to
// the file `console` names when given. A child that
// runs whole exits with the count of its commit's steps.
pid_t StartRun(const fs::path& folder, int step, CountFrom from, const char* memoryLimit = nullptr,
               HoldAt hold = HoldAt::eNone, System system = System::eAsItIs, int inputOpen = 0,
               const char* console = nullptr) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        const int out = console ? open(console, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600) : devNull;
        dup2(out, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (memoryLimit) setenv(kMemoryLimitVariable, memoryLimit, 1);
        gCountFrom = from;
        gCommitStarted = false;
        gCommitSteps = 0;
        gKillAtCommitStep = step;
        gHoldAt = hold;
        gHoldAtInputOpen = inputOpen;
        gInputOpens = 0;
        // The reader opens its input through the C library's streams.
        gOnStreamOpenForReading = [](const char* path) { HoldIf(OpeningHold(path)); };
        std::optional<vuvuvu::testing_support::WithoutOpenFilesShown> withoutProc;
        if (system == System::eWithoutProc) withoutProc.emplace();
        std::optional<vuvuvu::testing_support::MountedFolder> mounted;
        if (system == System::eMediaFolderMounted) mounted.emplace("in.fbm");
        // As the program's start does: a signal that ends it takes back what it made.
        vuvuvu::platform::InstallUndoOnSignal();
        using vuvuvu::platform::SystemCalls;
        const vuvuvu::testing_support::SystemCallStandIn<&SystemCalls::fsync> flushes(CountedFlush);
        const vuvuvu::testing_support::SystemCallStandIn<&SystemCalls::syncfs> writeBacks(CountedFlush);
        const char* arguments[] = {"tarvik", "in.fbx"};
        const int status = ConvertMain(2, arguments);
        _exit(status == 0 ? gCommitSteps.load() : 255);
    }
    return child;
}

// The same, to its end: the status waitpid reports.
int RunKilledAt(const fs::path& folder, int step, CountFrom from, const char* memoryLimit = nullptr,
                System system = System::eAsItIs) {
    const pid_t child = StartRun(folder, step, from, memoryLimit, HoldAt::eNone, system);
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

// The next run, stopped right after its first step by a memory limit it refuses:
// the folder as the recovery leaves it.
void RecoverOnly(const fs::path& folder) {
    const int status = RunKilledAt(folder, 0, CountFrom::eCommit, "1");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
}

// The run killed at each of its steps counted from `from`, in a folder laid out as
// the case says, then recovered.
void CheckEveryKill(const char* input, CountFrom from, const Case& c, System system = System::eAsItIs) {
    Entries before;
    Entries after;
    int steps = 0;
    {
        const vuvuvu::testing_support::TempFolder whole;
        Lay(whole, input, c);
        before = EntriesBelow(whole.Path());
        const int status = RunKilledAt(whole.Path(), 0, from, nullptr, system);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
        steps = WEXITSTATUS(status);
        after = EntriesBelow(whole.Path());
    }
    ASSERT_GT(steps, 4);
    ASSERT_NE(before, after);
    bool forward = false;
    for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step) + " of " + std::to_string(steps));
        const vuvuvu::testing_support::TempFolder folder;
        Lay(folder, input, c);
        const int status = RunKilledAt(folder.Path(), step, from, nullptr, system);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        RecoverOnly(folder.Path());
        const Entries recovered = EntriesBelow(folder.Path());
        // Once the commit stands, every later kill finds it standing.
        if (forward) {
            EXPECT_EQ(recovered, after);
        } else if (recovered != before) {
            EXPECT_EQ(recovered, after);
            forward = true;
        }
        // A whole run from there, once either way (each takes a second or so).
        if (step == 1 || step == steps) {
            const ProgramRun next = RunTarvik(folder.Path(), {"in.fbx"});
            EXPECT_EQ(next.status, 0) << next.errors;
            EXPECT_EQ(EntriesBelow(folder.Path()), after);
        }
    }
    EXPECT_TRUE(forward) << "no kill came after the commit point";
}

TEST(TarvikKilledCommit, TheNextRunPutsTheFolderBackWhole) {
    const Case cases[] = {
        {"earlier outputs and a user's texture",
         {{"in.fbx.bin", "earlier bin"},
          {"in.fbx.bin.txt", "earlier bin.txt"},
          {"in.fbx.anm", "earlier anm"},
          {"in.fbx.anm.txt", "earlier anm.txt"},
          {"in.fbm", ""},
          {"in.fbm/skin.png", "mine"}}},
        {"a user's texture, no earlier outputs", {{"in.fbm", ""}, {"in.fbm/skin.png", "mine"}}},
        {"earlier outputs, no media folder", {{"in.fbx.bin", "earlier bin"}, {"in.fbx.anm", "earlier anm"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckEveryKill(kWithMedia, CountFrom::eCommit, c);
    }
}

// Killed while its new files are made and written, before the commit: the next run
// finds every one of them in the journal, named or not yet, and leaves the folder as
// it was.
TEST(TarvikKilledCommit, TheNextRunRemovesTheNewFilesOfARunKilledBeforeItsCommit) {
    const Case cases[] = {
        {"earlier outputs", {{"in.fbx.bin", "earlier bin"}, {"in.fbx.anm", "earlier anm"}}},
        {"no earlier outputs", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckEveryKill(kWithoutMedia, CountFrom::eFirstNewFile, c);
    }
}

// Killed at any step from the read's first media folder or file on (each media file
// noted by a unique name, made under it and written, the user's texture noted and set
// aside, each then named) to the end of the commit: the next run gives the user's texture its name
// again, or finds the run's set whole, and leaves no media, folder or temporary of a
// run that did not stand. A media folder of the user's stays, even empty.
TEST(TarvikKilledCommit, TheNextRunPutsRightARunKilledWhileItsReadMadeMedia) {
    const Case cases[] = {
        {"a user's texture", {{"in.fbm", ""}, {"in.fbm/skin.png", "mine"}}},
        kEarlierOutputsAndTexture,
        {"a user's empty media folder", {{"in.fbm", ""}}},
        {"no media folder", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CheckEveryKill(kWithMedia, CountFrom::eFirstNewFile, c);
    }
}

// The same without /proc, where no unnamed file can be named: every new file, output
// or media, waits under a unique name noted before it is made, which the recovery
// removes, so a kill while one waits there leaves nothing either.
TEST(TarvikKilledCommit, WithoutProcTheNextRunPutsRightARunKilledAnywhere) {
    CheckEveryKill(kWithMedia, CountFrom::eFirstNewFile, kEarlierOutputsAndTexture, System::eWithoutProc);
}

// The same with the media folder a file system of its own (a mount), whose media are
// staged in a run folder inside it: the next run, which looks there too, finishes or
// removes that one with the run's own, whatever it takes the media folder for.
TEST(TarvikKilledCommit, WithTheMediaFolderMountedTheNextRunPutsRightARunKilledAnywhere) {
    CheckEveryKill(kWithMedia, CountFrom::eFirstNewFile, kEarlierOutputsAndTexture,
                   System::eMediaFolderMounted);
}

// The names alone, for a message.
std::string NamesOf(const Entries& entries) {
    std::string names;
    for (const auto& [name, bytes] : entries) names += name + (bytes == "folder" ? "/ " : " ");
    return names;
}

// A run stopped where the test asked, ended with the scope if the test did not let it
// go on.
struct HeldRun {
    pid_t child = -1;
    ~HeldRun() {
        if (child <= 0) return;
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    // Lets it go on; the status waitpid reports at its end.
    int Finish() {
        kill(child, SIGCONT);
        int status = -1;
        waitpid(child, &status, 0);
        child = -1;
        return status;
    }
};

// tarvik's main on the input in a child in the folder, waiting `lockWaitMilliseconds`
// for the input's lock, every rename failing with `refuseRenames` when not 0: its exit
// status and console lines.
ProgramRun RunMainInChild(const fs::path& folder, int32_t lockWaitMilliseconds, int refuseRenames = 0,
                          const char* input = "in.fbx") {
    return RunInChild([&] {
        if (chdir(folder.c_str()) != 0) _exit(127);
        gRefuseRenames = refuseRenames;
        const char* arguments[] = {"tarvik", input};
        _exit(ConvertMain(2, arguments, lockWaitMilliseconds) & 0xff);
    });
}

// A second run started while the first is held inside its media extraction, its
// outputs or its commit: it waits a bounded time for
// the input's lock, says so, fails and touches nothing; the first then ends whole,
// and the folder holds its set.
TEST(TarvikKilledCommit, ASecondRunDuringTheFirstFailsAndTouchesNothing) {
    Entries after;
    {
        const vuvuvu::testing_support::TempFolder whole;
        Lay(whole, kWithMedia, kEarlierOutputsAndTexture);
        const int status = RunKilledAt(whole.Path(), 0, CountFrom::eCommit);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
        after = EntriesBelow(whole.Path());
    }
    const std::pair<const char*, HoldAt> holds[] = {{"making a media file", HoldAt::eMediaMaking},
                                                    {"at an output's making", HoldAt::eOutputMaking},
                                                    {"at its commit", HoldAt::eCommit}};
    for (const auto& [label, hold] : holds) {
        SCOPED_TRACE(std::string("the first held ") + label);
        const vuvuvu::testing_support::TempFolder folder;
        Lay(folder, kWithMedia, kEarlierOutputsAndTexture);
        HeldRun first;
        first.child = StartRun(folder.Path(), 0, CountFrom::eCommit, nullptr, hold);
        int status = -1;
        ASSERT_EQ(waitpid(first.child, &status, WUNTRACED), first.child);
        ASSERT_TRUE(WIFSTOPPED(status)) << status;
        const Entries held = EntriesBelow(folder.Path());
        const ProgramRun second = RunMainInChild(folder.Path(), 100);
        EXPECT_EQ(second.status, 255);
        EXPECT_EQ(second.lines,
                  std::vector<std::string>{"Failed Convert in.fbx: another process holds the input's lock"});
        EXPECT_EQ(EntriesBelow(folder.Path()), held);
        status = first.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
        EXPECT_EQ(EntriesBelow(folder.Path()), after);
    }
}

// A record that is not the user's own (another user's, planted in a shared folder, or
// one anyone may write) is left as it is: the run says so once on standard error,
// converts without a journal and touches nothing the record names.
TEST(TarvikKilledCommit, ARecordNotTheUsersOwnIsLeftAlone) {
    struct Case {
        const char* label;
        fs::perms mode;
        bool otherOwner;
        const char* why;
    };
    const Case cases[] = {
        {"writable by anyone", fs::perms(0666), false, "other users may write to it"},
        {"another user's", fs::perms(0600), true, "it is owned by another user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.otherOwner && geteuid() != 0) continue;  // only the superuser gives a file away
        const vuvuvu::testing_support::TempFolder folder;
        Lay(folder, kWithMedia, {"", {{"in.fbm", ""}, {"in.fbm/mine.png", "mine"}}});
        const fs::path journal = folder.Path() / "in.fbx.journal";
        const std::string record =
            "vuvuvu commit journal 2\nstate 0\nM in.fbm/mine.png " +
            vuvuvu::testing_support::RecordIdentityOf(folder.Path() / "in.fbm/mine.png") + "\nend\n";
        folder.Write("in.fbx.journal", record);
        fs::permissions(journal, c.mode);
        if (c.otherOwner) {
            ASSERT_EQ(chown(journal.c_str(), 65534, 65534), 0);
        }
        const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"});
        EXPECT_EQ(run.status, 0) << run.errors;
        const std::string said =
            "tarvik: ignored in.fbx.journal: " + std::string(c.why) + "; converting without a journal\n";
        EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(said), run.errors.rfind("tarvik: ignored")) << run.errors;
        const Entries after = EntriesBelow(folder.Path());
        EXPECT_EQ(after.at("in.fbm/mine.png"), "mine");
        EXPECT_EQ(after.at("in.fbx.journal"), record);
        EXPECT_EQ(after.count("in.fbx.bin"), 1u);
    }
}

// An input whose name and its media folder's share the run folders' pattern (their
// first 240 bytes, all a run folder's name holds of them): each recovers the entries
// at it, and each line said of one is said once a run.
TEST(TarvikKilledCommit, AnEntryAtAPatternTwoStemsShareIsSaidOnce) {
    const vuvuvu::testing_support::TempFolder folder;
    const std::string input = std::string(240, 'n') + ".fbx";
    fs::copy_file(vuvuvu::testing::FixturePath(kWithoutMedia), folder.Path() / input);
    const std::string entry = "." + std::string(240, 'n') + ".tarvik-Ab12Cd";
    folder.Write(entry, "not a run's");
    const ProgramRun run = RunTarvik(folder.Path(), {input});
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::string said = entry + " left as it is: not a folder";
    EXPECT_NE(run.errors.find(said), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find(said), run.errors.rfind(said)) << run.errors;
}

// A step of the recovery the system refuses (the media folder read-only, say) is not
// reported as done: the record stays, the run names the entry and the reason, exits
// -1 and converts nothing over it; a run that may take the step puts the user's
// texture back.
TEST(TarvikKilledCommit, ARefusedRecoveryStepFailsTheRun) {
    const vuvuvu::testing_support::TempFolder folder;
    Lay(folder, kWithMedia, {"", {{"in.fbm", ""}, {"in.fbm/skin.png.Ab12Cd", "mine"}}});
    folder.Write("in.fbx.journal",
                 "vuvuvu commit journal 2\nstate 0\nA in.fbm/skin.png skin.png.Ab12Cd " +
                     vuvuvu::testing_support::RecordIdentityOf(folder.Path() / "in.fbm/skin.png.Ab12Cd") +
                     "\nend\n");
    fs::permissions(folder.Path() / "in.fbx.journal", fs::perms(0600));
    const Entries before = EntriesBelow(folder.Path());
    const ProgramRun run = RunMainInChild(folder.Path(), kInputLockWaitMilliseconds, EROFS);
    EXPECT_EQ(run.status, kTarvikFailed);
    const std::string said =
        "Failed Import in.fbx: in.fbx.journal kept: could not put back in.fbm/skin.png: Read-only file "
        "system";
    EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), said), run.lines.end())
        << (run.lines.empty() ? std::string("no line") : run.lines.back());
    EXPECT_EQ(EntriesBelow(folder.Path()), before);

    RecoverOnly(folder.Path());
    EXPECT_EQ(EntriesBelow(folder.Path()),
              (Entries{{"in.fbx", before.at("in.fbx")}, {"in.fbm", "folder"}, {"in.fbm/skin.png", "mine"}}));
}

// The first run held at `hold` in a folder laid out as the case says; the folder as a
// whole run leaves it, for when the first goes on.
struct HeldFirstRun {
    vuvuvu::testing_support::TempFolder folder;
    HeldRun first;
    Entries after;
    bool Start(const char* input, const Case& layout, HoldAt hold, int inputOpen = 0,
               const char* console = nullptr, System system = System::eAsItIs) {
        // A whole run's folder, once for each input and layout.
        static std::map<std::string, Entries> wholeRuns;
        const std::string key = std::string(input) + "|" + layout.label + "|" + std::to_string(int(system));
        if (wholeRuns.count(key) == 0) {
            const vuvuvu::testing_support::TempFolder whole;
            Lay(whole, input, layout);
            const int status = RunKilledAt(whole.Path(), 0, CountFrom::eCommit, nullptr, system);
            if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return false;
            wholeRuns[key] = EntriesBelow(whole.Path());
        }
        after = wholeRuns[key];
        Lay(folder, input, layout);
        first.child =
            StartRun(folder.Path(), 0, CountFrom::eCommit, nullptr, hold, system, inputOpen, console);
        int status = -1;
        if (waitpid(first.child, &status, WUNTRACED) != first.child) return false;
        // Ended without coming to the hold: nothing left to stop.
        if (!WIFSTOPPED(status)) first.child = -1;
        return WIFSTOPPED(status);
    }
};

// The input saved while a run on it is live (a new file renamed over its name, as
// editors save): a second run, on the new file, waits for the lock of the input's
// name, says so, fails and touches nothing. The first then ends whole when its read
// was done before the save; held inside its read (making a media file), it fails,
// the folder as it was.
TEST(TarvikKilledCommit, ARunOnTheInputSavedOverDuringTheFirstFails) {
    struct HoldCase {
        const char* label;
        const char* input;
        HoldAt hold;
        bool read;  // the first's read done at the hold
    };
    const HoldCase cases[] = {
        {"no media, held at an output's making", kWithoutMedia, HoldAt::eOutputMaking, true},
        {"no media, held at its commit", kWithoutMedia, HoldAt::eCommit, true},
        {"media, held making a media file", kWithMedia, HoldAt::eMediaMaking, false},
    };
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.label);
        HeldFirstRun run;
        ASSERT_TRUE(run.Start(c.input, {"earlier outputs", {{"in.fbx.bin", "earlier bin"}}}, c.hold));
        const fs::path input = run.folder.Path() / "in.fbx";
        fs::copy_file(input, run.folder.Path() / "saved.fbx");
        fs::rename(run.folder.Path() / "saved.fbx", input);
        const Entries held = EntriesBelow(run.folder.Path());
        const ProgramRun second = RunMainInChild(run.folder.Path(), 100);
        EXPECT_EQ(second.status, kTarvikFailed);
        EXPECT_EQ(second.lines,
                  std::vector<std::string>{"Failed Convert in.fbx: another process holds the input's lock"});
        EXPECT_EQ(EntriesBelow(run.folder.Path()), held);
        const int status = run.first.Finish();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status) != 255, c.read);
        const Entries laid{{"in.fbx", held.at("in.fbx")}, {"in.fbx.bin", "earlier bin"}};
        EXPECT_EQ(EntriesBelow(run.folder.Path()), c.read ? run.after : laid);
    }
}

// Whether the path is a run folder's or lies in one, beside the input or in the media
// folder.
bool InARunFolder(const std::string& path) {
    return path.starts_with(".in.fbx.tarvik-") || path.starts_with("in.fbm/.in.fbx.tarvik-");
}

// The user saves the texture the run is extracting (a new file renamed onto its name,
// as an image editor saves) while the run reads: whether the run then fails (a folder
// at an output's name), is ended by a signal, or is killed and the next run recovers,
// the user's file is whole at its name and no run folder is left. With the media folder
// a mount, its media are staged in a run folder of their own inside it; a whole run
// leaves none either.
TEST(TarvikKilledCommit, AUsersMediaSaveDuringARunStaysHoweverTheRunEnds) {
    enum class End { eFailure, eSignal, eKill, eWhole };
    for (const System system : {System::eAsItIs, System::eMediaFolderMounted})
        for (const End end : {End::eFailure, End::eSignal, End::eKill, End::eWhole}) {
            if (system == System::eAsItIs && end == End::eWhole) continue;
            SCOPED_TRACE(system == System::eAsItIs ? "one file system" : "the media folder mounted");
            SCOPED_TRACE(end == End::eFailure  ? "a failure"
                         : end == End::eSignal ? "a signal"
                         : end == End::eKill   ? "a kill"
                                               : "a whole run");
            HeldFirstRun run;
            ASSERT_TRUE(
                run.Start(kWithMedia, kEarlierOutputsAndTexture, HoldAt::eMediaMaking, 0, nullptr, system));
            run.folder.Write("in.fbm/skin.png.saving", "saved by the user");
            fs::rename(run.folder.Path() / "in.fbm/skin.png.saving", run.folder.Path() / "in.fbm/skin.png");
            if (end == End::eFailure) fs::create_directory(run.folder.Path() / "in.fbx.bin.txt");
            if (end == End::eSignal) kill(run.first.child, SIGTERM);
            if (end == End::eKill) kill(run.first.child, SIGKILL);
            Entries expected = EntriesBelow(run.folder.Path());
            bool stagedInTheMediaFolder = false;
            for (const auto& [name, bytes] : expected)
                stagedInTheMediaFolder =
                    stagedInTheMediaFolder || (InARunFolder(name) && name.starts_with("in.fbm/"));
            EXPECT_EQ(stagedInTheMediaFolder, system == System::eMediaFolderMounted);
            for (const char* lock : {"in.fbx.lock", "in.fbm.lock"}) expected.erase(lock);
            for (auto entry = expected.begin(); entry != expected.end();)
                entry = InARunFolder(entry->first) ? expected.erase(entry) : std::next(entry);
            const int status = run.first.Finish();
            if (end == End::eWhole) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
                EXPECT_EQ(EntriesBelow(run.folder.Path()), run.after);
                for (const auto& [name, bytes] : run.after) EXPECT_FALSE(InARunFolder(name)) << name;
                EXPECT_EQ(run.after.at("in.fbm/skin.png"), "skin");
                continue;
            }
            if (end == End::eFailure) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
            } else {
                EXPECT_TRUE(WIFSIGNALED(status) &&
                            WTERMSIG(status) == (end == End::eKill ? SIGKILL : SIGTERM))
                    << status;
            }
            if (end == End::eKill) RecoverOnly(run.folder.Path());
            EXPECT_EQ(EntriesBelow(run.folder.Path()), expected);
            EXPECT_EQ(expected.at("in.fbm/skin.png"), "saved by the user");
        }
}

// A file the user makes at a media name in the moment between the commit's setting
// aside of the earlier file and the naming of the run's: it stays, the run's file is
// kept in the run folder, both names are said, and the run fails.
TEST(TarvikKilledCommit, AMediaFileMadeAtItsNameInTheCommitStays) {
    const vuvuvu::testing_support::TempFolder folder;
    Lay(folder, kWithMedia, kEarlierOutputsAndTexture);
    // Another file of this program counts renames through the same hook from its start.
    const auto earlierHook = tarvik::testing::gRenameHook.load();
    tarvik::testing::gRenameHook = [](const char* to) {
        if (std::strcmp(to, "in.fbm/skin.png") != 0) return;
        const int made =
            int(syscall(SYS_openat, AT_FDCWD, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        syscall(SYS_write, made, "made meanwhile", 14);
        close(made);
    };
    const ProgramRun run = RunMainInChild(folder.Path(), kInputLockWaitMilliseconds);
    tarvik::testing::gRenameHook = earlierHook;
    EXPECT_EQ(run.status, kTarvikFailed);
    ASSERT_FALSE(run.lines.empty());
    const std::string& last = run.lines.back();
    EXPECT_TRUE(
        last.starts_with("Failed Convert in.fbx: in.fbm/skin.png was made meanwhile and "
                         "stays; the run's file stays as .in.fbx.tarvik-"))
        << last;
    const Entries after = EntriesBelow(folder.Path());
    EXPECT_EQ(after.at("in.fbm/skin.png"), "made meanwhile");
    const size_t kept = last.rfind(' ') + 1;
    EXPECT_EQ(after.at(last.substr(kept)), "skin");
}

// The input saved over (a new file, another scene, renamed onto its name) while a run
// is held before any of its opens of the input by name, from its own first look at
// the file to the read's last: a second run on the input, and one on another input of
// the same media folder not made yet, wait for the locks of the names, say so, fail
// and touch nothing. The first then reads the new file whole when the save came
// before its first look; otherwise it fails saying so, the folder as it was.
TEST(TarvikKilledCommit, TheInputSavedOverAtAnyOpenIsReadWholeOrFailsTheRun) {
    const Case layout{"earlier outputs", {{"in.fbx.bin", "earlier bin"}, {"in.fbx.anm", "earlier anm"}}};
    Entries savedWhole;
    {
        const vuvuvu::testing_support::TempFolder whole;
        Lay(whole, kWithoutMedia, layout);
        const int status = RunKilledAt(whole.Path(), 0, CountFrom::eCommit);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
        savedWhole = EntriesBelow(whole.Path());
    }
    const vuvuvu::testing_support::TempFolder consoles;
    const std::string console = consoles.File("console");
    int held = 0;
    for (int open = 1;; ++open) {
        SCOPED_TRACE("held before the input's open " + std::to_string(open));
        HeldFirstRun run;
        if (!run.Start(kWithMedia, layout, HoldAt::eInputOpen, open, console.c_str())) break;
        ++held;
        const fs::path input = run.folder.Path() / "in.fbx";
        fs::copy_file(vuvuvu::testing::FixturePath(kWithoutMedia), run.folder.Path() / "saved.fbx");
        fs::rename(run.folder.Path() / "saved.fbx", input);
        fs::copy_file(input, run.folder.Path() / "in.bak");
        Entries before = EntriesBelow(run.folder.Path());
        const ProgramRun second = RunMainInChild(run.folder.Path(), 100);
        EXPECT_EQ(second.lines,
                  std::vector<std::string>{"Failed Convert in.fbx: another process holds the input's lock"});
        const ProgramRun sharing = RunMainInChild(run.folder.Path(), 100, 0, "in.bak");
        EXPECT_EQ(sharing.lines,
                  std::vector<std::string>{
                      "Failed Convert in.bak: another process holds the lock of the media folder in.fbm"});
        EXPECT_EQ(second.status, kTarvikFailed);
        EXPECT_EQ(sharing.status, kTarvikFailed);
        EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
        fs::remove(run.folder.Path() / "in.bak");
        for (const char* gone : {"in.bak", "in.fbx.lock", "in.fbm.lock"}) EXPECT_EQ(before.erase(gone), 1u);
        const int status = run.first.Finish();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const std::vector<unsigned char> printed = vuvuvu::testing::ReadWholeFile(console);
        const std::string lines(printed.begin(), printed.end());
        if (open == 1) {
            EXPECT_NE(WEXITSTATUS(status), 255) << lines;
            EXPECT_EQ(EntriesBelow(run.folder.Path()), savedWhole);
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 255);
            EXPECT_TRUE(lines.ends_with(
                "\nFailed Import in.fbx: the input was replaced or removed while the run read it\n"))
                << lines;
            EXPECT_EQ(EntriesBelow(run.folder.Path()), before);
        }
    }
    // Its own look, the read's probes and its open.
    EXPECT_GE(held, 3);
}

// Inputs whose media folder is one ("in.FBX" and "in.bak" write in.fbm/ as "in.fbx"
// does): a run on one while a run on another is held making its media waits for the media folder's lock, says
// so, fails and touches nothing, whether the first found the folder there or made it.
TEST(TarvikKilledCommit, RunsThatShareAMediaFolderExcludeEachOther) {
    const std::pair<Case, const char*> cases[] = {
        {{"a user's texture", {{"in.fbm", ""}, {"in.fbm/skin.png", "mine"}}}, "in.FBX"},
        {{"no media folder", {}}, "in.bak"},
    };
    for (const auto& [layout, other] : cases) {
        SCOPED_TRACE(std::string(layout.label) + ", then " + other);
        HeldFirstRun run;
        ASSERT_TRUE(run.Start(kWithMedia, layout, HoldAt::eMediaMaking));
        fs::copy_file(run.folder.Path() / "in.fbx", run.folder.Path() / other);
        const Entries held = EntriesBelow(run.folder.Path());
        const ProgramRun second = RunMainInChild(run.folder.Path(), 100, 0, other);
        EXPECT_EQ(second.status, kTarvikFailed);
        EXPECT_EQ(second.lines,
                  std::vector<std::string>{std::string("Failed Convert ") + other +
                                           ": another process holds the lock of the media folder in.fbm"});
        EXPECT_EQ(EntriesBelow(run.folder.Path()), held);
        const int status = run.first.Finish();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 255) << status;
        Entries after = run.after;
        after[other] = after.at("in.fbx");
        EXPECT_EQ(EntriesBelow(run.folder.Path()), after);
    }
}

// A record the run cannot take as it is, each said once on standard error, never
// dropped unread:
// - one of an earlier build's forms (killed before an upgrade) is recovered by its own
//   rules: the user's texture back at its name;
// - a damaged one is kept under a name that says so, with the set-aside file it lists,
//   and the run converts;
// - one of which nothing is found on the folder's own device is finished, what it
//   could not put back said, and the run converts;
// - a file the user made since at a name the recovery would put theirs back to stays,
//   and both names are said.
TEST(TarvikKilledCommit, ARecordTheRunCannotTakeAsItIsIsSaid) {
    struct Case {
        const char* label;
        std::function<std::string(const vuvuvu::testing_support::TempFolder&)> record;
        std::vector<std::string> said;  // each once on standard error
        Entries changed;                // after the recovery alone; "" for gone
    };
    const auto id = [](const vuvuvu::testing_support::TempFolder& f, const char* name) {
        return vuvuvu::testing_support::RecordIdentityOf(f.Path() / name);
    };
    const auto withoutBirth = [&](const vuvuvu::testing_support::TempFolder& f, const char* name) {
        const std::string identity = id(f, name);
        return identity.substr(0, identity.rfind(' '));
    };
    const Case cases[] = {
        {"the second form",
         [&](const vuvuvu::testing_support::TempFolder& f) {
             return "vuvuvu commit journal 2\nstate 0\nA in.fbm/skin.png skin.png.Ab12Cd " +
                    id(f, "in.fbm/skin.png.Ab12Cd") + "\nend\n";
         },
         {},
         {{"in.fbm/skin.png", "mine"}, {"in.fbm/skin.png.Ab12Cd", ""}}},
        {"the first form",
         [&](const vuvuvu::testing_support::TempFolder& f) {
             return "vuvuvu commit journal 1\nstate 0\nA in.fbm/skin.png skin.png.Ab12Cd " +
                    withoutBirth(f, "in.fbm/skin.png.Ab12Cd") + "\nend\n";
         },
         {},
         {{"in.fbm/skin.png", "mine"}, {"in.fbm/skin.png.Ab12Cd", ""}}},
        {"a damaged record",
         [&](const vuvuvu::testing_support::TempFolder& f) {
             return vuvuvu::testing_support::SealedRecord("A in.fbm/skin.png skin.png.Ab12Cd " +
                                                              id(f, "in.fbm/skin.png.Ab12Cd") +
                                                              "\nM ../in.fbx " + id(f, "in.fbx") + "\n",
                                                          3);
         },
         {"tarvik: in.fbx.journal is a damaged commit journal: kept as in.fbx.journal.damaged.",
          "; it lists files set aside that are still there: in.fbm/skin.png as in.fbm/skin.png.Ab12Cd\n"},
         {{"in.fbx.journal", ""}}},
        {"nothing found on the folder's device",
         [&](const vuvuvu::testing_support::TempFolder& f) {
             // The set-aside texture's number, the file gone since.
             const std::string record = vuvuvu::testing_support::SealedRecord(
                 "A in.fbm/skin.png skin.png.Ab12Cd " + id(f, "in.fbm/skin.png.Ab12Cd") + "\n", 3);
             fs::remove(f.Path() / "in.fbm/skin.png.Ab12Cd");
             return record;
         },
         {"tarvik: in.fbx.journal: could not put back in.fbm/skin.png: it is found nowhere\n"},
         {{"in.fbm/skin.png.Ab12Cd", ""}}},
        {"a file made since at the name",
         [&](const vuvuvu::testing_support::TempFolder& f) {
             f.Write("in.fbm/skin.png", "made since");
             return vuvuvu::testing_support::SealedRecord(
                 "A in.fbm/skin.png skin.png.Ab12Cd " + id(f, "in.fbm/skin.png.Ab12Cd") + "\n", 3);
         },
         {"tarvik: in.fbx.journal: in.fbm/skin.png was made since and stays; the earlier one is kept as "
          "in.fbm/skin.png.Ab12Cd\n"},
         {{"in.fbm/skin.png", "made since"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const vuvuvu::testing_support::TempFolder folder;
        Lay(folder, kWithMedia, {"", {{"in.fbm", ""}, {"in.fbm/skin.png.Ab12Cd", "mine"}}});
        folder.Write("in.fbx.journal", c.record(folder));
        fs::permissions(folder.Path() / "in.fbx.journal", fs::perms(0600));
        Entries expected = EntriesBelow(folder.Path());
        for (const auto& [name, bytes] : c.changed) {
            if (bytes.empty()) {
                expected.erase(name);
            } else {
                expected[name] = bytes;
            }
        }
        expected.erase("in.fbx.journal");
        // The recovery alone (a memory limit the read refuses stops the run after it).
        const ProgramRun recovered = RunTarvik(folder.Path(), {"in.fbx"}, "export TARVIK_MEMORY_LIMIT=1 && ");
        EXPECT_EQ(recovered.status, 255);
        for (const std::string& said : c.said) {
            const size_t at = recovered.errors.find(said);
            EXPECT_NE(at, std::string::npos) << recovered.errors;
            EXPECT_EQ(recovered.errors.rfind(said), at) << recovered.errors;
        }
        if (c.said.empty()) {
            EXPECT_EQ(recovered.errors.find("tarvik: "), std::string::npos) << recovered.errors;
        }
        Entries now = EntriesBelow(folder.Path());
        for (auto at = now.begin(); at != now.end();) {
            at = at->first.rfind("in.fbx.journal.damaged.", 0) == 0 ? now.erase(at) : std::next(at);
        }
        EXPECT_TRUE(now == expected) << NamesOf(now);
        // And a whole run then converts.
        const ProgramRun next = RunTarvik(folder.Path(), {"in.fbx"});
        EXPECT_EQ(next.status, 0) << next.errors;
        EXPECT_EQ(EntriesBelow(folder.Path()).count("in.fbx.bin"), 1u);
    }
}

}  // namespace killed_commit
}  // namespace tarvik::testing
