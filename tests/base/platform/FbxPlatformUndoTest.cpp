// Undo on the signals that end a process, each case in a child process of its own,
// as the handler ends the process.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesLeftBySignal(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// As a shell starts a job, whatever the test runner did; no core file.
void StartLikeAShellJob(int raised, bool ignored) {
    signal(raised, ignored ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

// Runs the child's steps in a process of its own; the status waitpid reports.
template <typename Steps>
int StatusOfChild(const Steps& steps) {
    const pid_t child = fork();
    if (child == 0) {
        steps();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The child arms the removal of "armed", arms and disarms that of "disarmed", then
// raises the signal; held, it writes "after" before the hold ends. The handler takes
// back only what is armed, and the process ends killed by the signal; a signal ignored
// before stays ignored. SIGXFSZ, left to the default, is ignored once undo is
// installed.
TEST(FbxPlatformUndo, AnArmedStepIsCarriedOutAndTheProcessEndsAsTheSignalWould) {
    struct Case {
        std::string label;
        int raised;
        bool ignoredBefore;
        bool held;
        bool killed;
        std::set<std::string> left;
    };
    std::vector<Case> cases = {
        {"SIGTERM held", SIGTERM, false, true, true, {"disarmed", "after"}},
        {"SIGHUP held", SIGHUP, false, true, true, {"disarmed", "after"}},
        {"SIGPROF held", SIGPROF, false, true, true, {"disarmed", "after"}},
        {"SIGINT ignored", SIGINT, true, false, false, {"armed", "disarmed"}},
        {"SIGXFSZ", SIGXFSZ, false, false, false, {"armed", "disarmed"}},
    };
    for (int ending :
         {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF})
        cases.push_back({strsignal(ending), ending, false, false, true, {"disarmed"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const testing_support::TempFolder folder;
        const std::string armed = folder.File("armed");
        const std::string disarmed = folder.File("disarmed");
        folder.Write("armed", "a");
        folder.Write("disarmed", "d");
        const int status = StatusOfChild([&] {
            StartLikeAShellJob(c.raised, c.ignoredBefore);
            platform::InstallUndoOnSignal();
            platform::UndoStep removeArmed;
            removeArmed.trusted = armed.c_str();
            platform::UndoStep removeDisarmed;
            removeDisarmed.trusted = disarmed.c_str();
            {
                const platform::UndoHold hold;
                platform::ArmUndo(removeArmed);
                platform::ArmUndo(removeDisarmed);
                platform::DisarmUndo(removeDisarmed);
            }
            if (c.held) {
                const platform::UndoHold hold;
                raise(c.raised);
                std::ofstream(folder.File("after")) << "still running";
            } else {
                raise(c.raised);
            }
        });
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.raised);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(NamesLeftBySignal(folder.Path()), c.left);
    }
}

// The list has no room to run out of: hundreds of armed steps, some disarmed again in
// any order, and the signal takes back exactly the armed ones. A hold inside a hold
// keeps the signal waiting until the outer one ends.
TEST(FbxPlatformUndo, EveryArmedStepGoesHoweverMany) {
    constexpr int kFiles = 300;
    const testing_support::TempFolder folder;
    std::vector<std::string> paths;
    std::set<std::string> kept = {"after inner", "after outer"};
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = "f" + std::to_string(i);
        folder.Write(name, "x");
        paths.push_back(folder.File(name));
        if (i % 3 == 1) kept.insert(name);
    }
    const int status = StatusOfChild([&] {
        StartLikeAShellJob(SIGTERM, false);
        platform::InstallUndoOnSignal();
        std::deque<platform::UndoStep> steps(kFiles);
        {
            const platform::UndoHold hold;
            for (int i = 0; i < kFiles; ++i) {
                steps[size_t(i)].trusted = paths[size_t(i)].c_str();
                platform::ArmUndo(steps[size_t(i)]);
            }
            for (int i = kFiles - 2; i >= 0; i -= 3) platform::DisarmUndo(steps[size_t(i)]);
        }
        {
            const platform::UndoHold outer;
            {
                const platform::UndoHold inner;
                raise(SIGTERM);
            }
            std::ofstream(folder.File("after inner")) << "still running";
        }
        std::ofstream(folder.File("after outer")) << "never";
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    kept.erase("after outer");
    EXPECT_EQ(NamesLeftBySignal(folder.Path()), kept);
}

// A signal taken by another thread while one holds waits for the hold's end before
// it walks the steps: what the holding thread does meanwhile (here, write a file and
// let go of a step) is whole when the process ends.
TEST(FbxPlatformUndo, AHandlerOnAnotherThreadWaitsForTheHold) {
    const testing_support::TempFolder folder;
    folder.Write("kept", "k");
    folder.Write("removed", "r");
    const std::string kept = folder.File("kept");
    const std::string removed = folder.File("removed");
    const int status = StatusOfChild([&] {
        StartLikeAShellJob(SIGTERM, false);
        platform::InstallUndoOnSignal();
        platform::UndoStep keep;
        keep.trusted = kept.c_str();
        platform::UndoStep remove;
        remove.trusted = removed.c_str();
        // Started before the hold, so with the signal open.
        std::thread taker([] {
            for (;;) pause();
        });
        {
            const platform::UndoHold hold;
            platform::ArmUndo(keep);
            platform::ArmUndo(remove);
            pthread_kill(taker.native_handle(), SIGTERM);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            std::ofstream(folder.File("after")) << "still running";
            platform::DisarmUndo(keep);
        }
        taker.join();
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(NamesLeftBySignal(folder.Path()), (std::set<std::string>{"kept", "after"}));
}

}  // namespace
}  // namespace vuvuvu
