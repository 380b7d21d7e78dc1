// A file cut short fails the run saying where it ends, after "Failed Import <path>",
// wherever the cut falls (its header, a record's header, values or compressed array, a
// record boundary, a text's quoted text or block), never a bare "Failed Import", and
// nothing is written.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "converter/ConvertMain.h"
#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/support/FbxCutShortScenes.h"

namespace tarvik::testing {
namespace {

TEST(TarvikCutShort, ARunSaysWhereTheFileEnds) {
    const vuvuvu::testing_support::TempFolder scenes;
    const std::vector<vuvuvu::testing_support::CutShortScene> cuts =
        vuvuvu::testing_support::WriteCutShortScenes(scenes.Path());
    ASSERT_FALSE(cuts.empty());
    for (const vuvuvu::testing_support::CutShortScene& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const vuvuvu::testing_support::TempFolder folder;
        std::filesystem::copy_file(scenes.Path() / cut.name, folder.Path() / cut.name);
        const std::string input = folder.File(cut.name);
        const char* arguments[] = {"tarvik", input.c_str()};
        ::testing::internal::CaptureStdout();
        const int status = ConvertMain(2, arguments);
        const std::string output = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, -1);
        EXPECT_TRUE(output.ends_with("Failed Import " + input + ": " + cut.note + "\n")) << output;
        EXPECT_EQ(FilesIn(folder.Path()), (std::set<std::string>{cut.name}));
    }
}

}  // namespace
}  // namespace tarvik::testing
