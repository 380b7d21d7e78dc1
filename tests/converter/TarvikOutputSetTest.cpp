// The built tarvik over a folder that holds an earlier run's four outputs: a run
// that fails, or that SIGINT or SIGTERM stops, leaves them as they were and no new
// file beside them; a run stopped once its outputs have taken their names leaves
// its own four. Never a mix of the two.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Outputs = std::map<std::string, std::string>;

const char* const kOutputNames[] = {"scene.fbx.bin", "scene.fbx.bin.txt", "scene.fbx.anm", "scene.fbx.anm.txt"};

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
// 11,540 bytes does not).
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
         {"Start Convert scene.fbx.bin", "Output Textfile.", "Failed Convert scene.fbx.anm"}},
        {"folder at the animation summary's name",
         "scene.fbx.anm.txt",
         "",
         {"Start Convert scene.fbx.anm", "Output Textfile.", "Failed Convert scene.fbx.anm.txt"}},
        {"animation past the size limit",
         nullptr,
         "trap '' XFSZ; ulimit -f 10; ",
         {"Start Convert scene.fbx.bin", "Output Textfile.", "Start Convert scene.fbx.anm",
          "Failed Convert scene.fbx.anm"}},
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
        EXPECT_EQ(std::vector<std::string>(run.lines.end() - std::ptrdiff_t(c.lastLines.size()), run.lines.end()),
                  c.lastLines);
        EXPECT_EQ(OutputsIn(mFolder.Path()), earlier);
    }
}

// tarvik with its standard output a pipe that has room for exactly the lines
// before `blockedAt`: it prints them and stops inside that line's write. The
// signal goes once those lines are in and `ready` holds (the steps between the
// last line and the blocked one are then done). The pipe's content comes back in
// `console`; the answer is the status waitpid reports.
int RunStoppedAtLine(const fs::path& folder, const std::vector<std::string>& lines, size_t blockedAt, int stopSignal,
                     const std::function<bool()>& ready, std::string& console) {
    std::string printed;
    for (size_t i = 0; i < blockedAt; ++i) printed += lines[i] + "\n";
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    const int capacity = fcntl(pipeEnds[1], F_GETPIPE_SZ);
    if (capacity < int(printed.size())) return -1;
    const std::string filler(size_t(capacity) - printed.size(), '#');
    if (write(pipeEnds[1], filler.data(), filler.size()) != ssize_t(filler.size())) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        // As a shell starts a job in the foreground, whatever the test runner did.
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        if (chdir(folder.c_str()) == 0) execl(TARVIK_PROGRAM, TARVIK_PROGRAM, "scene.fbx", nullptr);
        _exit(127);
    }
    close(pipeEnds[1]);
    // Full: every line before the blocked one is in.
    int queued = 0;
    for (int wait = 0; wait < 30000; ++wait) {
        if (ioctl(pipeEnds[0], FIONREAD, &queued) != 0 || (queued >= capacity && ready())) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, stopSignal);
    int status = 0;
    waitpid(child, &status, 0);
    console.clear();
    char buffer[4096];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) console.append(buffer, size_t(got));
    close(pipeEnds[0]);
    if (console.compare(0, filler.size(), filler) == 0) console.erase(0, filler.size());
    return status;
}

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
        {"animation summary not begun", 2, SIGINT, 130, false},
        {"all in place", 1, SIGTERM, 143, true},
    };
    ASSERT_NE(sWholeLines, nullptr);
    const std::vector<std::string>& lines = *sWholeLines;
    ASSERT_EQ(lines.size() >= 5 ? lines[lines.size() - 3] : "", "Start Convert scene.fbx.anm");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.label) + ", signal " + std::to_string(c.stopSignal));
        FillFolder();
        const size_t blockedAt = lines.size() - c.blockedFromEnd;
        std::string console;
        const std::string lastSummary = (mFolder.Path() / "scene.fbx.anm.txt").string();
        const std::string newSummary = (*sNewOutputs)["scene.fbx.anm.txt"];
        auto ready = [&] {
            if (!c.newOutputs) return true;
            const std::vector<unsigned char> bytes = vuvuvu::testing::ReadWholeFile(lastSummary);
            return std::string(bytes.begin(), bytes.end()) == newSummary;
        };
        const int status = RunStoppedAtLine(mFolder.Path(), lines, blockedAt, c.stopSignal, ready, console);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(128 + WTERMSIG(status), c.shellStatus);
        std::string printed;
        for (size_t i = 0; i < blockedAt; ++i) printed += lines[i] + "\n";
        EXPECT_EQ(console, printed);
        EXPECT_EQ(OutputsIn(mFolder.Path()), c.newOutputs ? *sNewOutputs : EarlierOutputs());
    }
}

}  // namespace
}  // namespace tarvik::testing
