// The operator new of vuvuvu::program, seen from a program of its own
// (program_new_probe): blocks made before main go back to the free that made them
// whatever handlers the program sets later, and a refused block calls the
// std::new_handler before operator new gives up, as the runtime's does.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace vuvuvu {
namespace {

struct ProbeRun {
    int status = -1;
    std::string output;
};

ProbeRun RunProbe(const std::string& name) {
    ProbeRun run;
    FILE* pipe = popen((std::string("'" PROGRAM_NEW_PROBE "' ") + name + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(FbxProgramNew, KeepsEveryBlockOnTheFreeThatMadeItAndCallsTheNewHandler) {
    const struct {
        const char* name;
        const char* output;
    } cases[] = {
        {"handlers", "freed\n"},
        // Refused once under the line, given room by the handler, made the second time.
        {"new-handler", "handler 1 made\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = RunProbe(c.name);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_EQ(run.output, c.output);
    }
}

}  // namespace
}  // namespace vuvuvu
