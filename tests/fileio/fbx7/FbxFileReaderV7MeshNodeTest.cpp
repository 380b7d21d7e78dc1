/*
 * Reads the mesh and node records of the "meshes7" fixtures through FbxFileReaderV7 and compares
 * what the objects hold afterwards with known numbers. A test renews the fixture, opens one form
 * of the file, runs the object read, then fetches results from the reader by their id. The same
 * ids are looked up in each form, so the forms have to agree. Strict and relaxed reads are set
 * against each other on the meshes whose corner lists pass their control points. One test steps
 * through the field file by hand to call the corner reader alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu::fbx7_mesh_node_test {

using testing::kSceneForms;

// RenewRelaxed turns this option on before it builds its reader; IsStrict() then shows that the
// reader took it up.
constexpr char kRelaxedCheck[] = "Import|AdvOptGrp|FileFormat|Fbx|RelaxedFbxCheck";
// Compared with the status text in full, both after a whole object read and after the corner
// reader is called on its own.
constexpr char kCornerMessage[] =
    "[Mesh] Bad value in array (PolygonVertexIndex) would cause an out of bounds access";

class FbxMeshNodeReadTest : public testing::FbxReaderV7Test {
protected:
    // A reader whose checks are relaxed, made the way the importer's settings make it.
    void RenewRelaxed() {
        // The order matters: the renewed importer gets the settings, the option is set, and only
        // then is the reader built that replaces the one in mReader.
        Renew();
        mImporter->SetIOSettings(mSettings);
        ASSERT_TRUE(mSettings->SetBoolOption(kRelaxedCheck, true));
        mReader = FbxMakeOwned<FbxFileReaderV7>(*mManager, *mImporter, 0, mImporter->GetStatus());
        ASSERT_FALSE(mReader->IsStrict());
    }

    // A failed ASSERT leaves only this helper, not the test that called it. The callers' own null
    // checks on the objects they look up end the test in that case.
    void ReadForm(const char* form) {
        ASSERT_TRUE(OpenSection(std::string("meshes7") + form)) << form;
        ASSERT_TRUE(ReadObjects()) << form;
    }

    // Null stands both for an id the reader does not know and for an object of another class. The
    // IsA test has to come before the static_cast.
    FbxMesh* Mesh(int64_t id) const {
        FbxObject* object = mReader->FindObjectById(id);
        return object && object->IsA(FbxMesh::ClassId) ? static_cast<FbxMesh*>(object) : nullptr;
    }
    FbxNode* Node(int64_t id) const {
        FbxObject* object = mReader->FindObjectById(id);
        return object && object->IsA(FbxNode::ClassId) ? static_cast<FbxNode*>(object) : nullptr;
    }

    // Yields an empty list when the mesh has no corner data, so no range is built from a null
    // pointer.
    static std::vector<int32_t> Corners(const FbxMesh& mesh) {
        const int32_t* data = mesh.PolygonVertexData();
        return data ? std::vector<int32_t>(data, data + mesh.PolygonVertexCount()) : std::vector<int32_t>();
    }
    // (start, size) per polygon.
    static std::vector<std::vector<int32_t>> Polygons(const FbxMesh& mesh) {
        std::vector<std::vector<int32_t>> out;
        for (int32_t p = 0; p < mesh.CountPolygons(); ++p) {
            // Corners 0, 1, 2, 2, 3, 0 in two triangles give {0, 3} and {3, 3}: the second polygon
            // starts where the first one's three corners end. Each polygon visited is also
            // expected to have group -1.
            out.push_back({mesh.PolygonStart(p), mesh.PolygonSize(p)});
            EXPECT_EQ(mesh.PolygonGroup(p), -1);
        }
        return out;
    }
    static std::vector<double> Points(const FbxMesh& mesh) {
        std::vector<double> out;
        // Four numbers go out per point, the fourth component included, so a mesh of two points
        // gives eight values.
        for (int32_t i = 0; i < mesh.ControlPointCount(); ++i) {
            const FbxVec4 point = mesh.ControlPointAt(i);
            out.insert(out.end(), {point[0], point[1], point[2], point[3]});
        }
        return out;
    }
};

TEST_F(FbxMeshNodeReadTest, MeshesReadAlikeInEveryForm) {
    for (const char* form : kSceneForms) {
        // A fresh reader for each form keeps objects and status of the previous form out of the
        // lookups below.
        Renew();
        ReadForm(form);
        SCOPED_TRACE(form);

        const FbxMesh* pair = Mesh(100);
        ASSERT_NE(pair, nullptr);
        EXPECT_EQ(Points(*pair), (std::vector<double>{0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0}));
        EXPECT_EQ(Polygons(*pair), (std::vector<std::vector<int32_t>>{{0, 3}, {3, 3}}));
        EXPECT_EQ(Corners(*pair), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
        // The count has to hold before four values are taken from the raw edge pointer.
        ASSERT_EQ(pair->EdgeCount(), 4);
        EXPECT_EQ(std::vector<int32_t>(pair->EdgeData(), pair->EdgeData() + 4),
                  (std::vector<int32_t>{0, 1, 2, 3}));
        EXPECT_EQ(pair->GetSmoothness(), 2);
        EXPECT_EQ(pair->GetPreviewDivisions(), 0);  // -2 stores 0
        EXPECT_EQ(pair->GetRenderDivisions(), 3);
        EXPECT_TRUE(pair->GetShowSubdivisions());
        EXPECT_EQ(pair->GetBorderRule(), 2);
        EXPECT_TRUE(pair->GetKeepBorders());
        EXPECT_FALSE(pair->GetKeepHardEdges());
        EXPECT_TRUE(pair->GetSpreadEdgeHardness());
        // Polygon building leaves layer 0 for the layer elements.
        EXPECT_NE(pair->LayerAt(0), nullptr);

        const FbxMesh* open = Mesh(101);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(Points(*open), (std::vector<double>{1, 2, 3, 0, 4, 5, 6, 0}));
        EXPECT_EQ(Polygons(*open), (std::vector<std::vector<int32_t>>{{0, 3}}));
        EXPECT_EQ(open->GetPreviewDivisions(), 0);  // read only beside a "Smoothness"

        const FbxMesh* single = Mesh(102);
        ASSERT_NE(single, nullptr);
        // A single corner still makes a polygon, of size 1 and starting at 0.
        EXPECT_EQ(Polygons(*single), (std::vector<std::vector<int32_t>>{{0, 1}}));
        EXPECT_EQ(Corners(*single), (std::vector<int32_t>{0}));

        // A bad edge is reported and left 0; the mesh stays.
        const FbxMesh* badEdges = Mesh(103);
        ASSERT_NE(badEdges, nullptr);
        // Both edges keep their slots though their values were refused, so the count is 2 and the
        // two reads below stay in range.
        ASSERT_EQ(badEdges->EdgeCount(), 2);
        EXPECT_EQ(badEdges->EdgeData()[0], 0);
        EXPECT_EQ(badEdges->EdgeData()[1], 0);

        // The legacy "Link" and "Shape" records become the mesh's skin and blend shape.
        const FbxMesh* skinned = Mesh(107);
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned->DeformerCountOfType(FbxDeformer::eSkin), 1);
        EXPECT_EQ(skinned->DeformerCountOfType(FbxDeformer::eBlendShape), 1);

        // A mesh without polygons is kept, unlike 104 and 105 below, which are dropped.
        const FbxMesh* empty = Mesh(106);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->CountPolygons(), 0);

        // Strict reads drop the meshes whose corners pass the control points.
        EXPECT_EQ(mReader->FindObjectById(104), nullptr);
        EXPECT_EQ(mReader->FindObjectById(105), nullptr);
        // ReadForm has already asserted that ReadObjects succeeded, so a dropped mesh does not
        // fail the read. It shows only in the missing id and in the error left in the status.
        EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
        EXPECT_STREQ(Status().Message().Text(), kCornerMessage);
    }
}

TEST_F(FbxMeshNodeReadTest, RelaxedReadsKeepCornersAsRead) {
    for (const char* form : kSceneForms) {
        RenewRelaxed();
        ReadForm(form);
        SCOPED_TRACE(form);
        const FbxMesh* past = Mesh(104);
        ASSERT_NE(past, nullptr);
        // The same mesh 104 that a strict read drops. Its corner 4 lies one past the last of four
        // points, 0 to 3, and sits at position 2 of the list, which is what
        // FirstCornerOutOfRange() answers.
        EXPECT_EQ(Corners(*past), (std::vector<int32_t>{0, 1, 4}));
        EXPECT_EQ(past->FirstCornerOutOfRange(), 2);
        // The most negative value saturates: 2^31 - 2, not 2^31 - 1.
        const FbxMesh* mostNegative = Mesh(105);
        ASSERT_NE(mostNegative, nullptr);
        EXPECT_EQ(Corners(*mostNegative), (std::vector<int32_t>{0, 1, 2147483646}));
        EXPECT_EQ(Polygons(*mostNegative), (std::vector<std::vector<int32_t>>{{0, 3}}));
    }
}

// A corner past the control points refuses the whole list, as in FBX 6 and 5 files:
// the mesh keeps none of it, not even the corners before the bad one.
TEST_F(FbxMeshNodeReadTest, ARefusedCornerListLeavesTheMeshNoneOfIt) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        Renew();
        ASSERT_TRUE(OpenSection(std::string("meshes7") + form));
        FbxFieldFile& file = *mReader->GetFieldFile();
        // The steps down to the record have to run in this order: open "Objects", enter its block,
        // pick a "Geometry" field, read the id from its values, enter its block. The index counts
        // from 0, so 4 picks the fifth geometry, and the id check confirms it.
        ASSERT_TRUE(file.OpenReadField("Objects") && file.EnterReadBlock());
        ASSERT_TRUE(file.OpenReadFieldAt("Geometry", 4));
        ASSERT_EQ(file.ReadInt64Value(), 104);  // corners 0, 1, ~4 of four points
        ASSERT_TRUE(file.EnterReadBlock());
        FbxMesh* mesh = FbxMesh::Create(mManager, "");
        // The mesh is made by hand, so it needs its four points before the corner read. They are
        // what corner 4 is measured against.
        ASSERT_TRUE(mesh->ResizeControlPoints(4));
        EXPECT_FALSE(mReader->ReadMeshPolygonVertexIndex(*mesh));
        // Corners 0 and 1 are valid by themselves; zero polygons and zero corners show that they
        // were not kept either.
        EXPECT_EQ(mesh->CountPolygons(), 0);
        EXPECT_EQ(mesh->PolygonVertexCount(), 0);
        EXPECT_EQ(Status().Code(), eFbxIndexOutOfRange);
        EXPECT_STREQ(Status().Message().Text(), kCornerMessage);
    }
}

TEST_F(FbxMeshNodeReadTest, NodesTakeLegacyFieldsThenProperties) {
    // One row per node. A target rotation that a row does not expect is listed as zero, so a value
    // stored in the wrong one of the two fails as well.
    struct Expected {
        int64_t id;
        bool legacy;
        int32_t shading, culling;
        std::vector<double> postTarget, upTarget;
    };
    const auto xyzw = [](const FbxVec4& v) { return std::vector<double>{v[0], v[1], v[2], v[3]}; };
    const std::vector<double> zero{0, 0, 0, 0};
    const Expected expected[] = {
        {200, true, FbxNode::eLightShading, FbxNode::eCullingOnCW, {1, 2, 3, 0}, zero},
        {201, false, FbxNode::eHardShading, FbxNode::eCullingOnCCW, zero, {4, 5, 6, 0}},
        // No "Version": not a legacy node. The culling word is compared exactly.
        {202, false, FbxNode::eWireFrame, FbxNode::eCullingOff, zero, zero},
    };
    for (const char* form : kSceneForms) {
        Renew();
        ReadForm(form);
        for (const Expected& row : expected) {
            SCOPED_TRACE(std::string(form) + " " + std::to_string(row.id));
            // Node() answers null for a missing id or another class, so the check below comes
            // before the getters.
            const FbxNode* node = Node(row.id);
            ASSERT_NE(node, nullptr);
            EXPECT_EQ(node->IsLegacyModelVersion(), row.legacy);
            EXPECT_EQ(node->ShadingMode(), row.shading);
            EXPECT_EQ(node->GetCullingMode(), row.culling);
            EXPECT_EQ(xyzw(node->PostTargetRotation()), row.postTarget);
            EXPECT_EQ(xyzw(node->UpTargetRotation()), row.upTarget);
        }
        const FbxNode* withProperties = Node(202);
        ASSERT_NE(withProperties, nullptr);
        // Starts at zero, so the expected 1, 2, 3 can only come from the property.
        double translation[3] = {};
        ASSERT_TRUE(withProperties->LclTranslation.GetValueTyped(translation, FbxValueType::Vector));
        EXPECT_EQ(std::vector<double>(translation, translation + 3), (std::vector<double>{1, 2, 3}));
        // The transform data follows the properties just read.
        EXPECT_EQ(withProperties->PivotRotationOrder(FbxNodePivotSets::SourceSet), 4);
        EXPECT_STREQ(withProperties->GetName(), "Unversioned");
    }
}

}  // namespace vuvuvu::fbx7_mesh_node_test
