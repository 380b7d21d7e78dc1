// The built tarvik on an FBX 5 file of the later layout (binary and text): a triangle
// skinned to two limbs converts to the model file and summary the same scene gives as
// FBX 7, and the summary holds what the scene says.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/ExtractionTestSupport.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

using extraction_test::ReadFileBytes;
using extraction_test::ReadFileText;

// What the fixture's scene holds: three points, one triangle, no material, the limbs
// "Hip" and "Bone" below the root.
std::vector<std::string> Fbx5Lines(const std::string& input) {
    return {"Start Import " + input,
            "Not Found TextureFile. Replace to [Texture0.dds]",
            "Finish Import.",
            "Start Convert " + input + ".bin",
            "Output Textfile.",
            "Not Animation File. Skip Convert",
            "Finish Convert To BinaryFile."};
}

const char kFbx5Summary[] =
    "VertexCount:3\nPolygonCount:1\nMeshCount:1\nMaterialCount:1\nMaterial[]:Texture0.dds\n"
    "Mesh[]:Texture0.dds\nBone:Hip\nBone:Bone\n";

ProgramRun ConvertFixture(const std::filesystem::path& folder, const char* fixture,
                          const std::string& input) {
    std::filesystem::copy_file(vuvuvu::testing::FixturePath(fixture), folder / input);
    return RunTarvik(folder, {input});
}

TEST(TarvikFbx5Input, ASkinnedSceneConvertsAsFromFbx7) {
    vuvuvu::testing_support::TempFolder folder;
    const ProgramRun fbx7 = ConvertFixture(folder.Path(), "v5doc_rig7_7400.fbx", "scene7.fbx");
    ASSERT_EQ(fbx7.status, 0);
    const std::vector<unsigned char> expectedModel =
        ReadFileBytes((folder.Path() / "scene7.fbx.bin").string());
    ASSERT_FALSE(expectedModel.empty());

    for (const char* fixture : {"v5doc_rig_5800.fbx", "v5doc_rig_ascii_5800.fbx"}) {
        SCOPED_TRACE(fixture);
        const std::string input = std::string(fixture) + ".in.fbx";
        const ProgramRun run = ConvertFixture(folder.Path(), fixture, input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_EQ(run.lines, Fbx5Lines(input));
        EXPECT_EQ(ReadFileText((folder.Path() / (input + ".bin.txt")).string()), kFbx5Summary);
        EXPECT_EQ(ReadFileBytes((folder.Path() / (input + ".bin")).string()), expectedModel);
        // No animation: no animation file.
        EXPECT_FALSE(std::filesystem::exists(folder.Path() / (input + ".anm")));
    }
}

}  // namespace
}  // namespace tarvik::testing
