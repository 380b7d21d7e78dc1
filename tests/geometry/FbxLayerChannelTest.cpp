/*
 * Checks single layer elements outside a real container: what the creators set up, when reference
 * counting frees an element, how an owner change moves it, what size it reports, and how its
 * record is written and read back. TestOwner stands in for the container; an element registers
 * with it when made, and the owner frees whatever is still registered when the test ends. Elements
 * that were released to zero or moved to another owner must therefore be gone from its list, or
 * they would be freed twice. Two tests push the failure paths, by refusing memory at each
 * allocation in turn and by feeding broken records.
 */
#include "vuvuvu/geometry/FbxLayerChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "FbxContentStreamSupport.h"
#include "FbxGeometryTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/base/files/FbxUserStream.h"
#include "vuvuvu/geometry/FbxLayerChannelUserData.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/objects/FbxDataTypeRegistry.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

// A container stand-in: registers elements and frees what is still registered.
class TestOwner : public FbxLayerChannelOwner {
public:
    // The object is what an element asks its owner for when it needs the scene graph; null is
    // enough for tests that never follow it.
    explicit TestOwner(FbxObject* object = nullptr) : mObject(object) {}
    // Each pointer leaves the list before its element is freed, so an UnregisterChannel call made
    // during the deletion finds nothing to erase and cannot disturb the loop.
    ~TestOwner() {
        while (!mChannels.empty()) {
            FbxLayerChannel* channel = mChannels.back();
            mChannels.pop_back();
            FbxDelete(channel);
        }
    }
    FbxObject* ChannelOwnerObject() override { return mObject; }
    void RegisterChannel(FbxLayerChannel* channel) override { mChannels.push_back(channel); }
    // An element that is not in the list leaves it unchanged, because remove then returns end()
    // and the erased range is empty.
    void UnregisterChannel(FbxLayerChannel* channel) override {
        mChannels.erase(std::remove(mChannels.begin(), mChannels.end(), channel), mChannels.end());
    }
    bool Holds(const FbxLayerChannel* channel) const {
        return std::find(mChannels.begin(), mChannels.end(), channel) != mChannels.end();
    }
    size_t Count() const { return mChannels.size(); }

private:
    FbxObject* mObject;
    std::vector<FbxLayerChannel*> mChannels;
};

using LayerChannelTest = GeometryTest;

// Eleven kinds start with no mapping and direct references, so the table can share one set of
// checks. The texture element is checked apart, since it starts as IndexToDirect and has a blend
// mode and an alpha as well.
TEST_F(LayerChannelTest, CreatorsSetKindsAndModes) {
    TestOwner owner;
    struct Case {
        const char* what;
        FbxLayerChannel* channel;
        const char* dataType;
        FbxValueType itemType;
    };
    const Case cases[] = {
        {"normal", FbxLayerChannelNormal::CreateNormal(&owner, "n"), "LayerElementNormal",
         FbxValueType::Vector4},
        {"binormal", FbxLayerChannelNormal::CreateBinormal(&owner, "b"), "LayerElementBinormal",
         FbxValueType::Vector4},
        {"tangent", FbxLayerChannelNormal::CreateTangent(&owner, "t"), "LayerElementTangent",
         FbxValueType::Vector4},
        {"material", FbxLayerChannelMaterial::CreateMaterial(&owner, "m"), "LayerElementMaterial",
         FbxValueType::Reference},
        {"group", FbxLayerChannelPolygonGroup::CreatePolygonGroup(&owner, "g"), "LayerElementPolygonGroup",
         FbxValueType::Integer},
        {"uv", FbxLayerChannelUV::CreateUV(&owner, "uv"), "LayerElementUV", FbxValueType::Vector2},
        {"colour", FbxLayerChannelVertexColor::CreateVertexColor(&owner, "c"), "LayerElementVertexColor",
         FbxValueType::Vector4},
        {"smoothing", FbxLayerChannelSmoothing::CreateSmoothing(&owner, "s"), "LayerElementSmoothing",
         FbxValueType::Integer},
        {"crease", FbxLayerChannelCrease::CreateCrease(&owner, "e"), "LayerElementCrease",
         FbxValueType::Number},
        {"hole", FbxLayerChannelHole::CreateHole(&owner, "h"), "LayerElementHole", FbxValueType::Bool},
        {"visibility", FbxLayerChannelVisibility::CreateVisibility(&owner, "v"), "LayerElementVisibility",
         FbxValueType::Bool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_STREQ(c.channel->GetDataType().GetNameText(), c.dataType);
        EXPECT_EQ(c.channel->GetDirectArray().GetValueType(), c.itemType);
        EXPECT_EQ(c.channel->GetIndexArray().GetValueType(), FbxValueType::Integer);
        EXPECT_EQ(c.channel->GetMappingMode(), FbxLayerMappingMode::eNone);
        EXPECT_EQ(c.channel->GetReferenceMode(), FbxLayerReferenceMode::eDirect);
        EXPECT_EQ(c.channel->GetRefCount(), 0);
        EXPECT_EQ(c.channel->GetOwner(), &owner);
        EXPECT_TRUE(owner.Holds(c.channel));
    }
    FbxLayerChannelTexture* texture = FbxLayerChannelTexture::CreateTexture(&owner, "tex");
    EXPECT_EQ(texture->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_EQ(texture->GetBlendMode(), 0);
    EXPECT_EQ(texture->GetAlpha(), 1.0);
    EXPECT_EQ(texture->GetDirectArray().GetValueType(), FbxValueType::Reference);
    EXPECT_STREQ(texture->GetName().Text(), "tex");
    // Eleven table rows plus the texture element; each creator registered its element exactly
    // once.
    EXPECT_EQ(owner.Count(), 12u);
}

// The accepted words are those of the file format, so control points are spelled "ByVertice" and
// the correct "ByVertex" is unknown. An unknown word never fails: a mapping falls back to eNone
// and a reference mode to eDirect, and a null mapping word is treated as unknown too.
TEST_F(LayerChannelTest, ModeWords) {
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("ByVertice"), FbxLayerMappingMode::eByControlPoint);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("ByPolygonVertex"), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("ByPolygon"), FbxLayerMappingMode::eByPolygon);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("ByEdge"), FbxLayerMappingMode::eByEdge);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("AllSame"), FbxLayerMappingMode::eAllSame);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord("ByVertex"), FbxLayerMappingMode::eNone);
    EXPECT_EQ(FbxLayerChannel::MappingModeFromWord(nullptr), FbxLayerMappingMode::eNone);
    EXPECT_EQ(FbxLayerChannel::ReferenceModeFromWord("Index"), FbxLayerReferenceMode::eIndex);
    EXPECT_EQ(FbxLayerChannel::ReferenceModeFromWord("IndexToDirect"), FbxLayerReferenceMode::eIndexToDirect);
    EXPECT_EQ(FbxLayerChannel::ReferenceModeFromWord("Direct"), FbxLayerReferenceMode::eDirect);
    // Matching is case-sensitive, so the lower-case word falls back to eDirect.
    EXPECT_EQ(FbxLayerChannel::ReferenceModeFromWord("index"), FbxLayerReferenceMode::eDirect);
}

TEST_F(LayerChannelTest, ReleaseRefCounts) {
    TestOwner owner;
    // Count 0: gone at once (the leak checker would see it otherwise).
    FbxLayerChannel* fresh = FbxLayerChannelUV::CreateUV(&owner, "a");
    fresh->ReleaseRef();
    EXPECT_EQ(owner.Count(), 0u);

    FbxLayerChannel* once = FbxLayerChannelTexture::CreateTexture(&owner, "b");
    once->AddRef();
    // The count goes 0, 1, 0, and reaching zero frees the element and takes it off the owner's
    // list. The pointer must not be used after this.
    once->ReleaseRef();
    EXPECT_EQ(owner.Count(), 0u);

    // Still counted: alive and still registered, so the container frees it.
    FbxLayerChannel* twice = FbxLayerChannelTexture::CreateTexture(&owner, "c");
    twice->AddRef();
    twice->AddRef();
    twice->ReleaseRef();
    EXPECT_EQ(twice->GetRefCount(), 1);
    EXPECT_TRUE(owner.Holds(twice));

    // Without an owner the caller's release frees it.
    FbxLayerChannelNormal::CreateNormal(nullptr, "loose")->ReleaseRef();
}

// Both owners free what they hold, and second is destroyed before first. An element left in both
// lists would be freed twice, one left in neither would leak.
TEST_F(LayerChannelTest, OwnerChangesMoveTheRegistration) {
    TestOwner first;
    TestOwner second;
    FbxLayerChannel* channel = FbxLayerChannelSmoothing::CreateSmoothing(&first, "s");
    channel->SetOwner(&second);
    EXPECT_FALSE(first.Holds(channel));
    EXPECT_TRUE(second.Holds(channel));
}

// The element finds its materials by going from its owner's object, the geometry, to the node that
// the geometry is connected to. Its direct array then shows the node's two materials although the
// test adds none to the array itself.
TEST_F(LayerChannelTest, MaterialElementBindsToTheOwnersNode) {
    FbxNode* node = FbxNode::Create(mManager, "node");
    FbxObject* geometry = FbxObject::Create(mManager, "geometry");
    geometry->ConnectToDestination(node);
    FbxSurfacePhong* red = FbxSurfacePhong::Create(mManager, "red");
    FbxSurfacePhong* blue = FbxSurfacePhong::Create(mManager, "blue");
    node->AddMaterial(red);
    node->AddMaterial(blue);
    TestOwner owner(geometry);
    FbxLayerChannelMaterial* materials = FbxLayerChannelMaterial::CreateMaterial(&owner, "m");
    EXPECT_EQ(materials->GetDirectArray().GetCount(), 2);
    FbxObject* first = nullptr;
    materials->GetDirectArray().GetAt(0, first);
    EXPECT_EQ(first, red);

    // Bound to a node index with no node: nothing to follow.
    materials->SetNodeIndex(3);
    materials->Clear();
    EXPECT_EQ(materials->GetDirectArray().GetCount(), 0);
}

TEST_F(LayerChannelTest, FootprintPerKind) {
    TestOwner owner;
    FbxLayerChannel* normals = FbxLayerChannelNormal::CreateNormal(&owner, "n");
    normals->GetDirectArray().ReallocItems(3);
    normals->GetIndexArray().ReallocItems(2);
    // Three normals of four doubles take 96 bytes and two 4-byte indices take 8, which gives 104.
    EXPECT_EQ(normals->Footprint(), 3 * 32 + 2 * 4);
    FbxLayerChannel* textures = FbxLayerChannelTexture::CreateTexture(&owner, "t");
    textures->GetDirectArray().ReallocItems(1);
    // One 8-byte reference plus 12 bytes that a texture element counts on top of its arrays, 20 in
    // all.
    EXPECT_EQ(textures->Footprint(), 8 + 12);
    EXPECT_TRUE(normals->Clear());
    EXPECT_EQ(normals->Footprint(), 0);
}

// Each data type in the list makes one column. An integer or float column gets an array of its
// own, while the string column keeps its place and its name but has no array, so callers must
// expect null from GetColumnArray even for a valid index.
TEST_F(LayerChannelTest, UserDataColumns) {
    TestOwner owner;
    FbxDynArray<FbxDataTypeRef> types;
    types.Append(FbxIntegerDataType);
    types.Append(FbxKStringDataType);
    types.Append(FbxFloatDataType);
    FbxDynArray<const char*> names;
    names.Append("weight");
    names.Append("label");
    names.Append("scale");
    FbxLayerChannelUserData* data = FbxLayerChannelUserData::CreateUserData(&owner, "user", 7, types, names);
    ASSERT_EQ(data->GetColumnCount(), 3);
    EXPECT_EQ(data->GetDirectArray().GetCount(), 3);
    ASSERT_NE(data->GetColumnArray(0), nullptr);
    EXPECT_EQ(data->GetColumnArray(0)->GetValueType(), FbxValueType::Integer);
    EXPECT_EQ(data->GetColumnArray(1), nullptr);
    EXPECT_EQ(data->GetColumnArray(2)->GetValueType(), FbxValueType::Float);
    EXPECT_STREQ(data->GetColumnName(1), "label");
    // With three columns and no items in them yet this is 24 + 4 + 48 + 24 = 100 bytes.
    EXPECT_EQ(data->Footprint(), 8 * 3 + 4 + 16 * 3 + 8 * 3);

    for (int32_t value : {4, 5, 6}) data->GetColumnArray(0)->Add(&value);
    FbxLayerChannelUserData* copy = FbxLayerChannelUserData::CopyUserData(&owner, *data);
    EXPECT_EQ(copy->GetId(), 7);
    // The copy takes over the id, the column names and the items but not the element's own name,
    // so a caller that wants the name has to set it afterwards.
    EXPECT_STREQ(copy->GetName().Text(), "");
    EXPECT_STREQ(copy->GetColumnName(2), "scale");
    ASSERT_EQ(copy->GetColumnArray(0)->GetCount(), 3);
    int32_t last = 0;
    copy->GetColumnArray(0)->GetAt(2, last);
    EXPECT_EQ(last, 6);
    // The column arrays are copied, not shared, so a later change to one element does not show in
    // the other.
    EXPECT_NE(copy->GetColumnArray(0), data->GetColumnArray(0));
    EXPECT_TRUE(owner.Holds(copy));

    EXPECT_TRUE(data->Clear());
    EXPECT_EQ(data->GetColumnCount(), 0);
    EXPECT_EQ(data->GetColumnArray(0), nullptr);
}

// Memory refused anywhere in making or copying a user-data element leaves nothing
// behind: the element is freed unless its owner has it.
TEST_F(LayerChannelTest, AUserDataElementRefusedMemoryLeavesNothingBehind) {
    FbxDynArray<FbxDataTypeRef> types;
    types.Append(FbxIntegerDataType);
    types.Append(FbxFloatDataType);
    FbxDynArray<const char*> names;
    names.Append("weight");
    names.Append("scale");
    TestOwner owner;
    // Made and filled before any limit applies, so the copy passes count only the allocations of
    // the copying itself.
    FbxLayerChannelUserData* source =
        FbxLayerChannelUserData::CreateUserData(&owner, "user", 7, types, names);
    for (int32_t value : {4, 5, 6}) source->GetColumnArray(0)->Add(&value);
    for (const bool copy : {false, true}) {
        // Each pass allows one allocation more than the last, so every allocation on the way gets
        // its turn to be the one refused. The loop ends with the first pass that has enough.
        for (int allowed = 0;; ++allowed) {
            SCOPED_TRACE(std::string(copy ? "copy, " : "create, ") + std::to_string(allowed) + " allowed");
            // Stops the test if creation keeps failing however much is allowed; without it the
            // loop would have no end.
            ASSERT_LT(allowed, 1000) << "never made";
            TestOwner target;
            bool made = false;
            {
                // Both guards are limited to this block, so the checks after it are not subject to
                // the limit.
                const testing::FbxAllocationLimit limit(allowed);
                const testing::FbxLiveBytes counted;
                // A refusal may show as a null result or as an exception. Either way made stays
                // false and the same checks apply.
                try {
                    made = (copy ? FbxLayerChannelUserData::CopyUserData(&target, *source)
                                 : FbxLayerChannelUserData::CreateUserData(&target, "user", 7, types,
                                                                           names)) != nullptr;
                } catch (const std::bad_alloc&) {
                }
                // Only a failed pass must be back to zero bytes; after a successful one the
                // element is still alive in target, which frees it at the end of the pass.
                if (!made) {
                    EXPECT_EQ(counted.Now(), 0);
                }
            }
            EXPECT_EQ(target.Count(), made ? 1u : 0u);
            if (made) break;
        }
    }
}

TEST_F(LayerChannelTest, RecordRoundTrip) {
    TestOwner owner;
    FbxLayerChannel* uvs = FbxLayerChannelUV::CreateUV(&owner, "map1");
    const double uv[2][2] = {{0.25, 0.5}, {1.0, -2.0}};
    uvs->GetDirectArray().Add(uv[0]);
    uvs->GetDirectArray().Add(uv[1]);
    for (int32_t index : {1, 0, 1}) uvs->GetIndexArray().Add(&index);
    uvs->SetMappingMode(FbxLayerMappingMode::eByPolygonVertex);
    uvs->SetReferenceMode(FbxLayerReferenceMode::eIndexToDirect);
    BytesStream stream;
    ASSERT_TRUE(uvs->WriteContent(stream));
    // Direct count 4, two UVs of two doubles 32, index count 4, three indices 12, two modes 8,
    // name length 4 and the four letters of "map1": 68 bytes.
    EXPECT_EQ(stream.bytes.size(), 4 + 32 + 4 + 12 + 8 + 4 + 4u);

    // Starts with an empty name and default modes, so the values checked below can only come from
    // the record.
    FbxLayerChannel* back = FbxLayerChannelUV::CreateUV(&owner, "");
    ASSERT_TRUE(back->ReadContent(stream));
    EXPECT_STREQ(back->GetName().Text(), "map1");
    EXPECT_EQ(back->GetMappingMode(), FbxLayerMappingMode::eByPolygonVertex);
    EXPECT_EQ(back->GetReferenceMode(), FbxLayerReferenceMode::eIndexToDirect);
    ASSERT_EQ(back->GetDirectArray().GetCount(), 2);
    double item[2] = {0, 0};
    // Reading the second item also proves the item size: with a wrong stride its second number
    // would not be -2.0.
    back->GetDirectArray().GetAt(1, item, sizeof item);
    EXPECT_EQ(item[1], -2.0);
    EXPECT_EQ(back->GetIndexArray().GetCount(), 3);

    // An empty element writes its counts and an empty name.
    BytesStream empty;
    ASSERT_TRUE(FbxLayerChannelHole::CreateHole(&owner, "")->WriteContent(empty));
    // Two counts, two modes and a name length of zero, each 4 bytes.
    EXPECT_EQ(empty.bytes.size(), 20u);
}

// Each record breaks off or lies at a different place. Reading must report failure, keep the
// element's old name and not reserve memory for items that a count merely promises.
TEST_F(LayerChannelTest, TruncatedOrLyingRecordsFail) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t directKept;  // items the direct array holds after the failure
    };
    std::string negative;
    AppendInt32(negative, -1);
    std::string huge;
    AppendInt32(huge, 0x7fffffff);  // two billion items promised, four bytes given
    huge.append("abcd");
    // Three crease items of 8 bytes are promised but only two follow. The array still ends up with
    // all three.
    std::string shortItems;
    AppendInt32(shortItems, 3);
    shortItems.append(std::string(2 * 8, '\0'));
    // Correct up to the name: no items, no indices and two modes, followed by a length far larger
    // than the four letters given.
    std::string hugeName;
    AppendInt32(hugeName, 0);
    AppendInt32(hugeName, 0);
    AppendInt32(hugeName, 1);
    AppendInt32(hugeName, 0);
    AppendInt32(hugeName, 0x7ffffff0);
    hugeName.append("name");
    // Ends after the first of the two modes.
    std::string noModes;
    AppendInt32(noModes, 0);
    AppendInt32(noModes, 0);
    AppendInt32(noModes, 1);
    const Case cases[] = {
        {"negative count", negative, 0}, {"count beyond the bytes", huge, -1},
        {"short items", shortItems, 3},  {"name longer than the record", hugeName, 0},
        {"modes missing", noModes, 0},   {"nothing at all", "", 0},
    };
    TestOwner owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FbxLayerChannel* crease = FbxLayerChannelCrease::CreateCrease(&owner, "kept");
        BytesStream stream;
        stream.bytes = c.bytes;
        EXPECT_FALSE(crease->ReadContent(stream));
        // A kept count of -1 marks the row where the number of items is left open.
        if (c.directKept >= 0) {
            EXPECT_EQ(crease->GetDirectArray().GetCount(), c.directKept);
        }
        // Only what arrived was allocated for.
        EXPECT_LT(crease->GetDirectArray().GetStorage()->AllocatedSize(), 1u << 20);
        EXPECT_STREQ(crease->GetName().Text(), "kept");
    }
}

}  // namespace
}  // namespace vuvuvu
