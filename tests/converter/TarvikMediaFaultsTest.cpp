// What a run says and leaves when a media file cannot be made, written, flushed or
// named: one line naming the file and the system's reason, exit -1, and the folder as
// it was, an earlier set included (a naming refused past the commit's point leaves the
// rest to the next run, which finishes it). Each cause is the system's own answer, made for
// real (a file-size limit, a folder or a link in the way) or stood in for by
// tools/preload/media-faults.c preloaded into tarvik. Then files the run replaces
// whatever their other names (a user's hard link, a killed run's file under its
// unique name too), and every media path on a file system without hard links, a run
// killed there included.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"
#include "tests/support/FbxFolderEntries.h"

namespace tarvik::testing::media_faults {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// The scenes: the FBX 7 "Embedding" section (skin.png, 4 bytes; big.png, 64 KiB), a
// 3000-byte video (big.mov) as FBX 7.4 and 6.1, binary and text, and the FBX 5.8
// media clips.
enum class Scene { eEmbedding, eVideo7Binary, eVideo7Text, eVideo6Binary, eVideo6Text, eMedia58 };

std::string ScenePath(Scene scene) {
    switch (scene) {
        case Scene::eEmbedding:
            return vuvuvu::testing::FixturePath("converter7_media_7500.fbx");
        case Scene::eMedia58:
            return vuvuvu::testing::FixturePath("media5_5800.fbx");
        default:
            break;
    }
    static const fs::path videos = [] {
        const fs::path folder = vuvuvu::testing::ScratchPath("media_fault_videos");
        EXPECT_TRUE(
            WriteFixtureScenes(folder, "fbxbigmedia.py", "3000",
                               "media7_binary.fbx media7_text.fbx media6_binary.fbx media6_text.fbx"));
        return folder;
    }();
    const char* name = scene == Scene::eVideo7Binary   ? "media7_binary.fbx"
                       : scene == Scene::eVideo7Text   ? "media7_text.fbx"
                       : scene == Scene::eVideo6Binary ? "media6_binary.fbx"
                                                       : "media6_text.fbx";
    return (videos / name).string();
}

// Every entry below the folder: a folder as such, a link by its target, a file by its
// bytes (a long one by its size and a hash of them).
Tree TreeBelow(const fs::path& folder) {
    return vuvuvu::testing_support::EntriesBelow(folder, vuvuvu::testing_support::ShortTextOrHash);
}

// The input's folder with the scene as in.fbx, and a folder of its own for TMPDIR.
struct FaultRun {
    vuvuvu::testing_support::TempFolder folder;
    vuvuvu::testing_support::TempFolder temporary;
    explicit FaultRun(Scene scene) { fs::copy_file(ScenePath(scene), folder.Path() / "in.fbx"); }
    // Shell commands in the folder (making what is in the way).
    void Shell(const std::string& commands) const {
        if (commands.empty()) return;
        const std::string command = "cd " + ShellQuoted(folder.Path().string()) + " && " + commands;
        ASSERT_EQ(std::system(command.c_str()), 0) << commands;
    }
    ProgramRun Run(const std::string& prelude = "") const {
        return RunTarvik(folder.Path(), {"in.fbx"},
                         "export TMPDIR=" + ShellQuoted(temporary.Path().string()) + "; " + prelude);
    }
};

// The stand-in's settings before tarvik (the sanitizer let run behind a preload).
std::string StandIn(const std::string& settings) {
    return "LD_PRELOAD=" + ShellQuoted(MEDIA_FAULTS_PRELOAD) +
           " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" " + settings + " ";
}

std::string FailAt(const char* call, int error, const char* file) {
    return StandIn(std::string("MEDIA_FAULT_CALL=") + call + " MEDIA_FAULT_ERRNO=" + std::to_string(error) +
                   " MEDIA_FAULT_FILE=" + file);
}

// An earlier run's outputs and media, which a failed run leaves as they are.
constexpr const char* kEarlierSet =
    "printf earlier > in.fbx.bin && printf earlier > in.fbx.bin.txt && printf earlier > in.fbx.anm && "
    "printf earlier > in.fbx.anm.txt && mkdir -p in.fbm && printf earlier > in.fbm/skin.png";

TEST(TarvikMediaFaults, AMediaFileTheSystemRefusesFailsTheRunNamingFileAndReason) {
    struct Case {
        const char* label;
        Scene scene;
        std::string setup;    // shell commands in the input's folder
        std::string prelude;  // before tarvik: a limit, the stand-in's settings
        const char* said;     // after `failed`
        // A file's naming and the setting aside of what had its name are the commit's,
        // refused past its point: the run fails, and the next one finishes the commit.
        const char* failed = "Failed Import in.fbx: ";
    };
    constexpr const char* kPastThePoint = "Failed Convert ";
    const std::string linkElsewhere = "mkdir elsewhere && ln -s elsewhere in.fbm";
    const Case cases[] = {
        {"no room as the file is made", Scene::eEmbedding, kEarlierSet, FailAt("create", ENOSPC, "big.png"),
         "in.fbm/big.png: No space left on device"},
        {"no room as it is written", Scene::eVideo7Text, "", FailAt("write", ENOSPC, "big.mov"),
         "in.fbm/big.mov: No space left on device"},
        {"an I/O error as it is written", Scene::eVideo6Binary, kEarlierSet, FailAt("write", EIO, "big.mov"),
         "in.fbm/big.mov: Input/output error"},
        {"the quota met as it is made", Scene::eVideo6Binary, "", FailAt("create", EDQUOT, "big.mov"),
         "in.fbm/big.mov: Disk quota exceeded"},
        {"the quota met as it is flushed", Scene::eVideo6Text, kEarlierSet,
         FailAt("close", EDQUOT, "big.mov"), "in.fbm/big.mov: Disk quota exceeded"},
        {"no room as the user's file is set aside", Scene::eEmbedding, kEarlierSet,
         FailAt("aside", ENOSPC, "skin.png"),
         "in.fbx: could not name in.fbm/skin.png: No space left on device", kPastThePoint},
        {"an I/O error as it is named", Scene::eVideo7Binary, "", FailAt("name", EIO, "big.mov"),
         "in.fbx: could not name in.fbm/big.mov: Input/output error", kPastThePoint},
        {"past the file-size limit, FBX 6.1 text", Scene::eVideo6Text, "", "ulimit -f 2; ",
         "in.fbm/big.mov: File too large"},
        {"a media folder the user may not write", Scene::eVideo7Binary, kEarlierSet,
         FailAt("create", EACCES, "big.mov"), "in.fbm/big.mov: Permission denied"},
        {"a read-only mount", Scene::eVideo7Text, kEarlierSet, FailAt("create", EROFS, "big.mov"),
         "in.fbm/big.mov: Read-only file system"},
        {"a folder of the user's at the name", Scene::eVideo6Text, "mkdir -p in.fbm/big.mov", "",
         "in.fbm/big.mov: Is a directory"},
        {"a name longer than the file system takes", Scene::eEmbedding, "",
         FailAt("create", ENAMETOOLONG, "skin.png"), "in.fbm/skin.png: File name too long"},
        {"the media folder a symbolic link", Scene::eEmbedding, linkElsewhere, "",
         "in.fbm: a symbolic link or no folder, not followed: nothing is extracted into it"},
        {"the media folder a symbolic link, FBX 6.1", Scene::eVideo6Binary, linkElsewhere, "",
         "in.fbm: a symbolic link or no folder, not followed: nothing is extracted into it"},
        // Nor do the media go elsewhere, where the user would not look for them.
        {"a file of the user's at the media folder's name", Scene::eEmbedding, "printf mine > in.fbm", "",
         "in.fbm: a symbolic link or no folder, not followed: nothing is extracted into it"},
        // exFAT answers a name it cannot hold ("st*r.mov") as missing, vfat as not permitted.
        {"a name the file system refuses as missing", Scene::eVideo7Binary, "",
         FailAt("create", ENOENT, "big.mov"),
         "in.fbm/big.mov: the file system refuses this name (No such file or directory)"},
        {"a name the file system refuses as invalid", Scene::eEmbedding, "",
         FailAt("create", EINVAL, "skin.png"),
         "in.fbm/skin.png: the file system refuses this name (Invalid argument)"},
        {"a name the file system refuses as the file is named", Scene::eVideo7Binary, "",
         FailAt("name", ENOENT, "big.mov"),
         "in.fbx: could not name in.fbm/big.mov: No such file or directory", kPastThePoint},
        {"a name the file system does not permit", Scene::eVideo6Text, kEarlierSet,
         FailAt("create", EPERM, "big.mov"),
         "in.fbm/big.mov: Operation not permitted (the file system may refuse this name)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FaultRun run(c.scene);
        run.Shell(c.setup);
        const Tree before = TreeBelow(run.folder.Path());
        const ProgramRun ran = run.Run(c.prelude);
        EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
        ASSERT_FALSE(ran.lines.empty());
        EXPECT_EQ(TreeBelow(run.temporary.Path()), Tree());
        if (std::string_view(c.failed) != kPastThePoint) {
            EXPECT_EQ(ran.lines.back(), std::string(c.failed) + c.said);
            EXPECT_EQ(TreeBelow(run.folder.Path()), before);
            continue;
        }
        EXPECT_TRUE(ran.lines.back().starts_with(std::string(c.failed) + c.said +
                                                 "; the next run finishes the commit from .in.fbx.tarvik-"))
            << ran.lines.back();
        const ProgramRun next = run.Run();
        EXPECT_EQ(next.status, 0) << next.errors;
        // The commit it finished for the failed run is said.
        EXPECT_NE(next.errors.find("tarvik: finished the commit of an earlier run: .in.fbx.tarvik-"),
                  std::string::npos)
            << next.errors;
        for (const auto& [name, what] : TreeBelow(run.folder.Path()))
            EXPECT_EQ(name.find(".tarvik-"), std::string::npos) << name;
    }
}

// A FIFO at the media folder's name is refused as a file there is, before anything
// opens it (its names compared only: reading it would wait for a writer).
TEST(TarvikMediaFaults, AFifoAtTheMediaFoldersNameIsNotUsed) {
    const FaultRun run(Scene::eVideo7Text);
    run.Shell("mkfifo in.fbm");
    const ProgramRun ran = run.Run("timeout 60 ");
    EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
    EXPECT_EQ(ran.lines.empty() ? "" : ran.lines.back(),
              "Failed Import in.fbx: in.fbm: a symbolic link or no folder, not followed: nothing is "
              "extracted into it");
    EXPECT_EQ(FilesIn(run.folder.Path()), (std::set<std::string>{"in.fbm", "in.fbx"}));
    EXPECT_EQ(FilesIn(run.temporary.Path()), std::set<std::string>());
}

// Where the media folder cannot be made beside the input, the media go to the
// temporary folder, said in one line; only to a folder there that the run makes or that
// is the user's own, which no other user may write: one another user owns, or that
// others may write, is not written into and the run fails naming it.
TEST(TarvikMediaFaults, MediaInTheTemporaryFolderAreSaidAndOnlyInAFolderOfTheUsers) {
    struct Case {
        const char* label;
        std::string setup;  // shell commands in the temporary folder, each after "&&"
        bool needsRoot;
        bool converts;
    };
    const Case cases[] = {
        {"made by the run", "", false, true},
        {"the user's own, from an earlier run", "&& mkdir -m 0700 in.fbm", false, true},
        {"one others may write", "&& mkdir -m 0777 in.fbm", false, false},
        {"another user's", "&& mkdir -m 0755 in.fbm && chown 65534:65534 in.fbm", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.needsRoot && geteuid() != 0) continue;  // only the superuser gives a folder away
        const FaultRun run(Scene::eEmbedding);
        const std::string setup = "cd " + ShellQuoted(run.temporary.Path().string()) + " && true " + c.setup;
        ASSERT_EQ(std::system(setup.c_str()), 0);
        const ProgramRun ran = run.Run(FailAt("mkdir", EACCES, "skin.png"));
        const fs::path media = run.temporary.Path() / "in.fbm";
        EXPECT_FALSE(fs::exists(run.folder.Path() / "in.fbm"));
        if (c.converts) {
            EXPECT_EQ(ran.status, 0) << ran.errors;
            const std::string said = "Embedded files of 'in.fbx' went to '" + media.string() +
                                     "': 'in.fbm' could not be made (Permission denied)";
            EXPECT_EQ(std::count(ran.lines.begin(), ran.lines.end(), said), 1);
            EXPECT_EQ(TreeBelow(media).size(), 2u);
        } else {
            EXPECT_EQ(ran.status, kTarvikFailed) << ran.errors;
            ASSERT_FALSE(ran.lines.empty());
            EXPECT_TRUE(ran.lines.back().ends_with(
                "in.fbm: a folder others may write or own, not used: nothing is extracted into it"))
                << ran.lines.back();
            EXPECT_EQ(TreeBelow(media), Tree());
        }
    }
}

// The user's texture with a second name elsewhere, and a killed run's texture still
// under its unique name beside it: the run replaces each with the scene's bytes, and
// the other names keep theirs.
TEST(TarvikMediaFaults, AFileWithOtherNamesIsReplacedWhateverItsLinkCount) {
    struct Case {
        const char* label;
        std::string setup;
        Tree kept;  // besides the outputs and the scene's media
    };
    const Case cases[] = {
        {"a user's hard link",
         "mkdir in.fbm && printf mine > mine.png && ln mine.png in.fbm/skin.png",
         {{"mine.png", "mine"}}},
        {"a killed run's file under two names",
         "mkdir in.fbm && printf skinA > in.fbm/skin.png && ln in.fbm/skin.png in.fbm/skin.png.Ab12Cd",
         {{"in.fbm/skin.png.Ab12Cd", "skinA"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FaultRun run(Scene::eEmbedding);
        run.Shell(c.setup);
        const ProgramRun ran = run.Run();
        ASSERT_EQ(ran.status, 0) << ran.errors;
        const Tree tree = TreeBelow(run.folder.Path());
        EXPECT_EQ(tree.at("in.fbm/skin.png"), "skin");
        EXPECT_EQ(tree.at("in.fbm/big.png").substr(0, 11), "65536 bytes");
        for (const auto& [name, bytes] : c.kept) EXPECT_EQ(tree.at(name), bytes) << name;
    }
}

// A file system without hard links (vfat, exfat, many network and FUSE mounts): no
// second name, no unnamed file, no exchange of names. Every media path converts as it
// does elsewhere, into an empty folder and over an earlier set, leaving what a run
// leaves where hard links are had.
TEST(TarvikMediaFaults, WithoutHardLinksEveryMediaPathConverts) {
    const std::string noHardLinks = StandIn("MEDIA_NO_HARD_LINKS=1");
    for (const Scene scene : {Scene::eEmbedding, Scene::eVideo7Binary, Scene::eVideo6Text, Scene::eMedia58}) {
        SCOPED_TRACE(ScenePath(scene));
        const FaultRun elsewhere(scene);
        const ProgramRun reference = elsewhere.Run();
        ASSERT_EQ(reference.status, 0) << reference.errors;
        const Tree expected = TreeBelow(elsewhere.folder.Path());
        ASSERT_GT(expected.count("in.fbm"), 0u);
        const FaultRun run(scene);
        for (const char* step : {"into an empty folder", "over an earlier set"}) {
            SCOPED_TRACE(step);
            const ProgramRun ran = run.Run(noHardLinks);
            EXPECT_EQ(ran.status, 0) << ran.errors;
            EXPECT_EQ(ran.lines, reference.lines);
            EXPECT_EQ(TreeBelow(run.folder.Path()), expected);
            EXPECT_EQ(TreeBelow(run.temporary.Path()), Tree());
        }
    }
}

// A run killed on such a file system right after a media file took its name, a new
// one and one over the user's file: that is past the commit point, so the next run's
// recovery finishes the commit, the folder as a whole run leaves it. The next run
// stops at a mistyped limit, right after its recovery.
TEST(TarvikMediaFaults, WithoutHardLinksAKilledRunIsFinishedByTheNext) {
    const FaultRun whole(Scene::eEmbedding);
    whole.Shell(kEarlierSet);
    ASSERT_EQ(whole.Run(StandIn("MEDIA_NO_HARD_LINKS=1")).status, 0);
    const Tree after = TreeBelow(whole.folder.Path());
    for (const char* file : {"big.png", "skin.png"}) {
        SCOPED_TRACE(file);
        const FaultRun run(Scene::eEmbedding);
        run.Shell(kEarlierSet);
        const ProgramRun killed = run.Run(
            StandIn(std::string("MEDIA_NO_HARD_LINKS=1 MEDIA_KILL_AFTER=name MEDIA_FAULT_FILE=") + file));
        EXPECT_EQ(killed.status, 128 + SIGKILL);
        const ProgramRun next = run.Run(StandIn("MEDIA_NO_HARD_LINKS=1") + "TARVIK_MEMORY_LIMIT=none ");
        EXPECT_EQ(next.status, kTarvikFailed) << next.errors;
        EXPECT_EQ(TreeBelow(run.folder.Path()), after);
    }
}

// A media folder that is a file system of its own (a tmpfs mounted at in.fbm), or a
// folder of the same one bound there (which shows the same device), which the run's
// folder beside the input cannot rename into: its media are staged in a run folder of
// their own inside it. A failed run leaves it as it was, and a run that ends well has
// its media there, the user's file replaced, no run folder left in either place.
TEST(TarvikMediaFaults, AMediaFolderOnAnotherFileSystemConverts) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser mounts a file system";
    for (const bool bound : {false, true}) {
        SCOPED_TRACE(bound ? "a folder bound at in.fbm" : "a tmpfs at in.fbm");
        const FaultRun run(Scene::eEmbedding);
        const fs::path media = run.folder.Path() / "in.fbm";
        const fs::path source = run.temporary.Path() / "bound";
        fs::create_directory(media);
        fs::create_directory(source);
        const int mounted = bound ? mount(source.c_str(), media.c_str(), nullptr, MS_BIND, nullptr)
                                  : mount("tmpfs", media.c_str(), "tmpfs", 0, "size=4m");
        if (mounted != 0) GTEST_SKIP() << "no file system could be mounted here: " << std::strerror(errno);
        struct Unmounted {
            fs::path path;
            ~Unmounted() { umount2(path.c_str(), MNT_DETACH); }
        } unmounted{media};
        run.Shell("printf mine > in.fbm/skin.png && mkdir in.fbx.bin");
        const Tree before = TreeBelow(run.folder.Path());
        const ProgramRun failed = run.Run();
        EXPECT_EQ(failed.status, kTarvikFailed) << failed.errors;
        EXPECT_EQ(TreeBelow(run.folder.Path()), before);
        fs::remove(run.folder.Path() / "in.fbx.bin");
        const ProgramRun ran = run.Run();
        EXPECT_EQ(ran.status, 0) << ran.errors;
        const Tree after = TreeBelow(run.folder.Path());
        EXPECT_EQ(after.at("in.fbm/skin.png"), "skin");
        EXPECT_EQ(after.count("in.fbm/big.png"), 1u);
        for (const auto& [name, what] : after) EXPECT_EQ(name.find(".tarvik-"), std::string::npos) << name;
    }
}

// A name left out on purpose (one that is no safe file name) is said, a line each,
// and the run goes on.
TEST(TarvikMediaFaults, ANameLeftOutOnPurposeIsSaid) {
    const FaultRun run(Scene::eMedia58);
    const ProgramRun ran = run.Run();
    ASSERT_EQ(ran.status, 0) << ran.errors;
    std::vector<std::string> said;
    for (const std::string& line : ran.lines) {
        if (line.starts_with("Embedded file ")) said.push_back(line);
    }
    EXPECT_EQ(said, (std::vector<std::string>{
                        "Embedded file 'a:stream' has no safe file name and was not extracted",
                        "Embedded file '' has no safe file name and was not extracted",
                    }));
}

}  // namespace
}  // namespace tarvik::testing::media_faults
