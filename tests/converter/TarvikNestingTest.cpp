// The built tarvik on the converter's scene with a chain of "Nest" records nested 256,
// 257 and 300 deep (tests/fixtures/fbxconverter.py --nested), at the end of the header
// extension or as a last top record, binary and text: records deeper than any read
// enters are read by nobody, in the header extension as in the scene, and every one
// converts.

#include <gtest/gtest.h>

#include <string>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"

namespace tarvik::testing {
namespace {

TEST(TarvikNesting, RecordsNestedPastTheDepthReadsEnterConvert) {
    for (const int depth : {256, 257, 300}) {
        const vuvuvu::testing_support::TempFolder folder;
        ASSERT_TRUE(
            WriteFixtureScenes(folder.Path(), "fbxconverter.py", "--nested " + std::to_string(depth)));
        for (const char* name : {"nested_header_7400.fbx", "nested_header_ascii_7400.fbx",
                                 "nested_top_7400.fbx", "nested_top_ascii_7400.fbx"}) {
            SCOPED_TRACE(std::to_string(depth) + " " + name);
            const ProgramRun run = RunTarvik(folder.Path(), {name});
            EXPECT_EQ(run.status, 0) << run.errors;
            EXPECT_EQ(run.lines.empty() ? std::string() : run.lines.back(), "Finish Convert To BinaryFile.");
        }
    }
}

}  // namespace
}  // namespace tarvik::testing
