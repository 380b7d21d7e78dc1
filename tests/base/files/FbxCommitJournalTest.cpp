// The recovery of a commit's journal read as the input it is: a whole record goes
// back or forward by its mark; a record naming a file outside its folder or its media
// folder, cut short or otherwise damaged moves nothing; an entry that is no longer the
// one named stays. (The journal written by real commits, killed at every step, is
// tests/converter/TarvikKilledCommitTest.cpp.) A live set's record is no killed one's.
// What a record given a set makes in the media folder is in the set's record before
// it is made, and a process killed after it is rolled back whole.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxCommitJournal.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Recovered = FbxCommitJournal::Recovered;

Tree JournalTreeOf(const fs::path& root) {
    Tree tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_directory()) {
            tree[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            tree[name] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return tree;
}

// "<device> <inode>" of the file, as a record names it.
std::string IdentityOf(const fs::path& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return "0 0";
    return std::to_string(info.st_dev) + " " + std::to_string(info.st_ino);
}

// A folder "out" holding a journal's outputs and media, and a file outside it: a
// killed commit had put the media file skin.png in place of the user's, set aside.
struct JournalScene {
    testing_support::TempFolder root;
    fs::path out;
    std::string journal;
    JournalScene() : out(root.Path() / "out"), journal((out / "in.fbx.journal").string()) {
        root.Write("victim", "victim");
        fs::create_directories(out / "in.fbm");
        fs::create_directories(out / "other.fbm");
        root.Write("out/in.fbx.bin", "new bin");
        root.Write("out/other.fbm/x", "other");
        root.Write("out/in.fbm/skin.png", "made skin");
        root.Write("out/in.fbm/skin.png.Ab12Cd", "mine");
    }
    std::string Id(const std::string& name) const { return IdentityOf(root.Path() / name); }
    Recovered Recover() const { return FbxCommitJournal::Recover(journal.c_str(), "in.fbm", nullptr); }
};

constexpr const char* kHeader = "vuvuvu commit journal 1\n";

TEST(FbxCommitJournal, AWholeRecordGoesBackOrForwardByItsMark) {
    struct Case {
        const char* label;
        const char* state;
        Recovered recovered;
        Tree changed;  // over the scene as laid
    };
    const Case cases[] = {
        {"before the mark: the user's file back",
         "state 0\n",
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"after it: the set-aside file gone",
         "state 1\n",
         Recovered::eRolledForward,
         {{"out/in.fbm/skin.png.Ab12Cd", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        Tree expected = JournalTreeOf(scene.root.Path());
        for (const auto& [name, bytes] : c.changed) {
            if (bytes.empty()) {
                expected.erase(name);
            } else {
                expected[name] = bytes;
            }
        }
        scene.root.Write("out/in.fbx.journal", std::string(kHeader) + c.state + "M in.fbm/skin.png " +
                                                   scene.Id("out/in.fbm/skin.png") +
                                                   "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                                                   scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\nend\n");
        EXPECT_EQ(scene.Recover(), c.recovered);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
}

// Each record names real files by their real identities; only what it may not name,
// or its being cut short, stops it.
TEST(FbxCommitJournal, ADamagedRecordMovesNothing) {
    struct Case {
        const char* label;
        std::function<std::string(const JournalScene&)> body;  // after the header
    };
    const Case cases[] = {
        {
            "a name climbing out with ..",
            [](const JournalScene& s) {
                return "state 0\nM in.fbm/../../victim " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "a climbing name escaped",
            [](const JournalScene& s) {
                return "state 0\nM in.fbm%2F..%2F..%2Fvictim " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "an absolute name",
            [](const JournalScene& s) {
                return "state 0\nM " + (s.root.Path() / "victim").string() + " " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "an output's name with a separator",
            [](const JournalScene& s) {
                return "state 0\nO ../victim in.fbx.bin.Ab12Cd " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "a new file's name leaving the folder",
            [](const JournalScene& s) {
                return "state 0\nO in.fbx.bin ../victim " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "a media name outside the media folder",
            [](const JournalScene& s) {
                return "state 0\nM other.fbm/x " + s.Id("out/other.fbm/x") + "\nend\n";
            },
        },
        {
            "a set-aside name not beside its file",
            [](const JournalScene& s) {
                return "state 0\nA in.fbm/skin.png ..%2F..%2Fvictim " + s.Id("victim") + "\nend\n";
            },
        },
        {
            "cut short before its end",
            [](const JournalScene& s) {
                return "state 0\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\n";
            },
        },
        {
            "a line cut short",
            [](const JournalScene& s) {
                return "state 1\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd");
            },
        },
        {
            "an unknown state",
            [](const JournalScene& s) {
                return "state 7\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") +
                       "\nend\n";
            },
        },
        {
            "a number past 64 bits",
            [](const JournalScene&) { return "state 0\nM in.fbm/skin.png 1 99999999999999999999999\nend\n"; },
        },
        {
            "a line after the end",
            [](const JournalScene& s) {
                return "state 0\nend\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\n";
            },
        },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        const Tree before = JournalTreeOf(scene.root.Path());
        scene.root.Write("out/in.fbx.journal", kHeader + c.body(scene));
        EXPECT_EQ(scene.Recover(), Recovered::eDamaged);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
    }
}

// A file at the journal's name that is no journal stays, as does everything else; one
// cut short inside its first line is a killed run's, which had moved nothing, and goes.
TEST(FbxCommitJournal, AFileThatIsNoJournalStays) {
    struct Case {
        const char* label;
        std::string text;
        bool stays;
    };
    const Case cases[] = {
        {"another file", "notes of mine\n", true},
        {"empty", "", false},
        {"half a header", std::string(kHeader).substr(0, 10), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        Tree expected = JournalTreeOf(scene.root.Path());
        scene.root.Write("out/in.fbx.journal", c.text);
        if (c.stays) expected["out/in.fbx.journal"] = c.text;
        EXPECT_EQ(scene.Recover(), Recovered::eDamaged);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
    const JournalScene none;
    EXPECT_EQ(none.Recover(), Recovered::eNothing);
}

// The folder holding the outputs is anyone's to write in: a link put at the media
// folder's name is never gone through, and a journal that is no plain file (a pipe,
// which would wait for a writer for ever) is never opened.
TEST(FbxCommitJournal, APlantedLinkOrPipeMovesNothing) {
    {
        SCOPED_TRACE("a link at the media folder's name");
        const JournalScene scene;
        fs::remove_all(scene.out / "in.fbm");
        fs::create_directory_symlink(scene.root.Path(), scene.out / "in.fbm");
        const Tree before = JournalTreeOf(scene.root.Path());
        scene.root.Write("out/in.fbx.journal", std::string(kHeader) + "state 0\nM in.fbm/victim " +
                                                   scene.Id("victim") + "\nF in.fbm\nend\n");
        scene.Recover();
        Tree after = JournalTreeOf(scene.root.Path());
        after.erase("out/in.fbx.journal");
        EXPECT_EQ(after, before);
    }
    {
        SCOPED_TRACE("a pipe at the journal's name");
        const JournalScene scene;
        ASSERT_EQ(mkfifo(scene.journal.c_str(), 0600), 0);
        EXPECT_EQ(scene.Recover(), Recovered::eDamaged);
        EXPECT_TRUE(fs::is_fifo(scene.journal));
    }
}

// Entries put at the names since the kill are the user's: a record going back
// leaves them and what it set aside where they are.
TEST(FbxCommitJournal, AnEntryNoLongerTheOneNamedStays) {
    const JournalScene scene;
    const std::string record = std::string(kHeader) + "state 0\nM in.fbm/skin.png " +
                               scene.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                               scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\nO in.fbx.bin in.fbx.bin.Zz99Yy " +
                               scene.Id("out/in.fbx.bin") + "\nend\n";
    // Replaced since: new files of their own at both names (made before the named
    // ones go, so that no inode is used again).
    for (const char* name : {"out/in.fbm/skin.png", "out/in.fbx.bin"}) {
        scene.root.Write(std::string(name) + ".since", "put there since");
        fs::rename(scene.root.Path() / (std::string(name) + ".since"), scene.root.Path() / name);
    }
    const Tree before = JournalTreeOf(scene.root.Path());
    scene.root.Write("out/in.fbx.journal", record);
    EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
    EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
}

// A commit's journal is gone once the commit is; one whose name is taken by a file
// of the user's leaves that file as it is, and the commit goes on without one.
TEST(FbxCommitJournal, ACommitLeavesNoJournalAndTakesNoOneElsesName) {
    for (const bool nameTaken : {false, true}) {
        SCOPED_TRACE(nameTaken ? "the name taken" : "the name free");
        const testing_support::TempFolder folder;
        folder.Write("out.bin", "earlier");
        if (nameTaken) folder.Write("in.fbx.journal", "notes of mine");
        Tree expected = JournalTreeOf(folder.Path());
        expected["out.bin"] = "new";
        FbxReplacingFileSet set;
        set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
        FbxDiskFile file;
        const int32_t entry = set.Create(folder.File("out.bin").c_str(), file);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(file.Write("new", 3), 3u);
        EXPECT_TRUE(set.Finish(entry, file));
        EXPECT_EQ(set.Commit(), FbxReplacingFileSet::Committed::eInPlace);
        EXPECT_EQ(JournalTreeOf(folder.Path()), expected);
    }
}

// Two sets on one journal name at once, as two runs on one input: the first holds the
// record, locked, from its first new file on; a recovery meanwhile takes it for no
// killed run's and moves nothing, and the second set goes without one. Each ends
// whole, and the record goes with the first.
TEST(FbxCommitJournal, ALiveSetsJournalIsNoKilledOnes) {
    const testing_support::TempFolder folder;
    const std::string journal = folder.File("in.fbx.journal");
    FbxReplacingFileSet first;
    first.JournalTo(journal.c_str(), "in.fbm");
    FbxDiskFile firstFile;
    const int32_t firstEntry = first.Create(folder.File("a.bin").c_str(), firstFile);
    ASSERT_GE(firstEntry, 0);
    ASSERT_TRUE(fs::exists(journal));
    const Tree live = JournalTreeOf(folder.Path());
    // The first's new file is named in the record: a recovery that took it for a
    // killed run's would remove it.
    EXPECT_EQ(FbxCommitJournal::Recover(journal.c_str(), "in.fbm", nullptr), Recovered::eLockHeld);
    EXPECT_EQ(JournalTreeOf(folder.Path()), live);

    FbxReplacingFileSet second;
    second.JournalTo(journal.c_str(), "in.fbm");
    FbxDiskFile secondFile;
    const int32_t secondEntry = second.Create(folder.File("b.bin").c_str(), secondFile);
    ASSERT_GE(secondEntry, 0);
    EXPECT_EQ(secondFile.Write("b", 1), 1u);
    EXPECT_TRUE(second.Finish(secondEntry, secondFile));
    EXPECT_EQ(second.Commit(), FbxReplacingFileSet::Committed::eInPlace);
    EXPECT_EQ(JournalTreeOf(folder.Path())["in.fbx.journal"], live.at("in.fbx.journal"));

    EXPECT_EQ(firstFile.Write("a", 1), 1u);
    EXPECT_TRUE(first.Finish(firstEntry, firstFile));
    EXPECT_EQ(first.Commit(), FbxReplacingFileSet::Committed::eInPlace);
    EXPECT_EQ(JournalTreeOf(folder.Path()), (Tree{{"a.bin", "a"}, {"b.bin", "b"}}));
}

// A set that ends without its commit (a failed run) takes its new files and its
// record with it.
TEST(FbxCommitJournal, ASetEndedWithoutItsCommitLeavesNoJournal) {
    const testing_support::TempFolder folder;
    folder.Write("out.bin", "earlier");
    const Tree before = JournalTreeOf(folder.Path());
    {
        FbxReplacingFileSet set;
        set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
        FbxDiskFile file;
        const int32_t entry = set.Create(folder.File("out.bin").c_str(), file);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(file.Write("new", 3), 3u);
        EXPECT_TRUE(set.Finish(entry, file));
        EXPECT_NE(JournalTreeOf(folder.Path()), before);
    }
    EXPECT_EQ(JournalTreeOf(folder.Path()), before);
}

// What a read extracts for a set, into the folder "in.fbm" beside the set's record:
// the folder when missing, skin.png twice over (the second setting the first aside,
// as the user's file was), and "1/" with a file of its own.
void MakeMedia(const fs::path& folder, FbxReplacingFileSet& set, FbxMadeFiles& made) {
    set.JournalTo((folder / "in.fbx.journal").c_str(), "in.fbm");
    const std::string media = (folder / "in.fbm").string();
    const std::string trusted = media + "/";
    using Written = FbxMadeFiles::Written;
    EXPECT_TRUE(made.MakeFolder(media.c_str(), &set));
    EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "skin.png", "first", 5, true, &set), Written::eWritten);
    EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "skin.png", "second", 6, true, &set), Written::eWritten);
    EXPECT_TRUE(made.MakeFoldersBelow(trusted.c_str(), "1", false, &set));
    EXPECT_EQ(made.WriteFileBelow(trusted.c_str(), "1/skin.png", "third", 5, true, &set), Written::eWritten);
}

struct MediaCase {
    const char* label;
    Tree earlier;  // "folder" makes a folder
};

const MediaCase kMediaCases[] = {
    {"the user's texture", {{"in.fbm", "folder"}, {"in.fbm/skin.png", "mine"}}},
    {"the user's empty media folder", {{"in.fbm", "folder"}}},
    {"no media folder", {}},
};

void Lay(const testing_support::TempFolder& folder, const Tree& earlier) {
    folder.Write("in.fbx", "input");
    for (const auto& [name, bytes] : earlier) {
        if (bytes == "folder") {
            fs::create_directory(folder.Path() / name);
        } else {
            folder.Write(name, bytes);
        }
    }
}

// Killed (SIGKILL, which no undo sees) once the media are made: the record names
// every one, and the recovery puts the user's file back, removes the media and the
// folders made, deepest first, and keeps a folder of the user's.
TEST(FbxCommitJournal, MediaMadeForASetKilledBeforeItsCommitAreTakenBack) {
    for (const MediaCase& c : kMediaCases) {
        SCOPED_TRACE(c.label);
        const testing_support::TempFolder folder;
        Lay(folder, c.earlier);
        const Tree before = JournalTreeOf(folder.Path());
        const pid_t child = fork();
        if (child == 0) {
            FbxReplacingFileSet set(folder.File("in.fbx").c_str());
            FbxMadeFiles made;
            MakeMedia(folder.Path(), set, made);
            raise(SIGKILL);
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        ASSERT_TRUE(fs::exists(folder.Path() / "in.fbx.journal"));
        EXPECT_EQ(FbxCommitJournal::Recover(folder.File("in.fbx.journal").c_str(), "in.fbm",
                                            folder.File("in.fbx").c_str()),
                  Recovered::eRolledBack);
        EXPECT_EQ(JournalTreeOf(folder.Path()), before);
    }
}

// A commit that fails (a folder put at an output's name since) leaves its record with
// the set, the media it names still out: killed before they are taken back, the run is
// rolled back whole by the next; a later commit of the set writes a whole record.
TEST(FbxCommitJournal, AFailedCommitKeepsTheRecordOfTheMediaStillOut) {
    for (const bool commitAgain : {false, true}) {
        SCOPED_TRACE(commitAgain ? "committed again" : "killed");
        const testing_support::TempFolder folder;
        Lay(folder, kMediaCases[0].earlier);
        folder.Write("in.fbx.bin", "earlier");
        const Tree before = JournalTreeOf(folder.Path());
        const pid_t child = fork();
        if (child == 0) {
            FbxReplacingFileSet set(folder.File("in.fbx").c_str());
            FbxMadeFiles made;
            MakeMedia(folder.Path(), set, made);
            FbxDiskFile file;
            const int32_t entry = set.Create(folder.File("in.fbx.anm").c_str(), file);
            const bool finished = entry >= 0 && file.Write("anm", 3) == 3 && set.Finish(entry, file);
            fs::create_directory(folder.Path() / "in.fbx.anm");
            if (!finished || set.Commit(&made) != FbxReplacingFileSet::Committed::eNotTaken) _exit(1);
            if (!commitAgain) raise(SIGKILL);
            fs::remove(folder.Path() / "in.fbx.anm");
            const int32_t again = set.Create(folder.File("in.fbx.anm").c_str(), file);
            const bool whole = again >= 0 && file.Write("anm", 3) == 3 && set.Finish(again, file) &&
                               set.Commit(&made) == FbxReplacingFileSet::Committed::eInPlace;
            _exit(whole ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (commitAgain) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            Tree expected = before;
            expected["in.fbx.anm"] = "anm";
            expected["in.fbm/skin.png"] = "second";
            expected["in.fbm/1"] = "folder";
            expected["in.fbm/1/skin.png"] = "third";
            EXPECT_EQ(JournalTreeOf(folder.Path()), expected);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        fs::remove(folder.Path() / "in.fbx.anm");
        EXPECT_EQ(FbxCommitJournal::Recover(folder.File("in.fbx.journal").c_str(), "in.fbm",
                                            folder.File("in.fbx").c_str()),
                  Recovered::eRolledBack);
        EXPECT_EQ(JournalTreeOf(folder.Path()), before);
    }
}

// While the read that made them lives, its record is no killed one's: a recovery
// moves nothing, and the media taken back and the set gone leave the folder as it was.
TEST(FbxCommitJournal, MediaOfALiveReadAreNoKilledOnes) {
    for (const MediaCase& c : kMediaCases) {
        SCOPED_TRACE(c.label);
        const testing_support::TempFolder folder;
        Lay(folder, c.earlier);
        const Tree before = JournalTreeOf(folder.Path());
        {
            FbxReplacingFileSet set(folder.File("in.fbx").c_str());
            FbxMadeFiles made;
            MakeMedia(folder.Path(), set, made);
            const Tree live = JournalTreeOf(folder.Path());
            EXPECT_EQ(FbxCommitJournal::Recover(folder.File("in.fbx.journal").c_str(), "in.fbm",
                                                folder.File("in.fbx").c_str()),
                      Recovered::eLockHeld);
            EXPECT_EQ(JournalTreeOf(folder.Path()), live);
            made.Remove();
        }
        EXPECT_EQ(JournalTreeOf(folder.Path()), before);
    }
}

}  // namespace
}  // namespace vuvuvu
