// The built tarvik over a folder that holds an earlier run's four outputs: a run
// that fails, or that a signal stops, leaves them as they were and no new file
// beside them; a run stopped once its outputs have taken their names leaves its own
// four; of two runs at once, one's four. Never a mix.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "vuvuvu/base/commit/FbxFileLock.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Outputs = std::map<std::string, std::string>;

const char* const kOutputNames[] = {"scene.fbx.bin", "scene.fbx.bin.txt", "scene.fbx.anm",
                                    "scene.fbx.anm.txt"};

// Every entry of the folder but the input: a folder as such, a short file by its
// text, a longer one by its size and a hash of its bytes (readable when they differ).
Outputs OutputsIn(const fs::path& folder) {
    Outputs outputs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (name == "scene.fbx") continue;
        if (entry.is_directory()) {
            outputs[name] = "folder";
            continue;
        }
        const std::vector<unsigned char> bytes = vuvuvu::testing::ReadWholeFile(entry.path().string());
        if (bytes.size() <= 64) {
            outputs[name] = std::string(bytes.begin(), bytes.end());
            continue;
        }
        uint64_t hash = 14695981039346656037ull;
        for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
        outputs[name] = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
    }
    return outputs;
}

// What OutputsIn gives, but for the lock files of the names, there while a run (or
// the test) holds them.
Outputs OutputsBesideTheLocks(const fs::path& folder) {
    Outputs outputs = OutputsIn(folder);
    outputs.erase("scene.fbx.lock");
    outputs.erase("scene.fbm.lock");
    return outputs;
}

// The earlier run's outputs, told apart from any this run writes.
Outputs EarlierOutputs() {
    Outputs earlier;
    for (const char* name : kOutputNames) earlier[name] = std::string("earlier ") + name;
    return earlier;
}

// A whole run of the scene in a folder of its own: its console lines and outputs,
// what a run that is not stopped prints and writes.
class TarvikOverEarlierOutputs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        vuvuvu::testing_support::TempFolder folder;
        fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), folder.Path() / "scene.fbx");
        const ProgramRun run = RunTarvik(folder.Path(), {"scene.fbx"});
        ASSERT_EQ(run.status, 0);
        sWholeLines = new std::vector<std::string>(run.lines);
        sNewOutputs = new Outputs(OutputsIn(folder.Path()));
    }
    static void TearDownTestSuite() {
        delete sWholeLines;
        delete sNewOutputs;
    }

    // The input and the earlier outputs, alone in the folder.
    void FillFolder() {
        for (const auto& entry : fs::directory_iterator(mFolder.Path())) fs::remove_all(entry.path());
        fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), mFolder.Path() / "scene.fbx");
        for (const auto& [name, bytes] : EarlierOutputs()) mFolder.Write(name, bytes);
    }

    static std::vector<std::string>* sWholeLines;
    static Outputs* sNewOutputs;
    vuvuvu::testing_support::TempFolder mFolder;
};

std::vector<std::string>* TarvikOverEarlierOutputs::sWholeLines = nullptr;
Outputs* TarvikOverEarlierOutputs::sNewOutputs = nullptr;

// The animation file fails: at its name a folder, at its summary's name a folder,
// or past a file size limit (10 blocks: the model file fits, the animation file of
// 11,540 bytes does not), whether SIGXFSZ is ignored or would end the process.
TEST_F(TarvikOverEarlierOutputs, AFailedRunLeavesTheEarlierOutputs) {
    struct Case {
        const char* label;
        const char* folderAt;
        std::string prelude;
        std::vector<std::string> lastLines;
    };
    const Case cases[] = {
        {"folder at the animation's name",
         "scene.fbx.anm",
         "",
         {"Start Convert scene.fbx.bin", "Output Textfile.", "Failed Convert scene.fbx.anm: Is a directory"}},
        {"folder at the animation summary's name",
         "scene.fbx.anm.txt",
         "",
         {"Start Convert scene.fbx.anm", "Output Textfile.",
          "Failed Convert scene.fbx.anm.txt: Is a directory"}},
        {"animation past the size limit",
         nullptr,
         "trap '' XFSZ; ulimit -f 10; ",
         {"Start Convert scene.fbx.bin", "Output Textfile.", "Start Convert scene.fbx.anm",
          "Failed Convert scene.fbx.anm: File too large"}},
        {"animation past the size limit, SIGXFSZ left to its default",
         nullptr,
         "ulimit -f 10; ",
         {"Start Convert scene.fbx.bin", "Output Textfile.", "Start Convert scene.fbx.anm",
          "Failed Convert scene.fbx.anm: File too large"}},
    };
    ASSERT_NE(sWholeLines, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FillFolder();
        Outputs earlier = EarlierOutputs();
        if (c.folderAt) {
            fs::remove(mFolder.Path() / c.folderAt);
            fs::create_directory(mFolder.Path() / c.folderAt);
            earlier[c.folderAt] = "folder";
        }
        const ProgramRun run = RunTarvik(mFolder.Path(), {"scene.fbx"}, c.prelude);
        EXPECT_EQ(run.status, kTarvikFailed);
        ASSERT_GE(run.lines.size(), c.lastLines.size());
        EXPECT_EQ(
            std::vector<std::string>(run.lines.end() - std::ptrdiff_t(c.lastLines.size()), run.lines.end()),
            c.lastLines);
        EXPECT_EQ(OutputsIn(mFolder.Path()), earlier);
    }
}

// The signals that end a process, each left to its default in a child as a shell
// starts a job in the foreground (whatever the test runner did), with no core file.
void StartLikeAShellJob() {
    for (int ending : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ,
                       SIGVTALRM, SIGPROF})
        signal(ending, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Starts tarvik in the folder with the arguments, standard output on `output`
// (/dev/null when negative) and standard error on /dev/null.
pid_t StartTarvikIn(const fs::path& folder, const std::vector<std::string>& arguments, int output) {
    const pid_t child = fork();
    if (child != 0) return child;
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(output >= 0 ? output : devNull, STDOUT_FILENO);
    dup2(devNull, STDERR_FILENO);
    StartLikeAShellJob();
    std::vector<char*> argv = {const_cast<char*>(TARVIK_PROGRAM)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (chdir(folder.c_str()) == 0) execv(TARVIK_PROGRAM, argv.data());
    _exit(127);
}

// tarvik with its standard output a pipe that has room for exactly the lines
// before `blockedAt` of a whole run: it prints them and stops inside that line's
// write. The pipe is in packet mode, where every write takes a slot of its own and
// each console line is one write, so the room is counted in lines: one-byte filler
// packets take the other slots. Let makes room for more lines; Stop ends it with a
// signal.
class TarvikAtAFullConsole {
public:
    TarvikAtAFullConsole(const fs::path& folder, const std::vector<std::string>& lines, size_t blockedAt)
        : mLines(lines) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_DIRECT) != 0) return;
        mReadEnd = pipeEnds[0];
        const long slots = fcntl(pipeEnds[1], F_GETPIPE_SZ) / sysconf(_SC_PAGESIZE);
        mFillers = size_t(slots) - blockedAt;
        mBlockedAt = blockedAt;
        bool filled = slots > long(blockedAt);
        for (size_t i = 0; filled && i < mFillers; ++i) filled = write(pipeEnds[1], "#", 1) == 1;
        if (filled) mChild = StartTarvikIn(folder, {"scene.fbx"}, pipeEnds[1]);
        close(pipeEnds[1]);
    }
    ~TarvikAtAFullConsole() {
        if (mChild > 0) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mReadEnd >= 0) close(mReadEnd);
    }
    TarvikAtAFullConsole(const TarvikAtAFullConsole&) = delete;
    TarvikAtAFullConsole& operator=(const TarvikAtAFullConsole&) = delete;

    // Once every line before the blocked one is in and `ready` holds, or after half a
    // minute.
    void WaitUntilFull(const std::function<bool()>& ready) const {
        const int full = int(mFillers + Printed().size());
        int queued = 0;
        for (int wait = 0; wait < 15000 && mChild > 0; ++wait) {
            if (ioctl(mReadEnd, FIONREAD, &queued) != 0 || (queued >= full && ready())) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Room for that many more lines: the oldest filler packets are taken out.
    void Let(size_t lineCount) {
        for (char taken; lineCount > 0 && mFillers > 0 && read(mReadEnd, &taken, 1) == 1; --lineCount) {
            --mFillers;
            ++mBlockedAt;
        }
    }

    // Sends the signal; the status waitpid reports, or -1 when the process has not
    // ended ten seconds later (then it is killed).
    int Stop(int stopSignal) {
        if (mChild <= 0) return -1;
        kill(mChild, stopSignal);
        int status = 0;
        for (int wait = 0; wait < 5000; ++wait) {
            if (waitpid(mChild, &status, WNOHANG) == mChild) {
                mChild = -1;
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return -1;
    }

    // What the pipe holds past the filler; read once the process has ended.
    std::string Console() {
        std::string console;
        char buffer[4096];
        for (ssize_t got; (got = read(mReadEnd, buffer, sizeof buffer)) > 0;)
            console.append(buffer, size_t(got));
        return console.substr(std::min(mFillers, console.size()));
    }

    // The lines of a whole run that the room made so far takes.
    std::string Printed() const {
        std::string printed;
        for (size_t i = 0; i < mBlockedAt && i < mLines.size(); ++i) printed += mLines[i] + "\n";
        return printed;
    }

private:
    const std::vector<std::string>& mLines;
    size_t mFillers = 0;
    size_t mBlockedAt = 0;
    int mReadEnd = -1;
    pid_t mChild = -1;
};

// Stopped with the animation file open, with it written but its summary not yet
// begun, or once all four have taken their names (on the last line's write, after
// the last summary shows in the folder).
TEST_F(TarvikOverEarlierOutputs, ASignalRemovesTheNewFilesAndEndsTheRunAsItWould) {
    struct Case {
        const char* label;
        size_t blockedFromEnd;  // the line it stops in, counted from the last
        int stopSignal;
        int shellStatus;
        bool newOutputs;
    };
    const Case cases[] = {
        {"animation file open", 3, SIGTERM, 143, false},
        {"animation file open", 3, SIGINT, 130, false},
        {"animation file open", 3, SIGHUP, 129, false},
        {"animation file open", 3, SIGPIPE, 141, false},
        {"animation summary not begun", 2, SIGINT, 130, false},
        {"animation summary not begun", 2, SIGQUIT, 131, false},
        {"animation summary not begun", 2, SIGALRM, 142, false},
        {"all in place", 1, SIGTERM, 143, true},
        {"all in place", 1, SIGHUP, 129, true},
    };
    ASSERT_NE(sWholeLines, nullptr);
    const std::vector<std::string>& lines = *sWholeLines;
    ASSERT_EQ(lines.size() >= 5 ? lines[lines.size() - 3] : "", "Start Convert scene.fbx.anm");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", signal " + std::to_string(c.stopSignal));
        FillFolder();
        const std::string lastSummary = (mFolder.Path() / "scene.fbx.anm.txt").string();
        const std::string newSummary = (*sNewOutputs)["scene.fbx.anm.txt"];
        TarvikAtAFullConsole run(mFolder.Path(), lines, lines.size() - c.blockedFromEnd);
        run.WaitUntilFull([&] {
            if (!c.newOutputs) return true;
            const std::vector<unsigned char> bytes = vuvuvu::testing::ReadWholeFile(lastSummary);
            return std::string(bytes.begin(), bytes.end()) == newSummary;
        });
        const int status = run.Stop(c.stopSignal);
        ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << status;
        EXPECT_EQ(128 + WTERMSIG(status), c.shellStatus);
        EXPECT_EQ(run.Console(), run.Printed());
        EXPECT_EQ(OutputsIn(mFolder.Path()), c.newOutputs ? *sNewOutputs : EarlierOutputs());
    }
}

// A name that cannot be taken at the end (a folder put at the model's name while the
// run waits on its console) fails the run, leaving the other earlier outputs as they
// were, and its "Failed Convert" line, blocked on a full console, still lets a signal
// end it: it is printed with the signals open.
TEST_F(TarvikOverEarlierOutputs, AFailedCommitBlockedOnItsConsoleStillEndsOnASignal) {
    ASSERT_NE(sWholeLines, nullptr);
    const std::vector<std::string>& lines = *sWholeLines;
    ASSERT_EQ(lines.size() >= 5 ? lines[lines.size() - 4] : "", "Output Textfile.");
    FillFolder();
    TarvikAtAFullConsole run(mFolder.Path(), lines, lines.size() - 4);
    run.WaitUntilFull([] { return true; });
    fs::remove(mFolder.Path() / "scene.fbx.bin");
    fs::create_directory(mFolder.Path() / "scene.fbx.bin");
    // The model's summary, the animation file, its summary; not the failure.
    run.Let(3);
    Outputs earlier = EarlierOutputs();
    earlier["scene.fbx.bin"] = "folder";
    // The failure is blocked once no new file is left beside the names.
    run.WaitUntilFull([&] { return OutputsBesideTheLocks(mFolder.Path()) == earlier; });
    const int status = run.Stop(SIGTERM);
    ASSERT_TRUE(status != -1 && WIFSIGNALED(status)) << "still running, status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(run.Console(), run.Printed());
    EXPECT_EQ(OutputsIn(mFolder.Path()), earlier);
}

// Runs tarvik in the folder as that user (and group), from root; its console lines
// and exit status as RunTarvik gives them.
ProgramRun RunTarvikAs(const fs::path& folder, uid_t user) {
    return RunInChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) _exit(126);
        StartLikeAShellJob();
        const char* argv[] = {TARVIK_PROGRAM, "scene.fbx", nullptr};
        if (chdir(folder.c_str()) == 0) execv(TARVIK_PROGRAM, const_cast<char* const*>(argv));
        _exit(127);
    });
}

// In a sticky shared folder the earlier animation file belongs to another user, whom
// this run may not replace: "Failed Convert scene.fbx.anm: Operation not permitted", and the run's own
// earlier model and summaries, whose names it took first, are back as they were. Needs root, to own files as
// two users.
TEST_F(TarvikOverEarlierOutputs, AnotherUsersEarlierOutputLeavesEveryEarlierOutput) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make another user's file";
    constexpr uid_t kUser = 65534;
    FillFolder();
    fs::permissions(mFolder.Path(), fs::perms(01777));
    for (const char* name : kOutputNames) {
        // scene.fbx.anm stays root's.
        if (std::string(name) != "scene.fbx.anm") {
            ASSERT_EQ(chown((mFolder.Path() / name).c_str(), kUser, kUser), 0);
        }
    }
    const ProgramRun run = RunTarvikAs(mFolder.Path(), kUser);
    // The build or the temporary folder may lie below one the user cannot enter.
    if (run.status == 126 || run.status == 127) GTEST_SKIP() << "the user cannot run the program here";
    EXPECT_EQ(run.status, kTarvikFailed);
    EXPECT_EQ(run.lines.empty() ? "" : run.lines.back(),
              "Failed Convert scene.fbx.anm: Operation not permitted");
    EXPECT_EQ(OutputsIn(mFolder.Path()), EarlierOutputs());
}

// The lock of the input's name, as another run holds it.
std::unique_ptr<vuvuvu::FbxFileLock> HoldTheInputsLock(const fs::path& folder) {
    auto lock = std::make_unique<vuvuvu::FbxFileLock>();
    lock->TakeName((folder / "scene.fbx").c_str(), 0);
    return lock;
}

// Another process holds the input's lock and never lets it go: the run waits
// tarvik::kInputLockWaitMilliseconds, then fails with a line that says why, having
// made nothing, the earlier outputs as they were.
TEST_F(TarvikOverEarlierOutputs, AHolderOfTheInputsLockFailsTheRunInBoundedTime) {
    FillFolder();
    auto lock = HoldTheInputsLock(mFolder.Path());
    ASSERT_TRUE(lock->IsHeld());
    const ProgramRun run = RunTarvik(mFolder.Path(), {"scene.fbx"}, "timeout 60 ");
    lock.reset();
    EXPECT_EQ(run.status, kTarvikFailed);
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"Failed Convert scene.fbx: another process holds the input's lock"});
    EXPECT_EQ(OutputsIn(mFolder.Path()), EarlierOutputs());
}

// A run stopped while it waits for another holder of the input's lock, which it does
// before anything else, has made nothing: the earlier outputs stay, and it ends as
// killed by the signal.
TEST_F(TarvikOverEarlierOutputs, ASignalDuringTheLockWaitLeavesTheEarlierOutputs) {
    FillFolder();
    auto lock = HoldTheInputsLock(mFolder.Path());
    ASSERT_TRUE(lock->IsHeld());
    const pid_t run = StartTarvikIn(mFolder.Path(), {"scene.fbx"}, -1);
    ASSERT_GT(run, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(waitpid(run, nullptr, WNOHANG), 0) << "ended without waiting";
    EXPECT_EQ(OutputsBesideTheLocks(mFolder.Path()), EarlierOutputs());
    kill(run, SIGINT);
    int status = 0;
    ASSERT_EQ(waitpid(run, &status, 0), run);
    lock.reset();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    EXPECT_EQ(OutputsIn(mFolder.Path()), EarlierOutputs());
}

// Two runs on one input at once, one with --uemodel, started while a third holder
// has the input's lock: neither makes anything while it waits, and once the lock is
// let go they run one after the other (the second fails when the first outlasts its
// wait), so the folder ends with one run's four files, never one's model beside the
// other's animation.
TEST_F(TarvikOverEarlierOutputs, TwoRunsAtOnceLeaveOneRunsWholeSet) {
    ASSERT_NE(sNewOutputs, nullptr);
    Outputs engineOutputs;
    {
        vuvuvu::testing_support::TempFolder alone;
        fs::copy_file(vuvuvu::testing::FixturePath("converter7_7400.fbx"), alone.Path() / "scene.fbx");
        ASSERT_EQ(RunTarvik(alone.Path(), {"scene.fbx", "--uemodel"}).status, 0);
        engineOutputs = OutputsIn(alone.Path());
    }
    ASSERT_NE(engineOutputs["scene.fbx.bin"], (*sNewOutputs)["scene.fbx.bin"]);
    ASSERT_NE(engineOutputs["scene.fbx.anm"], (*sNewOutputs)["scene.fbx.anm"]);

    FillFolder();
    auto lock = HoldTheInputsLock(mFolder.Path());
    ASSERT_TRUE(lock->IsHeld());
    pid_t runs[] = {StartTarvikIn(mFolder.Path(), {"scene.fbx", "--uemodel"}, -1),
                    StartTarvikIn(mFolder.Path(), {"scene.fbx"}, -1)};
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (pid_t run : runs) EXPECT_EQ(waitpid(run, nullptr, WNOHANG), 0) << "ended without waiting";
    EXPECT_EQ(OutputsBesideTheLocks(mFolder.Path()), EarlierOutputs());

    lock.reset();
    int converted = 0;
    for (pid_t run : runs) {
        int status = -1;
        waitpid(run, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == kTarvikFailed))
            << status;
        converted += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_GE(converted, 1);
    const Outputs left = OutputsIn(mFolder.Path());
    EXPECT_TRUE(left == *sNewOutputs || left == engineOutputs) << ::testing::PrintToString(left);
}

}  // namespace
}  // namespace tarvik::testing
