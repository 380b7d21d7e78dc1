// A run killed (SIGKILL, which nothing can catch) at each step of its commit from its
// journal on (each rename, each flush to the disk, each removal, the mark), then the
// next run on the input: before reading anything it puts the folder back whole, all
// as it was before the killed run (the user's texture at its own name) or all as the
// killed run would have left it, with no temporary and no journal left; and a whole
// run then ends as an uninterrupted one does.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "converter/ConversionRecords.h"
#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

// The commit's steps, seen by the test: once the journal's record is written (its
// first write), each rename, flush, removal and write this program makes is counted,
// and at the one of that number (from 1) the process kills itself before making it.
// Off (0) they are only counted; before the journal nothing is counted.
namespace {
std::atomic<bool> gCommitStarted{false};
std::atomic<int> gCommitSteps{0};
std::atomic<int> gKillAtCommitStep{0};

bool IsTheJournal(int descriptor) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    constexpr size_t kEnding = sizeof ".journal" - 1;
    return length > ssize_t(kEnding) && std::memcmp(target + length - kEnding, ".journal", kEnding) == 0;
}

void CommitStep() {
    if (gCommitStarted && ++gCommitSteps == gKillAtCommitStep) raise(SIGKILL);
}

ssize_t CountedWriteAt(int descriptor, const void* data, size_t size, off_t offset) {
    if (gCommitStarted) {
        CommitStep();
    } else if (IsTheJournal(descriptor)) {
        // The record's own write starts the count: before it the run is as it was
        // before its commit began.
        gCommitStarted = true;
    }
    return ssize_t(syscall(SYS_pwrite64, descriptor, data, size, offset));
}
}  // namespace

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    CommitStep();
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, 0u));
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    CommitStep();
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}

extern "C" int fsync(int descriptor) {
    CommitStep();
    return int(syscall(SYS_fsync, descriptor));
}

extern "C" int unlink(const char* path) noexcept {
    CommitStep();
    return int(syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

extern "C" int unlinkat(int folder, const char* path, int flags) noexcept {
    CommitStep();
    return int(syscall(SYS_unlinkat, folder, path, flags));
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
    Entries entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string name = fs::relative(entry.path(), folder).string();
        if (entry.is_directory()) {
            entries[name] = "folder";
            continue;
        }
        const std::vector<unsigned char> bytes = vuvuvu::testing::ReadWholeFile(entry.path().string());
        entries[name] = std::string(bytes.begin(), bytes.end());
    }
    return entries;
}

struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> earlier;  // "" makes a folder
};

void Lay(const vuvuvu::testing_support::TempFolder& folder, const Case& c) {
    fs::copy_file(vuvuvu::testing::FixturePath("converter7_media_7500.fbx"), folder.Path() / "in.fbx");
    for (const auto& [name, bytes] : c.earlier) {
        if (bytes.empty()) {
            fs::create_directory(folder.Path() / name);
        } else {
            folder.Write(name, bytes);
        }
    }
}

// tarvik's main in a child in the folder, killed at that step of its commit (0: at
// none), with TARVIK_MEMORY_LIMIT set when given; the status waitpid reports. A child
// that ran whole exits with the count of its commit's steps.
int RunKilledAt(const fs::path& folder, int step, const char* memoryLimit = nullptr) {
    const pid_t child = fork();
    if (child == 0) {
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (memoryLimit) setenv(kMemoryLimitVariable, memoryLimit, 1);
        gCommitStarted = false;
        gCommitSteps = 0;
        gKillAtCommitStep = step;
        const char* arguments[] = {"tarvik", "in.fbx"};
        const int status = ConvertMain(2, arguments);
        _exit(status == 0 ? gCommitSteps.load() : 255);
    }
    int status = -1;
    waitpid(child, &status, 0);
    return status;
}

// The next run, stopped right after its first step by a memory limit it refuses:
// the folder as the recovery leaves it.
void RecoverOnly(const fs::path& folder) {
    const int status = RunKilledAt(folder, 0, "1");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 255) << status;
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
        Entries before;
        Entries after;
        int steps = 0;
        {
            const vuvuvu::testing_support::TempFolder whole;
            Lay(whole, c);
            before = EntriesBelow(whole.Path());
            const int status = RunKilledAt(whole.Path(), 0);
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
            Lay(folder, c);
            const int status = RunKilledAt(folder.Path(), step);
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
}

}  // namespace killed_commit
}  // namespace tarvik::testing
