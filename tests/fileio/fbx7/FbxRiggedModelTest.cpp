// A rigged model imported whole: a strip of two quads skinned to two bones, with a
// blend shape of a legacy and a newer shape, a material and a file texture. It reads the same from the
// fixture writer's three forms and from copies written through the library's own field writer, record by
// record.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/fbx7/FbxFieldFileCopy.h"
#include "tests/fileio/fbx7/FbxImportTestSupport.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxFileTexture.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/geometry/FbxSurfaceLambert.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu::fbx7_rigged_model_test {

using testing::FixturePath;
using testing::WriteFieldFileCopy;

// Walks the scene's sources of class T in order and returns the first whose name matches exactly,
// so a second object of the same name is never seen. The cast relies on both calls filtering by
// the same ClassId. No match gives nullptr, which callers must test before use.
template <typename T>
T* FindByName(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < FbxCountSourcesOfClass(scene, T::ClassId); ++i) {
        FbxObject* object = FbxSourceOfClassAt(scene, T::ClassId, i);
        if (std::string(object->GetName()) == name) return static_cast<T*>(object);
    }
    return nullptr;
}

using FbxRiggedModelTest = testing::FbxImportTest;

// Compares only x, y and z; the fourth component may hold anything. The tolerance of 1e-12 leaves
// room for rounding in computed normals such as 1 / sqrt(5), while a wrong corner or point still
// fails.
void ExpectXyz(const FbxVec4& actual, double x, double y, double z) {
    EXPECT_NEAR(actual[0], x, 1e-12);
    EXPECT_NEAR(actual[1], y, 1e-12);
    EXPECT_NEAR(actual[2], z, 1e-12);
}

// An ASSERT in these void helpers leaves only the helper itself. After a missing bone
// ExpectRiggedModel therefore still runs the skin, shape and material checks, and one import can
// report several failures.
void ExpectSkeleton(const FbxScene& scene) {
    const FbxNode* root = FindByName<FbxNode>(scene, "Root");
    const FbxNode* tip = FindByName<FbxNode>(scene, "Tip");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->GetParent(), root);
    ASSERT_NE(tip->GetNodeAttribute(), nullptr);
    EXPECT_TRUE(tip->GetNodeAttribute()->IsA(FbxSkeleton::ClassId));
    double translation[3] = {};
    // The local translation is read as three doubles. Its y of 1 sets Tip one unit above Root, the
    // same 1 that ExpectSkin finds in the bind matrix of Tip's cluster.
    ASSERT_TRUE(tip->LclTranslation.GetValueTyped(translation, FbxValueType::Vector));
    EXPECT_EQ(translation[1], 1.0);
}

// The clusters are matched by position, Root first and Tip second. Points 2 and 3, the row both
// quads share, appear in both clusters with 0.5 each, so the weights of every point add up to 1:
// point 0 has 1.0 from Root, point 2 has 0.5 + 0.5.
void ExpectSkin(FbxMesh& mesh, const FbxScene& scene) {
    ASSERT_EQ(mesh.DeformerCountOfType(FbxDeformer::eSkin), 1);
    auto* skin = static_cast<FbxSkin*>(mesh.DeformerOfType(0, FbxDeformer::eSkin));
    ASSERT_EQ(skin->ClusterCount(), 2);
    const char* bones[] = {"Root", "Tip"};
    const std::vector<int32_t> indices[] = {{0, 1, 2, 3}, {2, 3, 4, 5}};
    const std::vector<double> weights[] = {{1.0, 1.0, 0.5, 0.5}, {0.5, 0.5, 1.0, 1.0}};
    for (int32_t b = 0; b < 2; ++b) {
        SCOPED_TRACE(bones[b]);
        FbxCluster* cluster = skin->ClusterAt(b);
        EXPECT_EQ(cluster->GetLinkedNode(), FindByName<FbxNode>(scene, bones[b]));
        const int32_t n = cluster->GetControlPointIndexCount();
        // The index count n bounds the weight array below as well, because the two arrays run in
        // parallel: weight k belongs to index k.
        EXPECT_EQ(std::vector<int32_t>(cluster->GetControlPointIndexData(),
                                       cluster->GetControlPointIndexData() + n),
                  indices[b]);
        EXPECT_EQ(std::vector<double>(cluster->GetControlPointWeightData(),
                                      cluster->GetControlPointWeightData() + n),
                  weights[b]);
        // The expected element equals the bone's place in the list: 0 for Root at the origin and 1
        // for Tip.
        EXPECT_EQ(cluster->GetBindLinkMatrix().ElementAt(3, 1), double(b));
    }
}

// The newer shape moves point 0 and offsets the normal of corner 0 only; its normals
// end in the mesh's direct layout, one per corner.
void ExpectLayeredShape(FbxBlendShapeChannel& channel) {
    EXPECT_STREQ(channel.GetName(), "Bulge");
    ASSERT_EQ(channel.TargetShapeCount(), 1);
    FbxShape* shape = channel.TargetShapeAt(0);
    EXPECT_FALSE(shape->IsLegacyStyle());
    ASSERT_EQ(shape->ControlPointCount(), 6);
    // The shape holds whole positions for all six points, not offsets. Point 0 has moved from z 0
    // to -0.25, and point 1, which the shape does not touch, still has the mesh's own position.
    ExpectXyz(shape->ControlPointAt(0), 0, 0, -0.25);
    ExpectXyz(shape->ControlPointAt(1), 1, 0, 0);
    FbxLayerChannel* normals = shape->LayerAt(0)->GetNormalChannel();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    // Two quads of four corners give eight normals, although the shape offsets only one of them.
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 8);
    for (int32_t c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        FbxVec4 normal;
        normals->GetDirectArray().GetAt(c, normal);
        // Corner 0 is the base normal (0, 0, 1) plus the offset (0.5, 0, 0). The sum is not scaled
        // back to unit length, so x stays 0.5 and z stays 1.
        ExpectXyz(normal, c == 0 ? 0.5 : 0.0, 0, 1);
    }
}

// The shape lifts points 4 and 5 by 0.5 in z: the upper quad tilts, so its corners
// take its new normal (0, -1, 2) / sqrt(5) and the points 2 and 3 they share join
// the shape; the lower quad keeps the base normal.
void ExpectBlendShape(FbxMesh& mesh) {
    ASSERT_EQ(mesh.DeformerCountOfType(FbxDeformer::eBlendShape), 1);
    auto* blendShape = static_cast<FbxBlendShape*>(mesh.DeformerOfType(0, FbxDeformer::eBlendShape));
    ASSERT_EQ(blendShape->ChannelCount(), 2);
    ExpectLayeredShape(*blendShape->ChannelAt(1));
    FbxBlendShapeChannel* channel = blendShape->ChannelAt(0);
    EXPECT_STREQ(channel->GetName(), "Stretch");
    // The percentage belongs to the channel and does not scale the stored shape: points 4 and 5
    // below carry the full lift of 0.5, not a quarter of it.
    EXPECT_EQ(channel->DeformPercent.GetDouble(), 25.0);
    ASSERT_EQ(channel->TargetShapeCount(), 1);
    FbxShape* shape = channel->TargetShapeAt(0);
    ASSERT_EQ(shape->ControlPointCount(), 6);
    ExpectXyz(shape->ControlPointAt(3), 0, 1, 0);
    ExpectXyz(shape->ControlPointAt(4), 0, 2, 0.5);
    ExpectXyz(shape->ControlPointAt(5), 1, 2, 0.5);
    std::vector<int32_t> indices(shape->PointIndexData(), shape->PointIndexData() + shape->PointIndexCount());
    ASSERT_EQ(indices.size(), 4u);
    // The shape's own points 4 and 5 must keep the file's order, so only the two that joined are
    // sorted. The size check before this keeps begin() + 2 inside the vector.
    std::sort(indices.begin() + 2, indices.end());
    EXPECT_EQ(indices, (std::vector<int32_t>{4, 5, 2, 3}));

    FbxLayerChannel* normals = shape->LayerAt(0)->GetNormalChannel();
    ASSERT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 8);
    // The upper quad's edges are (1, 0, 0) and (0, 1, 0.5); their cross product is (0, -0.5, 1),
    // which scaled to unit length is (0, -s, 2s) with s about 0.447.
    const double s = 1.0 / std::sqrt(5.0);
    for (int32_t c = 0; c < 8; ++c) {
        SCOPED_TRACE(c);
        FbxVec4 normal;
        normals->GetDirectArray().GetAt(c, normal);
        // Corners 0 to 3 belong to the lower quad and 4 to 7 to the upper. Points 2 and 3 thus
        // have two different normals, which only a layout per corner can hold.
        if (c < 4) {
            ExpectXyz(normal, 0, 0, 1);
        } else {
            ExpectXyz(normal, 0, -s, 2 * s);
        }
    }
}

void ExpectMaterial(const FbxNode& body) {
    ASSERT_EQ(body.MaterialCount(), 1);
    FbxObject* material = body.MaterialAt(0);
    EXPECT_STREQ(material->GetName(), "Skin");
    ASSERT_TRUE(material->IsA(FbxSurfaceLambert::ClassId));
    // The texture is connected to the diffuse property, not to the material object, so it is
    // looked up among that property's sources. The class filter leaves other kinds of source out
    // of the count.
    const FbxPropertyRef& diffuse = static_cast<FbxSurfaceLambert*>(material)->DiffuseColor();
    ASSERT_EQ(diffuse.GetSourceObjectCount(FbxObjectFilter::ForClass(FbxFileTexture::ClassId)), 1);
    auto* texture = static_cast<FbxFileTexture*>(
        diffuse.GetSourceObject(FbxObjectFilter::ForClass(FbxFileTexture::ClassId), 0));
    EXPECT_STREQ(texture->GetName(), "SkinTexture");
    EXPECT_STREQ(texture->RelativeFileNameText().Text(), "skin.png");
}

void ExpectRiggedModel(const FbxScene& scene) {
    const FbxNode* body = FindByName<FbxNode>(scene, "Body");
    ASSERT_NE(body, nullptr);
    // The dynamic_cast gives null both for a node without an attribute and for one of another
    // type, so the assertion after it covers both before the mesh is dereferenced.
    auto* mesh = dynamic_cast<FbxMesh*>(body->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ControlPointCount(), 6);
    EXPECT_EQ(mesh->CountPolygons(), 2);
    ExpectSkeleton(scene);
    ExpectSkin(*mesh, scene);
    ExpectBlendShape(*mesh);
    ExpectMaterial(*body);
}

TEST_F(FbxRiggedModelTest, EveryFormReadsTheSameModel) {
    for (const char* form : {"rigged7_7400.fbx", "rigged7_7500.fbx", "rigged7_ascii_7400.fbx"}) {
        SCOPED_TRACE(form);
        ExpectRiggedModel(*Import(FixturePath(form)));
    }
    struct WrittenForm {
        const char* name;
        int32_t version;
        bool binary;
    };
    // Both copies start from the same 7500 fixture, so the ASCII one also steps down to version
    // 7400. The form's name goes into the file name, which keeps the copies apart.
    for (const WrittenForm& form : {WrittenForm{"binary", 7500, true}, WrittenForm{"ascii", 7400, false}}) {
        SCOPED_TRACE(form.name);
        ExpectRiggedModel(*Import(WriteFieldFileCopy("rigged7_7500.fbx",
                                                     std::string("rigged7_written_") + form.name + ".fbx",
                                                     form.version, form.binary)));
    }
}

}  // namespace vuvuvu::fbx7_rigged_model_test
