// The record of what a run made on disk: what Remove takes back and Keep leaves, a
// user's file set aside and put back, what is never written through, and taking back
// with every allocation refused or from a signal's handler.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/base/commit/FbxRecordIdentity.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFileBytes.h"
#include "tests/support/FbxFolderEntries.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Written = FbxMadeFiles::Written;

// Every entry below the folder: a folder, a link by its target, a file by its text.
Tree TreeOf(const fs::path& root) {
    return testing_support::EntriesBelow(root, testing_support::BytesAsTheyAre);
}

// A folder holding the user's "user.png" and "keep/", and a record that has made the
// folders "a/b", written "a/b/new.png" and replaced "user.png".
struct MadeScene {
    testing_support::TempFolder folder;
    FbxMadeFiles made;
    Tree before;
    std::string trusted;
    MadeScene() {
        fs::create_directory(folder.Path() / "keep");
        folder.Write("user.png", "mine");
        before = TreeOf(folder.Path());
        trusted = folder.Path().string() + "/";
        EXPECT_TRUE(made.MakeFoldersBelow(trusted.c_str(), "a/b"));
        EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "a/b/new.png", "new", 3, true), Written::eWritten);
        EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "user.png", "embedded", 8, true), Written::eWritten);
        EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "keep/x.png", "x", 1, true), Written::eWritten);
    }
};

TEST(FbxMadeFiles, RemoveTakesBackWhatWasMadeAndPutsTheUsersFileBack) {
    MadeScene scene;
    // The user's file waits under a name of its own beside its name.
    Tree made = TreeOf(scene.folder.Path());
    EXPECT_EQ(std::erase_if(made,
                            [](const auto& entry) {
                                return entry.first.starts_with("user.png.") && entry.second == "mine";
                            }),
              1u);
    EXPECT_EQ(made, (Tree{{"a", "folder"},
                          {"a/b", "folder"},
                          {"a/b/new.png", "new"},
                          {"keep", "folder"},
                          {"keep/x.png", "x"},
                          {"user.png", "embedded"}}));
    // Something else put into a made folder keeps it.
    scene.folder.Write("a/other.png", "other");
    Tree expected = scene.before;
    expected["a"] = "folder";
    expected["a/other.png"] = "other";
    {
        // Taking back needs no memory.
        const testing::FbxAllocationLimit none(0);
        scene.made.Remove();
    }
    EXPECT_TRUE(scene.made.IsEmpty());
    EXPECT_EQ(TreeOf(scene.folder.Path()), expected);
}

TEST(FbxMadeFiles, KeepLeavesWhatWasMadeAndLetsTheSetAsideFileGo) {
    MadeScene scene;
    scene.made.Keep();
    EXPECT_TRUE(scene.made.IsEmpty());
    scene.made.Remove();
    EXPECT_EQ(TreeOf(scene.folder.Path()), (Tree{{"a", "folder"},
                                                 {"a/b", "folder"},
                                                 {"a/b/new.png", "new"},
                                                 {"keep", "folder"},
                                                 {"keep/x.png", "x"},
                                                 {"user.png", "embedded"}}));
}

// Nothing is written through a link, over a folder, or over anything without
// `replace`; a folder on the way that is a link stops the walk. Each says why, as the
// system would.
TEST(FbxMadeFiles, NeverWritesThroughWhatIsInTheWay) {
    testing_support::TempFolder folder;
    testing_support::TempFolder outside;
    outside.Write("target.png", "theirs");
    folder.Write("plain.png", "mine");
    fs::create_symlink(outside.Path() / "target.png", folder.Path() / "link.png");
    fs::create_symlink(outside.Path() / "none.png", folder.Path() / "dangling.png");
    fs::create_directory(folder.Path() / "dir.png");
    fs::create_directory_symlink(outside.Path(), folder.Path() / "away");
    const Tree before = TreeOf(folder.Path());
    const Tree outsideBefore = TreeOf(outside.Path());
    const std::string trusted = folder.Path().string();
    const std::string tooLong = std::string(256, 'n') + ".png";
    FbxMadeFiles made;
    struct Case {
        std::string relative;
        bool replace;
        int error;
    };
    const Case cases[] = {
        {"link.png", true, EEXIST},        {"dangling.png", true, EEXIST}, {"dir.png", true, EISDIR},
        {"away/new.png", true, ENOTDIR},   {"plain.png", false, EEXIST},   {"../escape.png", true, EINVAL},
        {"missing/new.png", true, ENOENT}, {tooLong, true, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), c.relative.c_str(), "bytes", 5, c.replace),
                  Written::eNotCreated);
        // A link on the way is refused by the look-up that does not follow it.
        if (c.relative == "away/new.png") {
            EXPECT_TRUE(made.LastError() == ENOTDIR || made.LastError() == ELOOP) << made.LastError();
        } else {
            EXPECT_EQ(made.LastError(), c.error);
        }
    }
    EXPECT_FALSE(made.MakeFoldersBelow(trusted.c_str(), "away/sub"));
    EXPECT_FALSE(made.MakeFoldersBelow(trusted.c_str(), "plain.png/sub"));
    EXPECT_EQ(made.LastError(), ENOTDIR);
    EXPECT_TRUE(made.IsEmpty());
    EXPECT_EQ(TreeOf(folder.Path()), before);
    EXPECT_EQ(TreeOf(outside.Path()), outsideBefore);
}

// A file with other names (a user's hard link, a killed run's file still under its
// unique name) is set aside and replaced like any other: its other names keep their
// bytes whether the record is kept or taken back, and taken back it is at its name
// again.
TEST(FbxMadeFiles, AFileWithOtherNamesIsReplacedAndItsOtherNamesKeepTheirBytes) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "taken back");
        testing_support::TempFolder folder;
        testing_support::TempFolder outside;
        outside.Write("mine.png", "mine");
        fs::create_hard_link(outside.Path() / "mine.png", folder.Path() / "skin.png");
        folder.Write("old.png", "skinA");
        fs::create_hard_link(folder.Path() / "old.png", folder.Path() / "old.png.Ab12Cd");
        const Tree before = TreeOf(folder.Path());
        const std::string trusted = folder.Path().string();
        {
            FbxMadeFiles made;
            EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "skin.png", "skin", 4, true), Written::eWritten);
            EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "old.png", "skinB", 5, true), Written::eWritten);
            if (keep) {
                made.Keep();
            } else {
                made.Remove();
            }
        }
        EXPECT_EQ(TreeOf(outside.Path()), (Tree{{"mine.png", "mine"}}));
        EXPECT_EQ(
            TreeOf(folder.Path()),
            keep ? (Tree{{"skin.png", "skin"}, {"old.png", "skinB"}, {"old.png.Ab12Cd", "skinA"}}) : before);
        if (!keep) {
            EXPECT_EQ(fs::hard_link_count(folder.Path() / "skin.png"), 2u);
        }
    }
}

// A signal that ends a program which installed undo takes back what every
// record holds: the user's file is back, nothing new is left, whether the files were
// made unnamed or under names beside their own.
TEST(FbxMadeFiles, ASignalTakesBackWhatTheRecordsHold) {
    for (const bool withoutProc : {false, true}) {
        SCOPED_TRACE(withoutProc ? "without /proc" : "with /proc");
        testing_support::TempFolder folder;
        folder.Write("user.png", "mine");
        const Tree before = TreeOf(folder.Path());
        const pid_t child = fork();
        if (child == 0) {
            std::optional<testing_support::WithoutOpenFilesShown> withoutOpenFiles;
            if (withoutProc) withoutOpenFiles.emplace();
            signal(SIGTERM, SIG_DFL);
            platform::InstallUndoOnSignal();
            const std::string trusted = folder.Path().string();
            FbxMadeFiles first;
            FbxMadeFiles second;
            const bool made =
                first.MakeFoldersBelow(trusted.c_str(), "a") &&
                first.WriteFileBelow(trusted.c_str(), "a/new.png", "new", 3, true) == Written::eWritten &&
                second.WriteFileBelow(trusted.c_str(), "user.png", "x", 1, true) == Written::eWritten;
            if (made) raise(SIGTERM);
            _exit(made ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
        EXPECT_EQ(TreeOf(folder.Path()), before);
    }
}

// A folder holding "in.fbx" and its media folder "in.fbm", with the user's skin.png
// in it when asked; a set beside the input that stages the media folder, when asked.
struct MediaFolderScene {
    testing_support::TempFolder folder;
    std::string media;
    Tree before;
    std::optional<FbxReplacingFileSet> set{std::in_place};
    FbxReplacingFileSet* stage = nullptr;
    MediaFolderScene(bool usersFile, bool staged) : media(folder.Path().string() + "/in.fbm/") {
        folder.Write("in.fbx", "input");
        fs::create_directory(folder.Path() / "in.fbm");
        if (usersFile) folder.Write("in.fbm/skin.png", "mine");
        before = TreeOf(folder.Path());
        set->RunFolderStem("in.fbx");
        if (staged) {
            set->StageMediaIn(folder.Path().c_str(), "in.fbm");
            stage = &*set;
        }
    }
    // The folder as it stands, the user's file set aside named as "set aside", the
    // set's run folder left out.
    Tree Now() const {
        Tree now = TreeOf(folder.Path());
        for (auto it = now.begin(); it != now.end();) {
            if (it->first.starts_with("in.fbm/skin.png.")) {
                now["set aside"] = it->second;
                it = now.erase(it);
            } else if (it->first.starts_with(".in.fbx.tarvik-")) {
                it = now.erase(it);
            } else {
                ++it;
            }
        }
        return now;
    }
};

// Where an unnamed file cannot be named (no /proc), the file is written under a name
// beside its own and then given its name: made whole, the user's file set aside as
// always; taken back or kept as any other.
TEST(FbxMadeFiles, WithoutProcTheFileIsMadeUnderANameBesideItsOwn) {
    const testing_support::WithoutOpenFilesShown withoutProc;
    for (const bool usersFile : {false, true}) {
        SCOPED_TRACE(usersFile ? "the user's file" : "no user's file");
        MediaFolderScene scene(usersFile, false);
        Tree made = scene.before;
        made["in.fbm/skin.png"] = "embedded";
        if (usersFile) made["set aside"] = "mine";
        for (const bool keep : {false, true}) {
            FbxMadeFiles record;
            ASSERT_EQ(record.WriteFileBelow(scene.media.c_str(), "skin.png", "embedded", 8, true, nullptr),
                      Written::eWritten);
            EXPECT_EQ(scene.Now(), made);
            if (keep) {
                record.Keep();
                made.erase("set aside");
                EXPECT_EQ(scene.Now(), made);
            } else {
                record.Remove();
                EXPECT_EQ(scene.Now(), scene.before);
            }
        }
    }
}

// Given a set that stages the media folder, nothing at a name below it is made or
// touched before the set's commit: the folders only noted, the file written in the
// set's run folder (where a reader finds it meanwhile). The commit gives each its name,
// the user's file replaced; a set that ends without one leaves the folder as it was.
// What is in the way fails as it would unstaged.
TEST(FbxMadeFiles, StagedMediaTakeTheirNamesAtTheSetsCommitOnly) {
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "not committed");
        MediaFolderScene scene(true, true);
        fs::create_directory(scene.folder.Path() / "in.fbm/taken");
        scene.before = TreeOf(scene.folder.Path());
        FbxMadeFiles record;
        EXPECT_TRUE(record.MakeFoldersBelow(scene.media.c_str(), "a/b", false, scene.stage));
        EXPECT_TRUE(record.MakeFolder((scene.media + "c").c_str(), scene.stage));
        ASSERT_EQ(record.WriteFileBelow(scene.media.c_str(), "skin.png", "embedded", 8, true, scene.stage),
                  Written::eWritten);
        ASSERT_EQ(record.WriteFileBelow(scene.media.c_str(), "a/b/deep.png", "deep", 4, true, scene.stage),
                  Written::eWritten);
        EXPECT_EQ(record.WriteFileBelow(scene.media.c_str(), "taken", "x", 1, true, scene.stage),
                  Written::eNotCreated);
        EXPECT_EQ(record.LastError(), EISDIR);
        scene.folder.Write("in.fbm/plain", "mine too");
        EXPECT_FALSE(record.MakeFoldersBelow(scene.media.c_str(), "plain/d", false, scene.stage));
        EXPECT_EQ(record.LastError(), ENOTDIR);
        fs::remove(scene.folder.Path() / "in.fbm/plain");
        EXPECT_EQ(scene.Now(), scene.before);
        const char* staged = scene.set->StagedMediaPath((scene.media + "skin.png").c_str());
        ASSERT_NE(staged, nullptr);
        EXPECT_EQ(TreeOf(fs::path(staged).parent_path())["skin.png"], "embedded");
        if (!commit) {
            record.Remove();
            scene.set.reset();
            EXPECT_EQ(TreeOf(scene.folder.Path()), scene.before);
            continue;
        }
        EXPECT_EQ(scene.set->Commit(&record), FbxReplacingFileSet::Committed::eInPlace);
        Tree expected = scene.before;
        expected["in.fbm/skin.png"] = "embedded";
        expected["in.fbm/a"] = "folder";
        expected["in.fbm/a/b"] = "folder";
        expected["in.fbm/a/b/deep.png"] = "deep";
        EXPECT_EQ(TreeOf(scene.folder.Path()), expected);
    }
}

// A staged medium or folder whose path is as long as the system takes or longer (its
// folders there, each part a name) is refused with the system's reason, not as a name
// taken or no folder.
TEST(FbxMadeFiles, AStagedPathTooLongSaysTheSystemsReason) {
    MediaFolderScene scene(false, true);
    std::string folders;
    while (scene.media.size() + folders.size() < PATH_MAX - 250) folders += std::string(200, 'd') + "/";
    ASSERT_TRUE(fs::create_directories(scene.media + folders));
    const std::string leaf(255, 'n');
    const struct {
        const char* what;
        bool folder;
    } cases[] = {{"a file", false}, {"a folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string relative = folders + leaf + (c.folder ? "/sub" : "");
        ASSERT_GE(scene.media.size() + relative.size(), size_t(PATH_MAX));
        FbxMadeFiles record;
        if (c.folder) {
            EXPECT_FALSE(record.MakeFoldersBelow(scene.media.c_str(), relative.c_str(), false, scene.stage));
        } else {
            EXPECT_EQ(record.WriteFileBelow(scene.media.c_str(), relative.c_str(), "x", 1, true, scene.stage),
                      Written::eNotCreated);
        }
        EXPECT_EQ(record.LastError(), ENAMETOOLONG);
    }
}

// Many staged media, among them the same leaf in two folders, are each found by their
// own path (a reader reads one back), one staged twice is refused, and one unstaged is
// found no more and may be staged again; the commit names exactly those that stand.
TEST(FbxMadeFiles, EachStagedMediumIsFoundByItsPathUntilUnstaged) {
    MediaFolderScene scene(false, true);
    ASSERT_TRUE(scene.set->StageMediaFolder((scene.media + "d").c_str()));
    constexpr int kFiles = 150;
    const auto pathOf = [&](int k) {
        return scene.media + (k % 2 ? "d/" : "") + std::to_string(k / 2) + ".png";
    };
    std::vector<int32_t> entries;
    for (int k = 0; k < kFiles; ++k) {
        int descriptor = -1;
        entries.push_back(scene.set->StageMedia(pathOf(k).c_str(), descriptor));
        ASSERT_GE(entries.back(), 0) << pathOf(k);
        ASSERT_EQ(write(descriptor, pathOf(k).data(), pathOf(k).size()), ssize_t(pathOf(k).size()));
        close(descriptor);
    }
    for (int k = 0; k < kFiles; k += 3) scene.set->UnstageMedia(entries[k]);
    Tree expected = scene.before;
    for (int k = 0; k < kFiles; ++k) {
        SCOPED_TRACE(pathOf(k));
        const char* staged = scene.set->StagedMediaPath(pathOf(k).c_str());
        int descriptor = -1;
        if (k % 3 == 0) {
            EXPECT_EQ(staged, nullptr);
            ASSERT_GE(scene.set->StageMedia(pathOf(k).c_str(), descriptor), 0);
            ASSERT_EQ(write(descriptor, "again", 5), 5);
            close(descriptor);
            expected[pathOf(k).substr(scene.folder.Path().string().size() + 1)] = "again";
            continue;
        }
        ASSERT_NE(staged, nullptr);
        EXPECT_EQ(testing_support::FileBytes(staged), pathOf(k));
        EXPECT_EQ(scene.set->StageMedia(pathOf(k).c_str(), descriptor), -1);
        expected[pathOf(k).substr(scene.folder.Path().string().size() + 1)] = pathOf(k);
    }
    expected["in.fbm/d"] = "folder";
    ASSERT_EQ(scene.set->Commit(), FbxReplacingFileSet::Committed::eInPlace);
    EXPECT_EQ(TreeOf(scene.folder.Path()), expected);
}

// A set given the input's folder through a link stages the media a reader names by the
// folder the system resolves, as it does those named through the link.
TEST(FbxMadeFiles, MediaNamedThroughTheResolvedFolderAreStagedToo) {
    testing_support::TempFolder folder;
    fs::create_directories(folder.Path() / "real/in.fbm");
    fs::create_directory_symlink("real", folder.Path() / "link");
    const Tree before = TreeOf(folder.Path());
    FbxReplacingFileSet set;
    set.RunFolderStem("in.fbx");
    set.StageMediaIn(folder.File("link").c_str(), "in.fbm");
    for (const char* media : {"link", "real"}) {
        SCOPED_TRACE(media);
        const std::string trusted = folder.File(media) + "/in.fbm/";
        FbxMadeFiles record;
        EXPECT_EQ(
            record.WriteFileBelow(trusted.c_str(), (std::string(media) + ".png").c_str(), "x", 1, true, &set),
            Written::eWritten);
        EXPECT_EQ(fs::exists(folder.Path() / "real/in.fbm" / (std::string(media) + ".png")), false);
    }
    EXPECT_EQ(set.Commit(), FbxReplacingFileSet::Committed::eInPlace);
    Tree after = before;
    after["real/in.fbm/link.png"] = "x";
    after["real/in.fbm/real.png"] = "x";
    EXPECT_EQ(TreeOf(folder.Path()), after);
}

// Bytes this process has handed the system to write so far.
uint64_t BytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") return value;
    }
    return 0;
}

// A file is written once, staged for a set or made below another folder.
TEST(FbxMadeFiles, AFileIsWrittenOnceStagedOrNot) {
    if (BytesWritten() == 0) GTEST_SKIP() << "the system does not count the bytes written";
    const std::vector<char> bytes(size_t(1) << 20, 'b');
    struct Case {
        const char* label;
        const char* folder;  // below the scene's, where the file goes
    };
    const Case cases[] = {
        {"staged", "in.fbm"},
        {"outside the media folder", "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MediaFolderScene scene(false, true);
        fs::create_directories(scene.folder.Path() / c.folder);
        const std::string trusted = scene.folder.File(c.folder) + "/";
        FbxMadeFiles record;
        const uint64_t start = BytesWritten();
        ASSERT_EQ(
            record.WriteFileBelow(trusted.c_str(), "big.png", bytes.data(), bytes.size(), true, scene.stage),
            Written::eWritten);
        const uint64_t written = BytesWritten() - start;
        EXPECT_GE(written, bytes.size());
        EXPECT_LT(written, bytes.size() + bytes.size() / 2);
        ASSERT_EQ(scene.set->Commit(&record), FbxReplacingFileSet::Committed::eInPlace);
        EXPECT_EQ(fs::file_size(scene.folder.Path() / c.folder / "big.png"), bytes.size());
    }
}

}  // namespace
}  // namespace vuvuvu
