// The recovery of a commit's journal read as the input it is: a whole record goes
// back or forward by its mark; a record naming a file outside its folder or its media
// folder, cut short or otherwise damaged moves nothing; an entry that is no longer the
// one named stays. (The journal written by real commits, killed at every step, is
// tests/converter/TarvikKilledCommitTest.cpp.) A live set's record is no killed one's.
// What a record given a set makes in the media folder is in the set's record before
// it is made, and a process killed after it is rolled back whole.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/files/FbxRecordIdentity.h"
#include "tests/base/files/FbxTempFolder.h"
#include "vuvuvu/base/files/FbxCommitJournal.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/files/FbxMadeFiles.h"
#include "vuvuvu/base/files/FbxReplacingFileSet.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

// Failures the system may answer with, put in by the test: each is off (0) but while
// a test sets it.
namespace {
std::atomic<int> gRefuseRenames{0};       // every rename fails with this error
std::atomic<int> gJournalWrites{0};       // writes to a record, counted while one below is set
std::atomic<int> gLandThenFailWrite{0};   // that write's bytes land, then it fails (ENOSPC)
std::atomic<bool> gFailMarkWrite{false};  // a record's one-byte write (its mark) fails (EIO)
std::atomic<bool> gKillAtNaming{false};   // the process kills itself as a file is named

ssize_t ShimWriteAt(int descriptor, const void* data, size_t size, off_t offset) {
    if ((gLandThenFailWrite != 0 || gFailMarkWrite) && vuvuvu::testing_support::IsAJournal(descriptor)) {
        if (gFailMarkWrite && size == 1) {
            errno = EIO;
            return -1;
        }
        if (gLandThenFailWrite != 0 && ++gJournalWrites == gLandThenFailWrite) {
            syscall(SYS_pwrite64, descriptor, data, size, offset);
            errno = ENOSPC;
            return -1;
        }
    }
    return ssize_t(syscall(SYS_pwrite64, descriptor, data, size, offset));
}

int ShimRename(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    if (const int error = gRefuseRenames.load()) {
        errno = error;
        return -1;
    }
    return int(syscall(SYS_renameat2, fromFolder, from, toFolder, to, flags));
}
}  // namespace

extern "C" ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset) {
    return ShimWriteAt(descriptor, data, size, offset);
}

extern "C" ssize_t pwrite64(int descriptor, const void* data, size_t size, off_t offset) {
    return ShimWriteAt(descriptor, data, size, offset);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    return ShimRename(AT_FDCWD, from, AT_FDCWD, to, 0);
}

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) noexcept {
    return ShimRename(fromFolder, from, toFolder, to, 0);
}

extern "C" int renameat2(int fromFolder, const char* from, int toFolder, const char* to,
                         unsigned int flags) noexcept {
    return ShimRename(fromFolder, from, toFolder, to, flags);
}

extern "C" int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) noexcept {
    if (gKillAtNaming) raise(SIGKILL);
    return int(syscall(SYS_linkat, fromFolder, from, toFolder, to, flags));
}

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

// A tree with the changes made: a name given no bytes is gone.
Tree WithChanges(Tree tree, const Tree& changes) {
    for (const auto& [name, bytes] : changes) {
        if (bytes.empty()) {
            tree.erase(name);
        } else {
            tree[name] = bytes;
        }
    }
    return tree;
}

// The names a record of the scene's set may give its outputs.
constexpr const char* kOutputs[] = {"in.fbx.bin", "in.fbx.bin.txt", "in.fbx.anm", "in.fbx.anm.txt", nullptr};

// A record as a run leaves one: the user's own, writable by no one else.
void WriteRecord(const testing_support::TempFolder& root, const std::string& name, const std::string& text) {
    root.Write(name, text);
    fs::permissions(root.Path() / name, fs::perms::owner_read | fs::perms::owner_write);
}

// A folder "out" holding a journal's outputs and media, and a file outside it: a
// killed commit had put the media file skin.png in place of the user's, set aside.
struct JournalScene {
    testing_support::TempFolder root;
    fs::path out;
    std::string journal;
    JournalScene() : out(root.Path() / "out"), journal((out / "in.fbx.journal").string()) {
        root.Write("victim", "victim");
        root.Write("out/in.fbx", "input");
        root.Write("out/photo.jpg", "photo");
        fs::create_directories(out / "in.fbm");
        fs::create_directories(out / "other.fbm");
        root.Write("out/in.fbx.bin", "new bin");
        root.Write("out/other.fbm/x", "other");
        root.Write("out/in.fbm/skin.png", "made skin");
        root.Write("out/in.fbm/skin.png.Ab12Cd", "mine");
    }
    std::string Id(const std::string& name) const {
        return testing_support::RecordIdentityOf(root.Path() / name);
    }
    Recovered Recover(FbxCharString* said = nullptr) const {
        return FbxCommitJournal::Recover(journal.c_str(), "in.fbm", nullptr, kOutputs, said);
    }
    void WriteJournal(const std::string& text) const { WriteRecord(root, "out/in.fbx.journal", text); }
};

constexpr const char* kHeader = "vuvuvu commit journal 2\n";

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
        const Tree expected = WithChanges(JournalTreeOf(scene.root.Path()), c.changed);
        scene.WriteJournal(std::string(kHeader) + c.state + "M in.fbm/skin.png " +
                           scene.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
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
            "the input",
            [](const JournalScene& s) {
                return "state 0\nO in.fbx in.fbx.Ab12Cd " + s.Id("out/in.fbx") + "\nend\n";
            },
        },
        {
            "the input as an earlier entry",
            [](const JournalScene& s) { return "state 1\nE in.fbx " + s.Id("out/in.fbx") + "\nend\n"; },
        },
        {
            "a file beside it",
            [](const JournalScene& s) {
                return "state 0\nO photo.jpg photo.jpg.Ab12Cd " + s.Id("out/photo.jpg") + "\nend\n";
            },
        },
        {
            "the media folder as a media file",
            [](const JournalScene& s) { return "state 0\nM in.fbm " + s.Id("out/in.fbm") + "\nend\n"; },
        },
        {
            "an identity without its birth",
            [](const JournalScene& s) {
                const std::string id = s.Id("out/in.fbm/skin.png");
                return "state 0\nM in.fbm/skin.png " + id.substr(0, id.rfind(' ')) + "\nend\n";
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
        scene.WriteJournal(kHeader + c.body(scene));
        EXPECT_EQ(scene.Recover(), Recovered::eDamaged);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
    }
    {
        // An earlier build's record names files by device and inode alone, which a
        // number used again since cannot be told from.
        SCOPED_TRACE("a record of the first form");
        const JournalScene scene;
        const Tree before = JournalTreeOf(scene.root.Path());
        const std::string id = scene.Id("out/in.fbm/skin.png.Ab12Cd");
        scene.WriteJournal("vuvuvu commit journal 1\nstate 0\nA in.fbm/skin.png skin.png.Ab12Cd " +
                           id.substr(0, id.rfind(' ')) + "\nend\n");
        EXPECT_EQ(scene.Recover(), Recovered::eDamaged);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
    }
}

// Each note is on the disk before its step: a record whose last append was torn (a
// power cut, a kill inside a write) is used up to its last whole line. (These were
// damaged records once, which left the user's file under its set-aside name.)
TEST(FbxCommitJournal, ATornTailIsIgnored) {
    struct Case {
        const char* label;
        std::function<std::string(const JournalScene&)> body;  // after the header
        Recovered recovered;
        Tree changed;  // over the scene as laid
    };
    const auto aside = [](const JournalScene& s) {
        return "M in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
               s.Id("out/in.fbm/skin.png.Ab12Cd") + "\n";
    };
    const Case cases[] = {
        {"the last line torn: the user's file back",
         [&](const JournalScene& s) { return "state 0\n" + aside(s) + "O in.fbx.bin in.fbx."; },
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"zeros a power cut left for the last append",
         [&](const JournalScene& s) { return "state 0\n" + aside(s) + std::string(40, '\0'); },
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"cut short before its end: the media file made goes",
         [](const JournalScene& s) {
             return "state 0\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\n";
         },
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", ""}}},
        {"a line cut short: nothing whole to take forward",
         [](const JournalScene& s) {
             return "state 1\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd");
         },
         Recovered::eRolledForward,
         {}},
        {"the state line torn",
         [](const JournalScene&) { return std::string("sta"); },
         Recovered::eRolledBack,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        const Tree expected = WithChanges(JournalTreeOf(scene.root.Path()), c.changed);
        scene.WriteJournal(kHeader + c.body(scene));
        EXPECT_EQ(scene.Recover(), c.recovered);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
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
        scene.WriteJournal(c.text);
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
        scene.WriteJournal(std::string(kHeader) + "state 0\nM in.fbm/victim " + scene.Id("victim") +
                           "\nF in.fbm\nend\n");
        scene.Recover();
        Tree after = JournalTreeOf(scene.root.Path());
        after.erase("out/in.fbx.journal");
        EXPECT_EQ(after, before);
    }
    {
        SCOPED_TRACE("a pipe at the journal's name");
        const JournalScene scene;
        ASSERT_EQ(mkfifo(scene.journal.c_str(), 0600), 0);
        EXPECT_EQ(scene.Recover(), Recovered::eIgnored);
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
    scene.WriteJournal(record);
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

// Two sets on one journal name at once, as two runs on one input (the input saved
// over between their locks): the first holds the record, locked, from its first new
// file on; a recovery meanwhile takes it for no killed run's and moves nothing, and
// the second set, which could only go without one, makes nothing and says why. The
// first ends whole, and the record goes with it.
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
    EXPECT_EQ(FbxCommitJournal::Recover(journal.c_str(), "in.fbm", nullptr, kOutputs), Recovered::eLockHeld);
    EXPECT_EQ(JournalTreeOf(folder.Path()), live);

    FbxReplacingFileSet second;
    second.JournalTo(journal.c_str(), "in.fbm");
    FbxDiskFile secondFile;
    EXPECT_LT(second.Create(folder.File("b.bin").c_str(), secondFile), 0);
    EXPECT_NE(std::string(second.NotingFault()).find("a run that is live"), std::string::npos)
        << second.NotingFault();
    EXPECT_EQ(second.Commit(), FbxReplacingFileSet::Committed::eNotNoted);
    EXPECT_EQ(JournalTreeOf(folder.Path()), live);

    EXPECT_EQ(firstFile.Write("a", 1), 1u);
    EXPECT_TRUE(first.Finish(firstEntry, firstFile));
    EXPECT_EQ(first.Commit(), FbxReplacingFileSet::Committed::eInPlace);
    EXPECT_EQ(JournalTreeOf(folder.Path()), (Tree{{"a.bin", "a"}}));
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
                                            folder.File("in.fbx").c_str(), kOutputs),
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
                                            folder.File("in.fbx").c_str(), kOutputs),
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
                                                folder.File("in.fbx").c_str(), kOutputs),
                      Recovered::eLockHeld);
            EXPECT_EQ(JournalTreeOf(folder.Path()), live);
            made.Remove();
        }
        EXPECT_EQ(JournalTreeOf(folder.Path()), before);
    }
}

// A record another user could have planted (the folder shared, as the system's
// temporary folder is) names the victim's files by identity, which anyone may read:
// one that is not the user's own regular file of one name, writable by no one else,
// is left as it is and moves nothing, and the recovery says why.
TEST(FbxCommitJournal, ARecordNotTheUsersOwnIsIgnored) {
    struct Case {
        const char* label;
        std::function<bool(const JournalScene&)> spoil;  // false: not to be had here
        const char* why;
    };
    const Case cases[] = {
        {"writable by others",
         [](const JournalScene& s) {
             fs::permissions(s.journal, fs::perms::others_write, fs::perm_options::add);
             return true;
         },
         "other users may write to it"},
        {"writable by the group",
         [](const JournalScene& s) {
             fs::permissions(s.journal, fs::perms::group_write, fs::perm_options::add);
             return true;
         },
         "other users may write to it"},
        {"owned by another user",
         [](const JournalScene& s) {
             // Only the superuser gives a file away; elsewhere this case has no owner to try.
             return geteuid() == 0 && chown(s.journal.c_str(), 65534, 65534) == 0;
         },
         "it is owned by another user"},
        {"a link to a record",
         [](const JournalScene& s) {
             fs::rename(s.journal, s.root.Path() / "record");
             fs::create_symlink(s.root.Path() / "record", s.journal);
             return true;
         },
         "it is a symbolic link"},
        {"a second name of a record",
         [](const JournalScene& s) {
             fs::create_hard_link(s.journal, s.root.Path() / "record");
             return true;
         },
         "it has more than one name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        // Obeyed, it would delete the victim's texture and a file beside the input.
        scene.WriteJournal(std::string(kHeader) + "state 0\nM in.fbm/skin.png.Ab12Cd " +
                           scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\nO in.fbx.bin in.fbx.bin.Ab12Cd " +
                           scene.Id("out/in.fbx.bin") + "\nend\n");
        if (!c.spoil(scene)) continue;
        const Tree before = JournalTreeOf(scene.root.Path());
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eIgnored);
        EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), c.why);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
    }
    {
        // The same record, the user's own: obeyed, for the case above to mean anything.
        const JournalScene scene;
        scene.WriteJournal(std::string(kHeader) + "state 0\nM in.fbm/skin.png.Ab12Cd " +
                           scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\nO in.fbx.bin in.fbx.bin.Ab12Cd " +
                           scene.Id("out/in.fbx.bin") + "\nend\n");
        EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
        EXPECT_FALSE(fs::exists(scene.out / "in.fbx.bin"));
    }
}

// A file the record names by identity that is found nowhere, neither at its name nor
// set aside (the folder moved to another file system since, every device and inode
// another), keeps the record, and the recovery names what it could not put back.
TEST(FbxCommitJournal, ARecordNothingOfWhichIsFoundStays) {
    const JournalScene scene;
    const std::string id = scene.Id("out/in.fbm/skin.png.Ab12Cd");
    const std::string otherDevice =
        std::to_string(std::stoull(id.substr(0, id.find(' '))) + 1) + id.substr(id.find(' '));
    scene.WriteJournal(std::string(kHeader) + "state 0\nA in.fbm/skin.png skin.png.Ab12Cd " + otherDevice +
                       "\nend\n");
    const Tree before = JournalTreeOf(scene.root.Path());
    FbxCharString said;
    EXPECT_EQ(scene.Recover(&said), Recovered::eNotPutBack);
    EXPECT_NE(
        std::string(said.IsEmpty() ? "" : said.Text()).find("in.fbm/skin.png.Ab12Cd as in.fbm/skin.png"),
        std::string::npos)
        << said.Text();
    EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
}

// A step the system refuses (the folder read-only at recovery, say) is no step done:
// the record stays, the recovery names the entry and the reason, and a later one that
// may take the step finishes the work.
TEST(FbxCommitJournal, ARefusedStepKeepsTheRecord) {
    struct Case {
        const char* label;
        std::function<std::string(const JournalScene&)> body;  // after the header
        const char* entry;
        Tree changed;  // once the step is had
    };
    const Case cases[] = {
        {"the user's texture set aside",
         [](const JournalScene& s) {
             return "state 0\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") +
                    "\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") + "\nend\n";
         },
         "could not put back in.fbm/skin.png: Read-only file system",
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"an earlier output set aside",
         [](const JournalScene& s) {
             s.root.Write("out/in.fbx.anm.Zz99Yy", "earlier anm");
             return "state 0\nE in.fbx.anm " + s.Id("out/in.fbx.anm.Zz99Yy") + "\nend\n";
         },
         "could not put back in.fbx.anm: Read-only file system",
         {{"out/in.fbx.anm", "earlier anm"}, {"out/in.fbx.anm.Zz99Yy", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        scene.WriteJournal(kHeader + c.body(scene));
        const Tree before = JournalTreeOf(scene.root.Path());
        FbxCharString said;
        gRefuseRenames = EROFS;
        const Recovered refused = scene.Recover(&said);
        gRefuseRenames = 0;
        EXPECT_EQ(refused, Recovered::eNotPutBack);
        EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), c.entry);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);

        Tree expected = WithChanges(before, c.changed);
        expected.erase("out/in.fbx.journal");
        EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
}

// The commit stands only once its mark is on the disk: a mark that cannot be written
// takes the new set back, the earlier file at its name, and the set leaves nothing.
TEST(FbxCommitJournal, ACommitWhoseMarkFailsTakesTheNewSetBack) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "input");
    folder.Write("in.fbx.bin", "earlier");
    const Tree before = JournalTreeOf(folder.Path());
    {
        FbxReplacingFileSet set(folder.File("in.fbx").c_str());
        set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
        FbxDiskFile file;
        const int32_t entry = set.Create(folder.File("in.fbx.bin").c_str(), file);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(file.Write("new", 3), 3u);
        EXPECT_TRUE(set.Finish(entry, file));
        gFailMarkWrite = true;
        const FbxReplacingFileSet::Committed committed = set.Commit();
        gFailMarkWrite = false;
        EXPECT_EQ(committed, FbxReplacingFileSet::Committed::eNotMarked);
        EXPECT_EQ(std::string(set.FailedPath()), folder.File("in.fbx.journal"));
        EXPECT_EQ(JournalTreeOf(folder.Path())["in.fbx.bin"], "earlier");
    }
    EXPECT_EQ(JournalTreeOf(folder.Path()), before);
}

// An append whose bytes landed though its call failed (a full disk) is cut back, and
// a run killed then is recovered by its record, not thrown away as damaged. The file
// whose note failed is not made, nor is any after it: the set says why.
TEST(FbxCommitJournal, AFailedAppendIsCutBack) {
    const testing_support::TempFolder folder;
    folder.Write("in.fbx", "input");
    const std::string longName = std::string(60, 'b') + ".bin";
    const pid_t child = fork();
    if (child == 0) {
        FbxReplacingFileSet set(folder.File("in.fbx").c_str());
        set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
        FbxDiskFile first;
        FbxDiskFile second;
        FbxDiskFile third;
        // The record's making and the first note are writes 1 and 2; the long one's 3.
        gJournalWrites = 0;
        gLandThenFailWrite = 3;
        const bool refused = set.Create(folder.File("a.bin").c_str(), first) >= 0 &&
                             set.Create(folder.File(longName).c_str(), second) < 0 &&
                             set.Create(folder.File("c.bin").c_str(), third) < 0 && *set.NotingFault();
        if (!refused || gJournalWrites != 3) _exit(1);
        raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const char* const outputs[] = {"a.bin", longName.c_str(), "c.bin", nullptr};
    EXPECT_EQ(FbxCommitJournal::Recover(folder.File("in.fbx.journal").c_str(), "in.fbm",
                                        folder.File("in.fbx").c_str(), outputs),
              Recovered::eRolledBack);
    // The new file the record names is gone; nothing else was made.
    EXPECT_EQ(JournalTreeOf(folder.Path()), (Tree{{"in.fbx", "input"}}));
}

// Where the file system keeps no birth time (ext2, ext3, ext4 with small inodes:
// stood for by dropping it), or within one tick of its clock, a number freed is given
// to the next file made. A run killed with a new file out, whose leftover the user
// removes before making a file of the name the run was writing, which gets that
// number: the recovery takes only what holds a name the run noted, so the user's
// file stays.
TEST(FbxCommitJournal, AFileWithAReusedInodeNumberStays) {
    struct Case {
        const char* label;
        const char* made;  // the name the run writes, the user's file then
        std::function<void(const testing_support::TempFolder&)> run;
    };
    const Case cases[] = {
        {"an output's new file, made", "in.fbx.bin",
         [](const testing_support::TempFolder& folder) {
             FbxReplacingFileSet set(folder.File("in.fbx").c_str());
             set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
             FbxDiskFile file;
             set.Create(folder.File("in.fbx.bin").c_str(), file);
             raise(SIGKILL);
         }},
        {"a media file, killed as it is named", "in.fbm/skin.png",
         [](const testing_support::TempFolder& folder) {
             FbxReplacingFileSet set(folder.File("in.fbx").c_str());
             set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
             FbxMadeFiles made;
             const std::string trusted = folder.File("in.fbm") + "/";
             gKillAtNaming = true;
             made.WriteFileBelow(trusted.c_str(), "skin.png", "made", 4, true, &set);
         }},
        {"a media file, named", "in.fbm/skin.png",
         [](const testing_support::TempFolder& folder) {
             FbxReplacingFileSet set(folder.File("in.fbx").c_str());
             set.JournalTo(folder.File("in.fbx.journal").c_str(), "in.fbm");
             FbxMadeFiles made;
             const std::string trusted = folder.File("in.fbm") + "/";
             made.WriteFileBelow(trusted.c_str(), "skin.png", "made", 4, true, &set);
             raise(SIGKILL);
         }},
    };
    int tried = 0;
    for (const bool births : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (births ? "" : ", no birth times"));
            platform::SetBirthTimeDroppedForTests(!births);
            const testing_support::TempFolder folder;
            folder.Write("in.fbx", "input");
            fs::create_directory(folder.Path() / "in.fbm");
            const pid_t child = fork();
            if (child == 0) {
                c.run(folder);
                _exit(1);
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            // What the run left of its own, by number, removed by the user.
            std::vector<ino_t> freed;
            const fs::path made = folder.Path() / c.made;
            for (const auto& entry : fs::directory_iterator(made.parent_path())) {
                const std::string name = entry.path().filename().string();
                if (name.rfind(made.filename().string(), 0) != 0 || entry.is_directory()) continue;
                struct stat left {};
                ASSERT_EQ(lstat(entry.path().c_str(), &left), 0);
                freed.push_back(left.st_ino);
                fs::remove(entry.path());
            }
            // The user's files, until one gets a freed number.
            bool reused = false;
            for (int attempt = 0; attempt < 64 && !reused; ++attempt) {
                folder.Write(c.made, "mine");
                struct stat mine {};
                ASSERT_EQ(lstat(made.c_str(), &mine), 0);
                reused = std::find(freed.begin(), freed.end(), mine.st_ino) != freed.end();
                if (!reused) fs::rename(made, folder.Path() / ("mine" + std::to_string(attempt)));
            }
            // None reused: a file of the name all the same.
            if (!reused) folder.Write(c.made, "mine");
            tried += reused ? 1 : 0;
            FbxCommitJournal::Recover(folder.File("in.fbx.journal").c_str(), "in.fbm",
                                      folder.File("in.fbx").c_str(), kOutputs);
            platform::SetBirthTimeDroppedForTests(false);
            EXPECT_EQ(JournalTreeOf(folder.Path())[c.made], "mine");
        }
    }
    if (tried == 0)
        GTEST_SKIP() << "the file system gave a freed number to no new file (another process took it?)";
}

// Another user's record at mode 0600, which the user running may not even open, is
// said to be another user's, not taken for one that cannot be read.
TEST(FbxCommitJournal, AnotherUsersRecordNoOneElseMayReadIsSaidToBeTheirs) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser runs as another user";
    const JournalScene scene;
    scene.WriteJournal(std::string(kHeader) + "state 0\nend\n");
    fs::permissions(scene.root.Path(), fs::perms(0755));
    fs::permissions(scene.out, fs::perms(0755));
    const pid_t child = fork();
    if (child == 0) {
        // The record stays the superuser's; this process is another user.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        FbxCharString said;
        const Recovered recovered = scene.Recover(&said);
        _exit(recovered == Recovered::eIgnored && !said.IsEmpty() &&
                      std::strcmp(said.Text(), "it is owned by another user") == 0
                  ? 0
                  : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace vuvuvu
