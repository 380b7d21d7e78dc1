// The checks of FBX 6 layer elements: each broken element of the fixture reports its
// code and message in strict reads and is emptied, never dropped from its layer;
// relaxed reads keep the arrays as the file holds them.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/fileio/legacy/FbxLegacyGeometryTestSupport.h"
#include "vuvuvu/fileio/FbxSceneValidator.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyLayerElements.h"
#include "vuvuvu/fileio/legacy/internal/FbxLegacyMeshSections.h"
#include "vuvuvu/fileio/records/internal/FbxLayerElementChecks.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"

namespace vuvuvu::testing {
namespace {

// Runs one table of broken layer elements through strict and relaxed reads of the FBX 6 mesh
// reader. Each row names a mesh of the fixture, the element to look at, the status to expect and
// how many items stay in its direct and index arrays. ElementOf turns a row into the element on
// layer 0, and the two table tests compare counts against the strict or the relaxed columns.
// Further tests cover the index bounds, the message history and a user data column that cannot be
// read.
struct LayerCheckCase {
    const char* mesh;
    int32_t kind;  // FbxLayerKind; a texture kind names its texture element
    // The diffuse kind names both a UV set and a texture element, so the kind alone cannot tell
    // which is meant.
    bool uvSet;
    int32_t code;
    const char* message;  // null: no message expected
    // Items the element keeps in a strict read: -1 means emptied (both arrays 0).
    int32_t directKept;
    // Both fields hold -2 where the texture element is refused as a whole; the strict test then
    // checks its empty replacement and skips the counts.
    int32_t indexKept;
    // Items a relaxed read keeps.
    int32_t relaxedDirect;
    // These two are plain counts with no special values, since a relaxed read empties nothing.
    int32_t relaxedIndex;
};

const char kNormals[] = "[LayerElement] Bad number of elements in array (Normals)";

// Code 3 goes with a wrong number of items and code 4 with a value out of range, except for
// "MaterialEmpty", which gives 3 with the bad value message. As an example, "UVCount" ends strict
// reads with code 3 and 0 and 0 items, while a relaxed read keeps its 2 UVs and 0 indices.
const LayerCheckCase kLayerCheckCases[] = {
    {"NormalCount", FbxLayerKind::eNormal, false, 3, kNormals, -1, -1, 5, 0},
    {"NormalIndexValue", FbxLayerKind::eNormal, false, 4,
     "[LayerElement] Bad value in array (NormalsIndex) would cause an out of bounds access", -1, -1, 3, 6},
    {"NormalMinusOneByPoint", FbxLayerKind::eNormal, false, 4,
     "[LayerElement] Bad value in array (NormalsIndex) would cause an out of bounds access", -1, -1, 2, 4},
    {"NormalMinusOneByPolygon", FbxLayerKind::eNormal, false, 0, nullptr, 1, 2, 1, 2},
    // No data field: no count check for normals.
    {"NormalNoData", FbxLayerKind::eNormal, false, 0, nullptr, 0, 0, 0, 0},
    {"BinormalIndexCount", FbxLayerKind::eBinormal, false, 3,
     "[LayerElement] Bad number of elements in array (BinormalsIndex)", -1, -1, 1, 3},
    {"TangentIndexValue", FbxLayerKind::eTangent, false, 4,
     "[LayerElement] Bad value in array (TangentsIndex) would cause an out of bounds access", -1, -1, 1, 2},
    {"UVIndexAtCount", FbxLayerKind::eDiffuseTexture, true, 4,
     "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access", -1, -1, 2, 6},
    {"UVIndexShort", FbxLayerKind::eDiffuseTexture, true, 4,
     "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access", -1, -1, 2, 5},
    {"UVCount", FbxLayerKind::eDiffuseTexture, true, 3, "[LayerElement] Bad number of elements in array (UV)",
     -1, -1, 2, 0},
    {"ColorCount", FbxLayerKind::eVertexColor, false, 3,
     "[LayerElement] Bad number of elements in array (VertexColor)", -1, -1, 1, 0},
    {"ColorIndexValue", FbxLayerKind::eVertexColor, false, 4,
     "[LayerElement] Bad value in array (VertexColorsIndex) would cause an out of bounds access", -1, -1, 1,
     2},
    // An empty list means one unnamed material, in relaxed reads too.
    {"MaterialEmpty", FbxLayerKind::eMaterial, false, 3,
     "[LayerElement] Bad value in array (Materials) would cause an out of bounds access", 0, 1, 0, 1},
    {"GroupCount", FbxLayerKind::ePolygonGroup, false, 3,
     "[LayerElement] Bad number of elements in array (PolygonGroup)", -1, -1, 0, 3},
    {"SmoothingCount", FbxLayerKind::eSmoothing, false, 3,
     "[LayerElement] Bad number of elements in array (Smoothing)", -1, -1, 2, 0},
    // A missing field counts as none: the mesh has edges.
    {"EdgeCreaseMissing", FbxLayerKind::eEdgeCrease, false, 3,
     "[LayerElement] Bad number of elements in array (Crease)", -1, -1, 0, 0},
    {"VertexCreaseCount", FbxLayerKind::eVertexCrease, false, 3,
     "[LayerElement] Bad number of elements in array (Crease)", -1, -1, 1, 0},
    {"HoleCount", FbxLayerKind::eHole, false, 3, "[LayerElement] Bad number of elements in array (Hole)", -1,
     -1, 1, 0},
    {"VisibilityCount", FbxLayerKind::eVisibility, false, 3,
     "[LayerElement] Bad number of elements in array (Visibility)", -1, -1, 1, 0},
    {"TextureValue", FbxLayerKind::eDiffuseTexture, false, 4,
     "[LayerElement] Bad value in array (Texture) would cause an out of bounds access", -2, -2, 0, 2},
    {"TextureAllSameMax", FbxLayerKind::eDiffuseTexture, false, 4,
     "[LayerElement] Bad value in array (Texture) would cause an out of bounds access", -2, -2, 0, 1},
};

// Returns null when the mesh has no layer 0 or the layer lacks the element.
FbxLayerChannel* ElementOf(const FbxMesh& mesh, const LayerCheckCase& row) {
    const FbxGeometryLayer* layer = mesh.LayerAt(0);
    if (!layer) return nullptr;
    // Must be tested before the texture kinds: the UV rows carry the diffuse texture kind and
    // would otherwise be given the texture element.
    if (row.uvSet) return layer->GetUVSetOfType(row.kind);
    if (FbxLayerKind::IsTexture(row.kind)) return layer->GetTextureChannelOfType(row.kind);
    return layer->GetChannel(row.kind);
}

class FbxLegacyLayerChecksTest : public FbxLegacyGeometryTest {};

TEST_F(FbxLegacyLayerChecksTest, StrictReadsReportAndEmptyEachBrokenElement) {
    for (const char* fixture : kGeometry6Files) {
        for (const LayerCheckCase& row : kLayerCheckCases) {
            SCOPED_TRACE(std::string(fixture) + " " + row.mesh);
            // OpenObjects enters the "Objects" block and does not leave it, so each row starts
            // again with a new reader.
            mV6.reset();
            OpenObjects(fixture);
            // Cleared after opening, so the code checked below comes from reading the mesh alone.
            Status().Clear();
            FbxMesh* mesh = ReadMeshWith(row.mesh, ReadLegacyMeshV6);
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(Status().Code(), row.code);
            // "NormalMinusOneByPolygon" and "NormalNoData" expect code 0 and have no message to
            // compare.
            if (row.message) {
                EXPECT_STREQ(Status().MessageText(), row.message);
            }
            FbxLayerChannel* element = ElementOf(*mesh, row);
            if (row.directKept == -2) {
                // A refused texture element reaches no layer: an empty all-same one stands in.
                ASSERT_NE(element, nullptr);
                EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eAllSame);
                EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
                continue;
            }
            ASSERT_NE(element, nullptr) << "the element stays on its layer";
            // The marker -1 becomes a count of 0, and other values are taken as they are:
            // "NormalMinusOneByPolygon" passes its checks and keeps 1 normal and 2 indices.
            EXPECT_EQ(element->GetDirectArray().GetCount(), row.directKept < 0 ? 0 : row.directKept);
            EXPECT_EQ(element->GetIndexArray().GetCount(), row.indexKept < 0 ? 0 : row.indexKept);
        }
    }
}

TEST_F(FbxLegacyLayerChecksTest, RelaxedReadsKeepTheArraysAsStored) {
    // Only one form of the catalogue is read here; the strict test above goes through all three.
    for (const LayerCheckCase& row : kLayerCheckCases) {
        SCOPED_TRACE(row.mesh);
        mV6.reset();
        OpenObjects("geometry6_6100.fbx");
        Status().Clear();
        FbxMesh* mesh = ReadMeshWith(row.mesh, ReadLegacyMeshV6, /*strict=*/false);
        ASSERT_NE(mesh, nullptr);
        // The material row is left out because its empty list is replaced by one index in relaxed
        // reads too, so its status is not held to 0.
        if (row.kind != FbxLayerKind::eMaterial) {
            EXPECT_EQ(Status().Code(), 0) << Status().MessageText();
        }
        FbxLayerChannel* element = ElementOf(*mesh, row);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetDirectArray().GetCount(), row.relaxedDirect);
        // The counts can contradict each other here: "TextureValue" keeps 2 indices beside an
        // empty direct array. Code that uses relaxed meshes cannot take indices to be in range.
        EXPECT_EQ(element->GetIndexArray().GetCount(), row.relaxedIndex);
    }
}

TEST_F(FbxLegacyLayerChecksTest, BoundsAndMessagesFollowTheModes) {
    OpenObjects("geometry6_6100.fbx");
    FbxMesh* mesh = ReadMeshWith("Full", ReadLegacyMeshV6);
    ASSERT_NE(mesh, nullptr);
    FbxLayerChannelNormal* normals = mesh->LayerAt(0)->GetNormalChannel();
    ASSERT_NE(normals, nullptr);
    // As read, the normals' bound comes from the mesh and is 6. Once the reference mode is
    // switched below, the same element is bound by the length of its own direct array.
    EXPECT_EQ(LegacyLayerElementIndexBound(mesh, normals), 6);
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_EQ(LegacyLayerElementIndexBound(mesh, normals), normals->GetDirectArray().GetCount());
    // Without a mesh or an element there is nothing to measure, and the answer is -1, not 0, which
    // would be a real bound for an empty array. A scene passed as the object counts as no mesh.
    EXPECT_EQ(LegacyLayerElementIndexBound(nullptr, normals), -1);
    EXPECT_EQ(LegacyLayerElementIndexBound(mesh, nullptr), -1);
    EXPECT_EQ(LegacyLayerElementIndexBound(mScene, normals), -1);
    // A column reached through indices, or mapped to none or all-same, always passes.
    EXPECT_EQ(LegacyLayerElementIndexBoundForModes(mesh, 17, FbxLayerMappingMode::eByPolygon,
                                                   FbxLayerReferenceMode::eIndexToDirect),
              17);
    EXPECT_EQ(LegacyLayerElementIndexBoundForModes(mesh, 17, FbxLayerMappingMode::eAllSame,
                                                   FbxLayerReferenceMode::eDirect),
              17);
    // Only here does the mesh decide: direct data by polygon needs one item for each polygon, so
    // the 17 passed in gives way to 2. In the two calls above, 17 comes back unchanged.
    EXPECT_EQ(LegacyLayerElementIndexBoundForModes(mesh, 17, FbxLayerMappingMode::eByPolygon,
                                                   FbxLayerReferenceMode::eDirect),
              2);
    // Some pairs of arguments have no text and give null, so the result has to be tested before it
    // is used as a string.
    EXPECT_EQ(LayerElementCheckMessage(15, true), nullptr);
    EXPECT_EQ(LayerElementCheckMessage(0, false), nullptr);
    EXPECT_STREQ(LayerElementCheckMessage(14, true),
                 "[LayerElement] Bad number of elements in array (Texture)");
}

TEST_F(FbxLegacyLayerChecksTest, CountMismatchAndBadValueLeaveBothMessagesInTheHistory) {
    OpenObjects("geometry6_6100.fbx");
    // History has to be on before the read, because the status itself shows only the latest
    // message.
    Status().SetKeepHistory(true);
    Status().Clear();
    ReadMeshWith("UVIndexShort", ReadLegacyMeshV6);
    // Guards the index two lines down, which would be negative with fewer than two entries.
    ASSERT_GE(Status().HistoryCount(), 2);
    EXPECT_STREQ(Status().HistoryAt(Status().HistoryCount() - 2),
                 "[LayerElement] Bad number of elements in array (UVIndex)");
    // The wrong count does not stop the value check, whose message comes second. That is why the
    // table expects code 4 for "UVIndexShort" and not 3.
    EXPECT_STREQ(Status().HistoryAt(Status().HistoryCount() - 1),
                 "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access");
}

TEST_F(FbxLegacyLayerChecksTest, UnsupportedUserDataColumnSkipsOnlyThatElement) {
    OpenObjects("geometry6_6100.fbx");
    FbxMesh* mesh = ReadMeshWith("UserDataString", ReadLegacyMeshV6);
    ASSERT_NE(mesh, nullptr);
    // Unlike the broken elements of the table, which are emptied but stay, an unsupported column
    // leaves no element on the layer at all.
    EXPECT_EQ(mesh->LayerAt(0)->GetUserDataChannel(), nullptr);
    // The normals after it are read.
    ASSERT_NE(mesh->LayerAt(0)->GetNormalChannel(), nullptr);
}

}  // namespace
}  // namespace vuvuvu::testing
