// The recovery of a commit's journal read as the input it is: a whole record goes
// back or forward by its mark; a record naming a file outside its folder or its media
// folder, cut short or otherwise damaged moves nothing; an entry that is no longer the
// one named stays. Records are those earlier builds wrote: nothing writes them now.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/base/commit/FbxRecordIdentity.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxSystemCallFaults.h"
#include "vuvuvu/base/commit/FbxMadeFiles.h"
#include "vuvuvu/base/commit/FbxReplacingFileSet.h"
#include "vuvuvu/base/commit/legacy/FbxCommitJournal.h"
#include "vuvuvu/base/commit/legacy/internal/FbxJournalRecord.h"
#include "vuvuvu/base/files/FbxDiskFile.h"
#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/platform/internal/FbxPlatformFiles.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;
using Recovered = FbxCommitJournal::Recovered;

// Every rename through the table (rename, renameat, renameat2) first shown to
// `before`, given the folder and the name it renames to: 0 lets it go on, another
// answer refuses it with that error.
class BeforeEachRename {
public:
    using Before = std::function<int(int toFolder, const char* to)>;
    explicit BeforeEachRename(Before before)
        : mBefore(std::move(before)),
          mRename([this](auto passOn, const char* from, const char* to) {
              return Answer(AT_FDCWD, to) ? -1 : passOn(from, to);
          }),
          mRenameAt([this](auto passOn, int fromFolder, const char* from, int toFolder, const char* to) {
              return Answer(toFolder, to) ? -1 : passOn(fromFolder, from, toFolder, to);
          }),
          mRenameAt2([this](auto passOn, int fromFolder, const char* from, int toFolder, const char* to,
                            unsigned flags) {
              return Answer(toFolder, to) ? -1 : passOn(fromFolder, from, toFolder, to, flags);
          }) {}

private:
    // Whether the rename is refused, errno then set.
    bool Answer(int toFolder, const char* to) const {
        const int error = mBefore(toFolder, to);
        if (error != 0) errno = error;
        return error != 0;
    }

    Before mBefore;
    testing_support::SystemCallStandIn<&platform::SystemCalls::rename> mRename;
    testing_support::SystemCallStandIn<&platform::SystemCalls::renameat> mRenameAt;
    testing_support::SystemCallStandIn<&platform::SystemCalls::renameat2> mRenameAt2;
};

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

// A record of the form the build before wrote, whose lines name identities; `form` 4
// for the one written now, whose lines name what they prove by names and bytes.
std::string Sealed(const std::string& lines, int form = 3) {
    return testing_support::SealedRecord(lines, form);
}

// The form the build before wrote: "state 0|1" written over in place, an "end" line
// each append wrote over. The one before that named no birth time.
constexpr const char* kHeader = "vuvuvu commit journal 2\n";
constexpr const char* kFirstForm = "vuvuvu commit journal 1\n";

// An identity as the first form wrote it: device and inode.
std::string WithoutBirth(const std::string& identity) {
    return identity.substr(0, identity.rfind(' '));
}

// A record kept by its recovery under a name that says so, its bytes as they were,
// and said: the tree `before` and that name.
void ExpectKeptAside(const Tree& before, const Tree& now, const std::string& record,
                     const FbxCharString& said) {
    Tree rest = now;
    std::string kept;
    for (const auto& [name, bytes] : now) {
        if (name.rfind("out/in.fbx.journal.damaged.", 0) != 0) continue;
        EXPECT_EQ(bytes, record);
        kept = name;
        rest.erase(name);
    }
    EXPECT_FALSE(kept.empty()) << ::testing::PrintToString(now);
    EXPECT_EQ(rest, before);
    const std::string text = said.IsEmpty() ? "" : said.Text();
    EXPECT_NE(text.find("kept as "), std::string::npos) << text;
    EXPECT_NE(text.find(fs::path(kept).filename().string()), std::string::npos) << text;
}

// In each form a build wrote: a run of an earlier build killed before an upgrade is
// recovered by the next, and the user's file it set aside is back.
TEST(FbxCommitJournal, AWholeRecordGoesBackOrForwardByItsMark) {
    struct Case {
        const char* label;
        bool committed;
        Recovered recovered;
        Tree changed;  // over the scene as laid
    };
    const Case cases[] = {
        {"before the mark: the user's file back",
         false,
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"after it: the set-aside file gone",
         true,
         Recovered::eRolledForward,
         {{"out/in.fbm/skin.png.Ab12Cd", ""}}},
    };
    struct Form {
        const char* label;
        std::function<std::string(const JournalScene&, bool)> record;
    };
    const Form forms[] = {
        {"the form written",
         [](const JournalScene& s, bool committed) {
             return Sealed("M in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") +
                           "\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") +
                           "\n" + (committed ? "state 1\n" : ""));
         }},
        {"the second form",
         [](const JournalScene& s, bool committed) {
             return std::string(kHeader) + (committed ? "state 1\n" : "state 0\n") + "M in.fbm/skin.png " +
                    s.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                    s.Id("out/in.fbm/skin.png.Ab12Cd") + "\nend\n";
         }},
        {"the first form, device and inode alone",
         [](const JournalScene& s, bool committed) {
             return std::string(kFirstForm) + (committed ? "state 1\n" : "state 0\n") + "M in.fbm/skin.png " +
                    WithoutBirth(s.Id("out/in.fbm/skin.png")) + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                    WithoutBirth(s.Id("out/in.fbm/skin.png.Ab12Cd")) + "\nend\n";
         }},
    };
    for (const Form& form : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.label) + ", " + c.label);
            const JournalScene scene;
            const Tree expected = WithChanges(JournalTreeOf(scene.root.Path()), c.changed);
            scene.WriteJournal(form.record(scene, c.committed));
            FbxCharString said;
            EXPECT_EQ(scene.Recover(&said), c.recovered);
            EXPECT_TRUE(said.IsEmpty()) << said.Text();
            EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
        }
    }
}

// A line's check is what records already on the disk hold (SipHash-2-4 of its place
// and text under the header's key): a later build reads them by it.
TEST(FbxCommitJournal, ALinesCheckIsTheOneRecordsHold) {
    journal::RecordKey key;
    for (size_t i = 0; i < sizeof key.bytes; ++i) key.bytes[i] = static_cast<unsigned char>(i);
    char header[journal::kHeaderLength];
    journal::FormatHeader(key, header);
    EXPECT_EQ(std::string(header, sizeof header),
              "vuvuvu commit journal 4 000102030405060708090a0b0c0d0e0f ab6cb20bd4a9f718\n");
    char mark[journal::kLongestStateLine];
    const size_t length = journal::FormatState(key, 0x0706050403020100, true, mark);
    EXPECT_EQ(std::string(mark, length), "state 1 854b113326a24740\n");
    // A renamed media file's digest, given in pieces of any size.
    for (const size_t piece : {size_t(1), size_t(3), size_t(8), size_t(64)}) {
        journal::BytesDigest digest = journal::BytesDigest::OfBytes(key);
        const std::string bytes(61, 'm');
        for (size_t at = 0; at < bytes.size(); at += piece)
            digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
        std::string hex;
        journal::AppendHex(hex, digest.Value());
        EXPECT_EQ(hex, "32f6d6f9be7976b3") << piece;
    }
}

// Each record names real files by their real identities; only what it may not name,
// or its being damaged, stops it. The record is kept under a name that says so, where
// no later run takes it for one to recover, and said.
TEST(FbxCommitJournal, ADamagedRecordMovesNothing) {
    struct Case {
        const char* label;
        std::function<std::string(const JournalScene&)> lines;  // between the header and the end
    };
    const Case cases[] = {
        {"a name climbing out with ..",
         [](const JournalScene& s) { return "M in.fbm/../../victim " + s.Id("victim") + "\n"; }},
        {"a climbing name escaped",
         [](const JournalScene& s) { return "M in.fbm%2F..%2F..%2Fvictim " + s.Id("victim") + "\n"; }},
        {"an absolute name",
         [](const JournalScene& s) {
             return "M " + (s.root.Path() / "victim").string() + " " + s.Id("victim") + "\n";
         }},
        {"an output's name with a separator",
         [](const JournalScene& s) { return "O ../victim in.fbx.bin.Ab12Cd " + s.Id("victim") + "\n"; }},
        {"a new file's name leaving the folder",
         [](const JournalScene& s) { return "O in.fbx.bin ../victim " + s.Id("victim") + "\n"; }},
        {"a media name outside the media folder",
         [](const JournalScene& s) { return "M other.fbm/x " + s.Id("out/other.fbm/x") + "\n"; }},
        {"a set-aside name not beside its file",
         [](const JournalScene& s) { return "A in.fbm/skin.png ..%2F..%2Fvictim " + s.Id("victim") + "\n"; }},
        {"the input",
         [](const JournalScene& s) { return "O in.fbx in.fbx.Ab12Cd " + s.Id("out/in.fbx") + "\n"; }},
        {"the input as an earlier entry",
         [](const JournalScene& s) { return "E in.fbx " + s.Id("out/in.fbx") + "\n"; }},
        {"a file beside it",
         [](const JournalScene& s) {
             return "O photo.jpg photo.jpg.Ab12Cd " + s.Id("out/photo.jpg") + "\n";
         }},
        {"the media folder as a media file",
         [](const JournalScene& s) { return "M in.fbm " + s.Id("out/in.fbm") + "\n"; }},
        {"an identity without its birth",
         [](const JournalScene& s) {
             return "M in.fbm/skin.png " + WithoutBirth(s.Id("out/in.fbm/skin.png")) + "\n";
         }},
        {"a number past 64 bits",
         [](const JournalScene&) { return std::string("M in.fbm/skin.png 1 99999999999999999999999 -\n"); }},
        {"a line of no kind", [](const JournalScene&) { return std::string("X in.fbm/skin.png\n"); }},
        {"a line of more parts than any",
         [](const JournalScene& s) {
             return "M in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + std::string(100000, ' ') + "\n";
         }},
    };
    struct Form {
        const char* label;
        std::function<std::string(const std::string&)> record;
    };
    const Form forms[] = {
        {"the form written", [](const std::string& lines) { return Sealed(lines); }},
        {"the second form",
         [](const std::string& lines) { return std::string(kHeader) + "state 0\n" + lines + "end\n"; }},
    };
    for (const Form& form : forms) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(form.label) + ": " + c.label);
            const JournalScene scene;
            const Tree before = JournalTreeOf(scene.root.Path());
            const std::string record = form.record(c.lines(scene));
            scene.WriteJournal(record);
            FbxCharString said;
            EXPECT_EQ(scene.Recover(&said), Recovered::eDamaged);
            ExpectKeptAside(before, JournalTreeOf(scene.root.Path()), record, said);
        }
    }
    const Case secondFormOnly[] = {
        {"an unknown state",
         [](const JournalScene& s) {
             return "state 7\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") +
                    "\nend\n";
         }},
        {"a line after the end",
         [](const JournalScene& s) {
             return "state 0\nend\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\n";
         }},
        {"a line it cannot read before others",
         [](const JournalScene& s) {
             return "state 0\nX\nM in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\nend\n";
         }},
    };
    for (const Case& c : secondFormOnly) {
        SCOPED_TRACE(std::string("the second form: ") + c.label);
        const JournalScene scene;
        const Tree before = JournalTreeOf(scene.root.Path());
        const std::string record = kHeader + c.lines(scene);
        scene.WriteJournal(record);
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eDamaged);
        ExpectKeptAside(before, JournalTreeOf(scene.root.Path()), record, said);
    }
    {
        // What it lists that waits under a set-aside name, up to the damage, is said:
        // the user's file is found by it.
        SCOPED_TRACE("a damaged record listing the user's file set aside");
        const JournalScene scene;
        const Tree before = JournalTreeOf(scene.root.Path());
        const std::string record = Sealed(
            "M in.fbm/skin.png " + scene.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
            scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\nM in.fbm/../../victim " + scene.Id("victim") + "\n");
        scene.WriteJournal(record);
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eDamaged);
        ExpectKeptAside(before, JournalTreeOf(scene.root.Path()), record, said);
        EXPECT_NE(std::string(said.Text()).find("still there: in.fbm/skin.png as in.fbm/skin.png.Ab12Cd"),
                  std::string::npos)
            << said.Text();
    }
}

// Each note is on the disk before its step: a record whose last append was torn (a
// power cut, a kill inside a write) is used up to its last line that holds, whatever
// follows it: the rest of the tear, zeros, or the bytes of an earlier, longer record
// at the same place.
TEST(FbxCommitJournal, ATornTailIsIgnored) {
    const auto lines = [](const JournalScene& s) {
        return "M in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
               s.Id("out/in.fbm/skin.png.Ab12Cd") + "\n";
    };
    const size_t markLength = Sealed("state 1\n").size() - Sealed("").size();
    for (size_t landed = 0; landed <= markLength; ++landed) {
        for (const char* after : {"nothing", "zeros", "stale bytes"}) {
            SCOPED_TRACE("the mark torn after " + std::to_string(landed) + " bytes, then " + after);
            const JournalScene scene;
            const size_t markAt = Sealed(lines(scene)).size();
            const std::string whole = Sealed(lines(scene) + "state 1\n");
            std::string record = whole.substr(0, markAt + landed);
            if (std::string(after) == "zeros") record += std::string(200, '\0');
            if (std::string(after) == "stale bytes") {
                // Another record's lines from the same place, as a longer one left them:
                // under another key none holds.
                journal::RecordKey other;
                other.bytes[0] = 1;
                std::string stale;
                journal::AppendSealed(stale, other, markAt,
                                      "state 1\nM in.fbm/skin.png " + scene.Id("out/in.fbm/skin.png") + "\n");
                record += stale.substr(landed);
            }
            scene.WriteJournal(record);
            // All but its end landed, and the stale byte there is a line's end: the mark
            // whole, as it was written, once the commit stood.
            const bool marked = record.compare(0, whole.size(), whole) == 0;
            EXPECT_EQ(scene.Recover(), marked ? Recovered::eRolledForward : Recovered::eRolledBack);
            const Tree now = JournalTreeOf(scene.root.Path());
            EXPECT_EQ(now.count("out/in.fbx.journal"), 0u);
            EXPECT_EQ(now.at("out/in.fbm/skin.png"), marked ? "made skin" : "mine");
            EXPECT_EQ(now.count("out/in.fbm/skin.png.Ab12Cd"), 0u);
        }
    }
}

// A tear leaves no line that holds after the one it cut: a header or a line whose
// check fails with lines after it that hold under the record's key is damage, kept and
// said with the set-aside files it lists, never a tail that drops the user's file. The
// one line a failed mark that could not be cut off is followed by, "state 0" past a
// whole mark's place, takes the mark back.
TEST(FbxCommitJournal, DamageBeforeLinesThatHoldIsNoTail) {
    const auto lines = [](const JournalScene& s) {
        return "F in.fbm/made\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") +
               "\nT in.fbm/skin.png skin.png.Qr34St\n";
    };
    struct Case {
        const char* label;
        size_t at;  // the byte changed: from the record's start, or past the header
        bool pastHeader;
    };
    const size_t headerLength = Sealed("").size();
    const Case cases[] = {
        {"a byte of the key", sizeof "vuvuvu commit journal 4 " + 3, false},
        {"a byte of the header's check", headerLength - 5, false},
        {"a byte of the first line", 4, true},
        {"a byte of the first line's check", lines(JournalScene()).find('\n') - 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        // The killed run's own file, left under its unique name: said, for the user.
        scene.root.Write("out/in.fbm/skin.png.Qr34St", "made");
        const Tree before = JournalTreeOf(scene.root.Path());
        std::string record = Sealed(lines(scene));
        char& changed = record[c.at + (c.pastHeader ? headerLength : 0)];
        changed = changed == 'a' ? 'b' : 'a';
        scene.WriteJournal(record);
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eDamaged);
        ExpectKeptAside(before, JournalTreeOf(scene.root.Path()), record, said);
        const std::string text = said.IsEmpty() ? "" : said.Text();
        EXPECT_NE(text.find("in.fbm/skin.png as in.fbm/skin.png.Ab12Cd"), std::string::npos) << text;
        EXPECT_NE(text.find("the run's own files wait under: in.fbm/skin.png.Qr34St"), std::string::npos)
            << text;
    }
    {
        SCOPED_TRACE("a mark cut short, then its taking back");
        const JournalScene scene;
        const std::string body = lines(scene).substr(lines(scene).find('\n') + 1);
        const std::string marked = Sealed(body + "state 1\n");
        const size_t markAt = Sealed(body).size();
        const std::string cancelled = Sealed(body + "state 1\nstate 0\n");
        std::string record = marked.substr(0, markAt + 5) + std::string(marked.size() - markAt - 5, '\0') +
                             cancelled.substr(marked.size());
        fs::remove(scene.out / "in.fbm/skin.png");
        scene.WriteJournal(record);
        EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
        const Tree now = JournalTreeOf(scene.root.Path());
        EXPECT_EQ(now.at("out/in.fbm/skin.png"), "mine");
        EXPECT_EQ(now.count("out/in.fbx.journal"), 0u);
    }
}

// No record a run can write is too large to be read back: one past any size a bound
// once held (16 MiB: folders of long names, spaces written %20) is read a line at a
// time, and its last line, the user's file set aside, is put back.
TEST(FbxCommitJournal, ARecordOfAnySizeIsRecovered) {
    const JournalScene scene;
    fs::remove(scene.out / "in.fbm/skin.png");
    std::string lines;
    lines.reserve(size_t(18) << 20);
    std::string part;
    for (int i = 0; i < 80; ++i) part += "a%20b";
    for (int i = 0; lines.size() < (size_t(17) << 20); ++i) {
        lines += "F in.fbm/" + std::to_string(i);
        for (int depth = 0; depth < 10; ++depth) lines += "/" + part;
        lines += "\n";
    }
    lines += "A in.fbm/skin.png skin.png.Ab12Cd\n";
    scene.WriteJournal(Sealed(lines, 4));
    FbxCharString said;
    EXPECT_EQ(scene.Recover(&said), Recovered::eRolledBack) << (said.IsEmpty() ? "" : said.Text());
    const Tree now = JournalTreeOf(scene.root.Path());
    EXPECT_EQ(now.at("out/in.fbm/skin.png"), "mine");
    EXPECT_EQ(now.count("out/in.fbx.journal"), 0u);
}

// The same in the second form, whose appends wrote over its "end" line: a tail of
// which one to three bytes landed over it is a line that reads as nothing, and the
// tail still. (These were damaged records once, which left the user's file under its
// set-aside name.)
TEST(FbxCommitJournal, ATornTailOfTheSecondFormIsIgnored) {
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
        {"one byte of an append over the end",
         [&](const JournalScene& s) { return "state 0\n" + aside(s) + "Mnd\n"; },
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"three bytes of an append over the end",
         [&](const JournalScene& s) { return "state 0\n" + aside(s) + "O i\n"; },
         Recovered::eRolledBack,
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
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

// A file at the journal's name that is no journal stays, as does everything else, and
// the recovery says so; one cut short inside its first line is a killed run's, which
// had moved nothing, and goes.
TEST(FbxCommitJournal, AFileThatIsNoJournalStays) {
    struct Case {
        const char* label;
        std::string text;
        bool stays;
    };
    const std::string header = Sealed("");
    const Case cases[] = {
        {"another file", "notes of mine\n", true},
        {"empty", "", false},
        {"half a header", header.substr(0, 30), false},
        {"a header torn at its check", header.substr(0, header.size() - 3), false},
        {"half a header of the second form", std::string(kHeader).substr(0, 10), false},
        {"zeros", std::string(100, '\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        Tree expected = JournalTreeOf(scene.root.Path());
        scene.WriteJournal(c.text);
        if (c.stays) expected["out/in.fbx.journal"] = c.text;
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), c.stays ? Recovered::eIgnored : Recovered::eRolledBack);
        EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), c.stays ? "it is no commit journal" : "");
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
        scene.WriteJournal(Sealed("M in.fbm/victim " + scene.Id("victim") + "\nF in.fbm\n"));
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
    const std::string record =
        Sealed("M in.fbm/skin.png " + scene.Id("out/in.fbm/skin.png") +
               "\nA in.fbm/skin.png skin.png.Ab12Cd " + scene.Id("out/in.fbm/skin.png.Ab12Cd") +
               "\nO in.fbx.bin in.fbx.bin.Zz99Yy " + scene.Id("out/in.fbx.bin") + "\n");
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

// A folder the killed run made that holds a file put there since stays, whatever a
// file system answers for the removal of a folder not empty (vfat through FUSE:
// EPERM), and the record goes back whole.
TEST(FbxCommitJournal, AFolderMadeThatHoldsAFileSinceStays) {
    for (const int answer : {ENOTEMPTY, EPERM, EBUSY}) {
        SCOPED_TRACE(platform::ErrorText(answer));
        const JournalScene scene;
        fs::create_directories(scene.out / "in.fbm/made");
        scene.root.Write("out/in.fbm/made/mine.png", "put there since");
        const Tree before = JournalTreeOf(scene.root.Path());
        scene.WriteJournal(Sealed("F in.fbm/made\n"));
        FbxCharString said;
        {
            const testing_support::FolderNotEmptyAnswers fileSystem(answer);
            EXPECT_EQ(scene.Recover(&said), Recovered::eRolledBack) << said.Text();
        }
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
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
        scene.WriteJournal(Sealed("M in.fbm/skin.png.Ab12Cd " + scene.Id("out/in.fbm/skin.png.Ab12Cd") +
                                  "\nO in.fbx.bin in.fbx.bin.Ab12Cd " + scene.Id("out/in.fbx.bin") + "\n"));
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
        scene.WriteJournal(Sealed("M in.fbm/skin.png.Ab12Cd " + scene.Id("out/in.fbm/skin.png.Ab12Cd") +
                                  "\nO in.fbx.bin in.fbx.bin.Ab12Cd " + scene.Id("out/in.fbx.bin") + "\n"));
        EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
        EXPECT_FALSE(fs::exists(scene.out / "in.fbx.bin"));
    }
}

// A record others may write to no more than to its folder could as well have been
// replaced by them there: it is the user's, as every record on exFAT (which shows 0777
// for every entry) is, and its earlier texture comes back. One that others may write
// to more than its folder (a sticky one counting as one they may not) is left.
TEST(FbxCommitJournal, ARecordAsOpenAsItsFolderIsTheUsers) {
    struct Case {
        const char* label;
        fs::perms folder;
        fs::perms record;
        bool used;
    };
    const Case cases[] = {
        {"exFAT's modes", fs::perms(0777), fs::perms(0777), true},
        {"a folder and record the group may write", fs::perms(0775), fs::perms(0664), true},
        {"a record others may write, a folder the group may", fs::perms(0775), fs::perms(0666), false},
        {"a sticky folder all may write", fs::perms(01777), fs::perms(0666), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        const Tree back = WithChanges(JournalTreeOf(scene.root.Path()),
                                      {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}});
        scene.WriteJournal(Sealed("M in.fbm/skin.png " + scene.Id("out/in.fbm/skin.png") +
                                  "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                                  scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\n"));
        fs::permissions(scene.journal, c.record);
        fs::permissions(scene.out, c.folder);
        const Tree before = JournalTreeOf(scene.root.Path());
        FbxCharString said;
        const Recovered recovered = scene.Recover(&said);
        fs::permissions(scene.out, fs::perms(0755));
        if (c.used) {
            EXPECT_EQ(recovered, Recovered::eRolledBack) << (said.IsEmpty() ? "" : said.Text());
            EXPECT_EQ(JournalTreeOf(scene.root.Path()), back);
        } else {
            EXPECT_EQ(recovered, Recovered::eIgnored);
            EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), "other users may write to it");
            EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
        }
    }
}

// A file the record names by identity that is found nowhere, neither at its name nor
// set aside. On another device than the folder's (the folder moved to another file
// system since, every device and inode another) the record stays, and the recovery
// names what it could not put back and how to go on; on the folder's own, what is
// gone is gone: the recovery finishes, says what it could not put back, and the
// record goes.
TEST(FbxCommitJournal, ARecordNothingOfWhichIsFound) {
    {
        SCOPED_TRACE("an earlier output on another device: it stays");
        const JournalScene scene;
        const std::string id = scene.Id("out/photo.jpg");
        const std::string otherDevice =
            std::to_string(std::stoull(id.substr(0, id.find(' '))) + 1) + id.substr(id.find(' '));
        scene.WriteJournal(Sealed("E in.fbx.anm " + otherDevice + "\n"));
        const Tree before = JournalTreeOf(scene.root.Path());
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eNotPutBack);
        const std::string text = said.IsEmpty() ? "" : said.Text();
        EXPECT_NE(text.find("could not put back in.fbx.anm"), std::string::npos) << text;
        EXPECT_NE(text.find("remove " + scene.journal + " and run again"), std::string::npos) << text;
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
    }
    // What waits under a name the run chose and noted is found by that name, whatever
    // number the disk or the file shows now (the disk mounted through another device,
    // the folder copied to another file system).
    for (const int form : {3, 4}) {
        SCOPED_TRACE("under another device number, form " + std::to_string(form) + ": put back by its name");
        const JournalScene scene;
        fs::remove(scene.out / "in.fbm/skin.png");
        scene.root.Write("out/in.fbx.anm.Qr34St", "earlier anm");
        const std::string id = scene.Id("out/in.fbm/skin.png.Ab12Cd");
        const std::string otherDevice =
            std::to_string(std::stoull(id.substr(0, id.find(' '))) + 1) + id.substr(id.find(' '));
        const Tree expected = WithChanges(JournalTreeOf(scene.root.Path()),
                                          {{"out/in.fbm/skin.png", "mine"},
                                           {"out/in.fbm/skin.png.Ab12Cd", ""},
                                           {"out/in.fbx.anm", form == 4 ? "earlier anm" : ""},
                                           {"out/in.fbx.anm.Qr34St", form == 4 ? "" : "earlier anm"}});
        scene.WriteJournal(
            form == 3 ? Sealed("A in.fbm/skin.png skin.png.Ab12Cd " + otherDevice + "\n")
                      : Sealed("A in.fbm/skin.png skin.png.Ab12Cd\nE in.fbx.anm in.fbx.anm.Qr34St\n", 4));
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eRolledBack);
        EXPECT_TRUE(said.IsEmpty()) << said.Text();
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
    {
        SCOPED_TRACE("on the folder's device: it is finished");
        const JournalScene scene;
        // The user's texture and the earlier output, gone since the kill.
        const std::string texture = scene.Id("out/in.fbm/skin.png.Ab12Cd");
        const std::string output = scene.Id("out/photo.jpg");
        const std::string made = scene.Id("out/in.fbm/skin.png");
        fs::remove(scene.out / "in.fbm/skin.png.Ab12Cd");
        fs::remove(scene.out / "in.fbm/skin.png");
        scene.WriteJournal(Sealed("M in.fbm/skin.png " + made + "\nA in.fbm/skin.png skin.png.Ab12Cd " +
                                  texture + "\nE in.fbx.anm " + output + "\n"));
        Tree expected = JournalTreeOf(scene.root.Path());
        expected.erase("out/in.fbx.journal");
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), Recovered::eRolledBack);
        EXPECT_STREQ(
            said.IsEmpty() ? "" : said.Text(),
            "could not put back in.fbx.anm: it is found nowhere; could not put back in.fbm/skin.png: "
            "it is found nowhere");
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
}

// A file saved at a name between the recovery's look, which found it free, and the
// earlier entry's return there stays: the return never replaces, and both are said.
TEST(FbxCommitJournal, AFileSavedAsTheEarlierOneReturnsStays) {
    const struct {
        const char* label;
        const char* name;   // below out/, free at the recovery
        const char* aside;  // where the earlier entry waits
        int form;
    } cases[] = {{"a user's media file, this form", "in.fbm/skin.png", "in.fbm/skin.png.Ab12Cd", 4},
                 {"a user's media file, the third form", "in.fbm/skin.png", "in.fbm/skin.png.Ab12Cd", 3},
                 {"an earlier output, the third form", "in.fbx.anm", "in.fbx.anm.Qr34St", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        fs::remove(scene.out / "in.fbm/skin.png");
        scene.root.Write("out/in.fbx.anm.Qr34St", "earlier anm");
        const std::string aside = std::string("out/") + c.aside;
        const std::string line =
            std::string(c.name).rfind("in.fbm/", 0) == 0
                ? std::string("A ") + c.name + " " + fs::path(c.aside).filename().string()
                : std::string("E ") + c.name;
        scene.WriteJournal(Sealed(line + (c.form == 3 ? " " + scene.Id(aside) : "") + "\n", c.form));
        const Tree expected =
            WithChanges(JournalTreeOf(scene.root.Path()),
                        {{std::string("out/") + c.name, "saved meanwhile"}, {"out/in.fbx.journal", ""}});
        const std::string leaf = fs::path(c.name).filename().string();
        FbxCharString said;
        Recovered recovered;
        {
            // A file saved at the name just before the first rename to it.
            bool saved = false;
            const BeforeEachRename saving([&](int toFolder, const char* to) {
                if (saved || fs::path(to).filename() != leaf) return 0;
                saved = true;
                const int file = openat(toFolder, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (file >= 0) {
                    EXPECT_EQ(write(file, "saved meanwhile", 15), 15);
                    close(file);
                }
                return 0;
            });
            recovered = scene.Recover(&said);
        }
        EXPECT_EQ(recovered, Recovered::eRolledBack);
        EXPECT_EQ(std::string(said.IsEmpty() ? "" : said.Text()),
                  std::string(c.name) + " was made since and stays; the earlier one is kept as " + c.aside);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
}

// A media file given its name by a rename, where the file system refuses a second
// name, has no unique name left to prove it the run's: the bytes noted before the
// rename do. Rolled back, the file goes while it holds exactly them, and another file
// there stays and is said; a user's file set aside from the name comes back over the
// run's only. Rolled forward, it stays.
TEST(FbxCommitJournal, AFileRenamedToItsNameIsTheRunsByItsBytes) {
    struct Case {
        const char* label;
        const char* there;  // at in.fbm/tex.png at recovery; null for nothing
        bool setAside;      // the user's texture set aside from the name first
        bool committed;
        Recovered recovered;
        Tree changed;  // over the scene as laid, the record aside
        const char* said;
    };
    const char* kKept = "in.fbm/tex.png stays: it does not hold the bytes the run wrote there";
    const Case cases[] = {
        {"the run's bytes: gone",
         "made tex",
         false,
         false,
         Recovered::eRolledBack,
         {{"out/in.fbm/tex.png", ""}},
         ""},
        {"other bytes of the length: kept", "made teX", false, false, Recovered::eRolledBack, {}, kKept},
        {"a longer file: kept", "made tex and more", false, false, Recovered::eRolledBack, {}, kKept},
        {"killed before the rename: nothing there", nullptr, false, false, Recovered::eRolledBack, {}, ""},
        {"the user's back over the run's",
         "made tex",
         true,
         false,
         Recovered::eRolledBack,
         {{"out/in.fbm/tex.png", "mine"}, {"out/in.fbm/tex.png.Ab12Cd", ""}},
         ""},
        {"the user's kept aside from one made since",
         "made since",
         true,
         false,
         Recovered::eRolledBack,
         {},
         "in.fbm/tex.png was made since and stays; the earlier one is kept as in.fbm/tex.png.Ab12Cd"},
        {"committed: it stays", "made tex", false, true, Recovered::eRolledForward, {}, ""},
        {"committed, the user's set-aside file goes",
         "made tex",
         true,
         true,
         Recovered::eRolledForward,
         {{"out/in.fbm/tex.png.Ab12Cd", ""}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        if (c.there) scene.root.Write("out/in.fbm/tex.png", c.there);
        if (c.setAside) scene.root.Write("out/in.fbm/tex.png.Ab12Cd", "mine");
        const Tree expected = WithChanges(JournalTreeOf(scene.root.Path()), c.changed);
        const std::string aside = c.setAside ? "A in.fbm/tex.png tex.png.Ab12Cd\n" : "";
        scene.WriteJournal(
            Sealed("T in.fbm/tex.png tex.png.Qr34St\n" + aside +
                       testing_support::RenamedLine("in.fbm/tex.png", "tex.png.Qr34St", "made tex") +
                       (c.committed ? "state 1\n" : ""),
                   4));
        FbxCharString said;
        EXPECT_EQ(scene.Recover(&said), c.recovered);
        EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), c.said);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
}

// A file the user made at a name since the kill stays, and theirs the run set aside
// stays under its set-aside name: the recovery says so, naming both.
TEST(FbxCommitJournal, AFileMadeSinceAtANameIsKeptAndSaid) {
    const JournalScene scene;
    const std::string record =
        Sealed("M in.fbm/skin.png " + scene.Id("out/in.fbm/skin.png") +
               "\nA in.fbm/skin.png skin.png.Ab12Cd " + scene.Id("out/in.fbm/skin.png.Ab12Cd") + "\n");
    scene.root.Write("out/in.fbm/skin.png.since", "made since");
    fs::rename(scene.out / "in.fbm/skin.png.since", scene.out / "in.fbm/skin.png");
    const Tree before = JournalTreeOf(scene.root.Path());
    scene.WriteJournal(record);
    FbxCharString said;
    EXPECT_EQ(scene.Recover(&said), Recovered::eRolledBack);
    EXPECT_STREQ(
        said.IsEmpty() ? "" : said.Text(),
        "in.fbm/skin.png was made since and stays; the earlier one is kept as in.fbm/skin.png.Ab12Cd");
    EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);
}

// A step the system refuses (the folder read-only at recovery, say) is no step done:
// the record stays, the recovery names the entry and the reason, and a later one that
// may take the step finishes the work.
TEST(FbxCommitJournal, ARefusedStepKeepsTheRecord) {
    struct Case {
        const char* label;
        std::function<std::string(const JournalScene&)> body;  // the lines
        const char* entry;
        Tree changed;  // once the step is had
    };
    const Case cases[] = {
        {"the user's texture set aside",
         [](const JournalScene& s) {
             return "M in.fbm/skin.png " + s.Id("out/in.fbm/skin.png") +
                    "\nA in.fbm/skin.png skin.png.Ab12Cd " + s.Id("out/in.fbm/skin.png.Ab12Cd") + "\n";
         },
         "could not put back in.fbm/skin.png: Read-only file system",
         {{"out/in.fbm/skin.png", "mine"}, {"out/in.fbm/skin.png.Ab12Cd", ""}}},
        {"an earlier output set aside",
         [](const JournalScene& s) {
             s.root.Write("out/in.fbx.anm.Zz99Yy", "earlier anm");
             return "E in.fbx.anm " + s.Id("out/in.fbx.anm.Zz99Yy") + "\n";
         },
         "could not put back in.fbx.anm: Read-only file system",
         {{"out/in.fbx.anm", "earlier anm"}, {"out/in.fbx.anm.Zz99Yy", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const JournalScene scene;
        scene.WriteJournal(Sealed(c.body(scene)));
        const Tree before = JournalTreeOf(scene.root.Path());
        FbxCharString said;
        Recovered refused;
        {
            const BeforeEachRename readOnly([](int, const char*) { return EROFS; });
            refused = scene.Recover(&said);
        }
        EXPECT_EQ(refused, Recovered::eNotPutBack);
        EXPECT_STREQ(said.IsEmpty() ? "" : said.Text(), c.entry);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), before);

        Tree expected = WithChanges(before, c.changed);
        expected.erase("out/in.fbx.journal");
        EXPECT_EQ(scene.Recover(), Recovered::eRolledBack);
        EXPECT_EQ(JournalTreeOf(scene.root.Path()), expected);
    }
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
