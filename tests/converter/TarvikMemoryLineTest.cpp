// The run's memory line ends a real run: a small file whose read builds past it
// (a template's texts copied into every node that takes it, which the read's account
// prices only up to its own, larger limit) fails as out of memory, with its one
// line, -1 and no output file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/base/FbxTempFolder.h"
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
    EXPECT_EQ(run.lines.back(), "Failed Import templated_nodes.fbx");
    EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{"templated_nodes.fbx"}));
}

}  // namespace
}  // namespace tarvik::testing
