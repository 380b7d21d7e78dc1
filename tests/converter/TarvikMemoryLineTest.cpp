// The run's memory line ends a real run: a small file whose read builds past it
// (a template's texts copied into every node that takes it, which the read's account
// prices only up to its own, larger limit) fails as out of memory, with its one
// message naming the limit's variable, -1 and no output file. TARVIK_MEMORY_LIMIT
// sets the line and the account: a value that is not a size ends the run before
// anything is read, and a set value moves a named refusal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"

namespace tarvik::testing {
namespace {

TEST(TarvikMemoryLine, AReadThatBuildsPastItFailsWithNothingWritten) {
    vuvuvu::testing_support::TempFolder folder;
    // 412 KB: a line of about 265 MiB, and some 280 MiB of texts once every one of the
    // 1,100 nodes holds its copies of the template's 64 texts of 4 KiB.
    const std::string write = "python3 \"" VUVUVU_FIXTURES_DIR "/fbxhostile.py\" " +
                              ShellQuoted(folder.Path().string()) + " templated_nodes.fbx";
    ASSERT_EQ(std::system(write.c_str()), 0);
    const ProgramRun run = RunTarvik(folder.Path(), {"templated_nodes.fbx"});
    EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "Start Import templated_nodes.fbx");
    EXPECT_EQ(run.lines.back(),
              "Failed Import templated_nodes.fbx: out of memory (TARVIK_MEMORY_LIMIT raises it)");
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"templated_nodes.fbx"}));
}

// A small valid scene (a 4 x 4 grid of the converter's bench) in a fresh folder.
std::string WriteSmallScene(const vuvuvu::testing_support::TempFolder& folder) {
    const std::string write = "python3 \"" VUVUVU_FIXTURES_DIR "/fbxconverter.py\" --bench triangles " +
                              ShellQuoted(folder.File("in.fbx")) + " 4 4";
    return std::system(write.c_str()) == 0 ? "in.fbx" : "";
}

TEST(TarvikMemoryLimit, AValueThatIsNotASizeEndsTheRunBeforeAnythingIsRead) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string input = WriteSmallScene(folder);
    ASSERT_FALSE(input.empty());
    const std::string notASize = "is not a size (bytes, or a number with K, M or G)";
    const struct {
        const char* value;
        std::string reason;
    } cases[] = {
        {"abc", notASize},
        {"-5M", notASize},
        {"1.5G", notASize},
        {" 64M", notASize},
        {"64MB", notASize},
        {"64m", notASize},
        {"M", notASize},
        {"0", "is not a positive size"},
        {"0G", "is not a positive size"},
        {"9223372036854775808", "is too large"},
        {"8589934592G", "is too large"},
        {"27M", "is below the 27 MiB the program takes itself"},
        {"1K", "is below the 27 MiB the program takes itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const ProgramRun run =
            RunTarvik(folder.Path(), {input}, "TARVIK_MEMORY_LIMIT=" + ShellQuoted(c.value) + " ");
        EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
        EXPECT_EQ(run.lines,
                  std::vector<std::string>{"Failed Import in.fbx: TARVIK_MEMORY_LIMIT " + c.reason});
        EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{input}));
    }
}

TEST(TarvikMemoryLimit, UnsetEmptyOrASizeConverts) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string input = WriteSmallScene(folder);
    ASSERT_FALSE(input.empty());
    for (const char* prelude : {"unset TARVIK_MEMORY_LIMIT; ", "TARVIK_MEMORY_LIMIT= ",
                                "TARVIK_MEMORY_LIMIT=1G ", "TARVIK_MEMORY_LIMIT=200000000 "}) {
        SCOPED_TRACE(prelude);
        const ProgramRun run = RunTarvik(folder.Path(), {input}, prelude);
        EXPECT_EQ(run.status, 0) << run.errors;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
    }
}

// A linear patch of 1,000 x 1,000 steps: its grid of a million points is priced past
// what a file of a kilobyte allows by default (at 250 bytes a point or more), and
// holds far less than a gigabyte.
TEST(TarvikMemoryLimit, TheSetValueMovesTheAccountsNamedRefusal) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string write = "python3 -c \"import sys; sys.path.insert(0, '" VUVUVU_FIXTURES_DIR
                              "'); from fbxsurfaces6 import steps_patch7; from fbxscenes7 import FORMS, "
                              "write_forms; sys.stdout.buffer.write(write_forms('patch', "
                              "steps_patch7((1000, 1000)), FORMS[:1]).popitem()[1])\" > " +
                              ShellQuoted(folder.File("patch.fbx"));
    ASSERT_EQ(std::system(write.c_str()), 0);
    const std::string refused =
        "Failed Convert patch.fbx: surfaces tessellated past the memory the file allows (TARVIK_MEMORY_LIMIT "
        "raises it)";
    const struct {
        const char* prelude;
        bool converts;
    } cases[] = {{"", false}, {"TARVIK_MEMORY_LIMIT=100M ", false}, {"TARVIK_MEMORY_LIMIT=1G ", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prelude);
        const ProgramRun run = RunTarvik(folder.Path(), {"patch.fbx"}, c.prelude);
        ASSERT_FALSE(run.lines.empty());
        if (c.converts) {
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
            EXPECT_TRUE(FilesIn(folder.Path()).count("patch.fbx.bin"));
        } else {
            EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
            EXPECT_EQ(run.lines.back(), refused);
            EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"patch.fbx"}));
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
