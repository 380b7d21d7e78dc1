// The run's memory line is the gate of a real run: a small file whose read builds
// past it (a template's texts copied into every node that takes it) fails with its one
// message naming what it was reading and the limit's variable, -1 and no output file
// (the read's account, held to the line, refuses the copy that would not fit beside
// what the process holds, or the line a block near it); and a scene
// that fits under it converts, whatever the account's early checks would have
// guessed. TARVIK_MEMORY_LIMIT sets the line and the account: a value that is not a
// size, or below what the program needs, ends the run before anything is read, and a
// set value moves a refusal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
    const std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxhostile.py\" " +
                              ShellQuoted(folder.Path().string()) + " templated_nodes.fbx";
    ASSERT_EQ(std::system(write.c_str()), 0);
    const ProgramRun run = RunTarvik(folder.Path(), {"templated_nodes.fbx"});
    EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front(), "Start Import templated_nodes.fbx");
    const std::set<std::string> refusals = {
        "Failed Import templated_nodes.fbx: arrays read past the memory the file allows "
        "(TARVIK_MEMORY_LIMIT raises it)",
        "Failed Import templated_nodes.fbx: scene read past the memory the file allows "
        "(TARVIK_MEMORY_LIMIT raises it)"};
    EXPECT_TRUE(refusals.count(run.lines.back())) << run.lines.back();
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"templated_nodes.fbx"}));
}

// A small valid scene (a 4 x 4 grid of the converter's bench) in a fresh folder.
std::string WriteSmallScene(const vuvuvu::testing_support::TempFolder& folder) {
    const std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR
                              "/fbxconverter.py\" --bench triangles " +
                              ShellQuoted(folder.File("in.fbx")) + " 4 4";
    return std::system(write.c_str()) == 0 ? "in.fbx" : "";
}

// A system that gives no memory from the program's first block (the library's tables
// are made before main) ends the run with its line, which says the system refused, not
// the limit, and -1; nothing is made.
TEST(TarvikMemoryLine, NoMemoryFromTheFirstBlockIsSaidAsTheSystemsRefusal) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string input = WriteSmallScene(folder);
    ASSERT_FALSE(input.empty());
    const ProgramRun run = RunTarvik(folder.Path(), {input},
                                     "LD_PRELOAD=" + ShellQuoted(REFUSED_MEMORY_PRELOAD) +
                                         " ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" ");
    EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
    EXPECT_EQ(run.lines,
              std::vector<std::string>{"Failed Import in.fbx: library start-up past the memory the "
                                       "system gives (short of the run's limit)"})
        << run.errors;
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"in.fbx"}));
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
        {"33554431", "is below the 32 MiB the program needs to convert"},
        {"27M", "is below the 32 MiB the program needs to convert"},
        {"1K", "is below the 32 MiB the program needs to convert"},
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

// The smallest value taken converts the bundled example.
TEST(TarvikMemoryLimit, TheSmallestValueTakenConvertsTheExample) {
    vuvuvu::testing_support::TempFolder folder;
    std::filesystem::copy_file(VUVUVU_FIXTURES_DIR "/../../examples/tarvik_example.fbx",
                               folder.File("example.fbx"));
    const ProgramRun run = RunTarvik(folder.Path(), {"example.fbx"}, "TARVIK_MEMORY_LIMIT=32M ");
    EXPECT_EQ(run.status, 0) << run.errors;
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
    EXPECT_TRUE(FilesIn(folder.Path()).count("example.fbx.bin"));
}

// Writes the scene that the fixture writer's expression makes (fbxhostile's names in
// scope) into the folder.
bool WriteScene(const vuvuvu::testing_support::TempFolder& folder, const std::string& name,
                const std::string& expression) {
    const std::string write = "\"" VUVUVU_PYTHON
                              "\" -c \"import sys; sys.path.insert(0, '" VUVUVU_FIXTURES_DIR
                              "'); from fbxhostile import *; sys.stdout.buffer.write(" +
                              expression + ")\" > " + ShellQuoted(folder.File(name));
    return std::system(write.c_str()) == 0;
}

// Scenes that fit under their line convert: the account refuses at once only what
// cannot fit, the least a stage holds beside what the process holds, never a guess of
// the most. Each was refused before anything was built, by prices of what its meshes
// or grids might hold. Peaks are the release program's resident size.
TEST(TarvikMemoryLine, ScenesThatFitConvertUnderTheirLine) {
    const struct {
        const char* what;
        const char* expression;
        std::vector<std::string> preludes;
    } cases[] = {
        // 190 KB, peak 178 MiB: its default line (240 MiB) and 1.15 x its peak.
        {"20 meshes of 181 x 181 quads",
         "shared_point_meshes(20, 181 * 181)",
         {"", "TARVIK_MEMORY_LIMIT=205M "}},
        // 94 KB, peak 214 MiB: its default line (237 MiB) and 1.15 x its peak, which
        // a fixed reserve for what the process holds beside the line refused.
        {"100 NURBS of order 4 at 16 steps", "surfaces7('Nurb', 100, 16)", {"", "TARVIK_MEMORY_LIMIT=247M "}},
        // 2.8 KB, peak 596 MiB: 1.15 x its peak, which the records' room, counted whole
        // though the grid's corners fill half of it, refused.
        {"a linear patch of 8 x 8 points at 200 steps",
         "surfaces7('Linear', 1, 200)",
         {"TARVIK_MEMORY_LIMIT=686M "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vuvuvu::testing_support::TempFolder folder;
        ASSERT_TRUE(WriteScene(folder, "in.fbx", c.expression));
        for (const std::string& prelude : c.preludes) {
            SCOPED_TRACE(prelude);
            const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"}, prelude);
            EXPECT_EQ(run.status, 0) << run.errors;
            ASSERT_FALSE(run.lines.empty());
            EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
            EXPECT_TRUE(FilesIn(folder.Path()).count("in.fbx.bin"));
        }
    }
}

// A run refused for memory names what it was reading or building, whether the
// account refused it at once or the line on the way.
TEST(TarvikMemoryLine, ARefusalNamesWhatItWasReadingOrBuilding) {
    const struct {
        const char* what;
        std::string expression;
        const char* prelude;
        const char* subject;
    } cases[] = {
        {"an array inflating past the account", "bombs(1)", "", "Failed Import in.fbx: arrays read"},
        {"meshes whose cut passes the line", "shared_point_meshes(20, 181 * 181)",
         "TARVIK_MEMORY_LIMIT=150M ", "Failed Convert in.fbx: meshes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vuvuvu::testing_support::TempFolder folder;
        ASSERT_TRUE(WriteScene(folder, "in.fbx", c.expression));
        const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"}, c.prelude);
        EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_EQ(run.lines.back(), std::string(c.subject) +
                                        " past the memory the file allows (TARVIK_MEMORY_LIMIT raises it)");
        EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"in.fbx"}));
    }
}

// A text scene carrying an 8 MB video, under lines on both sides of where gathering
// its bytes passes the line: each run fails naming the scene read, with nothing
// written, or converts with the video whole beside it; none converts without it.
TEST(TarvikMemoryLine, AnEmbeddedFileTheLineRefusesFailsTheRead) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string write = "\"" VUVUVU_PYTHON "\" \"" VUVUVU_FIXTURES_DIR "/fbxbigmedia.py\" 8000000 " +
                              ShellQuoted(folder.Path().string()) + " media7_text.fbx";
    ASSERT_EQ(std::system(write.c_str()), 0);
    std::filesystem::rename(folder.File("media7_text.fbx"), folder.File("in.fbx"));
    int refused = 0;
    for (int megabytes = 48; megabytes <= 80; megabytes += 4) {
        const std::string limit = std::to_string(megabytes) + "M";
        SCOPED_TRACE(limit);
        const ProgramRun run = RunTarvik(folder.Path(), {"in.fbx"}, "TARVIK_MEMORY_LIMIT=" + limit + " ");
        ASSERT_FALSE(run.lines.empty());
        if (run.status == 0) {
            EXPECT_EQ(run.lines.back(), "Finish Convert To BinaryFile.");
            std::error_code error;
            EXPECT_EQ(std::filesystem::file_size(folder.File("in.fbm/big.mov"), error), 8000000u) << error;
        } else {
            ++refused;
            EXPECT_EQ(run.status, kTarvikFailed) << run.errors;
            EXPECT_EQ(run.lines.back(),
                      "Failed Import in.fbx: scene read past the memory the file allows "
                      "(TARVIK_MEMORY_LIMIT raises it)");
            EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"in.fbx"}));
        }
        std::filesystem::remove_all(folder.File("in.fbm"));
        for (const char* output : {"in.fbx.bin", "in.fbx.bin.txt", "in.fbx.anm", "in.fbx.anm.txt"})
            std::filesystem::remove(folder.File(output));
    }
    EXPECT_GT(refused, 0);
}

// A linear patch of 1,000 x 1,000 steps: its grid of a million points holds past what
// a file of a kilobyte allows by default, and far less than a gigabyte.
TEST(TarvikMemoryLimit, TheSetValueMovesTheRefusal) {
    vuvuvu::testing_support::TempFolder folder;
    const std::string write = "\"" VUVUVU_PYTHON
                              "\" -c \"import sys; sys.path.insert(0, '" VUVUVU_FIXTURES_DIR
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
