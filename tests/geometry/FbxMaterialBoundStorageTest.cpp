/*
 * Checks a layer array whose storage is bound to the materials of a node. The fixture connects a
 * geometry to a node with materials a, b and c and puts the bound storage into the array; each
 * test then calls Bind to choose the node by its index. Reading an empty bound array fills it from
 * the node, and writing to the array reorders the node's materials.
 */
#include <gtest/gtest.h>

#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxLayerChannelArray.h"
#include "vuvuvu/geometry/FbxSurfacePhong.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

class MaterialBoundTest : public GeometryTest {
protected:
    void SetUp() override {
        GeometryTest::SetUp();
        mNode = FbxNode::Create(mManager, "node");
        mGeometry = FbxObject::Create(mManager, "geometry");
        mGeometry->ConnectToDestination(mNode);
        for (const char* name : {"a", "b", "c"}) {
            mMaterials.push_back(FbxSurfacePhong::Create(mManager, name));
            mNode->AddMaterial(mMaterials.back());
        }
        auto storage = FbxMakeOwned<FbxMaterialBoundStorage>();
        // The raw pointer has to be taken before the move, which hands the storage to the array.
        // mStorage does not own it.
        mStorage = storage.get();
        mArray.ReplaceStorage(std::move(storage));
    }

    FbxObject* At(int32_t index) {
        // Starts as null, so an index that yields nothing does not return an indeterminate
        // pointer.
        FbxObject* object = nullptr;
        mArray.GetAt(index, object);
        return object;
    }

    std::string NodeOrder() const {
        std::string order;
        for (int32_t i = 0; i < mNode->MaterialCount(); ++i) order += mNode->MaterialAt(i)->GetName();
        return order;
    }

    FbxNode* mNode = nullptr;
    FbxObject* mGeometry = nullptr;
    std::vector<FbxObject*> mMaterials;
    FbxLayerChannelArray mArray{FbxValueType::Reference};
    FbxMaterialBoundStorage* mStorage = nullptr;
};

TEST_F(MaterialBoundTest, UnboundArrayStaysEmpty) {
    EXPECT_EQ(mArray.GetCount(), 0);
    // Bound to a node index that has no node.
    mStorage->Bind(mGeometry, 1);
    EXPECT_EQ(mArray.GetCount(), 0);
}

TEST_F(MaterialBoundTest, EmptyBoundArrayFillsFromTheNode) {
    mStorage->Bind(mGeometry, 0);
    ASSERT_EQ(mArray.GetCount(), 3);
    EXPECT_EQ(At(0), mMaterials[0]);
    EXPECT_EQ(At(2), mMaterials[2]);
    EXPECT_EQ(NodeOrder(), "abc");
}

TEST_F(MaterialBoundTest, WritingReordersTheNodeMaterials) {
    mStorage->Bind(mGeometry, 0);
    mArray.Clear();  // fills on the lock, then empties
    FbxObject* c = mMaterials[2];
    FbxObject* a = mMaterials[0];
    mArray.Add(&c);
    // The array holds only c, so c moves to the front and the unlisted a and b follow in their
    // earlier order. Adding a makes the array c, a, which the node's order already matches.
    EXPECT_EQ(NodeOrder(), "cab");
    mArray.Add(&a);
    EXPECT_EQ(NodeOrder(), "cab");

    // Through a buffer: the order follows once the write is released.
    void* buffer = mArray.GetBuffer(FbxLayerChannelArray::eReadWrite);
    ASSERT_NE(buffer, nullptr);
    FbxObject** items = static_cast<FbxObject**>(buffer);
    items[0] = a;
    items[1] = c;
    mArray.ReleaseBuffer(buffer);
    // The array now reads a, c; b, which it does not list, comes last.
    EXPECT_EQ(NodeOrder(), "acb");
}

TEST_F(MaterialBoundTest, BulkDestructionSkipsTheHooks) {
    mStorage->Bind(mGeometry, 0);
    mManager->SetBulkDestroyMode(true);
    // The array has not been read since Bind, so 0 means the fill was skipped. The same call gives
    // 3 once the mode is off.
    EXPECT_EQ(mArray.GetCount(), 0);
    mManager->SetBulkDestroyMode(false);
    EXPECT_EQ(mArray.GetCount(), 3);
}

}  // namespace
}  // namespace vuvuvu
