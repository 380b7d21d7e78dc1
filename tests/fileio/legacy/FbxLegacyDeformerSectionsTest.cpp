// Clusters, skins, "Link" records and shapes of FBX 6 and FBX 5 files; bind matrices
// checked against products computed here, row by row.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/base/math/FbxAffineMatrix.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyDeformerSections.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu::testing {
namespace {

// The fixture's matrices (fbxgeometry6.py), row by row.
FbxAffineMatrix MatrixOf(const double (&values)[16]) {
    // The parameter is a reference to an array of sixteen, so a list of another length doesn't
    // compile.
    FbxAffineMatrix m;
    m.Assign(values);
    return m;
}

// A turn of 0.3 radians about z, scaled evenly by 2, with the translation (0.5, -1, 2) in the last
// row. Rotation, scale and offset together make it matter on which side another matrix is
// multiplied, which an identity or a pure translation would hide.
FbxAffineMatrix LinkTransform() {
    const double s = 2.0, c = std::cos(0.3) * s, n = std::sin(0.3) * s;
    const double values[16] = {c, n, 0, 0, -n, c, 0, 0, 0, 0, s, 0, 0.5, -1.0, 2.0, 1};
    return MatrixOf(values);
}

// The offset stands in the last row, matching the row-by-row layout used by the products here.
FbxAffineMatrix Translation(double x, double y, double z) {
    const double values[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
    return MatrixOf(values);
}

// a · b with rows as the file stores them: entry (r, c) is row r of a times column c of b.
FbxAffineMatrix RowProduct(const FbxAffineMatrix& a, const FbxAffineMatrix& b) {
    FbxAffineMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // Worked out by plain sums so that the expected values don't depend on the library's
            // own matrix product. For LinkTransform() times Translation(1, 2, 3), the x entry of
            // the last row is 0.5 * 1 + 1 * 1 = 1.5, and the whole row is (1.5, 1, 5, 1).
            double sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.ElementAt(r, k) * b.ElementAt(k, c);
            out.ElementAt(r, c) = sum;
        }
    return out;
}

// Uses a small absolute tolerance, since the reader may round sines, cosines and sums differently
// from the code here. A failure prints row and column.
void ExpectMatrixNear(const FbxAffineMatrix& actual, const FbxAffineMatrix& expected) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.ElementAt(r, c), expected.ElementAt(r, c), 1e-12) << r << "," << c;
}

class FbxLegacyDeformerSectionsTest : public FbxLegacyGeometryTest {
protected:
    // Finds the named Deformer record, reads it into a new cluster of the scene and leaves the
    // record again, so that the next call can look up another one. fbx5 selects the reading rules
    // and not the file: the tests read the same record both ways.
    FbxCluster* ReadCluster(const char* name, bool fbx5) {
        EXPECT_TRUE(EnterRecord("Deformer", name));
        FbxCluster* cluster = FbxCluster::CreateInContainer(mScene, name);
        ReadLegacyCluster(Context(), *cluster, fbx5);
        LeaveRecord();
        return cluster;
    }
};

TEST_F(FbxLegacyDeformerSectionsTest, ClusterSectionStoresTransformTimesLink) {
    const FbxAffineMatrix transform = LinkTransform();
    const FbxAffineMatrix link = Translation(1, 2, 3);
    const FbxAffineMatrix associate = Translation(0, -4, 0.5);
    for (const char* fixture : kGeometry6Files) {
        for (bool fbx5 : {false, true}) {
            SCOPED_TRACE(std::string(fixture) + (fbx5 ? " fbx5" : ""));
            // The same records are read once per rule set, so each round starts with a new reader
            // and a newly opened file.
            mV6.reset();
            OpenObjects(fixture);
            FbxCluster* cluster = ReadCluster("Bone", fbx5);
            EXPECT_EQ(cluster->GetLinkModeCode(), FbxCluster::eAdditive);  // "ADDITIVE", any case
            EXPECT_STREQ(cluster->UserDataId().Text(), "uid");
            EXPECT_STREQ(cluster->UserData().Text(), "payload");
            ASSERT_EQ(cluster->GetControlPointIndexCount(), 3);
            EXPECT_EQ(cluster->GetControlPointIndexData()[2], 3);
            // Four weights for three indices: the first three.
            EXPECT_EQ(cluster->GetControlPointWeightData()[0], 0.5);
            EXPECT_EQ(cluster->GetControlPointWeightData()[2], 1.0);
            // The order of the factors counts. Transform times link has the last row (1.5, 1, 5,
            // 1); link times transform would have about (1.23, 3.41, 8, 1), so a swapped product
            // fails.
            ExpectMatrixNear(cluster->GetBindMeshMatrix(), RowProduct(transform, link));
            ExpectMatrixNear(cluster->GetBindLinkMatrix(), link);
            // The associate matrix is multiplied by the link as well: (0, -4, 0.5) and (1, 2, 3)
            // give the translation (1, -2, 3.5). The parent matrix below is expected as stored,
            // without a product.
            ExpectMatrixNear(cluster->GetBindAssociateMatrix(), RowProduct(associate, link));
            EXPECT_TRUE(cluster->HasBindParentMatrix());
            ExpectMatrixNear(cluster->GetBindParentMatrix(), Translation(7, 8, 9));

            // Covers the fallbacks: normalize as the link mode, no points, and identity for the
            // mesh and link matrices.
            FbxCluster* bare = ReadCluster("Bare", fbx5);
            EXPECT_EQ(bare->GetLinkModeCode(), FbxCluster::eNormalize);
            EXPECT_EQ(bare->GetControlPointIndexCount(), 0);  // weights without indices
            EXPECT_TRUE(bare->GetBindMeshMatrix().IsNearIdentity(1e-12));
            EXPECT_TRUE(bare->GetBindLinkMatrix().IsNearIdentity(1e-12));

            FbxCluster* unweighted = ReadCluster("Unweighted", fbx5);
            // The count must hold before entry 9 and the ten weights are read. Indices without
            // weights are kept, each with weight 0, in contrast to weights without indices above,
            // which leave no points.
            ASSERT_EQ(unweighted->GetControlPointIndexCount(), 10);
            EXPECT_EQ(unweighted->GetControlPointIndexData()[9], 0);
            for (int32_t k = 0; k < 10; ++k) EXPECT_EQ(unweighted->GetControlPointWeightData()[k], 0.0) << k;
        }
    }
}

TEST_F(FbxLegacyDeformerSectionsTest, SkinSectionReadsAccuracyAndFbx5MultiLayer) {
    for (bool fbx5 : {false, true}) {
        mV6.reset();
        OpenObjects("geometry6_6100.fbx");
        ASSERT_TRUE(EnterRecord("Deformer", "Skin"));
        FbxSkin* skin = FbxSkin::CreateInContainer(mScene, "");
        EXPECT_TRUE(ReadLegacySkin(Context(), *skin, fbx5));
        LeaveRecord();
        EXPECT_EQ(skin->GetAccuracy(), 25.0);
        // Both rounds read the same record, so the flag follows the rule set: it is taken over
        // under FBX 5 rules and stays false under FBX 6 rules. The accuracy is read in both.
        EXPECT_EQ(skin->GetMultiLayer(), fbx5);
    }
}

TEST_F(FbxLegacyDeformerSectionsTest, LinksMakeOneSkinUnlessTheGeometryHadOne) {
    const FbxAffineMatrix transform = LinkTransform();
    const FbxAffineMatrix link = Translation(1, 2, 3);
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        OpenObjects(fixture);
        // Goes through the whole mesh reader, so this covers the "Link" records where they
        // normally occur, inside a geometry. The two of them end up as two clusters of a single
        // skin.
        FbxMesh* mesh = ReadMeshWith("Full", ReadLegacyMeshV6);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 1);
        auto* skin = static_cast<FbxSkin*>(mesh->DeformerOfType(0, FbxDeformer::eSkin));
        ASSERT_EQ(skin->ClusterCount(), 2);
        FbxCluster* hips = skin->ClusterAt(0);
        EXPECT_STREQ(hips->GetLinkName().Text(), "Char::Hips");  // FBX 6 keeps the namespace
        EXPECT_STREQ(hips->GetAssociateModelName().Text(), "Char::HipsAssoc");
        EXPECT_EQ(hips->GetLinkModeCode(), FbxCluster::eAdditive);
        ASSERT_EQ(hips->GetControlPointIndexCount(), 3);
        EXPECT_EQ(hips->GetControlPointWeightData()[1], 0.5);
        // A cluster from a "Link" record follows the same product rule as one from a Deformer
        // record: transform times link, and associate times link.
        ExpectMatrixNear(hips->GetBindMeshMatrix(), RowProduct(transform, link));
        ExpectMatrixNear(hips->GetBindAssociateMatrix(), RowProduct(Translation(0, -4, 0.5), link));
        EXPECT_EQ(skin->ClusterAt(1)->GetLinkModeCode(), FbxCluster::eTotalOne);
    }

    // A geometry whose skin came first keeps it; the links' clusters stay unconnected.
    mV6.reset();
    OpenObjects("geometry6_6100.fbx");
    ASSERT_TRUE(EnterRecord("Geometry", "Full"));
    FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "");
    FbxSkin* earlier = FbxSkin::CreateInContainer(mScene, "earlier");
    // Has to come before the links are read, since the case depends on the mesh already having a
    // skin at that moment. The links are then read directly into this mesh, with false for FBX 6
    // rules.
    mesh->AttachDeformer(earlier);
    ReadLegacyDeformerLinks(Context(), *mesh, false);
    LeaveRecord();
    EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eSkin), 1);
    // Checking the count of skins alone would miss clusters added to the earlier skin, so its
    // cluster count must still be 0.
    EXPECT_EQ(earlier->ClusterCount(), 0);
}

TEST_F(FbxLegacyDeformerSectionsTest, Fbx5LinksDropTheNamespaceAndMultiplyFully) {
    OpenObjects("geometry6_6100.fbx");
    ASSERT_TRUE(EnterRecord("Geometry", "Full"));
    // Opens the first "Link" inside the geometry, the same record that gives the Hips cluster in
    // the FBX 6 test. It is closed again before the geometry record is left, the reverse of the
    // order of opening.
    ASSERT_TRUE(V6().GetFieldFile()->OpenReadField("Link"));
    FbxCluster* cluster = FbxCluster::CreateInContainer(mScene, "");
    ReadLegacyLinkCluster(Context(), *cluster, true);
    V6().GetFieldFile()->CloseReadField();
    LeaveRecord();
    // The FBX 6 rules keep "Char::Hips" from this record; the FBX 5 rules cut it to "Hips", and
    // "Char::HipsAssoc" to "HipsAssoc".
    EXPECT_STREQ(cluster->GetLinkName().Text(), "Hips");
    EXPECT_STREQ(cluster->GetAssociateModelName().Text(), "HipsAssoc");
    ExpectMatrixNear(cluster->GetBindMeshMatrix(), RowProduct(LinkTransform(), Translation(1, 2, 3)));
}

TEST_F(FbxLegacyDeformerSectionsTest, ShapesBecomeChannelsOfOneBlendShape) {
    for (const char* fixture : kGeometry6Files) {
        SCOPED_TRACE(fixture);
        mV6.reset();
        OpenObjects(fixture);
        // The history has to be on, and emptied, before the mesh is read: the bad index is
        // reported during the read and looked for afterwards. Clearing also keeps a message from
        // an earlier fixture from satisfying that search.
        Status().SetKeepHistory(true);
        Status().Clear();
        FbxMesh* mesh = ReadMeshWith("Full", ReadLegacyMeshV6);
        ASSERT_NE(mesh, nullptr);
        ASSERT_EQ(mesh->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
        auto* blend = static_cast<FbxBlendShape*>(mesh->DeformerOfType(0, FbxDeformer::eBlendShape));
        // The blend shape takes the part "Body", the channels take the part after the dot, and the
        // target shape keeps the full "Body.Smile".
        EXPECT_STREQ(blend->GetName(), "Body");
        ASSERT_EQ(blend->ChannelCount(), 3);
        EXPECT_STREQ(blend->ChannelAt(0)->GetName(), "Smile");
        EXPECT_STREQ(blend->ChannelAt(1)->GetName(), "Frown");
        EXPECT_STREQ(blend->ChannelAt(2)->GetName(), "Blink");
        FbxShape* smile = blend->ChannelAt(0)->TargetShapeAt(0);
        ASSERT_NE(smile, nullptr);
        EXPECT_STREQ(smile->GetName(), "Body.Smile");
        // Index 7 of four points is reported and its delta goes to point 0.
        ASSERT_EQ(smile->ControlPointCount(), 4);
        EXPECT_EQ(smile->ControlPoints()[0][0], 0.5);
        EXPECT_EQ(smile->ControlPoints()[0][1], 0.25);
        EXPECT_EQ(smile->ControlPoints()[2][0], 1.0);  // untouched points copy the base
        // The whole history is searched, so the test doesn't depend on what else was reported
        // before or after this message.
        bool reported = false;
        for (int32_t i = 0; i < Status().HistoryCount(); ++i)
            reported |= std::string(Status().HistoryAt(i)) ==
                        "Bad value in array (Shape) would cause an out of bounds access";
        EXPECT_TRUE(reported);
        // Three indices, two deltas: two points move.
        FbxShape* frown = blend->ChannelAt(1)->TargetShapeAt(0);
        EXPECT_EQ(frown->ControlPoints()[1][2], 1.0);
        EXPECT_EQ(frown->ControlPoints()[2][2], 2.0);
        EXPECT_EQ(frown->ControlPoints()[3][2], 0.0);
        // Normals: the base's copied, the deltas added to the items the indices name.
        FbxLayerChannelNormal* normals = smile->LayerAt(0)->GetNormalChannel();
        ASSERT_NE(normals, nullptr);
        // Six normals on a shape of four points: the array follows the base's normals and not the
        // control points, so an index here names a normal item.
        ASSERT_EQ(normals->GetDirectArray().GetCount(), 6);
        FbxVec4 normal;
        normals->GetDirectArray().GetAt(0, normal);
        EXPECT_EQ(normal[1], 1.0);
        EXPECT_EQ(normal[2], 2.0);
        // Shapes without "Normals" keep no copy of the base's.
        for (int32_t c : {1, 2}) {
            FbxShape* plain = blend->ChannelAt(c)->TargetShapeAt(0);
            // A shape without normals may have no layer, a layer without the channel, or a channel
            // with no items. This reduces all three to a count of 0.
            FbxGeometryLayer* layer = plain->LayerCount() > 0 ? plain->LayerAt(0) : nullptr;
            FbxLayerChannelNormal* own = layer ? layer->GetNormalChannel() : nullptr;
            EXPECT_EQ(own ? own->GetDirectArray().GetCount() : 0, 0) << plain->GetName();
        }
    }
}

TEST_F(FbxLegacyDeformerSectionsTest, ShapeWeightPropertyMovesToItsChannel) {
    // Builds the objects by hand instead of reading a file. They are created in the scene and
    // connected from shape to channel to blend shape to mesh, because the conversion below is
    // given just the scene to work from.
    FbxMesh* mesh = FbxMesh::CreateInContainer(mScene, "m");
    mesh->ResizeControlPoints(1);
    FbxBlendShape* blend = FbxBlendShape::CreateInContainer(mScene, "");
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::CreateInContainer(mScene, "Smile");
    FbxShape* shape = FbxShape::CreateInContainer(mScene, "Smile");
    ASSERT_TRUE(channel->AppendTargetShape(shape, 100.0));
    blend->AttachSourceObject(channel);
    mesh->AttachDeformer(blend);
    // The property sits on the mesh and bears the channel's name, "Smile", which is what ties the
    // old weight to the channel.
    const FbxPropertyRef legacy = FbxPropertyRef::CreateDynamic(
        mesh, FbxDataTypeRegistry::FindDataTypeByName("Number"), "Smile", "", false, nullptr);
    const double weight = 40.0;
    legacy.SetValueTyped(&weight, FbxValueType::Number, true);
    ConvertLegacyDeformers(*mScene);
    // The value moves over unscaled, 40 staying 40, on a channel whose target shape was added at
    // 100. The property must then be gone from the mesh, so that the weight isn't held in two
    // places.
    EXPECT_EQ(channel->DeformPercent.GetDouble(), 40.0);
    EXPECT_FALSE(mesh->RootProperty().FindChildByName("Smile", FbxNameMatch::eExact).IsValid());
}

}  // namespace
}  // namespace vuvuvu::testing
