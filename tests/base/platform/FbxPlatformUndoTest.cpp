// Undo on the signals that end a process, each case in a child process of its own,
// as the handler ends the process.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxSignalHandlerWait.h"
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

// Runs the child's steps in a process of its own; the status waitpid reports. A child
// still running after 10 s hangs: it is killed, and the test fails rather than CI.
template <typename Steps>
int StatusOfChild(const Steps& steps) {
    const pid_t child = fork();
    if (child == 0) {
        steps();
        _exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "the child still ran after 10 s: killed";
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

// Every signal whose default ends the process and which a program may catch.
std::vector<int> EndingSignals() {
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGABRT, SIGUSR1, SIGUSR2,   SIGPIPE, SIGALRM,
                                SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,   SIGSTKFLT, SIGPWR};
    for (int realTime = SIGRTMIN; realTime <= SIGRTMAX; ++realTime) signals.push_back(realTime);
    return signals;
}

// The child arms the removal of "armed", arms and disarms that of "disarmed", then
// raises the signal (or std::terminate raises SIGABRT); held, it writes "after" before
// the hold ends. The handler takes back only what is armed, and the process ends
// killed by the signal; a signal ignored before stays ignored. SIGXFSZ, left to the
// default, is ignored once undo is installed. std::terminate inside a hold cannot
// wait for the hold's end: its thread has the list, and carries the steps out itself.
TEST(FbxPlatformUndo, AnArmedStepIsCarriedOutAndTheProcessEndsAsTheSignalWould) {
    struct Case {
        std::string label;
        int raised;
        bool ignoredBefore;
        bool held;
        bool killed;
        std::set<std::string> left;
        bool throughTerminate = false;
    };
    std::vector<Case> cases = {
        {"SIGTERM held", SIGTERM, false, true, true, {"disarmed", "after"}},
        {"SIGHUP held", SIGHUP, false, true, true, {"disarmed", "after"}},
        {"SIGPROF held", SIGPROF, false, true, true, {"disarmed", "after"}},
        {"SIGRTMIN held", SIGRTMIN, false, true, true, {"disarmed", "after"}},
        {"SIGINT ignored", SIGINT, true, false, false, {"armed", "disarmed"}},
        {"SIGXFSZ", SIGXFSZ, false, false, false, {"armed", "disarmed"}},
        {"std::terminate", SIGABRT, false, false, true, {"disarmed"}, true},
        {"std::terminate held", SIGABRT, false, true, true, {"disarmed"}, true},
    };
    for (int ending : EndingSignals())
        cases.push_back({"signal " + std::to_string(ending), ending, false, false, true, {"disarmed"}});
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
            const auto end = [&] { c.throughTerminate ? std::terminate() : void(raise(c.raised)); };
            if (c.held) {
                const platform::UndoHold hold;
                end();
                std::ofstream(folder.File("after")) << "still running";
            } else {
                end();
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

// A second ending signal that comes while the first one's handler waits for a hold to
// end, sent to the thread of that handler (which the system gives the lower-numbered
// one first when the handler returns) or to another thread of the program's: the
// process ends killed by the first, with the steps carried out once. The steps are a
// rotation, so a second pass would show: "b" goes to "c", then "a" to "b".
TEST(FbxPlatformUndo, ASecondSignalDuringTheUndoEndsTheProcessWithTheUndoDoneOnce) {
    struct Case {
        std::string label;
        int first;
        int second;
        bool toAnotherThread;
    };
    const Case cases[] = {
        {"SIGTERM then SIGINT", SIGTERM, SIGINT, false},
        {"SIGALRM then SIGINT", SIGALRM, SIGINT, false},
        {"SIGTERM then a hang-up", SIGTERM, SIGHUP, false},
        {"SIGINT then SIGTERM", SIGINT, SIGTERM, false},
        {"SIGTERM then SIGINT on another thread", SIGTERM, SIGINT, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const testing_support::TempFolder folder;
        folder.Write("a", "A");
        folder.Write("b", "B");
        const std::string trusted = folder.Path().string();
        const int status = StatusOfChild([&] {
            StartLikeAShellJob(c.first, false);
            signal(c.second, SIG_DFL);
            platform::InstallUndoOnSignal();
            platform::UndoStep bBack{platform::UndoStep::ePutBack, trusted.c_str(), "b", "a"};
            platform::UndoStep cBack{platform::UndoStep::ePutBack, trusted.c_str(), "c", "b"};
            {
                const platform::UndoHold hold;
                platform::ArmUndo(bBack);
                platform::ArmUndo(cBack);
            }
            const pid_t handlerThread = gettid();
            std::atomic<pid_t> otherThread{0};
            std::thread other([&] {
                otherThread = gettid();
                for (;;) pause();
            });
            std::atomic<bool> holding{false};
            std::atomic<bool> raising{false};
            std::thread holder;
            {
                // Started with the signals blocked, as the library's own threads are.
                const platform::EndingSignalsBlocked blocked;
                holder = std::thread([&] {
                    const platform::UndoHold hold;
                    holding = true;
                    while (!raising) std::this_thread::yield();
                    testing::WaitUntilInsideHandlerFor(handlerThread, c.first);
                    const pid_t target = c.toAnotherThread ? otherThread.load() : handlerThread;
                    tgkill(getpid(), target, c.second);
                    if (c.toAnotherThread) testing::WaitUntilInsideHandlerFor(target, c.second);
                });
            }
            while (!holding || otherThread == 0) std::this_thread::yield();
            raising = true;
            raise(c.first);
            _exit(0);
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.first);
        EXPECT_EQ(NamesLeftBySignal(folder.Path()), (std::set<std::string>{"b", "c"}));
        std::ifstream b(folder.File("b"));
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(b), {}), "A");
    }
}

// A child forked while another thread holds the list starts with the list free (the
// fork waits for the hold's end) and empty: the parent's armed steps stay the
// parent's, and a signal that ends the child takes back only what it made.
TEST(FbxPlatformUndo, AChildForkedDuringAnotherThreadsHoldStartsWithTheListFree) {
    const testing_support::TempFolder folder;
    folder.Write("parent's", "p");
    folder.Write("child's", "c");
    const std::string parents = folder.File("parent's");
    const std::string childs = folder.File("child's");
    platform::UndoStep parentStep;
    parentStep.trusted = parents.c_str();
    {
        const platform::UndoHold hold;
        platform::ArmUndo(parentStep);
    }
    std::atomic<bool> holding{false};
    std::atomic<bool> forking{false};
    std::thread holder([&] {
        const platform::UndoHold hold;
        holding = true;
        while (!forking) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    while (!holding) std::this_thread::yield();
    forking = true;
    const int status = StatusOfChild([&] {
        StartLikeAShellJob(SIGTERM, false);
        platform::InstallUndoOnSignal();
        platform::UndoStep childStep;
        childStep.trusted = childs.c_str();
        {
            const platform::UndoHold hold;
            platform::ArmUndo(childStep);
        }
        raise(SIGTERM);
    });
    holder.join();
    {
        const platform::UndoHold hold;
        platform::DisarmUndo(parentStep);
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(NamesLeftBySignal(folder.Path()), (std::set<std::string>{"parent's"}));
}

}  // namespace
}  // namespace vuvuvu
