/*
 * Checks how a skeleton attribute's type governs the rest of its state: the name and type flags it
 * reports, whether its Color property may be saved, and whether a limb colour is accepted. The
 * tests set state through the class or directly on a property, then compare getters, named
 * properties and the "set" markers. Copying and the link from an attribute back to its nodes are
 * covered last.
 */
#include "vuvuvu/scenegraph/FbxSkeleton.h"

#include <gtest/gtest.h>

#include <array>

#include "FbxAttributeTestSupport.h"
#include "FbxSceneGraphTestSupport.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

using namespace attribute_test;
using FbxSkeletonTest = SceneGraphTest;
using Rgb = std::array<double, 3>;

TEST_F(FbxSkeletonTest, NewSkeletonIsARootWithItsDefaults) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(mManager, "bone");
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->GetAttributeType(), FbxNodeAttribute::eSkeleton);
    EXPECT_EQ(skeleton->SkeletonType(), FbxSkeleton::eRoot);
    EXPECT_EQ(Number(skeleton, "Size"), 100.0);
    EXPECT_EQ(Number(skeleton, "LimbLength"), 1.0);
    EXPECT_EQ(Vec3(skeleton, "Color"), (Rgb{0.8, 0.8, 0.8}));
    EXPECT_TRUE(Prop(skeleton, "LimbLength").TestFlag(eFbxPropertyHidden));
    EXPECT_TRUE(Prop(skeleton, "Color").TestFlag(eFbxPropertyNotSavable));
    EXPECT_EQ(TypeName(skeleton), "Root");
    EXPECT_EQ(TypeFlags(skeleton), "Null,Skeleton,Root");
    // A new skeleton reads as eRoot while its marker stays false, so the default type can be told
    // from one that was set.
    EXPECT_FALSE(skeleton->IsSkeletonTypeSet());
    EXPECT_FALSE(skeleton->IsLimbNodeColorSet());

    EXPECT_EQ(FbxSkeleton::CreateInContainer(nullptr, "x"), nullptr);
    EXPECT_TRUE(skeleton->GetClassHandle().Inherits(FbxNodeAttribute::ClassId));
}

TEST_F(FbxSkeletonTest, TypeDecidesNameFlagsAndWhetherColourIsWritten) {
    struct Case {
        int32_t type;
        const char* name;
        const char* flags;
        bool colorSavable;
    };
    // An effector reports just what a root does, and 7 is stored as given but has an empty name,
    // no flags and an unsavable colour.
    const Case cases[] = {
        {FbxSkeleton::eRoot, "Root", "Null,Skeleton,Root", false},
        {FbxSkeleton::eLimb, "Limb", "Skeleton", true},
        {FbxSkeleton::eLimbNode, "LimbNode", "Skeleton", true},
        {FbxSkeleton::eEffector, "Root", "Null,Skeleton,Root", false},
        {7, "", "", false},
    };
    // One skeleton runs through the rows, so the flag has to move both ways: eLimb clears
    // eFbxPropertyNotSavable and eEffector sets it again.
    FbxSkeleton* skeleton = FbxSkeleton::Create(mManager, "bone");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        skeleton->SetSkeletonType(c.type);
        EXPECT_EQ(skeleton->SkeletonType(), c.type);
        EXPECT_EQ(TypeName(skeleton), c.name);
        EXPECT_EQ(TypeFlags(skeleton), c.flags);
        EXPECT_EQ(Prop(skeleton, "Color").TestFlag(eFbxPropertyNotSavable), !c.colorSavable);
    }
    EXPECT_TRUE(skeleton->IsSkeletonTypeSet());
}

TEST_F(FbxSkeletonTest, LimbNodeColourOnlyForLimbs) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(mManager, "bone");
    // The new skeleton is still a root, so the call is refused and leaves both the default 0.8
    // grey and the marker untouched.
    EXPECT_FALSE(skeleton->SetLimbNodeColor(FbxRgba(1.0, 0.0, 0.0, 1.0)));
    EXPECT_EQ(Vec3(skeleton, "Color"), (Rgb{0.8, 0.8, 0.8}));
    EXPECT_FALSE(skeleton->IsLimbNodeColorSet());

    skeleton->SetSkeletonType(FbxSkeleton::eLimbNode);
    // The alpha of 0.0 passed here is not kept: the colour reads back with alpha 1.0.
    EXPECT_TRUE(skeleton->SetLimbNodeColor(FbxRgba(1.0, 0.5, 0.25, 0.0)));
    EXPECT_TRUE(skeleton->IsLimbNodeColorSet());
    const FbxRgba color = skeleton->LimbNodeColor();
    EXPECT_EQ(color.Red(), 1.0);
    EXPECT_EQ(color.Green(), 0.5);
    EXPECT_EQ(color.Blue(), 0.25);
    EXPECT_EQ(color.Alpha(), 1.0);
}

TEST_F(FbxSkeletonTest, CopyTakesTypeLimbLengthColourAndMarkers) {
    FbxSkeleton* source = FbxSkeleton::Create(mManager, "source");
    source->SetSkeletonType(FbxSkeleton::eLimb);
    const double length = 7.5;
    Prop(source, "LimbLength").SetValueTyped(&length, FbxValueType::Number, false);
    // This must follow SetSkeletonType: on a root the colour would be refused and the copy would
    // have nothing to show.
    source->SetLimbNodeColor(FbxRgba(0.1, 0.2, 0.3, 1.0));

    FbxSkeleton* target = FbxSkeleton::Create(mManager, "target");
    target->CopyFrom(*source);
    EXPECT_EQ(target->SkeletonType(), FbxSkeleton::eLimb);
    EXPECT_EQ(Number(target, "LimbLength"), 7.5);
    EXPECT_EQ(Vec3(target, "Color"), (Rgb{0.1, 0.2, 0.3}));
    // The target began as a root with an unsavable colour, so the copy has to bring the flag in
    // line with the new type too.
    EXPECT_FALSE(Prop(target, "Color").TestFlag(eFbxPropertyNotSavable));
    // The markers are the source's: it was never itself a copy.
    EXPECT_FALSE(target->IsTypeCopied());
    EXPECT_FALSE(target->IsLimbLengthCopied());
    EXPECT_TRUE(target->IsLimbNodeColorSet());

    FbxSkeleton* second = FbxSkeleton::Create(mManager, "second");
    second->CopyFrom(*target);
    EXPECT_EQ(second->SkeletonType(), FbxSkeleton::eLimb);

    // Another class copies nothing.
    FbxNodeAttribute* plain = Attribute("plain");
    // The target stays eLimb and does not fall back to the eRoot default.
    target->CopyFrom(*plain);
    EXPECT_EQ(target->SkeletonType(), FbxSkeleton::eLimb);
}

TEST_F(FbxSkeletonTest, NodesUsingTheAttribute) {
    FbxSkeleton* skeleton = FbxSkeleton::Create(mManager, "bone");
    EXPECT_EQ(skeleton->GetNode(0), nullptr);
    FbxNode* node = Node("joint");
    ASSERT_TRUE(node->AttachNodeAttribute(skeleton));
    EXPECT_EQ(skeleton->GetNode(0), node);
    // One node is attached, so 0 is the sole valid index; an index past the end or below zero
    // gives null.
    EXPECT_EQ(skeleton->GetNode(1), nullptr);
    EXPECT_EQ(skeleton->GetNode(-1), nullptr);
    EXPECT_EQ(Attribute("base")->GetAttributeType(), FbxNodeAttribute::eUnknown);
}

}  // namespace
}  // namespace vuvuvu
