/*
 * Checks the structure of a channel node: creation and copying, the child list, who owns curves,
 * layers and time warps, and searches for names and key times across a tree. Handles of type
 * KFCurveChannelNodeOwned pass ownership into and out of the node, so many tests keep a raw
 * pointer to go on observing an object after its handle has been moved away. Children and layers
 * go with the node that holds them, while a time warp is shared through a reference count. A chain
 * of layers starts at its base, whose id is 0 in these tests, and each new layer begins with
 * neutral curves that leave the blend unchanged.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"

namespace vuvuvu::testing {
namespace {

using Node = KFCurveChannelNode;
using ChannelNodeTest = KFCurveTest;

TEST_F(ChannelNodeTest, CreationNamesTypesAndSharesRecords) {
    // The user name depends on the type: a TimeWarp node starts with an empty one, a Number node
    // takes over its name.
    KFCurveChannelNodeOwned warp = Node::CreateNamed("Warp", Handler("TimeWarp"), 0, 0);
    EXPECT_STREQ(warp->Name(), "Warp");
    EXPECT_STREQ(warp->UserName(), "");
    KFCurveChannelNodeOwned number = Node::CreateNamed("Visibility", Handler("Number"), 0, 0);
    EXPECT_STREQ(number->UserName(), "Visibility");
    EXPECT_EQ(number->Owner(), number.get());
    EXPECT_EQ(number->ReferenceCount(), 0);

    // The type name is looked up, not stored: "Trigger" leads to the same node type as "Action". A
    // name the lookup does not know gives null, so the result needs a check before use.
    KFCurveChannelNodeOwned trigger = Node::CreateByTypeName("Go", "Go!", "Trigger", 0, 0);
    ASSERT_NE(trigger, nullptr);
    EXPECT_EQ(trigger->NodeType(), Handler("Action"));
    EXPECT_STREQ(trigger->UserName(), "Go!");
    EXPECT_EQ(Node::CreateByTypeName("Go", "Go", "No Such Type", 0, 0), nullptr);

    // A node-only copy shares the name record: a user name set on one shows on both.
    KFCurveChannelNodeOwned rotation =
        Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    // Order and mode are set before the copy is made, as they are among the things it must carry
    // over. Children and curve are not.
    rotation->SetRotationOrder(4);
    rotation->SetQuaternionMode(2);
    rotation->SetLayerId(0);
    KFCurveChannelNodeOwned copy = rotation->CopyNodeOnly();
    EXPECT_EQ(copy->ChildCount(), 0);
    EXPECT_EQ(copy->Curve(), nullptr);
    EXPECT_EQ(copy->LayerType(), Node::eLayerEulerRotation);
    EXPECT_EQ(copy->RotationOrder(), 4);
    EXPECT_EQ(copy->QuaternionMode(), 2);
    // The copy is its own owner, so it starts a chain instead of joining the one it was copied
    // from.
    EXPECT_EQ(copy->Owner(), copy.get());
    copy->SetUserName("Rotation of the hip");
    EXPECT_STREQ(rotation->UserName(), "Rotation of the hip");
    // The shared record has to outlive the first of its two nodes. Reading the name through the
    // copy afterwards would touch freed memory if the record went with the rotation.
    rotation.reset();
    EXPECT_STREQ(copy->Name(), "R");
}

TEST_F(ChannelNodeTest, LayerTypesAddAndRemoveTheWChannel) {
    KFCurveChannelNodeOwned owner = Node::CreateNamed("Owner", Handler("Number"), 0, 0);
    KFCurveChannelNodeOwned node = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    node->SetLayerId(0);

    // Going from three to four children adds W at the end. The second argument becomes the owner
    // of W; its parent is still the node it was added to. W itself is plain, whatever type the
    // parent now has, and brings a curve without keys.
    node->SetLayerType(Node::eLayerQuaternion, owner.get());
    ASSERT_EQ(node->ChildCount(), 4);
    Node* w = node->ChildAt(3);
    EXPECT_STREQ(w->Name(), "W");
    EXPECT_EQ(w->NodeType(), Handler("Number"));
    EXPECT_EQ(w->LayerType(), Node::eLayerPlain);
    EXPECT_EQ(w->Owner(), owner.get());
    EXPECT_EQ(w->ParentNode(), node.get());
    ASSERT_NE(w->Curve(), nullptr);
    EXPECT_EQ(w->Curve()->CountKeys(), 0);

    // The way back from quaternion to Euler drops the fourth child again, so the three angles keep
    // their places.
    node->SetLayerType(Node::eLayerEulerRotation);
    EXPECT_EQ(node->ChildCount(), 3);
    EXPECT_EQ(node->LayerType(), Node::eLayerEulerRotation);

    // Only the three-to-four and four-to-three changes touch the children.
    KFCurveChannelNodeOwned pair = Node::CreateNamed("UV", Handler("Number"), 0, 0);
    pair->AppendChild(Leaf("U", {}));
    pair->AppendChild(Leaf("V", {}));
    // Two children are not the three of a rotation, so the type changes and the list stays as it
    // is.
    pair->SetLayerType(Node::eLayerQuaternion);
    EXPECT_EQ(pair->ChildCount(), 2);
    EXPECT_EQ(pair->LayerType(), Node::eLayerQuaternion);
    node->SetLayerType(Node::eLayerQuaternion);
    // A detour through the plain type keeps W: that step removes nothing, and the later step to
    // Euler no longer starts from a quaternion. The node ends with four children under an Euler
    // type.
    node->SetLayerType(Node::eLayerPlain);
    node->SetLayerType(Node::eLayerEulerRotation);
    EXPECT_EQ(node->ChildCount(), 4);
}

TEST_F(ChannelNodeTest, ChildrenKeepTheirParentAndLeaveTheListWhenDestroyed) {
    KFCurveChannelNodeOwned node = Node::CreateNamed("Model", Handler("Number"), 0, 0);
    node->AppendChild(Leaf("beta", {}));
    node->AppendChild(Leaf("Delta", {}));
    // Insertion keeps the alphabetical order without regard to case and returns the index used.
    // Into beta, Delta go ALPHA at 0, then charlie at 2, between beta and Delta, then echo at 4. A
    // comparison by character codes would put Delta before beta.
    EXPECT_EQ(node->InsertChildByName(Leaf("ALPHA", {})), 0);
    EXPECT_EQ(node->InsertChildByName(Leaf("charlie", {})), 2);
    EXPECT_EQ(node->InsertChildByName(Leaf("echo", {})), 4);
    const char* expected[] = {"ALPHA", "beta", "charlie", "Delta", "echo"};
    ASSERT_EQ(node->ChildCount(), 5);
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_STREQ(node->ChildAt(i)->Name(), expected[i]);
        EXPECT_EQ(node->ChildAt(i)->ParentNode(), node.get());
    }
    EXPECT_EQ(node->IndexOfChildName("DELTA"), 3);
    EXPECT_EQ(node->IndexOfChildName("foxtrot"), -1);
    EXPECT_EQ(node->ChildAt(5), nullptr);
    EXPECT_EQ(node->ChildAt(-1), nullptr);

    // A child released through its own handle takes itself out of the list.
    KFCurveChannelNodeOwned detached = node->DetachChildAt(1);
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(detached->ParentNode(), nullptr);
    EXPECT_EQ(node->ChildCount(), 4);
    node->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(detached));
    // beta was taken from index 1 and appended at the end, so the order is now ALPHA, charlie,
    // Delta, echo, beta and index 2 is Delta.
    Node* inserted = node->ChildAt(2);
    EXPECT_STREQ(inserted->Name(), "Delta");
    // No one holds a count on the child, so this release destroys it. The pointer inserted must
    // not be used below; the checks go through the parent.
    Node::Release(inserted);
    EXPECT_EQ(node->ChildCount(), 4);
    EXPECT_EQ(node->IndexOfChildName("Delta"), -1);

    KFCurveChannelNodeOwned grandchild = Leaf("deep", {});
    // Fetched before the move, because the handle is empty once the child has been appended.
    Node* deep = grandchild.get();
    node->ChildAt(0)->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(grandchild));
    EXPECT_FALSE(node->ContainsChild(deep, false));
    EXPECT_TRUE(node->ContainsChild(deep, true));
    EXPECT_EQ(node->DetachChildAt(7), nullptr);
    // Destroys ALPHA together with the grandchild below it, after which deep points to nothing
    // valid.
    node->DestroyChildAt(0);
    EXPECT_EQ(node->ChildCount(), 3);
}

// Memory running out while a node is made, copied or appended leaves nothing behind
// (the leak checker sees the rest): a child the list could not take goes with the
// failed call, and the warp it held drops that count.
TEST_F(ChannelNodeTest, NodesThatRunOutOfMemoryAreReleased) {
    KFCurveChannelNodeOwned warp = Node::CreateNamed("Warp", Handler("TimeWarp"), 0, 0);
    KFCurveChannelNodeOwned parent = Node::CreateNamed("Model", Handler("Number"), 0, 0);
    KFCurveChannelNodeOwned child = Node::CreateNamed("X", Handler("Number"), 0, 0);
    // A count of the test's own, so that the child's release cannot end the warp.
    warp->AddReference();
    child->SetTimeWarpNode(warp.get());
    ASSERT_EQ(warp->ReferenceCount(), 2);
    {
        // With no allocation allowed, the empty child list can't grow to take its first entry. The
        // child has already moved into the call by then, so it is up to the call to release it.
        const FbxAllocationLimit limit(0);
        EXPECT_THROW(parent->AppendChild(std::move(child)), std::bad_alloc);
    }
    EXPECT_EQ(parent->ChildCount(), 0);
    // Down from 2 to the test's own count. A child that leaked would still hold the other one.
    EXPECT_EQ(warp->ReferenceCount(), 1);

    // Each pass allows one allocation more, which moves the point of failure onward through the
    // creation and the copy. Success and bad_alloc are both accepted, since what matters is that
    // nothing made before the failure stays behind.
    for (int allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        const FbxAllocationLimit limit(allowed);
        try {
            KFCurveChannelNodeOwned made = Node::CreateNamed("Visibility", Handler("Number"), 0, 0);
            KFCurveChannelNodeOwned copy = made->CopyNodeOnly();
        } catch (const std::bad_alloc&) {
        }
    }
}

TEST_F(ChannelNodeTest, CurvesAreOwnedUnlessLent) {
    KFCurveChannelNodeOwned node = Leaf("X", {{0.0, 1.0f}});
    KFCurve* first = node->Curve();
    EXPECT_TRUE(node->OwnsCurve());

    FbxOwned<KFCurve> second = KFCurve::Create();
    // The raw pointer stays comparable after the handle has been moved into the node.
    KFCurve* secondRaw = second.get();
    // SetCurve returns the curve it displaced, so ownership moves to previous, which destroys
    // first at the end of the test. Ignoring that result would destroy the old curve at once.
    FbxOwned<KFCurve> previous = node->SetCurve(static_cast<FbxOwned<KFCurve>&&>(second));
    EXPECT_EQ(previous.get(), first);
    EXPECT_EQ(node->Curve(), secondRaw);

    // The curve already held: nothing changes and nothing comes back.
    EXPECT_EQ(node->SetCurve(FbxOwned<KFCurve>(secondRaw)), nullptr);
    EXPECT_EQ(node->Curve(), secondRaw);

    // A lent curve is never destroyed by the node; taking it back hands it over.
    FbxOwned<KFCurve> lent = KFCurve::Create();
    // Lending gives back the owned curve it replaces, just as SetCurve does; from here on the node
    // points to a curve that belongs to the test.
    FbxOwned<KFCurve> replaced = node->LendCurve(lent.get());
    EXPECT_EQ(replaced.get(), secondRaw);
    EXPECT_FALSE(node->OwnsCurve());
    node->ReleaseContents();
    EXPECT_EQ(node->Curve(), nullptr);
    // Reading the curve after the node has let go shows that it still exists. Had ReleaseContents
    // destroyed it, the handle lent would point to freed memory.
    EXPECT_EQ(lent->CountKeys(), 0);

    node->LendCurve(lent.get());
    EXPECT_EQ(node->TakeCurve(), lent.get());
    node->SetCurveDestroyingOld(KFCurve::Create());
    // The first call finds no curve to destroy, the second one does, and that curve has no other
    // handle that could free it.
    node->SetCurveDestroyingOld(KFCurve::Create());
    EXPECT_TRUE(node->OwnsCurve());
}

TEST_F(ChannelNodeTest, TimeWarpsAreCountedAndLayersGoWithTheirBase) {
    // The reader that made the warp holds one count; a node holding it, another.
    KFCurveChannelNodeOwned made = Node::CreateNamed("Warp", Handler("TimeWarp"), 0, 0);
    // The handle gives up the warp without ending it, so the test must drop its count itself,
    // which it does with Release further down.
    Node* warp = made.release();
    warp->AddReference();
    KFCurveChannelNodeOwned node = Leaf("X", {{0.0, 1.0f}});
    node->SetTimeWarpNode(warp);
    EXPECT_EQ(warp->ReferenceCount(), 2);
    // Setting the warp that is already held must leave the count at 2. Adding without releasing
    // would give 3, and the warp would never reach its last release.
    node->SetTimeWarpNode(warp);
    EXPECT_EQ(warp->ReferenceCount(), 2);
    // A node is refused as its own warp and keeps the one it has. Accepted, it would hold a count
    // on itself that goes away only when the node does.
    node->SetTimeWarpNode(node.get());
    EXPECT_EQ(node->TimeWarpNode(), warp);

    node->CreateLayerAfter(1);
    // Layers carry no count: the chain owns them, and they go when the base lets go of its
    // contents.
    EXPECT_EQ(node->NextLayer()->ReferenceCount(), 0);
    node->ReleaseContents();
    EXPECT_EQ(warp->ReferenceCount(), 1);
    EXPECT_EQ(node->TimeWarpNode(), nullptr);
    EXPECT_EQ(node->NextLayer(), nullptr);

    // Replacing a warp releases the old one; the last release destroys it.
    KFCurveChannelNodeOwned other = Node::CreateNamed("Other", Handler("TimeWarp"), 0, 0);
    other->AddReference();
    node->SetTimeWarpNode(warp);
    node->SetTimeWarpNode(other.get());
    // Traced: warp had 1 left after ReleaseContents, rose to 2 when set again and fell to 1 when
    // replaced; other went from 1 to 2. Each node still in use by the test keeps the test's count.
    EXPECT_EQ(warp->ReferenceCount(), 1);
    EXPECT_EQ(other->ReferenceCount(), 2);
    // This drops the last count and destroys the warp, so the pointer is dead from here on.
    // Resetting the node then takes its count from other, leaving 1.
    Node::Release(warp);
    node.reset();
    EXPECT_EQ(other->ReferenceCount(), 1);
}

TEST_F(ChannelNodeTest, EnsureLayerKeepsTheChainSortedWithNeutralCurves) {
    KFCurveChannelNodeOwned scaling = Vector3Node("S", "Lcl Scaling", Node::eLayerMultiplicative,
                                                  {{0.0, 2.0f}}, {{0.0, 3.0f}}, {{0.0, 4.0f}});
    const float red[3] = {1.0f, 0.0f, 0.0f};
    scaling->ChildAt(1)->Curve()->SetColor(red);
    // Layers 1 and 3 are made first, so 2 has to be linked in between them. Asking again for 1, or
    // for the base's own id 0, finds the layer and changes nothing.
    scaling->EnsureLayer(1);
    scaling->EnsureLayer(3);
    Node* layer1 = scaling->NextLayer();
    Node* layer3 = layer1->NextLayer();
    scaling->EnsureLayer(2);
    scaling->EnsureLayer(1);
    scaling->EnsureLayer(0);

    int32_t ids[5] = {-1, -1, -1, -1, -1};
    int32_t count = 0;
    // The limit of 5 keeps ids from being overrun if the chain were linked too long or into a
    // loop; the ASSERT after it then reports the count.
    for (Node* n = scaling.get(); n && count < 5; n = n->NextLayer()) ids[count++] = n->LayerId();
    ASSERT_EQ(count, 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(ids[i], i);
    // The layers made earlier are the same objects as before. Inserting 2 relinks them and does
    // not rebuild them, so pointers to layers stay valid.
    EXPECT_EQ(scaling->NextLayer(), layer1);
    EXPECT_EQ(layer1->NextLayer()->NextLayer(), layer3);

    Node* layer2 = scaling->FindLayer(2);
    ASSERT_EQ(layer2, layer1->NextLayer());
    EXPECT_EQ(scaling->FindLayer(4), nullptr);
    EXPECT_EQ(layer2->Owner(), scaling.get());
    EXPECT_EQ(layer2->LayerType(), Node::eLayerMultiplicative);
    ASSERT_EQ(layer2->ChildCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const KFCurve* curve = layer2->ChildAt(i)->Curve();
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(curve->CountKeys(), 0);
        // Multiplying by 1 leaves the base as it is. The base's own 2, 3 and 4 are not taken over,
        // which would square the scaling.
        EXPECT_EQ(curve->StaticValue(), 1.0f);
        EXPECT_EQ(layer2->ChildAt(i)->LayerId(), 2);
    }
    // A new layer's child takes the colour of the matching child of the base: Y is red with a
    // green part of 0, X still has 1.
    EXPECT_EQ(layer2->ChildAt(1)->Curve()->Color()[1], 0.0f);
    EXPECT_EQ(layer2->ChildAt(0)->Curve()->Color()[1], 1.0f);

    // Neutral values by layer type: additive and rotation 0, a quaternion's W 1.
    KFCurveChannelNodeOwned quaternion = Vector3Node("Q", "Lcl Rotation", Node::eLayerQuaternion, {}, {}, {});
    // The identity quaternion is (0, 0, 0, 1). With 0 for W as well the new layer would stand for
    // no rotation at all.
    quaternion->CreateLayerAfter(5);
    const float expected[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(quaternion->NextLayer()->ChildAt(i)->Curve()->StaticValue(), expected[i]);
    KFCurveChannelNodeOwned translation =
        Vector3Node("T", "Lcl Translation", Node::eLayerAdditive, {{0.0, 5.0f}}, {}, {});
    KFCurveChannelNodeOwned displaced;
    translation->CreateLayerAfter(2);
    // Unlike EnsureLayer, CreateLayerAfter does not sort: the new layer takes the place of the
    // next one, and the layer that was there comes back through displaced. The chain is then base
    // and made, with nothing behind, and layer 2 belongs to the test.
    Node* made = translation->CreateLayerAfter(1, displaced);
    ASSERT_NE(displaced, nullptr);
    EXPECT_EQ(displaced->LayerId(), 2);
    EXPECT_EQ(made->ChildAt(0)->Curve()->StaticValue(), 0.0f);
    EXPECT_EQ(translation->NextLayer(), made);
    EXPECT_EQ(made->NextLayer(), nullptr);
}

TEST_F(ChannelNodeTest, CopyTreeForms) {
    KFCurveChannelNodeOwned model = Node::CreateNamed("Model", Handler("Number"), 0, 0);
    model->AppendChild(Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {{0.0, 1.0f}, {1.0, 2.0f}},
                                   {{0.0, 3.0f}}, {}));
    model->ChildAt(0)->SetQuaternionMode(3);
    model->ChildAt(0)->SetRotationOrder(2);

    struct Form {
        bool share, copyCurves, emptyCurves;
        int32_t layerId;
        // The X curve has two keys in the model, so 2 means keys were copied, 0 an empty curve,
        // and -1 is a mark of this table for no curve at all.
        int32_t keysOfX;  // -1: X gets no curve
        int32_t expectedId;
    };
    const Form forms[] = {
        {false, true, false, -1, 2, 0},   // with curves, own ids
        {false, false, true, 4, 0, 4},    // empty curves on a new layer
        {false, false, false, 0, -1, 0},  // structure only
        {true, true, false, -1, 2, 0},    // shared records: node-only copies keep id 0
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.layerId);
        // A layer id of -1 lets the nodes keep their own ids; another value is set on the whole
        // copied tree, as the check on the rotation's third child shows.
        KFCurveChannelNodeOwned copy =
            model->CopyTree(form.share, form.copyCurves, form.emptyCurves, form.layerId);
        ASSERT_EQ(copy->ChildCount(), 1);
        Node* rotation = copy->ChildAt(0);
        EXPECT_STREQ(rotation->Name(), "R");
        EXPECT_EQ(rotation->NodeType(), Handler("Lcl Rotation"));
        EXPECT_EQ(rotation->LayerType(), Node::eLayerEulerRotation);
        EXPECT_EQ(rotation->QuaternionMode(), 3);
        EXPECT_EQ(rotation->RotationOrder(), 2);
        EXPECT_EQ(rotation->LayerId(), form.expectedId);
        EXPECT_EQ(rotation->ChildAt(2)->LayerId(), form.expectedId);
        ASSERT_EQ(rotation->ChildCount(), 3);
        const KFCurve* x = rotation->ChildAt(0)->Curve();
        if (form.keysOfX < 0) {
            EXPECT_EQ(x, nullptr);
        } else {
            ASSERT_NE(x, nullptr);
            // Even with shared records the curves are separate objects, so editing keys in the
            // copy leaves the model alone.
            EXPECT_NE(x, model->ChildAt(0)->ChildAt(0)->Curve());
            EXPECT_EQ(x->CountKeys(), form.keysOfX);
        }
        // Copies on another layer belong to the original's chain.
        EXPECT_EQ(rotation->Owner(), form.expectedId != 0 ? model->ChildAt(0) : rotation);
        // Renaming the copy reaches the model only when they share the name record. The model's
        // user name is put back afterwards so that the next form starts from "R" again.
        rotation->SetUserName("renamed");
        EXPECT_STREQ(model->ChildAt(0)->UserName(), form.share ? "renamed" : "R");
        model->ChildAt(0)->SetUserName("R");
    }
    KFCurveChannelNodeOwned withCurves = model->CopyWithCurves(false);
    // Two keys on X and one on Y.
    EXPECT_EQ(withCurves->CountKeysDeep(false), 3);

    KFCurveChannelNodeOwned bare = model->CopyTree(false, false, false, 0);
    // Only nodes without children receive a curve. The model and the rotation both have children
    // and stay without one; X, Y and Z get theirs.
    bare->EnsureLeafCurves();
    EXPECT_EQ(bare->Curve(), nullptr);
    EXPECT_EQ(bare->ChildAt(0)->Curve(), nullptr);
    for (int32_t i = 0; i < 3; ++i) EXPECT_NE(bare->ChildAt(0)->ChildAt(i)->Curve(), nullptr);
}

TEST_F(ChannelNodeTest, FindByNameDeepIgnoresCaseAndKnowsTheTransformLetters) {
    KFCurveChannelNodeOwned model = Node::CreateNamed("Model", Handler("Number"), 0, 0);
    model->AppendChild(Vector3Node("Translation", "Lcl Translation", Node::eLayerAdditive, {}, {}, {}));
    model->AppendChild(Vector3Node("Rotation", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {}));
    model->AppendChild(Vector3Node("Scaling", "Lcl Scaling", Node::eLayerMultiplicative, {}, {}, {}));
    model->AppendChild(Leaf("r", {}));
    struct Case {
        const char* name;
        const Node* expected;
    };
    // Capital T, R and S stand for the transform nodes, so "R" finds the rotation although a leaf
    // named "r" exists, and "r" finds that leaf. Other names match without regard to case. The
    // search is by depth in list order, so "x" stops at the translation's child. The root is not
    // part of its own search, and a null name finds nothing.
    const Case cases[] = {
        {"T", model->ChildAt(0)},
        {"R", model->ChildAt(1)},
        {"S", model->ChildAt(2)},
        {"rotation", model->ChildAt(1)},
        {"x", model->ChildAt(0)->ChildAt(0)},
        {"z", model->ChildAt(0)->ChildAt(2)},
        {"r", model->ChildAt(3)},
        {"Model", nullptr},
        {"W", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(model->FindByNameDeep(c.name), c.expected);
    }
    EXPECT_EQ(model->FindChildByType(Handler("Lcl Scaling")), model->ChildAt(2));
    EXPECT_EQ(model->FindChildByType(Handler("Color")), nullptr);
}

TEST_F(ChannelNodeTest, KeyTimesAcrossATree) {
    KFCurveChannelNodeOwned node =
        Vector3Node("T", "Lcl Translation", Node::eLayerAdditive, {{1.0, 0.0f}, {4.0, 0.0f}},
                    {{2.0, 0.0f}, {5.0, 0.0f}}, {{3.0, 0.0f}});
    Node* layer = node->CreateLayerAfter(1);
    FillCurve(*layer->ChildAt(1)->Curve(), {{2.5, 0.0f}, {6.0, 0.0f}});
    EXPECT_EQ(node->CountKeysDeep(false), 5);
    EXPECT_EQ(node->CountKeysDeep(true), 7);

    const uint8_t xAndZ[] = {1, 0, 1};
    const uint8_t xOnly[] = {1};
    struct Case {
        double from;
        const uint8_t* selection;
        int32_t length;
        bool layers;
        double next;
        double previous;
    };
    // Keys lie at 1 and 4 (X), 2 and 5 (Y), 3 (Z), and on the layer's Y at 2.5 and 6. Both
    // searches are strict: from 2 the next is 3 and the previous 1. Without a match the given time
    // comes back, as for 9 going forward and 1 going backward. The backward search takes no layer
    // argument, so from 6 it finds 5, and from 5 it finds 4, not a layer key.
    const Case cases[] = {
        {0.0, nullptr, 0, false, 1.0, 0.0}, {1.0, nullptr, 0, false, 2.0, 1.0},
        {2.0, nullptr, 0, false, 3.0, 1.0}, {2.0, nullptr, 0, true, 2.5, 1.0},
        {1.0, xAndZ, 3, false, 3.0, 1.0},   {4.5, xAndZ, 3, false, 4.5, 4.0},
        {1.0, xOnly, 1, false, 4.0, 1.0},   {4.0, nullptr, 0, false, 5.0, 3.0},
        {5.0, nullptr, 0, true, 6.0, 4.0},  {6.0, nullptr, 0, true, 6.0, 5.0},
        {9.0, nullptr, 0, false, 9.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(node->NextKeyTime(At(c.from), c.selection, c.length, c.layers).Ticks(), Ticks(c.next));
        EXPECT_EQ(node->PreviousKeyTime(At(c.from), c.selection, c.length).Ticks(), Ticks(c.previous));
    }

    FbxTimeValue start = At(3.0);
    FbxTimeValue stop = At(3.5);
    // The span spreads from the given 3 to 3.5 s out to 1, X's first key, and 6, which only the
    // layer has.
    EXPECT_TRUE(node->CollectKeySpan(start, stop));
    EXPECT_EQ(start.Ticks(), Ticks(1.0));
    EXPECT_EQ(stop.Ticks(), Ticks(6.0));

    KFCurveChannelNodeOwned empty = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    start = At(3.0);
    stop = At(3.5);
    // With no keys the call returns false and leaves both times as they came in, so a caller can
    // preset a fallback.
    EXPECT_FALSE(empty->CollectKeySpan(start, stop));
    EXPECT_EQ(start.Ticks(), Ticks(3.0));
    EXPECT_EQ(stop.Ticks(), Ticks(3.5));
}

TEST_F(ChannelNodeTest, SelectionsReachEveryChildOfAWideNode) {
    // Sixteen children, each keyed at its own second: the default selection
    // covers them all, and a given one is never read past its length.
    KFCurveChannelNodeOwned matrix = Node::CreateNamed("Matrix", Handler("Matrix"), 0, 0);
    // Child i has its key at 1 + i seconds, so the child that answered can be read off the time:
    // 14 s belongs to index 13.
    for (int32_t i = 0; i < 16; ++i) matrix->AppendChild(Leaf("c", {{1.0 + i, 0.0f}}));
    EXPECT_EQ(matrix->NextKeyTime(At(13.5), nullptr, 0, false).Ticks(), Ticks(14.0));
    EXPECT_EQ(matrix->PreviousKeyTime(At(16.5), nullptr, 0).Ticks(), Ticks(16.0));
    uint8_t firstFour[4];
    std::memset(firstFour, 1, sizeof firstFour);
    EXPECT_EQ(matrix->NextKeyTime(At(3.5), firstFour, 4, false).Ticks(), Ticks(4.0));
    // The fifth child has a key at 5 s but lies outside the four selected entries. Nothing later
    // is found among the first four, and 4.5 comes back.
    EXPECT_EQ(matrix->NextKeyTime(At(4.5), firstFour, 4, false).Ticks(), Ticks(4.5));
}

TEST_F(ChannelNodeTest, NeutralValuesAndAppendedKeys) {
    struct Case {
        int32_t layerType;
        double expected[4];
    };
    const Case cases[] = {
        {Node::eLayerPlain, {0, 0, 0, 0}},
        {Node::eLayerAdditive, {0, 0, 0, 0}},
        {Node::eLayerMultiplicative, {1, 1, 1, 1}},
        {Node::eLayerQuaternion, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        KFCurveChannelNodeOwned node = Node::CreateNamed("N", Handler("Number"), c.layerType, 0);
        for (int32_t i = 0; i < 4; ++i) node->AppendChild(Leaf("c", {}));
        // The nines mark untouched entries: the fifth has to stay 9, since the node has four
        // children and fills no more than that.
        double values[5] = {9, 9, 9, 9, 9};
        EXPECT_EQ(node->FillNeutralValues(values, 5), 4);
        for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(values[i], c.expected[i]);
        EXPECT_EQ(values[4], 9);
        // With room for two the result is still 4, the number of values the node has, so a caller
        // can notice that its array was too short.
        EXPECT_EQ(node->FillNeutralValues(values, 2), 4);
    }

    KFCurveChannelNodeOwned tree = Leaf("Root", {});
    tree->AppendChild(Leaf("A", {{5.0, 1.0f}}));
    tree->AppendChild(Leaf("B", {}));
    const double row[] = {10.0, 20.0, 30.0};
    // The row is handed out in tree order, the node before its children: 10 to the root, 20 to A,
    // 30 to B. A refuses its value, because a key at 2 s would lie before its last key at 5 s. Its
    // place in the row is used up all the same, so B gets 30 and the result is 3.
    EXPECT_EQ(tree->AppendKeyValues(At(2.0), row, 3), 3);
    EXPECT_EQ(tree->Curve()->GetKeyValue(0), 10.0f);
    EXPECT_EQ(tree->ChildAt(0)->Curve()->CountKeys(), 1);  // its last key is later
    EXPECT_EQ(tree->ChildAt(1)->Curve()->GetKeyValue(0), 30.0f);
    // Only the root's value is within the row's length of 1, so B keeps its single key. The result
    // still counts the places in the tree, not the keys written.
    EXPECT_EQ(tree->AppendKeyValues(At(3.0), row, 1), 3);
    EXPECT_EQ(tree->Curve()->CountKeys(), 2);
    EXPECT_EQ(tree->ChildAt(1)->Curve()->CountKeys(), 1);
}

TEST_F(ChannelNodeTest, RotationOrderAndModeReachTheWholeChain) {
    KFCurveChannelNodeOwned node = Vector3Node("R", "Lcl Rotation", Node::eLayerEulerRotation, {}, {}, {});
    node->EnsureLayer(1);
    node->EnsureLayer(2);
    // Set on the base once the layers exist, so the setters have to walk the chain. Layers that
    // disagreed on the rotation order would read the same three angles as different rotations.
    node->SetRotationOrder(5);
    node->SetQuaternionMode(4);
    for (Node* n = node.get(); n; n = n->NextLayer()) {
        EXPECT_EQ(n->RotationOrder(), 5);
        EXPECT_EQ(n->QuaternionMode(), 4);
    }
    EXPECT_EQ(node->EffectiveLayerId(7), 7);
}

}  // namespace
}  // namespace vuvuvu::testing
