// A skinned, animated scene with a camera and a light, written as FBX 7 and as FBX 6
// (tests/fixtures/fbxconverter6.py, binary and text), reads through the importer into
// the same scene: the same nodes with the same local transforms over the take, the same
// mesh, skin weights and bind matrices, materials with their textures, and camera and
// light attributes with the same values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyTestSupport.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/animation/FbxAnimStack.h"
#include "vuvuvu/base/files/FbxFilePath.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceMaterial.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Imports the FBX 7 file as the reference and one FBX 6 file per test run, then walks both scenes
// side by side. Nodes are paired by name and clusters by the bone they link to, while points,
// polygons, weights and materials are paired by index, so their order must match too. Counts and
// pointers are asserted before the loops that index or dereference them, since a fatal assertion
// ends the test there. Evaluated transforms and bind matrices are compared within a tolerance, but
// points, weights and tick counts must be equal exactly.
void ExpectSameMatrix(const FbxAffineMatrix& a, const FbxAffineMatrix& b, const std::string& what) {
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_NEAR(a.ElementAt(row, column), b.ElementAt(row, column), 1e-9)
                << what << " [" << row << "][" << column << "]";
}

// Finds the cluster by bone name, so the two skins may list their clusters in different orders.
// The first match wins, and null means that no cluster links to that bone.
FbxCluster* ClusterLinkedTo(const FbxSkin& skin, const char* bone) {
    for (int32_t c = 0; c < skin.ClusterCount(); ++c) {
        FbxCluster* cluster = skin.ClusterAt(c);
        // The cluster and its link are tested before the name is read, so an empty slot or an
        // unlinked cluster is passed over.
        if (cluster && cluster->GetLinkedNode() && std::string(cluster->GetLinkedNode()->GetName()) == bone)
            return cluster;
    }
    return nullptr;
}

// Looks at the first deformer alone: a mesh without deformers, or with another kind in slot 0,
// gives null, which the test then rejects.
FbxSkin* SkinOf(const FbxMesh& mesh) {
    return mesh.DeformerCount() > 0 ? dynamic_cast<FbxSkin*>(mesh.DeformerAt(0)) : nullptr;
}

// Each of these must exist in both scenes and carry a node attribute; the later lookups of "Body",
// "Eye" and "Lamp" rely on that check.
const char* const kNodes[] = {"Body", "Prop", "Hips", "Spine", "Head", "Eye", "Lamp"};
const char* const kBones[] = {"Hips", "Spine", "Head"};

// The parameter is the name of the FBX 6 fixture; the FBX 7 side is the same file in each run.
class FbxLegacySkinnedCrossCheckTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FbxLegacySkinnedCrossCheckTest, Fbx6ReadsAsTheSameSceneAsFbx7) {
    const FbxFixtureImport fbx7("crossconv7_7400.fbx");
    const FbxFixtureImport fbx6(GetParam());
    // Must come before the first use of either scene, as everything below dereferences them.
    ASSERT_TRUE(fbx7.ok && fbx6.ok);

    // The take: the same span, and every node where the FBX 7 scene has it at each time.
    ASSERT_EQ(FbxCountSourcesOfClass(*fbx6.scene, FbxAnimStack::ClassId), 1);
    const auto* stack7 =
        static_cast<FbxAnimStack*>(FbxSourceOfClassAt(*fbx7.scene, FbxAnimStack::ClassId, 0));
    const auto* stack6 =
        static_cast<FbxAnimStack*>(FbxSourceOfClassAt(*fbx6.scene, FbxAnimStack::ClassId, 0));
    ASSERT_TRUE(stack7 && stack6);
    // Ticks are whole numbers, so the span is compared without a tolerance.
    EXPECT_EQ(stack6->GetLocalSpan().start.Ticks(), stack7->GetLocalSpan().start.Ticks());
    EXPECT_EQ(stack6->GetLocalSpan().stop.Ticks(), stack7->GetLocalSpan().stop.Ticks());
    for (const char* name : kNodes) {
        SCOPED_TRACE(name);
        FbxNode* node7 = fbx7.Node(name);
        FbxNode* node6 = fbx6.Node(name);
        ASSERT_TRUE(node7 && node6);
        ASSERT_TRUE(node7->GetNodeAttribute() && node6->GetNodeAttribute());
        // The attribute classes are compared by name, so a camera that came in as another
        // attribute kind fails here and not only in the property check at the end.
        EXPECT_STREQ(node6->GetNodeAttribute()->GetClassHandle().Name(),
                     node7->GetNodeAttribute()->GetClassHandle().Name());
        // A node without a parent counts as the empty name, so a missing parent on one side shows
        // up as a difference from a named one.
        EXPECT_EQ(node6->GetParent() ? std::string(node6->GetParent()->GetName()) : "",
                  node7->GetParent() ? std::string(node7->GetParent()->GetName()) : "");
        for (const double seconds : {0.5, 0.75, 1.0, 1.25, 1.5}) {
            // Both scenes are evaluated at this one tick value, so the cast to whole ticks cannot
            // make them differ.
            const FbxTimeValue time(static_cast<int64_t>(seconds * FbxTimeValue::kTicksPerSecond));
            const std::optional<FbxAffineMatrix> local7 = node7->EvaluateLocalTransformAt(time);
            const std::optional<FbxAffineMatrix> local6 = node6->EvaluateLocalTransformAt(time);
            ASSERT_TRUE(local7 && local6);
            ExpectSameMatrix(*local6, *local7, std::string("local transform at ") + std::to_string(seconds));
        }
    }

    // The body: points, polygons, and a skin whose clusters weigh the same points alike.
    auto* mesh7 = dynamic_cast<FbxMesh*>(fbx7.Node("Body")->GetNodeAttribute());
    auto* mesh6 = dynamic_cast<FbxMesh*>(fbx6.Node("Body")->GetNodeAttribute());
    ASSERT_TRUE(mesh7 && mesh6);
    // The loop below runs to the FBX 7 count while indexing the FBX 6 points, so unequal counts
    // have to stop the test first.
    ASSERT_EQ(mesh6->ControlPointCount(), mesh7->ControlPointCount());
    for (int32_t i = 0; i < mesh7->ControlPointCount(); ++i)
        for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(mesh6->ControlPoints()[i][k], mesh7->ControlPoints()[i][k]);
    ASSERT_EQ(mesh6->CountPolygons(), mesh7->CountPolygons());
    for (int32_t p = 0; p < mesh7->CountPolygons(); ++p) {
        ASSERT_EQ(mesh6->PolygonSize(p), mesh7->PolygonSize(p));
        for (int32_t k = 0; k < mesh7->PolygonSize(p); ++k)
            EXPECT_EQ(mesh6->PolygonVertex(p, k), mesh7->PolygonVertex(p, k));
    }
    FbxSkin* skin7 = SkinOf(*mesh7);
    FbxSkin* skin6 = SkinOf(*mesh6);
    ASSERT_TRUE(skin7 && skin6);
    // Only the clusters of the listed bones are compared in detail; the equal count catches an
    // extra or lost cluster elsewhere in the skin.
    ASSERT_EQ(skin6->ClusterCount(), skin7->ClusterCount());
    for (const char* bone : kBones) {
        SCOPED_TRACE(bone);
        FbxCluster* cluster7 = ClusterLinkedTo(*skin7, bone);
        FbxCluster* cluster6 = ClusterLinkedTo(*skin6, bone);
        ASSERT_TRUE(cluster7 && cluster6);
        ASSERT_EQ(cluster6->GetControlPointIndexCount(), cluster7->GetControlPointIndexCount());
        for (int32_t i = 0; i < cluster7->GetControlPointIndexCount(); ++i) {
            // Entry i is compared with entry i, so the same weights listed in another point order
            // would fail.
            EXPECT_EQ(cluster6->GetControlPointIndexData()[i], cluster7->GetControlPointIndexData()[i]);
            EXPECT_EQ(cluster6->GetControlPointWeightData()[i], cluster7->GetControlPointWeightData()[i]);
        }
        ExpectSameMatrix(cluster6->GetBindMeshMatrix(), cluster7->GetBindMeshMatrix(), "mesh bind matrix");
        ExpectSameMatrix(cluster6->GetBindLinkMatrix(), cluster7->GetBindLinkMatrix(), "link bind matrix");
    }

    // Materials in order, each with its diffuse colour and texture file.
    FbxNode* body7 = fbx7.Node("Body");
    FbxNode* body6 = fbx6.Node("Body");
    ASSERT_EQ(body6->MaterialCount(), body7->MaterialCount());
    for (int32_t m = 0; m < body7->MaterialCount(); ++m) {
        auto* material7 = static_cast<FbxSurfaceMaterial*>(body7->MaterialAt(m));
        auto* material6 = static_cast<FbxSurfaceMaterial*>(body6->MaterialAt(m));
        EXPECT_STREQ(material6->GetName(), material7->GetName());
        const FbxPropertyRef diffuse7 =
            material7->RootProperty().FindChildByName("DiffuseColor", FbxNameMatch::eExact);
        const FbxPropertyRef diffuse6 =
            material6->RootProperty().FindChildByName("DiffuseColor", FbxNameMatch::eExact);
        EXPECT_TRUE(diffuse6.HasSameValue(diffuse7)) << material7->GetName();
        // The texture is the first source connected to the colour property itself; with no
        // connection, or a source of another class, the cast gives null.
        auto* texture7 = dynamic_cast<FbxFileTexture*>(diffuse7.GetSourceAt(0));
        auto* texture6 = dynamic_cast<FbxFileTexture*>(diffuse6.GetSourceAt(0));
        ASSERT_TRUE(texture7 && texture6) << material7->GetName();
        // FBX 6 reads clean the stored path (written on Windows) into one of this
        // system; FBX 7 reads keep it as stored. The file is the same.
        const FbxCharString stored7 = FbxFilePath::FromStoredPath(texture7->FileNameText().Text());
        EXPECT_STREQ(texture6->FileNameText().Text(), FbxFilePath::Normalise(stored7.Text()).Text())
            << texture7->FileNameText().Text();
        // The comparison above would still pass if normalising left backslashes on both sides, so
        // their absence is checked separately.
        EXPECT_EQ(std::string(texture6->FileNameText().Text()).find('\\'), std::string::npos);
    }

    // Camera and light: every property alike.
    FbxComparisonRules rules;
    // Gathers the differences of both objects before the one check below, so a failure lists the
    // camera's and the light's together.
    std::vector<std::string> differences;
    for (const char* name : {"Eye", "Lamp"})
        CompareObjectProperties(*fbx7.Node(name)->GetNodeAttribute(), *fbx6.Node(name)->GetNodeAttribute(),
                                rules, differences);
    std::string text;
    for (const std::string& line : differences) text += "\n  " + line;
    EXPECT_TRUE(differences.empty()) << text;
}

INSTANTIATE_TEST_SUITE_P(Forms, FbxLegacySkinnedCrossCheckTest,
                         ::testing::Values("crossconv6_6100.fbx", "crossconv6_ascii_6100.fbx"));

}  // namespace
}  // namespace vuvuvu::testing
