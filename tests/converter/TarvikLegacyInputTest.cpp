// The built tarvik on FBX 6 scenes from the fixture writer: a sound skinned model
// converts, and meshes with an index out of range end cleanly. The reader's strict
// checks meet those indices first: a mesh with a polygon corner past its points is
// refused, so the run finds no model to write; a normal or UV index past its values
// empties that element, and the mesh converts without it.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

struct LegacyRun {
    const char* label;
    const char* fixture;
    std::vector<std::string> lines;
    std::set<std::string> files;
};

void PrintTo(const LegacyRun& c, std::ostream* out) {
    *out << c.label;
}

class TarvikLegacyInput : public ::testing::TestWithParam<LegacyRun> {
protected:
    vuvuvu::testing_support::TempFolder mFolder;
};

TEST_P(TarvikLegacyInput, ConvertsOrSkipsWithoutLeavingPartialFiles) {
    const LegacyRun& c = GetParam();
    std::filesystem::copy_file(vuvuvu::testing::FixturePath(c.fixture), mFolder.Path() / "scene.fbx");
    const ProgramRun run = RunTarvik(mFolder.Path(), {"scene.fbx"});
    EXPECT_EQ(run.lines, c.lines);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(FilesIn(mFolder.Path()), c.files);
}

const std::set<std::string> kModelFiles = {"scene.fbx", "scene.fbx.bin", "scene.fbx.bin.txt"};

std::vector<std::string> ModelLines(const char* texture) {
    return {"Start Import scene.fbx",
            std::string("Not Found TextureFile. Replace to [") + texture + "]",
            "Finish Import.",
            "Start Convert scene.fbx.bin",
            "Output Textfile.",
            "Not Animation File. Skip Convert",
            "Finish Convert To BinaryFile."};
}

const std::vector<std::string> kNoModelLines = {
    "Start Import scene.fbx", "Finish Import.", "Not 3DModel File. Skip Convert",
    "Not Animation File. Skip Convert", "Finish Convert To BinaryFile."};

INSTANTIATE_TEST_SUITE_P(
    Fbx6, TarvikLegacyInput,
    ::testing::Values(
        LegacyRun{"skinned model", "rigcross6_6100.fbx", ModelLines("Texture1.dds"), kModelFiles},
        LegacyRun{"skinned model, text", "rigcross6_ascii_6100.fbx", ModelLines("Texture1.dds"), kModelFiles},
        LegacyRun{"corner past the points", "converter6_badcorner_6100.fbx", kNoModelLines, {"scene.fbx"}},
        LegacyRun{"corner past the points, text",
                  "converter6_badcorner_ascii_6100.fbx",
                  kNoModelLines,
                  {"scene.fbx"}},
        LegacyRun{"normal index past the normals", "converter6_badnormal_6100.fbx",
                  ModelLines("Texture0.dds"), kModelFiles},
        LegacyRun{"UV index past the UVs", "converter6_baduv_ascii_6100.fbx", ModelLines("Texture0.dds"),
                  kModelFiles}));

}  // namespace
}  // namespace tarvik::testing
