// The removal of armed files on the signals that end a process, each case in a child process
// of its own, as the handler ends the process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "FbxTempFolder.h"
#include "vuvuvu/base/platform/internal/FbxPlatformInterrupts.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesLeftByInterrupt(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// The child arms "armed", arms and disarms "disarmed", then raises the signal; held,
// it writes "after" before releasing. The handler removes only what is armed, and
// the process ends killed by the signal; a signal ignored before stays ignored.
// SIGXFSZ, left to the default, is ignored once the removal is installed.
TEST(FbxPlatformInterrupts, AnArmedFileGoesAndTheProcessEndsAsTheSignalWould) {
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
        const pid_t child = fork();
        if (child == 0) {
            // As a shell starts a job, whatever the test runner did; no core file.
            signal(c.raised, c.ignoredBefore ? SIG_IGN : SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            platform::InstallInterruptRemoval();
            if (platform::ArmInterruptRemoval(armed.c_str()) < 0) _exit(3);
            const int slot = platform::ArmInterruptRemoval(disarmed.c_str());
            if (slot < 0) _exit(3);
            platform::DisarmInterruptRemoval(slot);
            const int held = c.held ? platform::HoldInterrupts() : 0;
            raise(c.raised);
            if (c.held) {
                std::ofstream(folder.File("after")) << "still running";
                platform::ReleaseInterrupts(held);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (c.killed) {
            ASSERT_TRUE(WIFSIGNALED(status)) << status;
            EXPECT_EQ(WTERMSIG(status), c.raised);
        } else {
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0);
        }
        EXPECT_EQ(NamesLeftByInterrupt(folder.Path()), c.left);
    }
}

// A path past the table's room, or with every slot taken, is refused.
TEST(FbxPlatformInterrupts, ARefusedPathTakesNoSlot) {
    const std::string tooLong(platform::kInterruptPathBytes, 'x');
    EXPECT_EQ(platform::ArmInterruptRemoval(tooLong.c_str()), -1);
    std::vector<int> slots;
    for (int i = 0; i < platform::kInterruptSlots; ++i) {
        slots.push_back(platform::ArmInterruptRemoval("/nonexistent/slot"));
        EXPECT_GE(slots.back(), 0);
    }
    EXPECT_EQ(platform::ArmInterruptRemoval("/nonexistent/one-more"), -1);
    for (int slot : slots) platform::DisarmInterruptRemoval(slot);
    const int again = platform::ArmInterruptRemoval("/nonexistent/again");
    EXPECT_EQ(again, 0);
    platform::DisarmInterruptRemoval(again);
}

}  // namespace
}  // namespace vuvuvu
