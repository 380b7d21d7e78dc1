// The operator new of vuvuvu::program, seen from a program of its own
// (program_new_probe): blocks made before main go back to the free that made them
// whatever handlers the program sets later, and a refused block calls the
// std::new_handler before operator new gives up, as the runtime's does. The library
// keeps the handlers' one rule for its own blocks: a program that sets handlers of its
// own for a while, around all it does with the library, has none of their blocks live
// once its last manager is gone.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/base/files/FbxTempFolder.h"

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
    const testing_support::TempFolder folder;
    const std::string files =
        "'" VUVUVU_FIXTURE_CATALOG_DIR "/fbxconverter/converter7_7500.fbx' '" + folder.File("p.xml") + "'";
    const struct {
        std::string name;
        const char* output;
    } cases[] = {
        {"handlers", "freed\n"},
        // Refused once under the line, given room by the handler, made the second time.
        {"new-handler", "handler 1 made\n"},
        {"library " + files, "read, 0 blocks of the handlers live\n"},
        {"library-kept " + files, "read, 0 blocks of the handlers live\n"},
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
