/*
 * Exercises a scene node against a live object manager: the child tree, name lookup, node
 * attributes, materials, character links and child names. The fixture's helpers make named nodes,
 * attributes and materials, and each test builds its own small graph from them before checking
 * return values and the state left behind. The tree tests hold the graph free of cycles and expect
 * a walk to leave out the node it starts from. The attribute tests follow the default attribute
 * index, which decides what the typed getters and the type name answer, and check which attributes
 * are destroyed along with their node.
 */
#include "vuvuvu/scenegraph/FbxNode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FbxSceneGraphTestSupport.h"
#include "tests/support/FbxTestClasses.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxCameraStereo.h"
#include "vuvuvu/scenegraph/FbxCameraSwitcher.h"
#include "vuvuvu/scenegraph/FbxLight.h"
#include "vuvuvu/scenegraph/FbxMarker.h"
#include "vuvuvu/scenegraph/FbxNodeAttribute.h"
#include "vuvuvu/scenegraph/FbxNodeNameIndex.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxOpticalReference.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu {
namespace {

using FbxNodeTest = SceneGraphTest;

TEST_F(FbxNodeTest, ChildrenAndParent) {
    FbxNode* root = Node("root");
    FbxNode* a = Node("A");
    FbxNode* b = Node("B");
    // A null child is refused by the return value, and the count of 2 below shows that it took no
    // slot.
    EXPECT_FALSE(root->AddChild(nullptr));
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_TRUE(root->AddChild(b));
    EXPECT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->ChildAt(0), a);
    EXPECT_EQ(root->ChildAt(1), b);
    // Both ends of the range are probed: with two children the valid indices are 0 and 1, and
    // anything else answers null.
    EXPECT_EQ(root->ChildAt(2), nullptr);
    EXPECT_EQ(root->ChildAt(-1), nullptr);
    EXPECT_EQ(a->GetParent(), root);
    EXPECT_EQ(root->GetParent(), nullptr);

    // A child with a parent leaves it for the new one.
    EXPECT_TRUE(a->AddChild(b));
    EXPECT_EQ(b->GetParent(), a);
    EXPECT_EQ(root->GetChildCount(), 1);
    // The direct count drops to 1 because B moved under A, while the recursive count still finds
    // both A and B below the root.
    EXPECT_EQ(root->GetChildCount(true), 2);

    // Detaching hands the child back to the caller with its parent cleared; the node itself lives
    // on.
    EXPECT_EQ(a->DetachChild(b), b);
    EXPECT_EQ(b->GetParent(), nullptr);
    EXPECT_EQ(a->DetachChild(nullptr), nullptr);
}

TEST_F(FbxNodeTest, ConnectionsThatWouldMakeACycleAreRefused) {
    FbxNode* root = Node("root");
    FbxNode* middle = Node("middle");
    FbxNode* leaf = Node("leaf");
    ASSERT_TRUE(root->AddChild(middle));
    ASSERT_TRUE(middle->AddChild(leaf));

    // Three lengths of loop are tried on the chain root, middle, leaf: a node under itself, the
    // top under the bottom, and a direct parent under its own child.
    EXPECT_FALSE(root->AddChild(root));
    EXPECT_FALSE(leaf->AddChild(root));
    EXPECT_FALSE(leaf->AddChild(middle));
    // A refused move leaves the child where it was.
    EXPECT_EQ(middle->GetParent(), root);
    // Not through a bare connection either, nor through a second parent.
    EXPECT_FALSE(leaf->RootProperty().ConnectSourceObject(root, 0));
    EXPECT_FALSE(leaf->AttachSourceObject(middle));
    FbxNode* other = Node("other");
    // The bare connection makes middle a source of other as well, so other now leads to middle and
    // then to leaf. Adding other below leaf would close that loop, which a check following only
    // GetParent from leaf could miss.
    ASSERT_TRUE(other->RootProperty().ConnectSourceObject(middle, 0));
    EXPECT_FALSE(leaf->AddChild(other));
    // Only middle and leaf are counted, so none of the refused calls left a partial connection
    // behind.
    EXPECT_EQ(root->GetChildCount(true), 2);

    // Moving a node below a node of another branch is fine.
    FbxNode* side = Node("side");
    // The chain becomes root, middle, leaf, side: side leaves the root's direct children and is
    // counted once, at its new place, giving 3.
    ASSERT_TRUE(root->AddChild(side));
    EXPECT_TRUE(leaf->AddChild(side));
    EXPECT_EQ(root->GetChildCount(true), 3);
}

TEST_F(FbxNodeTest, RecursiveCountOfAChain) {
    FbxNode* root = Node("root");
    FbxNode* a = Node("A");
    FbxNode* b = Node("B");
    root->AddChild(a);
    a->AddChild(b);
    EXPECT_EQ(root->GetChildCount(true), 2);
    EXPECT_EQ(root->GetChildCount(false), 1);
    EXPECT_EQ(b->GetChildCount(true), 0);
}

TEST_F(FbxNodeTest, FindChildByNameSearchesDepthFirstInChildOrder) {
    FbxNode* root = Node("root");
    FbxNode* a = Node("A");
    FbxNode* deepB = Node("B");
    FbxNode* b = Node("B");
    FbxNode* prefixed = Node("ns:C");
    root->AddChild(a);
    a->AddChild(deepB);
    root->AddChild(b);
    root->AddChild(prefixed);

    // The visiting order is A, the B below A, the B below the root, then ns:C. The deeper B
    // therefore wins although the other one is closer to the root.
    EXPECT_EQ(root->FindChildByName("B"), deepB);
    // With recursion off only direct children are compared, so the B below A is out of reach.
    EXPECT_EQ(root->FindChildByName("B", false), b);
    // A name is compared whole, prefix included, so "C" does not find "ns:C".
    EXPECT_EQ(root->FindChildByName("C"), nullptr);
    EXPECT_EQ(root->FindChildByName("ns:C"), prefixed);
    // The node on which the search starts is not a candidate for its own search.
    EXPECT_EQ(root->FindChildByName("root"), nullptr);
    EXPECT_EQ(root->FindChildByName(nullptr), nullptr);

    // Renaming changes the current name only. The plain search for "B" now passes this node by,
    // while the third argument switches the comparison to initial names and finds it again.
    deepB->SetCurrentName("renamed");
    EXPECT_EQ(root->FindChildByName("B"), b);
    EXPECT_EQ(root->FindChildByName("B", true, true), deepB);
}

TEST_F(FbxNodeTest, NameIndexAnswersAsFindChildByName) {
    // A small tree with repeated names at several depths.
    const char* names[] = {"hips", "spine", "arm", "hand", "arm", "leg", "foot", "hand", "spine", "tip"};
    // Each entry is the index of the parent of the name at the same position, and -1 means the
    // scene root. A parent must come before its children, because the loop links a node as soon as
    // it is created.
    const int parents[] = {-1, 0, 1, 2, 0, 0, 5, 6, 6, 8};
    FbxNode* root = Node("scene root");
    FbxNode* nodes[10];
    for (int i = 0; i < 10; ++i) {
        nodes[i] = Node(names[i]);
        (parents[i] < 0 ? root : nodes[parents[i]])->AddChild(nodes[i]);
    }
    // The rename makes the two passes differ. By current names "hand" is node 7, under foot, and
    // "palm" is node 3; by initial names "hand" is node 3 and "palm" is not found.
    nodes[3]->SetCurrentName("palm");
    for (bool initialName : {false, true}) {
        FbxNodeNameIndex index;
        index.Build(root, initialName);
        for (const char* name : {"hips", "spine", "arm", "hand", "palm", "leg", "foot", "tip", "none", ""}) {
            // The plain search serves as the reference, so the index has to pick the same one of
            // several equal names, the first in depth-first order, and also agree on names that
            // are absent.
            EXPECT_EQ(index.Find(name), root->FindChildByName(name, true, initialName))
                << name << (initialName ? " (initial names)" : "");
        }
        EXPECT_EQ(index.Find(nullptr), nullptr);
    }
    FbxNodeNameIndex empty;
    // Building from null is allowed and gives an index that finds nothing.
    empty.Build(nullptr);
    EXPECT_EQ(empty.Find("hips"), nullptr);
    // The same index is built again from a leaf. The start node is not indexed, so a node without
    // children gives a count of 0.
    empty.Build(nodes[9]);
    EXPECT_EQ(empty.Count(), 0);
}

TEST_F(FbxNodeTest, DeepChainIsWalkedWithoutRecursion) {
    // Deep enough that a walk using one call frame per level would risk running out of stack. The
    // chain holds this many nodes with the root included, so its descendants number one fewer,
    // 99999.
    constexpr int kDepth = 100000;
    FbxNode* root = Node("n0");
    FbxNode* deepest = root;
    for (int i = 1; i < kDepth; ++i) {
        // Formatted into a buffer: GCC 12 misreads "n" + std::to_string(i) as an overlapping copy.
        char name[16];
        std::snprintf(name, sizeof name, "n%d", i);
        FbxNode* child = Node(name);
        ASSERT_TRUE(deepest->AddChild(child));
        deepest = child;
    }
    EXPECT_EQ(root->GetChildCount(true), kDepth - 1);
    EXPECT_EQ(root->FindChildByName("n99999"), deepest);
    FbxNodeNameIndex index;
    index.Build(root);
    EXPECT_EQ(index.Count(), kDepth - 1);
    EXPECT_EQ(index.Find("n99999"), deepest);
    // The walk up from the deepest node finds the root.
    EXPECT_FALSE(deepest->AddChild(root));
    deepest->StorePivotStateRecursive(FbxNodePivotSets::SourceSet, FbxNodePivotSets::SetActive);
    root->StorePivotStateRecursive(FbxNodePivotSets::SourceSet, FbxNodePivotSets::SetActive);
    EXPECT_EQ(deepest->PivotState(FbxNodePivotSets::SourceSet), FbxNodePivotSets::SetActive);

    // Taken before the recursive destroy, which must remove the root and its 99999 descendants.
    // The expected drop is therefore kDepth and not kDepth - 1.
    const int32_t before = mManager->GetObjectCount();
    FbxObject::Destroy(root, true);
    EXPECT_EQ(mManager->GetObjectCount(), before - kDepth);
}

TEST_F(FbxNodeTest, AttachingAttributes) {
    FbxNode* node = Node("node");
    FbxNodeAttribute* first = Attribute("first");
    FbxErrorState status;
    // Before the first attachment the default index is -1, and it becomes 0 with the first
    // attribute. It does not go back to -1 when the node is emptied later, as the detaching test
    // shows.
    EXPECT_EQ(node->GetDefaultAttributeIndex(), -1);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_FALSE(node->AttachNodeAttribute(nullptr, &status));
    EXPECT_TRUE(node->AttachNodeAttribute(first, &status));
    // Attaching the same attribute twice is refused, and the count stays at 1.
    EXPECT_FALSE(node->AttachNodeAttribute(first, &status));
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
    EXPECT_EQ(node->GetNodeAttribute(), first);
    EXPECT_EQ(first->GetNode(0), node);
    EXPECT_EQ(first->GetNode(1), nullptr);
    EXPECT_EQ(first->GetAttributeType(), FbxNodeAttribute::eUnknown);
    double color[3] = {0, 0, 0};
    ASSERT_TRUE(first->Color.GetValueTyped(color, FbxValueType::Vector));
    EXPECT_EQ(color[0], 0.8);
    EXPECT_EQ(color[2], 0.8);

    FbxNodeAttribute* second = Attribute("second");
    EXPECT_TRUE(node->AttachNodeAttribute(second));
    // A later attachment does not take over the default; that needs SetDefaultAttributeIndex or
    // SetNodeAttribute.
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
    EXPECT_EQ(node->GetNodeAttributeIndex(second, &status), 1);
    EXPECT_FALSE(status.IsError());
    // Both failed lookups return -1, and only the status tells them apart: a null argument is an
    // invalid parameter, while a real attribute that is not attached here gives the unknown error
    // with its message.
    EXPECT_EQ(node->GetNodeAttributeIndex(nullptr, &status), -1);
    EXPECT_EQ(status.Code(), eFbxInvalidParameter);
    EXPECT_EQ(node->GetNodeAttributeIndex(Attribute("elsewhere"), &status), -1);
    EXPECT_EQ(status.Code(), eFbxUnknownError);
    EXPECT_STREQ(status.MessageText(), "Cannot find node attribute");

    EXPECT_TRUE(node->SetDefaultAttributeIndex(1, &status));
    EXPECT_EQ(node->GetNodeAttribute(), second);
    // With two attributes the valid indices are 0 and 1, so these are the nearest values outside.
    // A refused index leaves the default at 1.
    for (int32_t bad : {-1, 2}) {
        EXPECT_FALSE(node->SetDefaultAttributeIndex(bad, &status));
        EXPECT_EQ(status.Code(), eFbxIndexOutOfRange);
    }
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 1);
}

TEST_F(FbxNodeTest, DetachingAttributesKeepsThemAndMovesTheDefaultDown) {
    FbxNode* node = Node("node");
    FbxNodeAttribute* a = Attribute("a");
    FbxNodeAttribute* b = Attribute("b");
    node->AttachNodeAttribute(a);
    node->AttachNodeAttribute(b);
    // The default is b at index 1. Taking a out from below shifts b to 0, and the index has to
    // follow it down or it would point past the end.
    node->SetDefaultAttributeIndex(1);
    EXPECT_EQ(node->DetachNodeAttribute(a), a);
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
    EXPECT_EQ(node->GetNodeAttribute(), b);
    // Detaching something that is no longer attached, or an index past the end, answers null.
    EXPECT_EQ(node->DetachNodeAttribute(a), nullptr);
    EXPECT_EQ(node->DetachNodeAttributeAt(5), nullptr);
    // Removing the only attribute leaves the index at 0, pointing at nothing.
    EXPECT_EQ(node->DetachNodeAttributeAt(0), b);
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
    EXPECT_EQ(node->GetNodeAttribute(), nullptr);
    EXPECT_TRUE(Listed(a));
    EXPECT_TRUE(Listed(b));
}

TEST_F(FbxNodeTest, SetNodeAttributeDestroysOnlyAttributesNoOtherNodeUses) {
    FbxNode* node = Node("node");
    FbxNode* other = Node("other");
    // The three attributes stand for the three outcomes: the default is handed back alive, one
    // used by another node stays, and one used only here is destroyed.
    FbxNodeAttribute* kept = Attribute("default");
    FbxNodeAttribute* shared = Attribute("shared");
    FbxNodeAttribute* alone = Attribute("alone");
    node->AttachNodeAttribute(kept);
    node->AttachNodeAttribute(shared);
    node->AttachNodeAttribute(alone);
    other->AttachNodeAttribute(shared);

    // Already attached: it becomes the default and nothing else happens.
    EXPECT_EQ(node->SetNodeAttribute(alone), nullptr);
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 2);
    EXPECT_EQ(node->GetNodeAttributeCount(), 3);
    // Makes kept the default again, so that the replacement below returns it and alone counts as
    // one of the others.
    node->SetDefaultAttributeIndex(0);

    FbxNodeAttribute* fresh = Attribute("fresh");
    // The old default is returned and not destroyed although no node uses it afterwards, so it is
    // now in the caller's hands. Every other attribute is dropped from the node as well, leaving
    // fresh as the only one.
    EXPECT_EQ(node->SetNodeAttribute(fresh), kept);
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), fresh);
    EXPECT_TRUE(Listed(kept));
    EXPECT_EQ(kept->GetNodeCount(), 0);
    EXPECT_TRUE(Listed(shared));
    EXPECT_EQ(other->GetNodeAttribute(), shared);
    // The attribute is destroyed at this point, so its pointer must not be dereferenced from here
    // on.
    EXPECT_FALSE(Listed(alone));

    // A null attribute clears the node and leaves the index as it was.
    EXPECT_EQ(node->SetNodeAttribute(nullptr), fresh);
    EXPECT_EQ(node->GetNodeAttributeCount(), 0);
    EXPECT_EQ(node->GetDefaultAttributeIndex(), 0);
}

// A node going takes each attribute that no other node uses; one that others
// still use stays, whatever else (a collection) holds it too.
TEST_F(FbxNodeTest, DestroyingANodeTakesOnlyAttributesNoOtherNodeUses) {
    FbxNode* nodes[3] = {Node("first"), Node("second"), Node("third")};
    FbxNodeAttribute* shared = Attribute("shared");
    // Holds the shared attribute without being a node, so this connection must not count as a use
    // that keeps it alive.
    FbxObject* holder = Attribute("holder");
    holder->AttachSourceObject(shared);
    FbxNodeAttribute* own[3];
    for (int32_t n = 0; n < 3; ++n) {
        own[n] = Attribute("own");
        nodes[n]->AttachNodeAttribute(own[n]);
        nodes[n]->AttachNodeAttribute(shared);
    }
    for (int32_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        FbxObject::Destroy(nodes[n]);
        EXPECT_FALSE(Listed(own[n]));
        // The shared attribute outlives the first two nodes, with its node count going 2, then 1,
        // and goes with the third. The count is read only while n < 2, since afterwards there is
        // no object left to ask.
        EXPECT_EQ(Listed(shared), n < 2);
        if (n < 2) {
            EXPECT_EQ(shared->GetNodeCount(), 2 - n);
        }
    }
}

TEST_F(FbxNodeTest, TypeNameFollowsTheDefaultAttribute) {
    FbxNode* node = Node("node");
    // A node without attributes reports itself as "Null", in the type name and as its single type
    // flag.
    EXPECT_STREQ(node->GetTypeNameText().Text(), "Null");
    FbxTextList flags;
    node->ListTypeFlags(flags);
    ASSERT_EQ(flags.Count(), 1);
    EXPECT_STREQ(flags.TextAt(0), "Null");
    node->AttachNodeAttribute(Attribute("attribute"));
    EXPECT_STREQ(node->GetTypeNameText().Text(), "NodeAttribute");
}

// Answers the skeleton's type code without being a skeleton.
class ImpostorSkeleton : public FbxNodeAttribute {
public:
    static FbxClassHandle ClassId;
    using FbxNodeAttribute::FbxNodeAttribute;
    static FbxObject* Allocate(FbxObjectManager* manager, const char* name, const FbxObject* source) {
        return AllocateAs<ImpostorSkeleton>(manager, name, source);
    }
    // The class handle and the type code deliberately disagree. A typed getter that looked at the
    // code alone would take this object for a skeleton and cast it to the wrong class.
    FbxClassHandle GetClassHandle() const override { return ClassId; }
    int32_t GetAttributeType() const override { return eSkeleton; }
};
FbxClassHandle ImpostorSkeleton::ClassId;

// The row names the plain node attribute as the parent class, so the impostor has no skeleton
// among its ancestors.
const FbxClassRow kImpostorRows[] = {
    {kOwn, &ImpostorSkeleton::ClassId, "TestImpostorSkeleton", &FbxNodeAttribute::ClassId,
     ImpostorSkeleton::Allocate, nullptr, nullptr, nullptr},
};
const FbxClassRowSet kImpostorRowSet = {"scenegraph-node-impostor-test", kImpostorRows, {}};
// A namespace-scope object, so the class is registered during start-up, before a test asks the
// manager to create it by its handle.
const FbxTestClassRegistrar kImpostorRegistrar(kImpostorRowSet);

TEST_F(FbxNodeTest, TypedGettersAnswerTheDefaultAttributeOfTheirKindOnly) {
    using Getter = FbxNodeAttribute* (*)(const FbxNode&);
    // One row of the cross table: an attribute to attach and the getter that should answer it. The
    // lambdas upcast their results so that one function pointer type fits all getters.
    struct Kind {
        const char* name;
        FbxNodeAttribute* attribute;
        Getter getter;  // null: no getter answers this kind
    };
    const Kind kinds[] = {
        {"null", FbxNull::Create(mManager, "null"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.NullAttribute(); }},
        {"marker", FbxMarker::Create(mManager, "marker"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.MarkerAttribute(); }},
        {"skeleton", FbxSkeleton::Create(mManager, "skeleton"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.GetSkeleton(); }},
        {"camera", FbxCamera::Create(mManager, "camera"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.GetCamera(); }},
        {"camera switcher", FbxCameraSwitcher::Create(mManager, "switcher"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.GetCameraSwitcher(); }},
        {"light", FbxLight::Create(mManager, "light"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.GetLight(); }},
        {"optical reference", FbxOpticalReference::Create(mManager, "optical"),
         [](const FbxNode& n) -> FbxNodeAttribute* { return n.OpticalReferenceAttribute(); }},
        // A camera by class, but of its own code.
        {"stereo camera", FbxCameraStereo::Create(mManager, "stereo"), nullptr},
        {"skeleton's code only",
         static_cast<FbxNodeAttribute*>(mManager->CreateObjectOfClass(ImpostorSkeleton::ClassId, "impostor")),
         nullptr},
        {"no kind", Attribute("plain"), nullptr},
    };
    for (const Kind& attached : kinds) {
        ASSERT_NE(attached.attribute, nullptr) << attached.name;
        FbxNode* node = Node(attached.name);
        node->AttachNodeAttribute(attached.attribute);
        // Seven getters are asked about ten kinds of attribute, and only the pairs on the diagonal
        // may answer. A row without a getter is still attached, to show that all seven answer null
        // for it; a stereo camera, for one, is not returned by GetCamera.
        for (const Kind& asked : kinds) {
            if (!asked.getter) continue;
            // Both references point into the same array, so comparing their addresses tells
            // whether the getter belongs to the attached row.
            EXPECT_EQ(asked.getter(*node), &asked == &attached ? attached.attribute : nullptr)
                << asked.name << " getter on " << attached.name;
        }
    }

    // Only the default attribute counts.
    FbxNode* both = Node("both");
    FbxLight* light = FbxLight::Create(mManager, "second light");
    FbxCamera* camera = FbxCamera::Create(mManager, "second camera");
    both->AttachNodeAttribute(light);
    both->AttachNodeAttribute(camera);
    EXPECT_EQ(both->GetLight(), light);
    EXPECT_EQ(both->GetCamera(), nullptr);
    both->SetDefaultAttributeIndex(1);
    EXPECT_EQ(both->GetLight(), nullptr);
    EXPECT_EQ(both->GetCamera(), camera);
    EXPECT_EQ(Node("bare")->GetSkeleton(), nullptr);
}

TEST_F(FbxNodeTest, Materials) {
    FbxNode* node = Node("node");
    EXPECT_EQ(node->AddMaterial(Material("red")), 0);
    EXPECT_EQ(node->AddMaterial(Material("green")), 1);
    EXPECT_EQ(node->AddMaterial(Material("blue")), 2);
    // A null material adds nothing and returns 2, the index of the last material, so the return
    // value alone does not reveal the refusal.
    EXPECT_EQ(node->AddMaterial(nullptr), 2);
    // The attribute hangs on the same node but is left out of the material count, and it must
    // survive DetachAllMaterials.
    node->AttachNodeAttribute(Attribute("not a material"));
    EXPECT_EQ(node->MaterialCount(), 3);
    EXPECT_STREQ(node->MaterialAt(1)->GetName(), "green");
    EXPECT_EQ(node->MaterialAt(3), nullptr);
    EXPECT_EQ(node->FindMaterialByName("blue"), 2);
    // Material names are compared with case.
    EXPECT_EQ(node->FindMaterialByName("Blue"), -1);
    node->DetachAllMaterials();
    EXPECT_EQ(node->MaterialCount(), 0);
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
}

TEST_F(FbxNodeTest, CharacterLinksAndChildNames) {
    FbxNode* node = Node("node");
    FbxObject* character = Node("stands in for a character");
    // Adding returns the new link's index. The three links share one character and differ only in
    // the numbers, so a lookup has to match those as well.
    EXPECT_EQ(node->AddCharacterLink(character, 0, 5, 0), 0);
    EXPECT_EQ(node->AddCharacterLink(character, 3, 5, 2), 1);
    EXPECT_EQ(node->AddCharacterLink(character, 1, 7, 0), 2);
    EXPECT_EQ(node->FindCharacterLink(character, 3, 5, 2), 1);
    EXPECT_EQ(node->FindCharacterLink(nullptr, 0, 5, 0), -1);
    // Removal returns the index the link had. The link behind it moves from 2 to 1, so stored
    // indices go stale after a removal.
    EXPECT_EQ(node->RemoveCharacterLink(character, 3, 5, 2), 1);
    EXPECT_EQ(node->FindCharacterLink(character, 1, 7, 0), 1);
    EXPECT_EQ(node->RemoveCharacterLink(character, 3, 5, 2), -1);

    EXPECT_EQ(node->GetChildNameCount(), 0);
    node->AddChildName("left");
    node->AddChildName("right");
    EXPECT_EQ(node->GetChildNameCount(), 2);
    EXPECT_STREQ(node->GetChildName(1), "right");
    EXPECT_EQ(node->GetChildName(2), nullptr);
}

}  // namespace
}  // namespace vuvuvu
