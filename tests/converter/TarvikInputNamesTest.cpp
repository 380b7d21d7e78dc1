// The names beside an input come from its path (vuvuvu::FbxInputNames), its name as its
// folder holds it: an input named as its own media folder ("scene.fbm", or "scene.FBM"
// where the file system takes case for none) converts when it has no media to extract,
// on its one lock, and fails at once, saying why, when it has; a run killed past its
// point is put right by a run on any spelling of its input. A first look at the input
// that the system refuses says the system's reason.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxCaseInsensitiveNames.h"
#include "tests/support/FbxSystemCallFaults.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;

// The run in this process on the input: its status, standard output and error.
struct InProcessRun {
    int status = 0;
    std::string output;
    std::string errors;
};
InProcessRun ConvertInProcess(const std::string& input, int32_t lockWait = kInputLockWaitMilliseconds) {
    const char* arguments[] = {"tarvik", input.c_str()};
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    InProcessRun run;
    run.status = ConvertMain(2, arguments, lockWait);
    run.errors = ::testing::internal::GetCapturedStderr();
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

// A run on an input named as its media folder, and what it leaves.
struct MediaFolderCase {
    const char* label;
    const char* fixture;
    int status;
    std::string lastLine;  // "<input>" stands for the input's path
    std::set<std::string> files;
};

void ExpectRunAsCase(const InProcessRun& run, const std::string& input, const MediaFolderCase& c,
                     const std::filesystem::path& folder) {
    EXPECT_EQ(run.status, c.status) << run.output;
    std::string expected = c.lastLine;
    if (const size_t at = expected.find("<input>"); at != std::string::npos) expected.replace(at, 7, input);
    EXPECT_EQ(LastLine(run.output), expected) << run.output;
    EXPECT_EQ(FilesIn(folder), c.files);
}

TEST(TarvikInputNames, AnInputNamedAsItsMediaFolderConvertsUnlessItHasMediaToExtract) {
    const MediaFolderCase cases[] = {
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
    for (const MediaFolderCase& c : cases) {
        SCOPED_TRACE(c.label);
        const vuvuvu::testing_support::TempFolder folder;
        // A second take of its one lock would wait on the first, then fail the run.
        const std::string input = CopyFixture(folder, c.fixture, "scene.fbm");
        ExpectRunAsCase(ConvertInProcess(input), input, c, folder.Path());
    }
}

// Where the file system takes case for none, "scene.FBM" is the media folder of its own
// name, as the file system answers: it takes one lock, which it leaves as none, and
// fails as "scene.fbm" does where it has media, never taking itself for a folder.
TEST(TarvikInputNames, AnInputSpeltAsItsMediaFolderWhereCaseIsNoneIsItsOwnMediaFolder) {
    const MediaFolderCase cases[] = {
        {"no media",
         "converter7_7400.fbx",
         0,
         "Finish Convert To BinaryFile.",
         {"scene.FBM", "scene.FBM.bin", "scene.FBM.bin.txt", "scene.FBM.anm", "scene.FBM.anm.txt"}},
        {"media to extract",
         "converter7_media_7500.fbx",
         -1,
         "Failed Import <input>: scene.FBM: the media folder's name is the input's own: nothing is extracted",
         {"scene.FBM"}},
    };
    using Numbers = vuvuvu::testing_support::CaseInsensitiveNames::Numbers;
    for (const Numbers numbers : {Numbers::eOnePerEntry, Numbers::eOnePerSpelling})
        for (const MediaFolderCase& c : cases) {
            SCOPED_TRACE(c.label);
            SCOPED_TRACE(numbers == Numbers::eOnePerEntry ? "one number an entry" : "one number a spelling");
            const vuvuvu::testing_support::TempFolder folder;
            const std::string input = CopyFixture(folder, c.fixture, "scene.FBM");
            InProcessRun run;
            {
                const vuvuvu::testing_support::CaseInsensitiveNames caseInsensitive(folder.Path().string(),
                                                                                    numbers);
                // A second lock of the one lock file would wait on the first: not for long.
                run = ConvertInProcess(input, 500);
            }
            ExpectRunAsCase(run, input, c, folder.Path());
        }
}

// A run on "Scene.fbx" left past its commit point (a rename refused, as a kill there
// leaves it) is put right by the next run on any spelling of the file, where the file
// system takes case for none (each spelling showing the file's number, or one of its
// own as through a FUSE driver): the earlier commit finished, said, before this run's
// outputs and media take the names, and no run folder left to finish later over them.
TEST(TarvikInputNames, ARunLeftPastItsPointIsPutRightByARunOnAnySpelling) {
    using Numbers = vuvuvu::testing_support::CaseInsensitiveNames::Numbers;
    for (const Numbers numbers : {Numbers::eOnePerEntry, Numbers::eOnePerSpelling})
        for (const char* spelling : {"SCENE.FBX", "scene.fbx", "Scene.fbx"}) {
            SCOPED_TRACE(spelling);
            SCOPED_TRACE(numbers == Numbers::eOnePerEntry ? "one number an entry" : "one number a spelling");
            const vuvuvu::testing_support::TempFolder folder;
            const std::string input = CopyFixture(folder, "converter7_media_7500.fbx", "Scene.fbx");
            for (const char* output :
                 {"Scene.fbx.bin", "Scene.fbx.bin.txt", "Scene.fbx.anm", "Scene.fbx.anm.txt"})
                folder.Write(output, "earlier");
            fs::create_directory(folder.Path() / "Scene.fbm");
            folder.Write("Scene.fbm/skin.png", "mine");
            InProcessRun first;
            {
                using vuvuvu::platform::SystemCalls;
                const auto refused = vuvuvu::testing_support::Refused<&SystemCalls::renameat2>(
                    EIO, [](int, const char*, int, const char* to, unsigned) {
                        const char* slash = std::strrchr(to, '/');
                        return std::strcmp(slash ? slash + 1 : to, "Scene.fbx.anm") == 0;
                    });
                first = ConvertInProcess(input);
            }
            ASSERT_EQ(first.status, -1) << first.output;
            ASSERT_NE(LastLine(first.output).find("the next run finishes the commit from"), std::string::npos)
                << first.output;
            InProcessRun next;
            {
                const vuvuvu::testing_support::CaseInsensitiveNames caseInsensitive(folder.Path().string(),
                                                                                    numbers);
                next = ConvertInProcess(folder.File(spelling));
            }
            EXPECT_EQ(next.status, 0) << next.output;
            EXPECT_NE(next.errors.find("finished the commit of an earlier run: "), std::string::npos)
                << next.errors;
            EXPECT_EQ(FilesIn(folder.Path()),
                      (std::set<std::string>{"Scene.fbx", "Scene.fbx.bin", "Scene.fbx.bin.txt",
                                             "Scene.fbx.anm", "Scene.fbx.anm.txt", "Scene.fbm",
                                             "Scene.fbm/skin.png", "Scene.fbm/big.png"}));
            std::ifstream skin(folder.Path() / "Scene.fbm/skin.png");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(skin), {}), "skin");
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
