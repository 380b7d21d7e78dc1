/*
 * Exercises FbxGeometryBase from two sides: its control points and layer channels in memory, and
 * the byte stream that carries them out and back. The first fixture supplies readers that turn a
 * failed array access into a visible wrong value, and the second builds on it with one richly
 * filled geometry, a writer and a matching checker. In the stream tests data runs from Filled
 * through Written into a byte string, which is read back whole, cut short or altered. Offsets into
 * that string are spelled as sums of field sizes, so a change to the stream layout or to what
 * Filled puts first must be carried into those sums.
 */
#include "vuvuvu/geometry/FbxGeometryBase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FbxContentStreamSupport.h"
#include "FbxGeometryTestSupport.h"
#include "vuvuvu/base/files/FbxTmpFilePeripheral.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxTexture.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"

namespace vuvuvu {
namespace {

// Geometries are created through the fixture's manager and mostly left to it; tests that make one
// per loop pass destroy it themselves, so objects do not pile up.
class GeometryBaseTest : public GeometryTest {
protected:
    // The default name serves tests with a single geometry; those with several pass names to tell
    // them apart.
    FbxGeometryBase* Geometry(const char* name = "geometry") {
        return FbxGeometryBase::Create(mManager, name);
    }

    // Reads one four-component item from the direct array.
    static FbxVec4 DirectVec4(FbxLayerChannel& channel, int32_t index) {
        // The -1 fill makes a read that writes nothing come back as (-1, -1, -1, -1), which cannot
        // pass for the default vector many tests expect.
        double item[4] = {-1, -1, -1, -1};
        channel.GetDirectArray().GetAt(index, item, sizeof item);
        return FbxVec4(item[0], item[1], item[2], item[3]);
    }
    // A failed read gives -1, which is never a valid position in the direct array, so a missing
    // entry cannot be mistaken for a reference to item 0.
    static int32_t IndexAt(FbxLayerChannel& channel, int32_t index) {
        int32_t item = -1;
        return channel.GetIndexArray().GetAt(index, item) ? item : -1;
    }
    // Compares all four components exactly, W included. That suits values that are stored and read
    // back without arithmetic; computed values would need a tolerance.
    static bool Same(const FbxVec4& a, const FbxVec4& b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    }
};

TEST_F(GeometryBaseTest, StartsWithoutPointsAndWithItsDisplayProperties) {
    FbxGeometryBase* geometry = Geometry();
    EXPECT_EQ(geometry->ControlPointCount(), 0);
    EXPECT_EQ(geometry->ControlPointData(), nullptr);
    EXPECT_EQ(geometry->GetAttributeType(), FbxNodeAttribute::eUnknown);
    // The whole list is compared, so a property that is added, renamed or moved to another place
    // fails here.
    const std::vector<std::string> expected = {
        "Color", "BBoxMin", "BBoxMax", "Primary Visibility", "Casts Shadows", "Receive Shadows"};
    EXPECT_EQ(PropertyNames(*geometry), expected);
    for (const char* name : {"Primary Visibility", "Casts Shadows", "Receive Shadows"}) {
        // Starting from false means a true result has to come from the property and not from the
        // initial value.
        bool value = false;
        EXPECT_TRUE(Property(*geometry, name).GetValueTyped(&value, FbxValueType::Bool));
        EXPECT_TRUE(value) << name;
    }
    for (const char* name : {"BBoxMin", "BBoxMax"}) {
        // The ones sum to 3, so a read that leaves the buffer alone fails the zero check below.
        double value[3] = {1, 1, 1};
        EXPECT_TRUE(Property(*geometry, name).GetValueTyped(value, FbxValueType::Vector));
        EXPECT_EQ(value[0] + value[1] + value[2], 0.0) << name;
    }
    EXPECT_STREQ(geometry->GetNamePrefix().Text(), "Geometry::");
    EXPECT_TRUE(geometry->RuntimeClassInherits(FbxLayerContainer::ClassId));
}

TEST_F(GeometryBaseTest, ControlPointsGrowShrinkAndAnswerZeroOutside) {
    FbxGeometryBase* geometry = Geometry();
    // Writing at index 5 of an empty geometry grows it to six points: 0 to 4 take the default
    // value and 5 holds the new one.
    geometry->PutControlPoint(FbxVec4(1, 2, 3, 4), 5);
    ASSERT_EQ(geometry->ControlPointCount(), 6);
    for (int32_t i = 0; i < 5; ++i) EXPECT_TRUE(Same(geometry->ControlPointAt(i), FbxVec4())) << i;
    EXPECT_TRUE(Same(geometry->ControlPointAt(5), FbxVec4(1, 2, 3, 4)));
    // Reading just past the end or at a negative index gives a default point and must not grow the
    // array.
    EXPECT_TRUE(Same(geometry->ControlPointAt(6), FbxVec4()));
    EXPECT_TRUE(Same(geometry->ControlPointAt(-1), FbxVec4()));
    // A negative index makes the write a no-op, unlike an index past the end, which grows the
    // array.
    geometry->PutControlPoint(FbxVec4(9, 9, 9, 9), -1);
    EXPECT_EQ(geometry->ControlPointCount(), 6);

    // A refused size returns false and leaves the existing points alone.
    EXPECT_FALSE(geometry->ResizeControlPoints(-1));
    EXPECT_EQ(geometry->ControlPointCount(), 6);
    // Shrinking and growing again brings back zeros, not the points cut off.
    EXPECT_TRUE(geometry->ResizeControlPoints(2));
    EXPECT_TRUE(geometry->ResizeControlPoints(6));
    EXPECT_TRUE(Same(geometry->ControlPointAt(5), FbxVec4()));
    // Size zero is accepted and leaves no buffer behind: the data pointer is null again, as in a
    // new geometry.
    EXPECT_TRUE(geometry->ResizeControlPoints(0));
    EXPECT_EQ(geometry->ControlPointData(), nullptr);

    geometry->PutControlPoint(FbxVec4(1, 1, 1, 1), 0);
    // Unlike a resize, a reset keeps nothing: the point just written at index 0 comes back as the
    // default.
    geometry->ResetControlPoints(3);
    ASSERT_EQ(geometry->ControlPointCount(), 3);
    EXPECT_TRUE(Same(geometry->ControlPointAt(0), FbxVec4()));
    // The footprint is a fixed 240 bytes plus 32 per point, four doubles each, so three points
    // give 336. A change to the size of the class changes the 240.
    EXPECT_EQ(geometry->MemoryFootprint(), 240 + 3 * 32);
}

// The readers' resize: exact, the points kept; what is past the old count is the
// caller's to write.
TEST_F(GeometryBaseTest, UnfilledControlPointResizeIsExactAndKeepsThePoints) {
    FbxGeometryBase* geometry = Geometry();
    geometry->PutControlPoint(FbxVec4(1, 2, 3, 4), 0);
    geometry->PutControlPoint(FbxVec4(5, 6, 7, 8), 1);
    // From two points the sizes go up to 4, back to 2 and up to 9, so both growing and shrinking
    // are covered, and the first two points must survive each step.
    for (int32_t n : {4, 2, 9}) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(geometry->ResizeControlPointsUnfilled(n));
        ASSERT_EQ(geometry->ControlPointCount(), n);
        EXPECT_TRUE(Same(geometry->ControlPointAt(0), FbxVec4(1, 2, 3, 4)));
        EXPECT_TRUE(Same(geometry->ControlPointAt(1), FbxVec4(5, 6, 7, 8)));
        // The entries from 2 on have no promised value after this resize, so they are written
        // before anything could read them.
        for (int32_t i = 2; i < n; ++i) geometry->ControlPointData()[i] = FbxVec4(i, i, i, i);
    }
    // Nine points give 240 + 288 = 528 bytes. Spare capacity kept from the earlier resizes would
    // show up here.
    EXPECT_EQ(geometry->MemoryFootprint(), 240 + 9 * 32);
    EXPECT_FALSE(geometry->ResizeControlPointsUnfilled(-1));
    EXPECT_EQ(geometry->ControlPointCount(), 9);
    EXPECT_TRUE(geometry->ResizeControlPointsUnfilled(0));
    EXPECT_EQ(geometry->ControlPointData(), nullptr);
}

TEST_F(GeometryBaseTest, NormalsGoToLayerZeroByReferenceMode) {
    FbxGeometryBase* geometry = Geometry();
    // Without layers neither the point nor the normal is stored.
    geometry->PutControlPointAndNormal(FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 0), 0, false);
    EXPECT_EQ(geometry->ControlPointCount(), 0);
    geometry->PutControlPointNormal(FbxVec4(0, 1, 0, 0), 0, false);
    EXPECT_EQ(geometry->LayerCount(), 0);

    geometry->AppendLayer();
    // With a layer in place the same call stores the point, and index 1 grows the points to two.
    geometry->PutControlPointAndNormal(FbxVec4(1, 0, 0, 1), FbxVec4(0, 1, 0, 0), 1, false);
    EXPECT_EQ(geometry->ControlPointCount(), 2);
    // This is the channel the later PutControlPointNormal calls write to, so its arrays can be
    // inspected directly.
    FbxLayerChannel* normals = geometry->LayerAt(0)->CreateChannel(FbxLayerKind::eNormal, false);

    const FbxVec4 up(0, 1, 0, 0);
    // In this first part the index addresses the direct array itself: a normal at 3 stretches it
    // to four items, and the skipped ones hold the default.
    geometry->PutControlPointNormal(up, 3, true);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), 4);
    EXPECT_TRUE(Same(DirectVec4(*normals, 3), up));
    EXPECT_TRUE(Same(DirectVec4(*normals, 0), FbxVec4()));

    normals->Clear();
    // From here the normal lands in the direct array and the control point index picks an entry of
    // the index array that refers to it. The clear above removes the four items of the direct case
    // so the counts start from nothing.
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    geometry->PutControlPointNormal(up, 3, true);
    // With true as the last argument an equal normal is looked up and shared, so the second call
    // adds no item. The index array still grows to four entries, and the skipped ones refer to
    // item 0.
    geometry->PutControlPointNormal(up, 3, true);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 1);
    ASSERT_EQ(normals->GetIndexArray().GetCount(), 4);
    EXPECT_EQ(IndexAt(*normals, 3), 0);
    EXPECT_EQ(IndexAt(*normals, 0), 0);
    // With false the normal is appended even though an equal one exists: the direct array goes
    // from one item to two and entry 1 refers to the new item 1.
    geometry->PutControlPointNormal(up, 1, false);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(IndexAt(*normals, 1), 1);
    // A negative index has to be turned away before anything is appended, or the direct array
    // would gain an item that no index entry refers to.
    geometry->PutControlPointNormal(up, -1, false);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 2);
}

TEST_F(GeometryBaseTest, InitNormalChannelMapsByCountOrByCorner) {
    // One call to InitNormalChannel on a geometry of eight points: the count and layout passed in,
    // then the mapping mode and number of items that must result.
    struct Row {
        int32_t count;
        FbxNormalLayout layout;
        FbxLayerMappingMode mapping;
        int32_t items;
    };
    // With eByCount, a count that is zero, negative or equal to the eight points means one normal
    // per control point; another count, such as 36, means one per polygon corner. With
    // eByPolygonVertex the count is taken as it is, so 0 gives an empty array instead of eight
    // items.
    const Row rows[] = {
        {0, FbxNormalLayout::eByCount, FbxLayerMappingMode::eByControlPoint, 8},
        {-3, FbxNormalLayout::eByCount, FbxLayerMappingMode::eByControlPoint, 8},
        {8, FbxNormalLayout::eByCount, FbxLayerMappingMode::eByControlPoint, 8},
        {36, FbxNormalLayout::eByCount, FbxLayerMappingMode::eByPolygonVertex, 36},
        // Eight corners over eight points are still corners.
        {8, FbxNormalLayout::eByPolygonVertex, FbxLayerMappingMode::eByPolygonVertex, 8},
        {36, FbxNormalLayout::eByPolygonVertex, FbxLayerMappingMode::eByPolygonVertex, 36},
        {0, FbxNormalLayout::eByPolygonVertex, FbxLayerMappingMode::eByPolygonVertex, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        SCOPED_TRACE(static_cast<int>(row.layout));
        FbxGeometryBase* geometry = Geometry();
        // The points must be there before the channel is set up, because eByCount compares its
        // argument with the number of points.
        geometry->ResetControlPoints(8);
        geometry->InitNormalChannel(row.count, false, row.layout);
        ASSERT_EQ(geometry->LayerCount(), 1);
        FbxLayerChannelNormal* normals = geometry->NormalChannelAt(0);
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName().Text(), "");
        EXPECT_EQ(normals->GetMappingMode(), row.mapping);
        EXPECT_EQ(normals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), row.items);
        if (row.items > 0) {
            // Looking at the last item shows that the array is filled with defaults up to its end.
            EXPECT_TRUE(Same(DirectVec4(*normals, row.items - 1), FbxVec4()));
        }
        FbxObject::Destroy(geometry);
    }

    // An indexed element becomes direct, its index array and old items gone.
    FbxGeometryBase* geometry = Geometry();
    geometry->ResetControlPoints(2);
    geometry->InitNormalChannel(0);
    FbxLayerChannelNormal* normals = geometry->NormalChannelAt(0);
    normals->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    // One index entry and one non-default item are planted so that the second InitNormalChannel
    // has something to remove.
    const int32_t zero = 0;
    normals->GetIndexArray().Add(&zero);
    const double item[4] = {1, 1, 1, 1};
    normals->GetDirectArray().SetAt(0, item);
    geometry->InitNormalChannel(0);
    // The existing channel object is reused, so a pointer a caller already holds to it stays good.
    EXPECT_EQ(geometry->NormalChannelAt(0), normals);
    EXPECT_EQ(normals->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
    EXPECT_EQ(normals->GetIndexArray().GetCount(), 0);
    EXPECT_TRUE(Same(DirectVec4(*normals, 0), FbxVec4()));

    // Tangents go to the layer asked for, or to one new layer past the last.
    geometry->InitTangentChannel(4, 0, "tangents");
    EXPECT_EQ(geometry->LayerCount(), 1);
    // Layer 7 is asked for while one layer exists: a single layer is added at index 1, not seven.
    // The count of 0 falls back to the two control points, hence two items below.
    geometry->InitBinormalChannel(0, 7, "binormals");
    ASSERT_EQ(geometry->LayerCount(), 2);
    FbxLayerChannelArray* array = nullptr;
    EXPECT_TRUE(geometry->TangentArrayOfLayer(&array, 0));
    EXPECT_EQ(array->GetCount(), 4);
    EXPECT_STREQ(geometry->TangentChannelAt(0)->GetName().Text(), "tangents");
    EXPECT_TRUE(geometry->BinormalArrayOfLayer(&array, 1));
    EXPECT_EQ(array->GetCount(), 2);
    // When the layer has no such channel, the call returns false and also sets the out pointer to
    // null, so the array of the previous call cannot be used by mistake.
    EXPECT_FALSE(geometry->BinormalArrayOfLayer(&array, 0));
    EXPECT_EQ(array, nullptr);
    EXPECT_TRUE(geometry->FirstNormalArray(&array));
    EXPECT_FALSE(geometry->FirstNormalArray(nullptr));
}

TEST_F(GeometryBaseTest, ElementQueriesWalkLayersInOrder) {
    FbxGeometryBase* geometry = Geometry();
    for (int i = 0; i < 3; ++i) geometry->AppendLayer();
    FbxGeometryLayer& first = *geometry->LayerAt(0);
    // Layer 1 is left empty on purpose: the walk has to step over it and go on to layer 2.
    FbxGeometryLayer& third = *geometry->LayerAt(2);
    // Kind 15 made before kind 14: the walk still takes 14 first within a layer.
    FbxLayerChannel* diffuseFactor = first.CreateChannel(15, true);
    diffuseFactor->SetName("factor");
    FbxLayerChannel* diffuse = first.CreateChannel(14, true);
    diffuse->SetName("map1");
    FbxLayerChannel* later = third.CreateChannel(FbxLayerKind::eUV, false);
    later->SetName("map1");
    FbxLayerChannel* colours = third.CreateChannel(FbxLayerKind::eVertexColor, false);
    FbxLayerChannel* hole = first.CreateChannel(FbxLayerKind::eHole, false);

    // Without a type the index runs over the UV channels of all layers, layer by layer: diffuse
    // and diffuseFactor from layer 0, then later from layer 2. Index 3 is past the last and gives
    // null.
    EXPECT_EQ(geometry->UVChannelAt(0), diffuse);
    EXPECT_EQ(geometry->UVChannelAt(1), diffuseFactor);
    EXPECT_EQ(geometry->UVChannelAt(2), later);
    EXPECT_EQ(geometry->UVChannelAt(3), nullptr);
    // With a type the index counts matches of that type alone. The channel made as eUV answers to
    // type 14 too, so it is match 1 after diffuse.
    EXPECT_EQ(geometry->UVChannelAt(1, 14), later);
    EXPECT_EQ(geometry->UVChannelAt(0, 15), diffuseFactor);
    EXPECT_EQ(geometry->UVChannelAt(0, 6), nullptr);
    EXPECT_EQ(geometry->UVChannelCount(), 3);
    EXPECT_EQ(geometry->UVChannelCount(14), 2);
    EXPECT_EQ(geometry->UVChannelCount(31), 0);
    // Two channels are named "map1"; the one met first in the walk wins. The match is
    // case-sensitive, and a null name finds nothing.
    EXPECT_EQ(geometry->FindUVSetByName("map1"), diffuse);
    EXPECT_EQ(geometry->FindUVSetByName("factor"), diffuseFactor);
    EXPECT_EQ(geometry->FindUVSetByName("Map1"), nullptr);
    EXPECT_EQ(geometry->FindUVSetByName(nullptr), nullptr);

    EXPECT_EQ(geometry->VertexColorChannelAt(0), colours);
    EXPECT_EQ(geometry->VertexColorChannelCount(), 1);
    EXPECT_EQ(geometry->HoleChannelAt(0), hole);
    EXPECT_EQ(geometry->HoleChannelAt(1), nullptr);
    EXPECT_EQ(geometry->NormalChannelCount(), 0);
    EXPECT_EQ(geometry->NormalChannelAt(0), nullptr);
}

TEST_F(GeometryBaseTest, CopyFromTakesPointsAndLayersOfTheSameClassOnly) {
    FbxGeometryBase* source = Geometry("source");
    source->PutControlPoint(FbxVec4(1, 2, 3, 1), 1);
    source->InitNormalChannel(0);
    FbxGeometryBase* copy = Geometry("copy");
    // The copy starts with five points, more than the source, so a copy that only overwrote the
    // first ones would leave a count of 5.
    copy->PutControlPoint(FbxVec4(7, 7, 7, 7), 4);
    copy->CopyFrom(*source);
    ASSERT_EQ(copy->ControlPointCount(), 2);
    EXPECT_TRUE(Same(copy->ControlPointAt(1), FbxVec4(1, 2, 3, 1)));
    ASSERT_NE(copy->NormalChannelAt(0), nullptr);
    // Layers are copied deeply: the channel is a new object with the same two items, so later
    // edits to one geometry leave the other alone.
    EXPECT_NE(copy->NormalChannelAt(0), source->NormalChannelAt(0));
    EXPECT_EQ(copy->NormalChannelAt(0)->GetDirectArray().GetCount(), 2);

    FbxLayerContainer* container = FbxLayerContainer::Create(mManager, "container");
    // A source of another class is ignored as a whole. Not even its empty set of layers is taken
    // over, so the copy keeps its points and its layer.
    copy->CopyFrom(*container);
    EXPECT_EQ(copy->ControlPointCount(), 2);
    EXPECT_EQ(copy->LayerCount(), 1);

    copy->ClearContent();
    EXPECT_EQ(copy->ControlPointCount(), 0);
    EXPECT_EQ(copy->LayerCount(), 0);
    // Clearing has to empty the container's registration list as well as its layers, or the old
    // channels would still be counted.
    EXPECT_EQ(copy->RegisteredCount(), 0);
}

// --- Content stream ---

class GeometryContentTest : public GeometryBaseTest {
protected:
    // Two points; layer 0 with normals, a UV set shared with kind 6, a diffuse
    // texture and user data; layer 1 with smoothing.
    FbxGeometryBase* Filled() {
        FbxGeometryBase* geometry = Geometry("filled");
        geometry->PutControlPoint(FbxVec4(1, 2, 3, 1), 0);
        geometry->PutControlPoint(FbxVec4(4, 5, 6, 1), 1);
        // A count of 0 sizes the normals by the control points, so both points must be in place
        // for item 1 to exist when it is set below.
        geometry->InitNormalChannel(0);
        FbxLayerChannelNormal* normals = geometry->NormalChannelAt(0);
        normals->SetName("normals");
        const double up[4] = {0, 1, 0, 0};
        normals->GetDirectArray().SetAt(1, up);
        FbxLayerChannel* uv = geometry->LayerAt(0)->CreateChannel(FbxLayerKind::eUV, false);
        uv->SetName("map1");
        uv->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
        uv->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
        const double st[2] = {0.5, 0.75};
        uv->GetDirectArray().Add(st);
        // Three corners refer to the same single item, which makes the index and direct counts
        // differ (3 and 1), so mixing up the two arrays would show.
        for (int32_t index : {0, 0, 0}) uv->GetIndexArray().Add(&index);
        // The texture is remembered for ExpectFilled. Each call to Filled replaces it, so
        // ExpectFilled matches the geometry filled last.
        geometry->AddTexture(mTexture = FbxTexture::Create(mManager, "wood"), 0, 14);
        FbxDynArray<FbxDataTypeRef> types;
        types.Append(FbxNumberDataType);
        types.Append(FbxKStringDataType);
        FbxDynArray<const char*> names;
        names.Append("weight");
        names.Append("label");
        FbxLayerChannelUserData* userData =
            FbxLayerChannelUserData::CreateUserData(geometry, "extra", 9, types, names);
        const double weight = 0.5;
        // Only the number column gets a value. The string column has no array to add to, as
        // ExpectFilled confirms with a null GetColumnArray(1).
        userData->GetColumnArray(0)->Add(&weight);
        geometry->LayerAt(0)->SetUserDataChannel(userData);
        geometry->AppendLayer();
        FbxLayerChannel* smoothing = geometry->LayerAt(1)->CreateChannel(FbxLayerKind::eSmoothing, false);
        const int32_t hard = 1;
        smoothing->GetDirectArray().Add(&hard);
        return geometry;
    }

    // A failed write is reported but does not stop the test; the bytes written up to then are
    // still returned.
    static std::string Written(const FbxGeometryBase& geometry) {
        BytesStream stream;
        EXPECT_TRUE(geometry.WriteContent(stream));
        return stream.bytes;
    }

    // A failing ASSERT leaves this helper but not the test that called it, so the caller's
    // following lines still run.
    void ExpectFilled(FbxGeometryBase& geometry) {
        ASSERT_EQ(geometry.ControlPointCount(), 2);
        EXPECT_TRUE(Same(geometry.ControlPointAt(1), FbxVec4(4, 5, 6, 1)));
        ASSERT_EQ(geometry.LayerCount(), 2);
        FbxGeometryLayer& layer = *geometry.LayerAt(0);
        FbxLayerChannelNormal* normals = layer.GetNormalChannel();
        ASSERT_NE(normals, nullptr);
        EXPECT_STREQ(normals->GetName().Text(), "normals");
        EXPECT_EQ(normals->GetMappingMode(), FbxLayerMappingMode::eByControlPoint);
        EXPECT_TRUE(Same(DirectVec4(*normals, 1), FbxVec4(0, 1, 0, 0)));
        FbxLayerChannelUV* uv = layer.GetUVSetOfType(14);
        ASSERT_NE(uv, nullptr);
        // Lookup by UV type and lookup by eUV must reach one object. Reading the channel twice
        // into separate objects would break this sharing.
        EXPECT_EQ(layer.GetChannel(FbxLayerKind::eUV, false), uv);
        EXPECT_STREQ(uv->GetName().Text(), "map1");
        EXPECT_EQ(uv->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
        EXPECT_EQ(uv->GetIndexArray().GetCount(), 3);
        double st[2] = {};
        uv->GetDirectArray().GetAt(0, st, sizeof st);
        EXPECT_EQ(st[1], 0.75);
        FbxLayerChannelTexture* textures = layer.GetTextureChannelOfType(14);
        ASSERT_NE(textures, nullptr);
        FbxObject* texture = nullptr;
        ASSERT_TRUE(textures->GetDirectArray().GetAt(0, texture));
        // The texture is compared by address: reading has to lead back to the existing object, not
        // to a new texture with the same name.
        EXPECT_EQ(texture, mTexture);
        FbxLayerChannelUserData* userData = layer.GetUserDataChannel();
        ASSERT_NE(userData, nullptr);
        EXPECT_STREQ(userData->GetName().Text(), "extra");
        EXPECT_EQ(userData->GetId(), 9);
        ASSERT_EQ(userData->GetColumnCount(), 2);
        EXPECT_STREQ(userData->GetColumnName(1), "label");
        EXPECT_EQ(userData->GetColumnType(1), FbxKStringDataType);
        EXPECT_EQ(userData->GetColumnArray(1), nullptr);
        double weight = 0.0;
        ASSERT_TRUE(userData->GetColumnArray(0)->GetAt(0, weight));
        EXPECT_EQ(weight, 0.5);
        ASSERT_NE(geometry.LayerAt(1)->GetSmoothingChannel(), nullptr);
        EXPECT_EQ(geometry.LayerAt(1)->GetSmoothingChannel()->GetDirectArray().GetCount(), 1);
    }

    FbxTexture* mTexture = nullptr;
};

TEST_F(GeometryContentTest, RoundTripsIntoAFreshGeometryAndIntoItself) {
    FbxGeometryBase* source = Filled();
    const std::string bytes = Written(*source);
    // Point count, the points, the layer count, then the first layer's first slot.
    EXPECT_EQ(Int32At(bytes, 0), 2);
    EXPECT_EQ(Int32At(bytes, 4 + 64), 2);
    EXPECT_EQ(Int32At(bytes, 4 + 64 + 4), FbxLayerKind::eNormal);

    FbxGeometryBase* fresh = Geometry("fresh");
    BytesStream in(bytes);
    ASSERT_TRUE(fresh->ReadContent(in));
    // The reader must stop exactly at the end, since a stream may hold more after this content.
    EXPECT_EQ(in.position, bytes.size());
    ExpectFilled(*fresh);

    // As the peripheral does it: the content cleared, then read back.
    source->ClearContent();
    EXPECT_EQ(source->RegisteredCount(), 0);
    BytesStream again(bytes);
    ASSERT_TRUE(source->ReadContent(again));
    ExpectFilled(*source);
    // Writing the restored geometry again must give identical bytes, which also catches state that
    // ExpectFilled does not look at.
    EXPECT_EQ(Written(*source), bytes);
}

// The road the content takes in use: handed to the temporary file, cleared,
// and loaded back from it, twice over.
TEST_F(GeometryContentTest, TheTemporaryFileTakesAndGivesBackTheContent) {
    FbxGeometryBase* geometry = Filled();
    FbxTmpFilePeripheral peripheral;
    // The second round unloads content that was itself loaded, so a loss during the first load
    // would show up here.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(peripheral.UnloadContent(geometry));
        geometry->ClearContent();
        EXPECT_EQ(geometry->ControlPointCount(), 0);
        EXPECT_EQ(geometry->LayerCount(), 0);
        ASSERT_TRUE(peripheral.LoadContent(geometry));
        ExpectFilled(*geometry);
    }
}

TEST_F(GeometryContentTest, AnEmptyGeometryIsTwoCounts) {
    // Four zero bytes for the point count and four for the layer count, with nothing in between.
    EXPECT_EQ(Written(*Geometry()), std::string(8, '\0'));
}

// A record of a kind the reader does not expect is passed over by its length,
// and the records after it still land in their slots.
TEST_F(GeometryContentTest, AnUnexpectedRecordIsSkipped) {
    FbxGeometryBase* source = Filled();
    std::string bytes = Written(*source);
    const size_t firstSlot = 4 + 64 + 4;
    ASSERT_EQ(Int32At(bytes, firstSlot), FbxLayerKind::eNormal);
    // Just the kind number is replaced. The record's length stays intact, and that is what lets
    // the reader step over it.
    const int32_t stranger = 99;
    bytes.replace(firstSlot, 4, reinterpret_cast<const char*>(&stranger), 4);

    FbxGeometryBase* fresh = Geometry("fresh");
    BytesStream in(bytes);
    ASSERT_TRUE(fresh->ReadContent(in));
    EXPECT_EQ(in.position, bytes.size());
    EXPECT_EQ(fresh->NormalChannelCount(), 0);
    EXPECT_NE(fresh->UVChannelAt(0), nullptr);
    EXPECT_NE(fresh->LayerAt(0)->GetUserDataChannel(), nullptr);
    EXPECT_NE(fresh->LayerAt(1)->GetSmoothingChannel(), nullptr);
}

// Every cut of the stream fails cleanly: no crash, no leak, nothing read past
// the end; the whole stream still reads.
TEST_F(GeometryContentTest, EveryTruncationFails) {
    const std::string bytes = Written(*Filled());
    // The loop stops one byte short of the full size, the longest stream that must still fail.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        FbxGeometryBase* geometry = Geometry("cut");
        BytesStream in(bytes.substr(0, length));
        EXPECT_FALSE(geometry->ReadContent(in));
        FbxObject::Destroy(geometry);
    }
}

TEST_F(GeometryContentTest, LyingCountsFailWithoutAllocatingForThem) {
    // One altered count: a label for the trace, the byte offset of the count, and the value
    // written there.
    struct Row {
        const char* what;
        size_t offset;
        int32_t value;
    };
    const std::string bytes = Written(*Filled());
    // After the first slot's four-byte kind come a one-byte flag and an eight-byte length, so its
    // record starts at byte 85, with the item count first.
    const size_t firstRecord = 4 + 64 + 4 + 4 + 1 + 8;
    const Row rows[] = {
        {"negative point count", 0, -1},          {"huge point count", 0, INT32_MAX},
        {"negative layer count", 4 + 64, -2},     {"huge layer count", 4 + 64, INT32_MAX},
        {"negative item count", firstRecord, -5}, {"huge item count", firstRecord, INT32_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string lying = bytes;
        lying.replace(row.offset, 4, reinterpret_cast<const char*>(&row.value), 4);
        FbxGeometryBase* geometry = Geometry("lying");
        BytesStream in(lying);
        EXPECT_FALSE(geometry->ReadContent(in));
        // A huge count may not be trusted for one big allocation. The limit is 2 + 2048 points:
        // the two real ones and 65536 bytes' worth of 32-byte points.
        EXPECT_LE(geometry->ControlPointCount(), 2 + 65536 / 32);
        FbxObject::Destroy(geometry);
    }
    // A record length that runs past the stream, or a flag that is no flag.
    for (size_t offset : {size_t{4 + 64 + 4 + 4}, size_t{4 + 64 + 4 + 4 + 1 + 7}}) {
        std::string broken = bytes;
        broken[offset] = static_cast<char>(0x7f);
        FbxGeometryBase* geometry = Geometry("broken");
        BytesStream in(broken);
        EXPECT_FALSE(geometry->ReadContent(in));
        FbxObject::Destroy(geometry);
    }
}

TEST_F(GeometryContentTest, AShortWriteFails) {
    const std::string bytes = Written(*Filled());
    FbxGeometryBase* geometry = Filled();
    // The limits stop the write before the first byte, inside the first point, inside the first
    // slot's kind number, and one byte before the end, so a refusal must be passed on from each of
    // these depths.
    for (size_t limit : {size_t{0}, size_t{10}, size_t{4 + 64 + 4 + 3}, bytes.size() - 1}) {
        SCOPED_TRACE(limit);
        BytesStream out;
        out.writeLimit = limit;
        EXPECT_FALSE(geometry->WriteContent(out));
    }
}

}  // namespace
}  // namespace vuvuvu
