// One skinned mesh with a shape, normals, UVs and two materials, written as FBX 7 and
// as FBX 6 (binary and text): the FBX 7 reader and the legacy mesh reader give equal
// meshes, layer elements, skins and blend-shape channels. The same kind of mesh in
// whole documents, with its bones, materials and a texture, imports into equal
// scenes through the importer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "tests/support/FbxSceneComparison.h"
#include "vuvuvu/fileio/fbx7/internal/FbxFileReaderV7.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"

namespace vuvuvu::testing {
namespace {

// Everything a mesh read keeps that both formats say alike, as numbers and names.
struct CrossMeshSummary {
    // Values are appended in visiting order with no tag saying what each one is, so equality means
    // the same value at the same position. Names stay in a list of their own because they must
    // match exactly, while the tests compare the numbers with a floating-point tolerance.
    std::vector<double> numbers;
    std::vector<std::string> names;
    bool operator==(const CrossMeshSummary&) const = default;

    // Appends the name, both modes, the direct items and then the indices. A missing channel adds
    // just "(none)", so a channel that one format lacks shows up as a difference in the names.
    // doublesPerItem says how many leading doubles of a direct item count; 0 leaves the direct
    // array out.
    void Channel(FbxLayerChannel* element, int32_t doublesPerItem) {
        names.push_back(element ? element->GetName().Text() : "(none)");
        if (!element) return;
        numbers.push_back(double(element->GetMappingMode()));
        numbers.push_back(double(element->GetReferenceMode()));
        FbxLayerChannelArray& direct = element->GetDirectArray();
        for (int32_t i = 0; doublesPerItem > 0 && i < direct.GetCount(); ++i) {
            FbxVec4 item;
            // The buffer has room for four doubles, but just the first doublesPerItem are
            // recorded. For a UV that is two, so whatever item[2] and item[3] hold can't cause a
            // difference.
            direct.GetAt(i, &item, sizeof(item));
            for (int32_t k = 0; k < doublesPerItem; ++k) numbers.push_back(item[k]);
        }
        FbxLayerChannelArray& index = element->GetIndexArray();
        for (int32_t i = 0; i < index.GetCount(); ++i) {
            int32_t value = 0;
            index.GetAt(i, value);
            numbers.push_back(value);
        }
    }
    // Adds sixteen numbers, row after row.
    void Matrix(const FbxAffineMatrix& matrix) {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) numbers.push_back(matrix.ElementAt(r, c));
    }
};

// Flattens the mesh in a fixed order: points, polygon vertices, edges, layer 0, skins, blend
// shapes. Both sides of a comparison must go through this same function, since a value pushed on
// one side alone would shift all that follow it.
CrossMeshSummary SummaryOf(const FbxMesh& mesh) {
    CrossMeshSummary summary;
    for (int32_t i = 0; i < mesh.ControlPointCount(); ++i)
        for (int32_t c = 0; c < 3; ++c) summary.numbers.push_back(mesh.ControlPoints()[i][c]);
    for (int32_t p = 0; p < mesh.CountPolygons(); ++p)
        for (int32_t k = 0; k < mesh.PolygonSize(p); ++k) summary.numbers.push_back(mesh.PolygonVertex(p, k));
    for (int32_t e = 0; e < mesh.EdgeCount(); ++e) summary.numbers.push_back(mesh.EdgeData()[e]);
    const FbxGeometryLayer* layer = mesh.LayerAt(0);
    // The layer count goes in even when there is no layer 0, so a mesh without layers differs from
    // one that has an empty layer.
    summary.numbers.push_back(mesh.LayerCount());
    if (layer) {
        summary.Channel(layer->GetNormalChannel(), 3);
        summary.Channel(layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture), 2);
        // The 0 keeps the materials' direct array out; name, modes and indices are still compared,
        // so the assignment of materials to polygons is covered.
        summary.Channel(layer->GetMaterialChannel(), 0);
    }
    for (int32_t s = 0; s < mesh.DeformerCountOfType(FbxDeformer::eSkin); ++s) {
        auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(s, FbxDeformer::eSkin));
        for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
            FbxCluster* cluster = skin->ClusterAt(c);
            summary.names.push_back(cluster->GetLinkName().Text());
            summary.names.push_back(cluster->GetAssociateModelName().Text());
            summary.numbers.push_back(cluster->GetLinkModeCode());
            // Each index is followed by its weight, so a point paired with the wrong weight is
            // noticed. A cluster of three points adds 1 link mode, 6 numbers here and 3 x 16
            // matrix entries, 55 in all.
            for (int32_t i = 0; i < cluster->GetControlPointIndexCount(); ++i) {
                summary.numbers.push_back(cluster->GetControlPointIndexData()[i]);
                summary.numbers.push_back(cluster->GetControlPointWeightData()[i]);
            }
            summary.Matrix(cluster->GetBindMeshMatrix());
            summary.Matrix(cluster->GetBindLinkMatrix());
            summary.Matrix(cluster->GetBindAssociateMatrix());
        }
    }
    for (int32_t b = 0; b < mesh.DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
        auto* blend = static_cast<FbxBlendShape*>(mesh.DeformerOfType(b, FbxDeformer::eBlendShape));
        summary.names.push_back(blend->GetName());
        for (int32_t c = 0; c < blend->ChannelCount(); ++c) {
            summary.names.push_back(blend->ChannelAt(c)->GetName());
            // Just the name of the first target shape goes in, with "(none)" for a channel that
            // has no shape. The points of the shape are left to DocumentSummaryOf.
            FbxShape* shape = blend->ChannelAt(c)->TargetShapeAt(0);
            summary.names.push_back(shape ? shape->GetName() : "(none)");
        }
    }
    return summary;
}

class FbxLegacyCrossCheckTest : public FbxLegacyGeometryTest {
protected:
    // Drives the reader by hand, without the importer's scene reading: settings, open, options,
    // then down to the geometry record. The checks are EXPECT and not ASSERT because a gtest
    // ASSERT can't be used in a function that returns a value.
    CrossMeshSummary ReadWithFbx7() {
        FbxOwned<FbxFileReaderV7> reader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, Status());
        reader->SetIOSettings(mSettings);
        EXPECT_TRUE(reader->FileOpenWithFlags(FixturePath("crosscheck_7400.fbx").c_str(), eFbxOpenPlain));
        reader->LoadReadOptions();
        FbxFieldFile& file = *reader->GetFieldFile();
        // Each step needs the one before it, and && stops at the first that fails. At the end the
        // reader stands inside the first Geometry block under Objects, which is where ReadMesh is
        // called.
        EXPECT_TRUE(file.OpenFirstSection() && file.OpenReadField("Objects") && file.EnterReadBlock() &&
                    file.OpenReadField("Geometry") && file.EnterReadBlock());
        FbxMesh* mesh = FbxMesh::Create(mManager, "Cross");
        EXPECT_TRUE(reader->ReadMesh(*mesh));
        // The summary holds plain copies, so it stays usable after the local reader is gone.
        return SummaryOf(*mesh);
    }
};

TEST_F(FbxLegacyCrossCheckTest, Fbx7AndFbx6ReadIntoEqualMeshesSkinsAndShapes) {
    const CrossMeshSummary fbx7 = ReadWithFbx7();
    // Two empty summaries would be equal, so this makes sure there is something to compare. One
    // cluster's matrices alone give 48 numbers, so passing 100 takes a good deal more than that.
    ASSERT_GT(fbx7.numbers.size(), 100u);
    for (const char* fixture : {"crosscheck_6100.fbx", "crosscheck_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        // Drops the reader of the previous fixture before the next file is opened.
        mV6.reset();
        OpenObjects(fixture);
        FbxMesh* mesh = ReadMeshWith("Cross", ReadLegacyMeshV6);
        ASSERT_NE(mesh, nullptr);
        const CrossMeshSummary fbx6 = SummaryOf(*mesh);
        EXPECT_EQ(fbx6.names, fbx7.names);
        // Must be an ASSERT: the loop below uses one index for both vectors. The index printed on
        // failure is the position in the visiting order of SummaryOf.
        ASSERT_EQ(fbx6.numbers.size(), fbx7.numbers.size());
        for (size_t i = 0; i < fbx6.numbers.size(); ++i)
            EXPECT_DOUBLE_EQ(fbx6.numbers[i], fbx7.numbers[i]) << i;
    }
}

// What the mesh summary leaves out and a whole document adds: the bones the clusters
// are linked to and the shapes' points. Not the shapes' index lists: an FBX 6 shape
// keeps every point and no list, an FBX 7 one lists the points it moves.
CrossMeshSummary DocumentSummaryOf(FbxMesh& mesh) {
    // Starts from the plain summary and appends to it, so positions in the first part mean the
    // same as in SummaryOf.
    CrossMeshSummary summary = SummaryOf(mesh);
    for (int32_t s = 0; s < mesh.DeformerCountOfType(FbxDeformer::eSkin); ++s) {
        auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(s, FbxDeformer::eSkin));
        for (int32_t c = 0; c < skin->ClusterCount(); ++c) {
            // The link name in the summary is text kept by the cluster; this is the node the
            // cluster is really connected to. An unconnected cluster adds "(none)" and so can't
            // pass for a connected one.
            const FbxNode* bone = skin->ClusterAt(c)->GetLinkedNode();
            summary.names.push_back(bone ? bone->GetName() : "(none)");
        }
    }
    for (int32_t b = 0; b < mesh.DeformerCountOfType(FbxDeformer::eBlendShape); ++b) {
        auto* blend = static_cast<FbxBlendShape*>(mesh.DeformerOfType(b, FbxDeformer::eBlendShape));
        for (int32_t c = 0; c < blend->ChannelCount(); ++c) {
            const FbxShape* shape = blend->ChannelAt(c)->TargetShapeAt(0);
            // Skipping loses nothing, since SummaryOf has already put "(none)" among the names for
            // this channel.
            if (!shape) continue;
            for (int32_t i = 0; i < shape->ControlPointCount(); ++i)
                for (int32_t k = 0; k < 3; ++k) summary.numbers.push_back(shape->ControlPointAt(i)[k]);
        }
    }
    return summary;
}

// The node's materials in order, each compared property by property, and the file
// texture on the first one's diffuse colour.
void ExpectEqualMaterials(const FbxNode& fbx7, const FbxNode& fbx6) {
    // The code below indexes materials 0 and 1 of both nodes, so the counts must hold first. A
    // failed ASSERT leaves this function but not the test that called it.
    ASSERT_EQ(fbx7.MaterialCount(), 2);
    ASSERT_EQ(fbx6.MaterialCount(), 2);
    for (int32_t m = 0; m < 2; ++m) {
        const FbxObject& a = *fbx7.MaterialAt(m);
        const FbxObject& b = *fbx6.MaterialAt(m);
        SCOPED_TRACE(a.GetName());
        EXPECT_STREQ(a.GetName(), b.GetName());
        EXPECT_EQ(FbxComparisonKey(a), FbxComparisonKey(b));
        std::vector<std::string> differences;
        CompareObjectProperties(a, b, FbxComparisonRules{}, differences);
        // Comparing with an empty vector, instead of asking for emptiness, makes gtest print the
        // differences when there are some.
        EXPECT_EQ(differences, std::vector<std::string>{});
    }
    // Restricts the source counts below to file textures, so other objects connected to the colour
    // don't count.
    const auto textures = FbxObjectFilter::ForClass(FbxFileTexture::ClassId);
    // Gives the property of the material itself, by reference. The class check comes before the
    // static cast, which verifies nothing on its own.
    const auto diffuse = [](const FbxNode& node, int32_t m) -> const FbxPropertyRef& {
        EXPECT_TRUE(node.MaterialAt(m)->IsA(FbxSurfaceLambert::ClassId));
        return static_cast<FbxSurfaceLambert*>(node.MaterialAt(m))->DiffuseColor();
    };
    // Exactly one texture on the first material makes it valid to dereference source 0 below. The
    // second material must have none, which shows that the texture went to the right material and
    // not to both.
    ASSERT_EQ(diffuse(fbx7, 0).GetSourceObjectCount(textures), 1);
    ASSERT_EQ(diffuse(fbx6, 0).GetSourceObjectCount(textures), 1);
    EXPECT_EQ(diffuse(fbx7, 1).GetSourceObjectCount(textures), 0);
    EXPECT_EQ(diffuse(fbx6, 1).GetSourceObjectCount(textures), 0);
    const auto& a = *static_cast<FbxFileTexture*>(diffuse(fbx7, 0).GetSourceObject(textures, 0));
    const auto& b = *static_cast<FbxFileTexture*>(diffuse(fbx6, 0).GetSourceObject(textures, 0));
    // Both names are checked against the literal and not against each other, so two equally wrong
    // names fail too.
    EXPECT_STREQ(a.GetName(), "SkinTexture");
    EXPECT_STREQ(b.GetName(), "SkinTexture");
    EXPECT_EQ(a.FileNameText(), b.FileNameText());
    EXPECT_EQ(a.RelativeFileNameText(), b.RelativeFileNameText());
    std::vector<std::string> differences;
    CompareObjectProperties(a, b, FbxComparisonRules{}, differences);
    EXPECT_EQ(differences, std::vector<std::string>{});
}

TEST(FbxLegacyDocumentCrossCheckTest, Fbx7AndFbx6ImportEqualMeshesSkinsMaterialsAndTexture) {
    // Stays in scope for the whole loop, because body7 is compared again in each round.
    const FbxFixtureImport fbx7("rigcross7_7400.fbx");
    ASSERT_TRUE(fbx7.ok);
    const FbxNode* body7 = fbx7.Node("Body");
    ASSERT_NE(body7, nullptr);
    // The cast gives null both for a node without an attribute and for an attribute that is no
    // mesh, so the next check covers the two cases.
    auto* mesh7 = dynamic_cast<FbxMesh*>(body7->GetNodeAttribute());
    ASSERT_NE(mesh7, nullptr);
    const CrossMeshSummary expected = DocumentSummaryOf(*mesh7);
    // Equal summaries could also come from two meshes that both lack deformers. Fixing the counts
    // on the FBX 7 side, together with equal names and numbers, rules that out.
    ASSERT_EQ(mesh7->DeformerCountOfType(FbxDeformer::eSkin), 1);
    ASSERT_EQ(mesh7->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
    for (const char* fixture : {"rigcross6_6100.fbx", "rigcross6_ascii_6100.fbx"}) {
        SCOPED_TRACE(fixture);
        const FbxFixtureImport fbx6(fixture);
        ASSERT_TRUE(fbx6.ok);
        const FbxNode* body6 = fbx6.Node("Body");
        ASSERT_NE(body6, nullptr);
        auto* mesh6 = dynamic_cast<FbxMesh*>(body6->GetNodeAttribute());
        ASSERT_NE(mesh6, nullptr);
        const CrossMeshSummary actual = DocumentSummaryOf(*mesh6);
        EXPECT_EQ(actual.names, expected.names);
        ASSERT_EQ(actual.numbers.size(), expected.numbers.size());
        for (size_t i = 0; i < actual.numbers.size(); ++i)
            EXPECT_DOUBLE_EQ(actual.numbers[i], expected.numbers[i]) << i;
        // Runs under the fixture's trace, so a material difference is reported with the file it
        // came from.
        ExpectEqualMaterials(*body7, *body6);
    }
}

}  // namespace
}  // namespace vuvuvu::testing
