// What a run meets at the names it locks and at its input, run as a user runs it. A
// lock file is only ever the run's own or one a killed run left: anything else at a
// lock's name fails the run before it reads, naming the lock file and why, and is left
// as it was; a user's file there is locked as it stands and kept. The file read is the
// one the system resolves the input's path to, however it is spelled, and an input
// that cannot be read or written beside says why.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fieldfile/FbxMediaFixtures.h"

namespace tarvik::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using vuvuvu::testing::Contents;

constexpr const char* kScene = "converter7_7400.fbx";
constexpr const char* kMark = "vuvuvu name lock: removed when its holder ends\n";
const std::set<std::string> kOutputs = {"in.fbx.bin", "in.fbx.bin.txt", "in.fbx.anm", "in.fbx.anm.txt"};

// A folder with the scene as in.fbx.
struct InputFolder {
    vuvuvu::testing_support::TempFolder folder;
    InputFolder() { fs::copy_file(vuvuvu::testing::FixturePath(kScene), folder.Path() / "in.fbx"); }
    fs::path operator/(const char* name) const { return folder.Path() / name; }
};

TEST(TarvikLocks, SomethingElseAtALockNameFailsTheRunBeforeTheRead) {
    enum class Planted { eBrokenLink, eLinkToAFile, eFolder, eFifo };
    struct Case {
        const char* label;
        const char* name;
        Planted planted;
        const char* why;
    };
    const char* link = "a symbolic link stands at the lock file's name, and no lock is taken through it";
    const Case cases[] = {
        {"a broken link at the input's", "in.fbx.lock", Planted::eBrokenLink, link},
        {"a link to a file at the input's", "in.fbx.lock", Planted::eLinkToAFile, link},
        {"a broken link at the media folder's", "in.fbm.lock", Planted::eBrokenLink, link},
        {"a folder at the input's", "in.fbx.lock", Planted::eFolder,
         "a folder stands at the lock file's name"},
        {"a FIFO at the media folder's", "in.fbm.lock", Planted::eFifo,
         "a FIFO, socket or device stands at the lock file's name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const InputFolder input;
        const fs::path at = input / c.name;
        switch (c.planted) {
            case Planted::eBrokenLink:
                fs::create_symlink("elsewhere", at);
                break;
            case Planted::eLinkToAFile:
                input.folder.Write("elsewhere", "mine");
                fs::create_symlink("elsewhere", at);
                break;
            case Planted::eFolder:
                fs::create_directory(at);
                break;
            case Planted::eFifo:
                ASSERT_EQ(mkfifo(at.c_str(), 0600), 0);
                break;
        }
        const std::set<std::string> before = FilesIn(input.folder.Path());
        const ProgramRun run = RunTarvik(input.folder.Path(), {"in.fbx"});
        EXPECT_EQ(run.status, kTarvikFailed);
        EXPECT_EQ(run.lines, Lines{std::string("Failed Convert ") + c.name + ": " + c.why});
        EXPECT_EQ(FilesIn(input.folder.Path()), before);
        if (c.planted == Planted::eLinkToAFile) {
            EXPECT_EQ(Contents(input / "elsewhere"), "mine");
        }
    }
}

// A regular file at the input's lock name that no run made (the user's, or a killed
// run's mark with a second name) is locked as it stands: the run converts, and the
// file and its other name keep their bytes. An empty one of one name is a run's killed
// before its mark (where lock files are made at their names): taken over and removed.
TEST(TarvikLocks, AFileAtALockNameIsKeptUnlessAKilledRunLeftIt) {
    struct Case {
        const char* label;
        const char* bytes;
        bool secondName;
        bool kept;
    };
    const Case cases[] = {
        {"an empty file", "", false, false},
        {"an empty file with a second name", "", true, true},
        {"a killed run's mark with a second name", kMark, true, true},
        {"notes", "my notes\n", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const InputFolder input;
        input.folder.Write("in.fbx.lock", c.bytes);
        if (c.secondName) fs::create_hard_link(input / "in.fbx.lock", input / "kept");
        const ProgramRun run = RunTarvik(input.folder.Path(), {"in.fbx"});
        EXPECT_EQ(run.status, 0) << run.errors;
        if (c.kept) {
            EXPECT_EQ(Contents(input / "in.fbx.lock"), c.bytes);
        }
        if (c.secondName) {
            EXPECT_EQ(Contents(input / "kept"), c.bytes);
        }
        std::set<std::string> expected = kOutputs;
        expected.insert("in.fbx");
        if (c.kept) expected.insert("in.fbx.lock");
        if (c.secondName) expected.insert("kept");
        EXPECT_EQ(FilesIn(input.folder.Path()), expected);
    }
}

// Run as another user: an input in a folder that user may not write fails at once,
// before the read, with the lock file's name and the system's reason; one the user may
// not read says so. Needs root, to run as another user.
TEST(TarvikLocks, AnInputTheUserMayNotWriteBesideOrReadSaysWhyAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser runs as another user";
    struct Case {
        const char* label;
        fs::perms folder;
        fs::perms input;
        const char* line;
    };
    const Case cases[] = {
        {"a folder the user may not write", fs::perms(0755), fs::perms(0644),
         "Failed Convert in.fbx.lock: Permission denied"},
        {"an input the user may not read", fs::perms(0777), fs::perms(0600),
         "Failed Import in.fbx: Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const InputFolder input;
        fs::permissions(input.folder.Path(), c.folder);
        fs::permissions(input / "in.fbx", c.input);
        const ProgramRun run =
            RunTarvik(input.folder.Path(), {"in.fbx"}, "setpriv --reuid=65534 --regid=65534 --clear-groups ");
        // The build or the temporary folder may lie below one the user cannot enter.
        if (run.status == 126 || run.status == 127) GTEST_SKIP() << "the user cannot run the program here";
        EXPECT_EQ(run.status, kTarvikFailed);
        EXPECT_EQ(run.lines, Lines{c.line});
        EXPECT_EQ(FilesIn(input.folder.Path()), std::set<std::string>{"in.fbx"});
    }
}

// "sub/../in.fbx" with "sub" a link to a folder elsewhere names, as the system
// resolves it, the in.fbx beside the folder the link leads to: that is the file locked,
// read and converted, whatever the folder the path is spelled from holds.
TEST(TarvikInput, TheFileReadIsTheOneThePathResolvesTo) {
    struct Case {
        const char* label;
        const char* besideTheLink;  // null: no in.fbx there
    };
    const Case cases[] = {
        {"no file of the name where the text leads", nullptr},
        {"another file of the name where the text leads", "this is no scene\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        vuvuvu::testing_support::TempFolder root;
        fs::create_directories(root.Path() / "other" / "x");
        fs::create_directory(root.Path() / "here");
        fs::copy_file(vuvuvu::testing::FixturePath(kScene), root.Path() / "other" / "in.fbx");
        fs::create_directory_symlink("../other/x", root.Path() / "here" / "sub");
        if (c.besideTheLink) root.Write("here/in.fbx", c.besideTheLink);
        const std::set<std::string> here = FilesIn(root.Path() / "here");
        const ProgramRun run = RunTarvik(root.Path() / "here", {"sub/../in.fbx"});
        EXPECT_EQ(run.status, 0) << run.errors;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
        std::set<std::string> converted = kOutputs;
        converted.insert({"in.fbx", "x"});
        EXPECT_EQ(FilesIn(root.Path() / "other"), converted);
        EXPECT_EQ(FilesIn(root.Path() / "here"), here);
    }
}

}  // namespace
}  // namespace tarvik::testing
