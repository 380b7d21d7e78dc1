// The names beside an input come from its path alone (vuvuvu::FbxInputNames): an input
// named as its own media folder ("scene.fbm") converts when it has no media to
// extract, on its one lock, and fails at once, saying why, when it has. A first look
// at the input that the system refuses says the system's reason.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxSystemCallFaults.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

// The run in this process on the input: its status and standard output.
struct InProcessRun {
    int status = 0;
    std::string output;
};
InProcessRun ConvertInProcess(const std::string& input) {
    const char* arguments[] = {"tarvik", input.c_str()};
    ::testing::internal::CaptureStdout();
    InProcessRun run;
    run.status = ConvertMain(2, arguments);
    run.output = ::testing::internal::GetCapturedStdout();
    return run;
}

// A copy of the fixture in the folder at `name`; its path.
std::string CopyFixture(const vuvuvu::testing_support::TempFolder& folder, const char* fixture,
                        const char* name) {
    fs::copy_file(vuvuvu::testing::FixturePath(fixture), folder.Path() / name);
    return folder.File(name);
}

std::string LastLine(const std::string& output) {
    std::string last;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) last = line;
    return last;
}

TEST(TarvikInputNames, AnInputNamedAsItsMediaFolderConvertsUnlessItHasMediaToExtract) {
    struct Case {
        const char* label;
        const char* fixture;
        int status;
        std::string lastLine;  // "<input>" stands for the input's path
        std::set<std::string> files;
    };
    const Case cases[] = {
        {"no media",
         "converter7_7400.fbx",
         0,
         "Finish Convert To BinaryFile.",
         {"scene.fbm", "scene.fbm.bin", "scene.fbm.bin.txt", "scene.fbm.anm", "scene.fbm.anm.txt"}},
        {"media to extract",
         "converter7_media_7500.fbx",
         -1,
         "Failed Import <input>: scene.fbm: the media folder's name is the input's own: nothing is extracted",
         {"scene.fbm"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const vuvuvu::testing_support::TempFolder folder;
        // A second take of its one lock would wait on the first, then fail the run.
        const std::string input = CopyFixture(folder, c.fixture, "scene.fbm");
        const InProcessRun run = ConvertInProcess(input);
        EXPECT_EQ(run.status, c.status) << run.output;
        std::string expected = c.lastLine;
        if (const size_t at = expected.find("<input>"); at != std::string::npos)
            expected.replace(at, 7, input);
        EXPECT_EQ(LastLine(run.output), expected) << run.output;
        EXPECT_EQ(FilesIn(folder.Path()), c.files);
    }
}

// The first look at the input refused (EIO) says the system's reason, not what the
// input might be, and nothing is made or locked.
TEST(TarvikInputNames, ARefusedFirstLookAtTheInputSaysTheSystemsReason) {
    const vuvuvu::testing_support::TempFolder folder;
    const std::string input = CopyFixture(folder, "converter7_7400.fbx", "refused.fbx");
    InProcessRun run;
    {
        // Every look at the input fails, as on a failing disk.
        using vuvuvu::platform::SystemCalls;
        const auto refused =
            vuvuvu::testing_support::Refused<&SystemCalls::stat>(EIO, [](const char* path, struct stat*) {
                const char* slash = std::strrchr(path, '/');
                return std::strcmp(slash ? slash + 1 : path, "refused.fbx") == 0;
            });
        run = ConvertInProcess(input);
    }
    EXPECT_EQ(run.status, -1);
    EXPECT_EQ(run.output, "Failed Import " + input + ": Input/output error\n");
    EXPECT_EQ(FilesIn(folder.Path()), std::set<std::string>{"refused.fbx"});
}

}  // namespace
}  // namespace tarvik::testing
