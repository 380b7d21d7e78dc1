// The built tarvik on a skinned scene whose "Hips" cluster names point 5 a second
// time (tests/fixtures/fbxconverter.py, repeated_weight_scene): the point's vertices
// weigh Hips, Hips and Spine alike, whether the mesh has one material or two that
// the converter separates. A mesh's materials never change its weights.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/base/files/FbxTempFolder.h"
#include "tests/converter/TarvikProgramRun.h"
#include "tests/fieldfile/FbxFixtures.h"

namespace tarvik::testing {
namespace {

using Bytes = std::vector<unsigned char>;

Bytes ConvertedModel(const char* fixture) {
    vuvuvu::testing_support::TempFolder folder;
    std::filesystem::copy_file(vuvuvu::testing::FixturePath(fixture), folder.Path() / "scene.fbx");
    const ProgramRun run = RunTarvik(folder.Path(), {"scene.fbx"});
    EXPECT_EQ(run.status, 0) << fixture;
    return vuvuvu::testing::ReadWholeFile((folder.Path() / "scene.fbx.bin").string());
}

// The model file's vertices whose four bone slots are these: each a record of eight
// floats, four bone indices and four weights, after the three counts.
std::vector<std::vector<float>> WeightsOfVerticesWithBones(const Bytes& model, const int32_t (&bones)[4]) {
    std::vector<std::vector<float>> found;
    constexpr size_t kRecord = 8 * 4 + 4 * 4 + 4 * 4;
    if (model.size() < 12) return found;
    int32_t vertexCount = 0;
    std::memcpy(&vertexCount, &model[8], 4);
    for (size_t v = 0; v < size_t(vertexCount) && 12 + (v + 1) * kRecord <= model.size(); ++v) {
        const unsigned char* record = &model[12 + v * kRecord];
        if (std::memcmp(record + 32, bones, sizeof bones) != 0) continue;
        std::vector<float> weights(4);
        std::memcpy(weights.data(), record + 48, 16);
        found.push_back(weights);
    }
    return found;
}

TEST(TarvikSkinWeights, ARepeatedInfluenceWeighsTheSameWithOneMaterialOrTwo) {
    const Bytes oneMaterial = ConvertedModel("converter7_repeatweight_1materials_ascii_7400.fbx");
    const Bytes twoMaterials = ConvertedModel("converter7_repeatweight_2materials_ascii_7400.fbx");
    // Hips (bone 0) twice and Spine (bone 1), a third each.
    const int32_t bones[4] = {0, 0, 1, -1};
    const float third = 1.0f / 3.0f;
    for (const Bytes* model : {&oneMaterial, &twoMaterials}) {
        const std::vector<std::vector<float>> weights = WeightsOfVerticesWithBones(*model, bones);
        ASSERT_FALSE(weights.empty()) << (model == &oneMaterial ? "one material" : "two materials");
        for (const std::vector<float>& w : weights) {
            EXPECT_FLOAT_EQ(w[0], third);
            EXPECT_FLOAT_EQ(w[1], third);
            EXPECT_FLOAT_EQ(w[2], third);
        }
    }
    EXPECT_EQ(oneMaterial, twoMaterials);
}

}  // namespace
}  // namespace tarvik::testing
