// A killed run's folder holding, where a run makes a folder or a file, what no run
// makes there: an answer, never a look refused, so that no later run is blocked.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/base/commit/FbxRunFolderTesting.h"
#include "vuvuvu/base/commit/internal/FbxRunFolder.h"

namespace vuvuvu::run_folder_test::kinds_test {

// What a killed run's folder holds, at a name where a run makes a folder or a file,
// replaced by what no run makes there: a FIFO, a file where a folder is made, a
// folder where a file is.
enum class Kind { eFifo, eFile, eFolder };
void Replace(const fs::path& entry, Kind kind) {
    fs::remove_all(entry);
    if (kind == Kind::eFifo) {
        ASSERT_EQ(mkfifo(entry.c_str(), 0600), 0);
    } else if (kind == Kind::eFile) {
        std::ofstream(entry) << "a file";
    } else {
        fs::create_directory(entry);
    }
}

// An entry of a kind no run makes is an answer, not a look refused: the folder is no
// run's. With a whole list (one naming nothing too) it is left as it is, said, and no
// final name is touched; without one (a run killed with "list.new" only) it is removed
// as a folder without a list is; without its mark it is left, said. No later run is
// blocked.
TEST(FbxRunFolderKinds, AnEntryNoRunMakesBlocksNoLaterRun) {
    enum class Left { eListed, eListedNothing, eUnlisted };
    const std::string noFolder = " is no folder, where a run makes one";
    const std::string noFile = " is no plain file, where a run makes one";
    const struct {
        const char* entry;
        Kind kind;
        Left left;
        Recovered recovered;
        std::string said;  // after "<entry> left as it is: ", "<run>" for the run folder
    } cases[] = {
        {"new", Kind::eFifo, Left::eListed, Recovered::eNothing, "<run>/new" + noFolder},
        {"new", Kind::eFile, Left::eListed, Recovered::eNothing, "<run>/new" + noFolder},
        {"old", Kind::eFifo, Left::eListed, Recovered::eNothing, "<run>/old" + noFolder},
        {"old", Kind::eFile, Left::eListed, Recovered::eNothing, "<run>/old" + noFolder},
        {"kept", Kind::eFifo, Left::eListed, Recovered::eNothing, "<run>/kept" + noFolder},
        {"kept", Kind::eFile, Left::eListed, Recovered::eNothing, "<run>/kept" + noFolder},
        {"new/in.fbm", Kind::eFifo, Left::eListed, Recovered::eNothing, "<run>/new/in.fbm" + noFolder},
        {"new/in.fbm", Kind::eFile, Left::eListed, Recovered::eNothing, "<run>/new/in.fbm" + noFolder},
        {"new/in.fbm/maps", Kind::eFile, Left::eListed, Recovered::eNothing,
         "<run>/new/in.fbm/maps" + noFolder},
        {"new/in.fbx.bin", Kind::eFolder, Left::eListed, Recovered::eNothing,
         "<run>/new/in.fbx.bin" + noFile},
        {"new/in.fbx.bin", Kind::eFifo, Left::eListed, Recovered::eNothing, "<run>/new/in.fbx.bin" + noFile},
        {"tarvik-run", Kind::eFifo, Left::eListed, Recovered::eNothing, "not a run's folder"},
        {"tarvik-run", Kind::eFolder, Left::eListed, Recovered::eNothing, "not a run's folder"},
        {"list", Kind::eFifo, Left::eListed, Recovered::eNothing, "no run's list"},
        {"list", Kind::eFolder, Left::eListed, Recovered::eNothing, "no run's list"},
        {"kept", Kind::eFifo, Left::eListedNothing, Recovered::eNothing, "<run>/kept" + noFolder},
        {"kept", Kind::eFile, Left::eListedNothing, Recovered::eNothing, "<run>/kept" + noFolder},
        {"new", Kind::eFifo, Left::eListedNothing, Recovered::eNothing, "<run>/new" + noFolder},
        {"old", Kind::eFile, Left::eListedNothing, Recovered::eNothing, "<run>/old" + noFolder},
        {"kept", Kind::eFifo, Left::eUnlisted, Recovered::eRemoved, ""},
        {"kept", Kind::eFile, Left::eUnlisted, Recovered::eRemoved, ""},
        {"new", Kind::eFifo, Left::eUnlisted, Recovered::eRemoved, ""},
        {"new", Kind::eFile, Left::eUnlisted, Recovered::eRemoved, ""},
        {"old", Kind::eFifo, Left::eUnlisted, Recovered::eRemoved, ""},
        {"new/in.fbm", Kind::eFifo, Left::eUnlisted, Recovered::eRemoved, ""},
        {"new/in.fbx.bin", Kind::eFolder, Left::eUnlisted, Recovered::eRemoved, ""},
        {"list.new", Kind::eFifo, Left::eUnlisted, Recovered::eRemoved, ""},
        {"list.new", Kind::eFolder, Left::eUnlisted, Recovered::eRemoved, ""},
        {"tarvik-run", Kind::eFolder, Left::eUnlisted, Recovered::eNothing, "not a run's folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.entry << " as " << int(c.kind) << ", left " << int(c.left));
        TempFolder folder;
        const fs::path run = KilledRunOverTheEarlier(
            folder, c.left != Left::eUnlisted,
            c.left == Left::eListedNothing ? Staged::eNothing : Staged::eModelAndMedia);
        ASSERT_FALSE(run.empty());
        if (c.left == Left::eUnlisted) {
            // Killed as it wrote its list: "old" and "kept" made, "list.new" not yet named.
            fs::create_directory(run / "old");
            fs::create_directory(run / "kept");
            std::ofstream(run / "list.new") << "tarvik-run-list 1\n";
        }
        Replace(run / c.entry, c.kind);
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said), c.recovered) << said;
        EXPECT_EQ(Finals(folder), kEarlier) << said;
        const bool left = c.recovered == Recovered::eNothing;
        EXPECT_EQ(RunFolders(folder).size(), left ? 1u : 0u) << said;
        if (left) {
            std::string line = c.said;
            if (line.starts_with("<run>")) line.replace(0, 5, run.string());
            const fs::path leftAs = c.said == "no run's list" ? run / "list" : run;
            EXPECT_NE(said.find(leftAs.string() + " left as it is: " + line), std::string::npos) << said;
        }
        // A later run: its recovery leaves the folder as it is again, and it commits.
        EXPECT_NE(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
        EXPECT_EQ(RunOver(folder), Committed::eDone);
        EXPECT_EQ(Finals(folder), kNew);
    }
}

// The folder's entries but the run folders, in the media folder too.
FolderEntries FinalsOnly(const TempFolder& folder) {
    FolderEntries entries;
    for (const auto& [name, what] : Finals(folder))
        if (name.find(".in.fbx.tarvik-") == std::string::npos) entries[name] = what;
    return entries;
}

// The same in rule 7's folder, inside the media folder, that a whole list names: an
// entry of a kind no run makes there leaves the run's folder as it is, said.
TEST(FbxRunFolderKinds, AnEntryNoRunMakesInTheMediasOwnFolderBlocksNoLaterRun) {
    const int32_t point = ThePointsStep(true);
    ASSERT_GT(point, 0);
    const struct {
        const char* entry;
        Kind kind;
        const char* said;
    } cases[] = {{"new", Kind::eFifo, " is no folder, where a run makes one"},
                 {"kept", Kind::eFile, " is no folder, where a run makes one"},
                 {"new/maps", Kind::eFifo, " is no folder, where a run makes one"},
                 {"new/skin.png", Kind::eFolder, " is no plain file, where a run makes one"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.entry << " as " << int(c.kind));
        TempFolder folder;
        WriteEarlier(folder);
        ASSERT_TRUE(KilledAt(point, [&folder] { RunOver(folder, kNew, true); }));
        ASSERT_EQ(RunFolders(folder).size(), 1u);
        ASSERT_EQ(RunFolders(folder, "in.fbm").size(), 1u);
        const fs::path run = folder.Path() / RunFolders(folder)[0];
        const fs::path own = folder.Path() / "in.fbm" / RunFolders(folder, "in.fbm")[0];
        Replace(own / c.entry, c.kind);
        std::string said;
        EXPECT_EQ(RecoverIn(folder, &said), Recovered::eNothing) << said;
        EXPECT_EQ(FinalsOnly(folder), kEarlier) << said;
        EXPECT_EQ(AllRunFolders(folder).size(), 2u) << said;
        EXPECT_NE(said.find(run.string() + " left as it is: " + (own / c.entry).string() + c.said),
                  std::string::npos)
            << said;
        EXPECT_NE(RecoverIn(folder, &said), Recovered::eUnfinished) << said;
        EXPECT_EQ(RunOver(folder), Committed::eDone);
        EXPECT_EQ(FinalsOnly(folder), kNew);
    }
}

}  // namespace vuvuvu::run_folder_test::kinds_test
