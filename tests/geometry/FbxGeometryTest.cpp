#include "vuvuvu/geometry/FbxGeometry.h"

#include <gtest/gtest.h>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

using GeometryClassTest = DeformerTest;

TEST_F(GeometryClassTest, TheChainDownToGeometryIsRegistered) {
    struct Row {
        const char* name;
        FbxClassHandle handle;
        FbxClassHandle parent;
    };
    const Row rows[] = {
        {"FbxLayerContainer", FbxLayerContainer::ClassId, FbxNodeAttribute::ClassId},
        {"FbxGeometryBase", FbxGeometryBase::ClassId, FbxLayerContainer::ClassId},
        {"FbxGeometry", FbxGeometry::ClassId, FbxGeometryBase::ClassId},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FbxObjectManager::FindClassByName(row.name), row.handle);
        EXPECT_TRUE(row.handle.Inherits(row.parent));
        EXPECT_NE(row.handle, row.parent);
    }
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetClassHandle(), FbxGeometry::ClassId);
    EXPECT_EQ(geometry->GetAttributeType(), FbxNodeAttribute::eUnknown);
    EXPECT_STREQ(geometry->GetNamePrefix().Text(), "Geometry::");
}

// The unit conversion reaches every cluster of every skin through the geometry,
// skins in connection order, each skin's clusters in its own order.
TEST_F(GeometryClassTest, SkinBindingsRunOverAllSkins) {
    FbxGeometry* geometry = FbxGeometry::Create(mManager, "mesh");
    FbxSkinBindingEditor& editor = *geometry;
    EXPECT_EQ(editor.SkinClusterCount(), 0);
    FbxSkin* first = Skin("first");
    FbxSkin* second = Skin("second");
    FbxCluster* clusters[3] = {Cluster("a"), Cluster("b"), Cluster("c")};
    first->AttachSourceObject(clusters[0]);
    second->AttachSourceObject(clusters[1]);
    second->AttachSourceObject(clusters[2]);
    geometry->AttachSourceObject(first);
    geometry->AttachSourceObject(Cluster("not a skin"));
    geometry->AttachSourceObject(second);
    ASSERT_EQ(editor.SkinClusterCount(), 3);

    for (int32_t i = 0; i < 3; ++i) {
        const double d = i + 2.0;
        const double rows[4][4] = {{d, 0, 0, 0}, {0.5, d, 0, 0}, {0, 0, -d, 0}, {static_cast<double>(i), 1, 2, 1}};
        editor.SetClusterMatrix(i, FbxClusterMatrix::eTransformLink, Rows(rows));
        EXPECT_TRUE(SameDoubles(clusters[i]->StoredBindMatrix(FbxClusterMatrix::eTransformLink), Rows(rows))) << i;
        EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(i, FbxClusterMatrix::eTransformLink), Rows(rows))) << i;
    }
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(3, FbxClusterMatrix::eTransform), FbxAffineMatrix()));
    EXPECT_TRUE(SameDoubles(editor.GetClusterMatrix(-1, FbxClusterMatrix::eTransform), FbxAffineMatrix()));
    editor.SetClusterMatrix(3, FbxClusterMatrix::eTransform, FbxAffineMatrix());
}

}  // namespace
}  // namespace vuvuvu
