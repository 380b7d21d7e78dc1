// A skeleton under a Null and a mesh beside it, imported whole. Every bone carries
// "InheritType" 2; only the old bone whose parent is no bone ("Arm") is repaired to 1
// after the read. The mesh has a normal and a UV per corner. All three fixture forms
// and the library's own copies of them read to the same scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/fieldfile/FbxFixtures.h"
#include "tests/fileio/fbx7/FbxFieldFileCopy.h"
#include "tests/fileio/fbx7/FbxImportTestSupport.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/FbxNode.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxScene.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu::fbx7_skeleton_model_test {

using testing::FixturePath;
using testing::WriteFieldFileCopy;

// Returns the first node of that name in source order, or nullptr. ExpectSkeleton also uses it to
// find each expected parent, so a parent is compared by identity and not just by name.
FbxNode* FindNode(const FbxScene& scene, const char* name) {
    for (int32_t i = 0; i < FbxCountSourcesOfClass(scene, FbxNode::ClassId); ++i) {
        FbxObject* object = FbxSourceOfClassAt(scene, FbxNode::ClassId, i);
        if (std::string(object->GetName()) == name) return static_cast<FbxNode*>(object);
    }
    return nullptr;
}

using FbxSkeletonModelTest = testing::FbxImportTest;

// One expected bone after the import. The parent is given by node name, inheritType is the value
// left after any repair rather than the 2 in the file, and y is the height of the local
// translation.
struct BoneCase {
    const char* name;
    const char* parent;
    bool oldRecord;  // "Version" below 232
    int32_t inheritType;
    double y;
};

// Hip: a current record keeps 2. Arm: an old record under the Null is repaired.
// Hand: an old record under a bone keeps 2.
const BoneCase kBones[] = {
    {"Hip", "Rig", false, 2, 1.0},
    {"Arm", "Rig", true, 1, 2.0},
    {"Hand", "Arm", true, 2, 3.0},
};

void ExpectSkeleton(const FbxScene& scene) {
    // Rig must sit directly under the scene's root and carry a Null. That is what makes it a
    // parent that is no bone, the condition for Arm's repair.
    const FbxNode* rig = FindNode(scene, "Rig");
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->GetParent(), scene.GetRootNode());
    ASSERT_NE(rig->GetNodeAttribute(), nullptr);
    EXPECT_TRUE(rig->GetNodeAttribute()->IsA(FbxNull::ClassId));
    for (const BoneCase& bone : kBones) {
        SCOPED_TRACE(bone.name);
        const FbxNode* node = FindNode(scene, bone.name);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParent(), FindNode(scene, bone.parent));
        ASSERT_NE(node->GetNodeAttribute(), nullptr);
        EXPECT_TRUE(node->GetNodeAttribute()->IsA(FbxSkeleton::ClassId));
        // The repair changes the inherit type alone. Arm still reports its old record here
        // although the next check finds 1 instead of 2.
        EXPECT_EQ(node->IsLegacyModelVersion(), bone.oldRecord);
        EXPECT_EQ(node->GetInheritType(), bone.inheritType);
        double translation[3] = {};
        ASSERT_TRUE(node->LclTranslation.GetValueTyped(translation, FbxValueType::Vector));
        // The heights 1, 2 and 3 differ, so translations swapped between bones would show. They
        // are local values: Hand's 3 is measured from Arm.
        EXPECT_EQ(translation[1], bone.y);
    }
}

// Hull is a quad with a triangle on its top edge. Points, polygons, normals and UVs are checked in
// that order, since the UV check looks the points up again.
void ExpectHull(const FbxScene& scene) {
    const FbxNode* hull = FindNode(scene, "Hull");
    ASSERT_NE(hull, nullptr);
    auto* mesh = dynamic_cast<FbxMesh*>(hull->GetNodeAttribute());
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->ControlPointCount(), 5);
    const FbxVec4 apex = mesh->ControlPointAt(4);
    EXPECT_EQ(apex[0], 0.5);
    EXPECT_EQ(apex[1], 2.0);
    ASSERT_EQ(mesh->CountPolygons(), 2);
    EXPECT_EQ(mesh->PolygonSize(0), 4);
    EXPECT_EQ(mesh->PolygonSize(1), 3);
    // The corners lie in one flat list, four for the quad and then three for the triangle: 4 + 3 =
    // 7. The shared edge runs 2, 3 in the quad and 3, 2 in the triangle, so both wind the same
    // way.
    const std::vector<int32_t> corners = {0, 1, 2, 3, 3, 2, 4};
    ASSERT_EQ(mesh->PolygonVertexCount(), 7);
    EXPECT_EQ(std::vector<int32_t>(mesh->PolygonVertexData(), mesh->PolygonVertexData() + 7), corners);

    FbxGeometryLayer* layer = mesh->LayerAt(0);
    ASSERT_NE(layer, nullptr);
    FbxLayerChannel* normals = layer->GetNormalChannel();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 7);
    for (int32_t c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        FbxVec4 normal;
        ASSERT_TRUE(normals->GetDirectArray().GetAt(c, normal));
        // Each corner has its own x, from 0 for corner 0 to 0.75 for corner 6, so normals out of
        // order would show. Multiples of 1/8 are exact in binary, which allows a comparison
        // without tolerance.
        EXPECT_EQ(normal[0], 0.125 * c);
        EXPECT_EQ(normal[2], 1.0);
    }

    // The UV set is asked for by the kind of texture it serves. Unlike the normals it is indexed:
    // five values, one per point, serve seven corners.
    FbxLayerChannel* uvs = layer->GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 5);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), 7);
    for (int32_t c = 0; c < 7; ++c) {
        SCOPED_TRACE(c);
        int32_t index = -1;
        ASSERT_TRUE(uvs->GetIndexArray().GetAt(c, index));
        // The UV index of a corner equals its point index, so corners 2 and 5, both on point 2,
        // share one UV value.
        EXPECT_EQ(index, corners[c]);
        // The fixture's UV of a point is its x and y.
        FbxVec2d uv;
        ASSERT_TRUE(uvs->GetDirectArray().GetAt(index, uv));
        const FbxVec4 point = mesh->ControlPointAt(index);
        EXPECT_EQ(uv[0], point[0]);
        EXPECT_EQ(uv[1], point[1]);
    }
}

TEST_F(FbxSkeletonModelTest, EveryFormReadsTheSameSkeletonAndMesh) {
    for (const char* form : {"skeleton7_7400.fbx", "skeleton7_7500.fbx", "skeleton7_ascii_7400.fbx"}) {
        SCOPED_TRACE(form);
        const FbxScene& scene = *Import(FixturePath(form));
        ExpectSkeleton(scene);
        ExpectHull(scene);
    }
    struct WrittenForm {
        const char* name;
        int32_t version;
        bool binary;
    };
    // The 7400 and 7500 binary copies cover both record widths, 32-bit and 64-bit. All three start
    // from the 7500 fixture, so only the second keeps its version; the other two are written down
    // to 7400.
    for (const WrittenForm& form : {WrittenForm{"binary32", 7400, true}, WrittenForm{"binary64", 7500, true},
                                    WrittenForm{"ascii", 7400, false}}) {
        SCOPED_TRACE(form.name);
        const FbxScene& scene = *Import(
            WriteFieldFileCopy("skeleton7_7500.fbx", std::string("skeleton7_written_") + form.name + ".fbx",
                               form.version, form.binary));
        ExpectSkeleton(scene);
        ExpectHull(scene);
    }
}

}  // namespace vuvuvu::fbx7_skeleton_model_test
