// The record of what a run made on disk: what Remove takes back and Keep leaves, a
// user's file set aside and put back, what is never written through, and taking back
// with every allocation refused or from a signal's handler.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/base/files/FbxRecordIdentity.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxFolderEntries.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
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
            if (withoutProc) platform::SetOpenFilesFolderForTests("/nonexistent/fd");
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

// For the scope, the process's open files are nowhere to be seen, as on a system
// without /proc: no unnamed file can be named.
struct WithoutProc {
    WithoutProc() { platform::SetOpenFilesFolderForTests("/nonexistent/fd"); }
    ~WithoutProc() { platform::SetOpenFilesFolderForTests(nullptr); }
};

// A folder holding "in.fbx" and its media folder "in.fbm", with the user's skin.png
// in it when asked; a set that keeps its journal beside the input, when asked.
struct MediaFolderScene {
    testing_support::TempFolder folder;
    std::string media;
    Tree before;
    FbxReplacingFileSet set;
    FbxReplacingFileSet* notedIn = nullptr;
    MediaFolderScene(bool usersFile, bool journal) : media(folder.Path().string() + "/in.fbm/") {
        folder.Write("in.fbx", "input");
        fs::create_directory(folder.Path() / "in.fbm");
        if (usersFile) folder.Write("in.fbm/skin.png", "mine");
        before = TreeOf(folder.Path());
        if (journal) {
            set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
            notedIn = &set;
        }
    }
    // The folder as it stands, the user's file set aside named as "set aside", the
    // name a noted file keeps beside its own as "beside", and the set's journal left
    // out.
    Tree Now() const {
        Tree now = TreeOf(folder.Path());
        now.erase("in.fbx.journal");
        for (auto it = now.begin(); it != now.end();) {
            if (it->first.starts_with("in.fbm/skin.png.")) {
                now[it->second == "mine" ? "set aside" : "beside"] = it->second;
                it = now.erase(it);
            } else {
                ++it;
            }
        }
        return now;
    }
};

// Where an unnamed file cannot be named (no /proc), the file is written under a name
// beside its own and then given its name: made whole, with or without a journal, the
// user's file set aside as always; taken back or kept as any other. With a journal it
// is made so anyway, that name noted before it is made, and it keeps that name beside
// its own until it is kept or taken back, so nothing of it is left.
TEST(FbxMadeFiles, WithoutProcTheFileIsMadeUnderANameBesideItsOwn) {
    const WithoutProc withoutProc;
    for (const bool journal : {false, true}) {
        for (const bool usersFile : {false, true}) {
            SCOPED_TRACE(std::string(journal ? "a journal" : "no journal") +
                         (usersFile ? ", the user's file" : ", no user's file"));
            MediaFolderScene scene(usersFile, journal);
            Tree made = scene.before;
            made["in.fbm/skin.png"] = "embedded";
            if (usersFile) made["set aside"] = "mine";
            if (journal) made["beside"] = "embedded";
            for (const bool keep : {false, true}) {
                FbxMadeFiles record;
                ASSERT_EQ(record.WriteFileBelow(scene.media.c_str(), "skin.png", "embedded", 8, true,
                                                scene.notedIn),
                          Written::eWritten);
                EXPECT_EQ(scene.Now(), made);
                if (journal) {
                    // Noted by the unique name beside its own, which it holds too.
                    std::ifstream in(scene.folder.Path() / "in.fbx.journal");
                    const std::string record((std::istreambuf_iterator<char>(in)),
                                             std::istreambuf_iterator<char>());
                    std::string beside;
                    for (const auto& entry : fs::directory_iterator(scene.folder.Path() / "in.fbm"))
                        if (entry.path().filename().string().starts_with("skin.png.") &&
                            fs::hard_link_count(entry.path()) == 2)
                            beside = entry.path().filename().string();
                    EXPECT_NE(record.find("T in.fbm/skin.png " + beside + " "), std::string::npos) << record;
                }
                if (keep) {
                    record.Keep();
                    made.erase("set aside");
                    made.erase("beside");
                    EXPECT_EQ(scene.Now(), made);
                } else {
                    record.Remove();
                    EXPECT_EQ(scene.Now(), scene.before);
                }
            }
        }
    }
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

// A journal that cannot note the file (its name taken by a file of the user's, a
// file outside its media folder) leaves it to be made as without one: its bytes
// are written once all the same, as they are where it is noted.
TEST(FbxMadeFiles, AFileIsWrittenOnceWhateverTheJournalTakes) {
    if (BytesWritten() == 0) GTEST_SKIP() << "the system does not count the bytes written";
    const std::vector<char> bytes(size_t(1) << 20, 'b');
    struct Case {
        const char* label;
        bool journalTaken;
        const char* folder;  // below the scene's, where the file goes
    };
    const Case cases[] = {
        {"noted in the journal", false, "in.fbm"},
        {"the journal's name taken", true, "in.fbm"},
        {"outside the media folder", false, "other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MediaFolderScene scene(false, true);
        if (c.journalTaken) scene.folder.Write("in.fbx.journal", "notes of mine");
        fs::create_directories(scene.folder.Path() / c.folder);
        const std::string trusted = scene.folder.File(c.folder) + "/";
        FbxMadeFiles record;
        const uint64_t start = BytesWritten();
        ASSERT_EQ(record.WriteFileBelow(trusted.c_str(), "big.png", bytes.data(), bytes.size(), true,
                                        scene.notedIn),
                  Written::eWritten);
        const uint64_t written = BytesWritten() - start;
        EXPECT_GE(written, bytes.size());
        EXPECT_LT(written, bytes.size() + bytes.size() / 2);
        EXPECT_EQ(fs::file_size(scene.folder.Path() / c.folder / "big.png"), bytes.size());
        record.Remove();
    }
}

}  // namespace
}  // namespace vuvuvu
