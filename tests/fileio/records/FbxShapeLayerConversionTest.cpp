// Shape layer elements rebuilt in their base mesh's layout, with indices from a file
// that may point anywhere.

#include <gtest/gtest.h>

#include "vuvuvu/fileio/records/internal/FbxShapeLayerConversion.h"
#include "vuvuvu/geometry/FbxGeometryLayer.h"
#include "vuvuvu/geometry/FbxLayerChannel.h"
#include "vuvuvu/geometry/FbxMesh.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectManager.h"
#include "vuvuvu/scenegraph/internal/FbxAttributeDeclare.h"

namespace vuvuvu::fbx7_shape_layers_test {

// Holds a base mesh and a shape without polygons or control points: the tests give the conversion
// only layer elements, so the number of positions comes from their arrays.
class FbxShapeLayerConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        mManager = FbxObjectManager::Create();
        mMesh = FbxMesh::Create(mManager, "mesh");
        mShape = FbxShape::Create(mManager, "shape");
    }
    void TearDown() override { mManager->Destroy(); }

    // An element of the kind on layer 0 of the container, its values and indices set.
    template <typename T>
    FbxLayerChannel* Element(FbxLayerContainer& container, int32_t kind, FbxLayerReferenceMode reference,
                             std::initializer_list<T> values, std::initializer_list<int32_t> indices) {
        // A layer is appended only to an empty container, so further elements would share layer 0.
        if (container.LayerCount() == 0) container.AppendLayer();
        FbxLayerChannel* element = container.LayerAt(0)->CreateChannel(kind);
        element->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        element->SetReferenceMode(reference);
        // T has to match the item type of the kind; the tests pair 1 with FbxVec4, 6 with FbxVec2d
        // and 7 with FbxRgba.
        for (const T& value : values) element->GetDirectArray().Add(&value);
        for (int32_t index : indices) element->GetIndexArray().Add(&index);
        return element;
    }

    FbxObjectManager* mManager = nullptr;
    FbxMesh* mMesh = nullptr;
    FbxShape* mShape = nullptr;
};

constexpr auto kToDirect = FbxLayerReferenceMode::eIndexToDirect;
constexpr auto kDirect = FbxLayerReferenceMode::eDirect;

TEST_F(FbxShapeLayerConversionTest, RelativeNormalsAddToTheMeshAndMissingOnesKeepIt) {
    Element<FbxVec4>(*mMesh, 1, kDirect, {FbxVec4(1, 0, 0, 0), FbxVec4(0, 1, 0, 0), FbxVec4(0, 0, 1, 0)}, {});
    // Position 1 missing (-1), position 2 out of the shape's values.
    FbxLayerChannel* s = Element<FbxVec4>(*mShape, 1, kToDirect, {FbxVec4(0.5, 0, 0, 0)}, {0, -1, 7});
    ConvertShapeLayerElement<FbxVec4>(1, *mMesh, *mShape, false);
    // The element is rebuilt in place, so s stays usable: one value behind three indices becomes
    // three direct values, one for each mesh normal.
    ASSERT_EQ(s->GetDirectArray().GetCount(), 3);
    EXPECT_EQ(s->GetReferenceMode(), kDirect);
    FbxVec4 value;
    s->GetDirectArray().GetAt(0, value);
    // Mesh 1 plus shape 0.5. The two positions without a usable shape value keep the mesh normals
    // (0, 1, 0) and (0, 0, 1).
    EXPECT_EQ(value[0], 1.5);
    s->GetDirectArray().GetAt(1, value);
    EXPECT_EQ(value[1], 1.0);
    s->GetDirectArray().GetAt(2, value);
    EXPECT_EQ(value[2], 1.0);
}

TEST_F(FbxShapeLayerConversionTest, ColoursClampAndMissingOnesAreZero) {
    Element<FbxRgba>(*mMesh, 7, kToDirect, {FbxRgba(0.8, 0.5, 0.5, 1.0)}, {0, 0, 5});
    FbxLayerChannel* s = Element<FbxRgba>(*mShape, 7, kToDirect, {FbxRgba(0.5, 0.75, 0.25, 0.0)}, {0, -1, 0});
    // Here the last argument is true: a missing side gives zero instead of the mesh value, and an
    // index array is kept.
    ConvertShapeLayerElement<FbxRgba>(7, *mMesh, *mShape, true);
    ASSERT_EQ(s->GetDirectArray().GetCount(), 3);
    FbxRgba colour;
    s->GetDirectArray().GetAt(0, colour);
    // Red is 0.8 + 0.5 = 1.3 and green 0.5 + 0.75 = 1.25, both cut to 1. Blue is 0.5 + 0.25 = 0.75
    // and stays below the limit.
    EXPECT_EQ(colour.Red(), 1.0);
    EXPECT_EQ(colour.Green(), 1.0);
    EXPECT_EQ(colour.Blue(), 0.75);
    s->GetDirectArray().GetAt(1, colour);
    // Index -1 in the shape zeroes the whole colour, even though the mesh alpha at this position
    // is 1.
    EXPECT_EQ(colour.Alpha(), 0.0);
    // The mesh's own index 5 points past its one colour: a missing delta, not a read.
    s->GetDirectArray().GetAt(2, colour);
    EXPECT_EQ(colour.Red(), 0.0);
    ASSERT_EQ(s->GetIndexArray().GetCount(), 3);
    // Starts at a value that cannot pass, so the 2 must come from the array. The rebuilt indices
    // count up with the positions, where the shape's own third index was 0.
    int32_t index = -1;
    s->GetIndexArray().GetAt(2, index);
    EXPECT_EQ(index, 2);
}

TEST_F(FbxShapeLayerConversionTest, AbsoluteUVsTakeTheShapeValuesAndMismatchedCountsAreLeft) {
    // Both properties are set before the conversion, and the assert confirms that together they
    // make the shape absolute.
    FbxStoreBool(mShape->LegacyStyle, false);
    FbxStoreBool(mShape->AbsoluteMode, true);
    ASSERT_TRUE(mShape->IsAbsoluteMode());
    Element<FbxVec2d>(*mMesh, 6, kDirect, {FbxVec2d(1, 1), FbxVec2d(2, 2)}, {});
    FbxLayerChannel* s = Element<FbxVec2d>(*mShape, 6, kToDirect, {FbxVec2d(9, 8)}, {0, -1});
    ConvertShapeLayerElement<FbxVec2d>(6, *mMesh, *mShape, false);
    FbxVec2d uv;
    s->GetDirectArray().GetAt(0, uv);
    // A relative shape would give 1 + 9 = 10 here.
    EXPECT_EQ(uv[0], 9.0);
    s->GetDirectArray().GetAt(1, uv);
    // Index -1 falls back to the mesh's (2, 2) in absolute mode as well. uv still held 9 from the
    // read before, so 2 is really read.
    EXPECT_EQ(uv[0], 2.0);

    FbxShape* other = FbxShape::Create(mManager, "other");
    // Three indices against the mesh's two UVs: the positions cannot be paired, so the element
    // keeps its mode and its indices.
    FbxLayerChannel* left = Element<FbxVec2d>(*other, 6, kToDirect, {FbxVec2d(9, 8)}, {0, 0, 0});
    ConvertShapeLayerElement<FbxVec2d>(6, *mMesh, *other, false);
    EXPECT_EQ(left->GetReferenceMode(), kToDirect);
    EXPECT_EQ(left->GetIndexArray().GetCount(), 3);
}

TEST_F(FbxShapeLayerConversionTest, ResizeZeroedKeepsTheCount) {
    FbxDynArray<int32_t> array;
    array.Append(7);
    EXPECT_FALSE(FbxIntArrayResizeZeroed(array, -1));
    // Only the capacity grows. Slot 9 lies past the count of 1 but inside the reserved room, and
    // it must read as zero while the existing 7 survives.
    ASSERT_TRUE(FbxIntArrayResizeZeroed(array, 10));
    EXPECT_EQ(array.Count(), 1);
    EXPECT_GE(array.Capacity(), 10);
    EXPECT_EQ(array.Data()[9], 0);
    EXPECT_EQ(array[0], 7);
}

}  // namespace vuvuvu::fbx7_shape_layers_test
