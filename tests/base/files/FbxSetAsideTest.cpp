// An earlier entry kept beside its path while a replacement may still be undone: for
// a file written in its place (MoveAside) and for a file traded in (ReplaceWith),
// putting back leaves the folder as it was, letting go leaves only the replacement.

#include "vuvuvu/base/files/internal/FbxSetAside.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "tests/base/files/FbxTempFolder.h"

namespace vuvuvu {
namespace {

namespace fs = std::filesystem;

// Every entry of the folder: a file by its text, a link as "-> target", a folder as "folder".
std::map<std::string, std::string> SetAsideEntries(const fs::path& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename();
        if (entry.is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_directory()) {
            entries[name] = "folder";
        } else {
            std::ifstream in(entry.path(), std::ios::binary);
            entries[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return entries;
}

TEST(FbxSetAside, PuttingBackRestoresThePathAndLettingGoKeepsTheReplacement) {
    enum class Earlier { eNothing, eFile, eLink, eFolder };
    struct Case {
        const char* label;
        Earlier earlier;
        bool traded;  // ReplaceWith, else MoveAside and a file written at the path
        bool accepted;
    };
    const Case cases[] = {
        {"file, traded", Earlier::eFile, true, true},       {"link, traded", Earlier::eLink, true, true},
        {"nothing, traded", Earlier::eNothing, true, true}, {"folder, traded", Earlier::eFolder, true, false},
        {"file, moved", Earlier::eFile, false, true},       {"link, moved", Earlier::eLink, false, true},
        {"nothing, moved", Earlier::eNothing, false, true}, {"folder, moved", Earlier::eFolder, false, false},
    };
    for (const Case& c : cases) {
        for (const bool putBack : {true, false}) {
            SCOPED_TRACE(std::string(c.label) + (putBack ? ", put back" : ", let go"));
            const testing_support::TempFolder folder;
            const std::string path = folder.File("skin.png");
            if (c.earlier == Earlier::eFile) folder.Write("skin.png", "earlier");
            if (c.earlier == Earlier::eLink) fs::create_symlink("elsewhere.png", path);
            if (c.earlier == Earlier::eFolder) fs::create_directory(path);
            if (c.traded) folder.Write("skin.png.new", "new");
            const std::map<std::string, std::string> before = SetAsideEntries(folder.Path());

            FbxSetAside aside;
            ASSERT_TRUE(aside.Reserve(path.c_str()));
            const bool accepted =
                c.traded ? aside.ReplaceWith(folder.File("skin.png.new").c_str()) : aside.MoveAside();
            EXPECT_EQ(accepted, c.accepted);
            if (!accepted) {
                EXPECT_EQ(SetAsideEntries(folder.Path()), before);
                continue;
            }
            if (c.traded) {
                EXPECT_EQ(SetAsideEntries(folder.Path()).at("skin.png"), "new");
            } else {
                EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
                folder.Write("skin.png", "new");
            }
            if (putBack) {
                EXPECT_TRUE(aside.PutBack());
                std::map<std::string, std::string> expected = before;
                expected.erase("skin.png.new");
                // What MoveAside's caller wrote where nothing was is the caller's to remove.
                if (!c.traded && c.earlier == Earlier::eNothing) expected["skin.png"] = "new";
                EXPECT_EQ(SetAsideEntries(folder.Path()), expected);
            } else {
                aside.LetGo();
                EXPECT_EQ(SetAsideEntries(folder.Path()),
                          (std::map<std::string, std::string>{{"skin.png", "new"}}));
            }
        }
    }
}

}  // namespace
}  // namespace vuvuvu
