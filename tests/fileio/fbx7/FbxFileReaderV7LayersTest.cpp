/*
 * Reads meshes with layer elements through the version 7 reader and checks which channels end up
 * on each layer and what their arrays hold. A test names a fixture and an object id, ReadMesh
 * opens the file and reads its objects, and the static helpers flatten a channel's arrays into
 * plain vectors that can be compared in one line. Apart from the test of a switched-off kind, the
 * tests repeat their checks for each entry of kSceneForms, so the same expectations hold however
 * the scene is stored. Faulty elements show up in the reader's status and in the channel's
 * contents, while the mesh itself is still returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxReaderV7TestSupport.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxMesh.h"

namespace vuvuvu::fbx7_layers_test {

using testing::kSceneForms;

class FbxGeometryLayersReadTest : public testing::FbxReaderV7Test {
protected:
    // Returns null when the section does not open, when ReadObjects returns false, when the id is
    // unknown or when the object is not a mesh, so callers assert on the result before using it.
    // Renew comes first because the tests call this in loops, with a different file each time. The
    // IsA check has to precede the static_cast.
    FbxMesh* ReadMesh(const std::string& fixture, int64_t id) {
        Renew();
        if (!OpenSection(fixture) || !ReadObjects()) return nullptr;
        FbxObject* object = mReader->FindObjectById(id);
        return object && object->IsA(FbxMesh::ClassId) ? static_cast<FbxMesh*>(object) : nullptr;
    }

    // Lays the direct array out as four doubles per item, in stored order: six normals give 24
    // numbers. The index array is not applied, so an indexed channel shows its distinct values and
    // not one per polygon corner.
    static std::vector<double> Vec4s(FbxLayerChannel* element) {
        std::vector<double> out;
        FbxLayerChannelArray& direct = element->GetDirectArray();
        for (int32_t i = 0; i < direct.GetCount(); ++i) {
            FbxVec4 v;
            direct.GetAt(i, v);
            out.insert(out.end(), {v[0], v[1], v[2], v[3]});
        }
        return out;
    }
    // Works as Vec4s does, with two doubles per item: four UVs give eight numbers.
    static std::vector<double> Vec2s(FbxLayerChannel* element) {
        std::vector<double> out;
        FbxLayerChannelArray& direct = element->GetDirectArray();
        for (int32_t i = 0; i < direct.GetCount(); ++i) {
            FbxVec2d v;
            direct.GetAt(i, v);
            out.insert(out.end(), {v[0], v[1]});
        }
        return out;
    }
    // T has to suit what the array stores, since GetAt fills an item of exactly that type. The
    // item is value-initialised on each round, so no value from the round before can carry over.
    template <typename T>
    static std::vector<T> Items(FbxLayerChannelArray& array) {
        std::vector<T> out;
        for (int32_t i = 0; i < array.GetCount(); ++i) {
            T item{};
            array.GetAt(i, item);
            out.push_back(item);
        }
        return out;
    }
};

TEST_F(FbxGeometryLayersReadTest, NormalsUVsAndMaterialsReadAlikeInEveryForm) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxMesh* mesh = ReadMesh(std::string("layers7") + form, 400);
        ASSERT_NE(mesh, nullptr);
        // Layers 0 and 1, and one more for the record numbered past the count.
        ASSERT_EQ(mesh->LayerCount(), 3);
        // The reference is taken only after the layer count was asserted; the later uses of layers
        // 1 and 2 rely on that same assertion.
        FbxGeometryLayer& layer = *mesh->LayerAt(0);

        FbxLayerChannelNormal* normals = layer.GetNormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
        std::vector<double> expected;
        // One normal for each of the six polygon corners, all (0, 0, 1) with 0.5 as the fourth
        // component. The 0.5 shows that the separately stored W values were joined to the normals.
        for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {0.0, 0.0, 1.0, 0.5});
        EXPECT_EQ(Vec4s(normals), expected);

        FbxLayerChannelUV* uv = layer.GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(uv, nullptr);
        // Both lookups must give the same object: the diffuse UV set is the one that the general
        // eUV kind answers with.
        EXPECT_EQ(layer.GetChannel(FbxLayerKind::eUV), uv);
        EXPECT_STREQ(uv->GetName().Text(), "map1");
        EXPECT_EQ(uv->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
        // Four distinct UVs serve six corners through the index array. The fifth corner, for
        // example, has index 3 and so takes the last pair, (0, 1), while corners three and four
        // share index 2, the pair (1, 1).
        EXPECT_EQ(Vec2s(uv), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));
        EXPECT_EQ(Items<int32_t>(uv->GetIndexArray()), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));

        FbxLayerChannelMaterial* materials = layer.GetMaterialChannel();
        ASSERT_NE(materials, nullptr);
        EXPECT_EQ(materials->GetMappingMode(), FbxLayerMappingMode::eByPolygon);
        // By-polygon mapping needs one index per polygon, so two entries cover a mesh of two
        // polygons.
        EXPECT_EQ(Items<int32_t>(materials->GetIndexArray()), (std::vector<int32_t>{0, 1}));

        // Version 101 smoothing is stored as bytes.
        ASSERT_NE(layer.GetSmoothingChannel(), nullptr);
        EXPECT_EQ(Items<int32_t>(layer.GetSmoothingChannel()->GetDirectArray()),
                  (std::vector<int32_t>{0, 1}));

        // The shorter column grows to the last column's length, with zeros.
        FbxLayerChannelUserData* userData = layer.GetUserDataChannel();
        ASSERT_NE(userData, nullptr);
        EXPECT_EQ(userData->GetId(), 7);
        // The count is asserted, not merely expected, because the pointers to columns 0 and 1 are
        // dereferenced below.
        ASSERT_EQ(userData->GetColumnCount(), 2);
        EXPECT_STREQ(userData->GetColumnName(0), "weight");
        EXPECT_EQ(Items<float>(*userData->GetColumnArray(0)), (std::vector<float>{1, 2, 0, 0}));
        EXPECT_EQ(Items<int32_t>(*userData->GetColumnArray(1)), (std::vector<int32_t>{5, 6, 7, 8}));

        // A UV set of another texture kind, "Index" reference with its index record,
        // and a texture element made for TypedIndex 0; normal 1 does not exist.
        FbxGeometryLayer& second = *mesh->LayerAt(1);
        FbxLayerChannelUV* factorUV = second.GetUVSetOfType(15);
        ASSERT_NE(factorUV, nullptr);
        EXPECT_EQ(factorUV->GetReferenceMode(), FbxLayerReferenceMode::eIndex);
        EXPECT_EQ(Vec2s(factorUV), (std::vector<double>{0.25, 0.75}));
        // The parentheses matter: they build six zeros, one per corner, where braces would build
        // the two values 6 and 0. Every corner therefore takes the single UV (0.25, 0.75).
        EXPECT_EQ(Items<int32_t>(factorUV->GetIndexArray()), (std::vector<int32_t>(6, 0)));
        // Unlike on layer 0, the general eUV kind finds nothing here, because this layer's only UV
        // set belongs to a different texture kind.
        EXPECT_EQ(second.GetChannel(FbxLayerKind::eUV), nullptr);
        FbxLayerChannelTexture* texture = second.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetMappingMode(), FbxLayerMappingMode::eAllSame);
        EXPECT_EQ(second.GetNormalChannel(), nullptr);
        EXPECT_EQ(mesh->LayerAt(2)->GetNormalChannel(), nullptr);
        // A layer record that names a normal element which does not exist is passed over without
        // raising an error, so the status is still success at the end.
        EXPECT_EQ(Status().Code(), eFbxSuccess) << Status().Message().Text();
    }
}

TEST_F(FbxGeometryLayersReadTest, LayerRecordsPlaceOnlyWhatExists) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxMesh* mesh = ReadMesh(std::string("layers7") + form, 401);
        ASSERT_NE(mesh, nullptr);
        FbxGeometryLayer& layer = *mesh->LayerAt(0);
        // No material element: TypedIndex 0 makes an all-same, direct one.
        FbxLayerChannelMaterial* material = layer.GetMaterialChannel();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->GetMappingMode(), FbxLayerMappingMode::eAllSame);
        EXPECT_EQ(material->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        // The user-data element with a text column was dropped: index 0 is the next one.
        FbxLayerChannelUserData* userData = layer.GetUserDataChannel();
        ASSERT_NE(userData, nullptr);
        EXPECT_EQ(userData->GetId(), 2);
        // The first column of the surviving element is read as bool, so its four values are
        // compared as truth values and not as numbers.
        EXPECT_EQ(Items<bool>(*userData->GetColumnArray(0)), (std::vector<bool>{true, false, true, true}));
        ASSERT_NE(layer.GetTextureChannelOfType(FbxLayerKind::eDiffuseTexture), nullptr);
        ASSERT_NE(layer.GetTextureChannelOfType(24), nullptr);  // bump
        FbxLayerChannelUV* uv = layer.GetUVSetOfType(FbxLayerKind::eDiffuseTexture);
        ASSERT_NE(uv, nullptr);
        EXPECT_EQ(Vec2s(uv), (std::vector<double>{0, 0, 1, 0, 1, 1, 0, 1}));
        EXPECT_EQ(layer.GetUVSetOfType(16), nullptr);  // no emissive UV set was read
        ASSERT_NE(layer.GetSmoothingChannel(), nullptr);
        EXPECT_EQ(Items<int32_t>(layer.GetSmoothingChannel()->GetDirectArray()),
                  (std::vector<int32_t>{3, 0}));
    }
}

TEST_F(FbxGeometryLayersReadTest, AKindSwitchedOffIsNotRead) {
    Renew();
    // The option is set after Renew and before the file is opened. ReadMesh is not used here,
    // because its own Renew would fall between setting the option and reading.
    ASSERT_TRUE(mSettings->SetBoolOption("Import|AdvOptGrp|FileFormat|Fbx|LayerElementNormal", false));
    ASSERT_TRUE(OpenSection("layers7_7400.fbx"));
    ASSERT_TRUE(ReadObjects());
    FbxObject* object = mReader->FindObjectById(400);
    ASSERT_NE(object, nullptr);
    FbxGeometryLayer& layer = *static_cast<FbxMesh*>(object)->LayerAt(0);
    EXPECT_EQ(layer.GetNormalChannel(), nullptr);
    // The switch covers one kind only: the UV set of the same layer must still be read.
    EXPECT_NE(layer.GetUVSetOfType(FbxLayerKind::eDiffuseTexture), nullptr);
}

// One faulty fixture, named without its form ending, with the status code and the exact message
// that reading it must leave.
struct LayerFaultCase {
    const char* fixture;
    int32_t code;
    const char* message;
};

// A wrong number of values gives eFbxInvalidParameter, and an index outside the direct array gives
// eFbxIndexOutOfRange. The missing materials are the exception: they use the "Bad value" wording
// with the invalid-parameter code. Both crease kinds report the same array name, "Crease", so only
// the fixture tells them apart.
constexpr LayerFaultCase kLayerFaults[] = {
    // The normals are emptied first, so their five W values no longer fit.
    {"layercount_normals7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (NormalsW)"},
    {"layercount_binormals7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Binormals)"},
    {"layercount_tangents7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Tangents)"},
    {"layercount_uv7", eFbxInvalidParameter, "[LayerElement] Bad number of elements in array (UV)"},
    {"layercount_colors7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (VertexColor)"},
    {"layercount_smoothing7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Smoothing)"},
    {"layercount_vertexcrease7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Crease)"},
    {"layercount_edgecrease7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Crease)"},
    {"layercount_hole7", eFbxInvalidParameter, "[LayerElement] Bad number of elements in array (Hole)"},
    {"layercount_visibility7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (Visibility)"},
    {"layercount_userdata7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (UserData)"},
    {"layershort_normalsw7", eFbxInvalidParameter,
     "[LayerElement] Bad number of elements in array (NormalsW)"},
    {"layernomaterials7", eFbxInvalidParameter,
     "[LayerElement] Bad value in array (Materials) would cause an out of bounds access"},
    {"layerindex_normals7", eFbxIndexOutOfRange,
     "[LayerElement] Bad value in array (NormalsIndex) would cause an out of bounds access"},
    {"layerindex_uv7", eFbxIndexOutOfRange,
     "[LayerElement] Bad value in array (UVIndex) would cause an out of bounds access"},
    {"layerindex_colors7", eFbxIndexOutOfRange,
     "[LayerElement] Bad value in array (VertexColorsIndex) would cause an out of bounds access"},
};

TEST_F(FbxGeometryLayersReadTest, FaultyElementsAreReportedAndEmptied) {
    for (const LayerFaultCase& fault : kLayerFaults) {
        for (const char* form : kSceneForms) {
            SCOPED_TRACE(std::string(fault.fixture) + form);
            FbxMesh* mesh = ReadMesh(std::string(fault.fixture) + form, 500);
            // The mesh stays, whatever its elements hold.
            ASSERT_NE(mesh, nullptr);
            // ReadMesh gave a mesh, so ReadObjects returned true in spite of the fault. The error
            // can be seen in the status alone, and a caller that looks only at the return value
            // would miss it.
            EXPECT_EQ(Status().Code(), fault.code);
            EXPECT_STREQ(Status().Message().Text(), fault.message);
            FbxLayerChannel* element = nullptr;
            // Takes the first channel found on layer 0, since each fixture carries a different
            // kind. Testing element in the condition stops the loop before a later kind could
            // overwrite it with null.
            for (int32_t kind = FbxLayerKind::eNormal; kind <= FbxLayerKind::eVisibility && !element; ++kind)
                element = mesh->LayerAt(0)->GetChannel(kind);
            if (!element) continue;  // the layer places normals, UVs and materials only
            // A std::string makes the comparisons below go by text; comparing the const char
            // pointers would compare addresses.
            const std::string name = fault.fixture;
            if (name == "layernomaterials7") {
                EXPECT_EQ(element->GetMappingMode(), FbxLayerMappingMode::eAllSame);
                EXPECT_EQ(element->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
                // Here the element is not emptied but reset to one entry of -1, which under
                // eAllSame stands for the whole mesh.
                EXPECT_EQ(Items<int32_t>(element->GetIndexArray()), (std::vector<int32_t>{-1}));
            } else if (name == "layershort_normalsw7") {
                // Only the first two fourth components come from the file.
                EXPECT_EQ(Vec4s(element),
                          (std::vector<double>{0, 1, 0, 0.5, 0, 1, 0, 0.25, 0, 1, 0, 1, 0, 1, 0, 1}));
            } else {
                // Both arrays go, even when only one was at fault. Clearing just the direct values
                // would leave indices pointing at nothing.
                EXPECT_EQ(element->GetDirectArray().GetCount(), 0);
                EXPECT_EQ(element->GetIndexArray().GetCount(), 0);
            }
        }
    }
}

TEST_F(FbxGeometryLayersReadTest, PolygonGroupsByIndexSurviveAStrictRead) {
    for (const char* form : kSceneForms) {
        SCOPED_TRACE(form);
        FbxMesh* mesh = ReadMesh(std::string("layergroups7") + form, 500);
        ASSERT_NE(mesh, nullptr);
        // No error may be raised for these groups, in contrast to the index faults in the table
        // above.
        EXPECT_EQ(Status().Code(), 0) << Status().MessageText();
        FbxLayerChannel* groups = mesh->LayerAt(0)->GetChannel(FbxLayerKind::ePolygonGroup);
        ASSERT_NE(groups, nullptr);
        // The values 4 and 9 must come through exactly as stored. For normals, UVs and colours a
        // bad index empties the element, so this kind has to stay out of that check.
        EXPECT_EQ(Items<int32_t>(groups->GetIndexArray()), (std::vector<int32_t>{4, 9}));
    }
}

}  // namespace vuvuvu::fbx7_layers_test
