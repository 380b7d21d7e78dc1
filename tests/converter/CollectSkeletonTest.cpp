// The bone list: names, parents and bind matrices of scenes built in memory, the
// expected matrices computed here in double precision.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConverterTestScenes.h"
#include "converter/CollectSkeleton.h"
#include "converter/ConversionRecords.h"
#include "converter/ExtractScene.h"

namespace tarvik::testing {
namespace {

using vuvuvu::FbxAffineMatrix;

class CollectSkeletonTest : public ConverterSceneTest {
protected:
    ConversionContext Collect(bool ueModel = false) {
        ConversionContext context;
        context.options.ueModel = ueModel;
        CollectSkeleton(context, *mScene);
        return context;
    }

    static std::vector<std::string> Names(const ConversionContext& context) {
        std::vector<std::string> names;
        for (const BoneEntry& bone : context.bones) names.push_back(bone.name);
        return names;
    }
    static std::vector<int32_t> Parents(const ConversionContext& context) {
        std::vector<int32_t> parents;
        for (const BoneEntry& bone : context.bones) parents.push_back(bone.parentIndex);
        return parents;
    }
    static bool AllZero(const Matrix4f& m) {
        for (float value : m)
            if (value != 0.0f) return false;
        return true;
    }
};

TEST_F(CollectSkeletonTest, ParentsAreFoundWhicheverComesFirst) {
    vuvuvu::FbxNode* hips = Node("hips");
    vuvuvu::FbxNode* spine = Node("spine", hips);
    MakeBone(Node("head", spine));
    MakeBone(hips);
    MakeBone(spine);
    const ConversionContext context = Collect();
    EXPECT_EQ(context.skeletonCount, 3);
    EXPECT_EQ(Names(context), (std::vector<std::string>{"head", "hips", "spine"}));
    // hips hangs below the root node, which no bone is named after.
    EXPECT_EQ(Parents(context), (std::vector<int32_t>{2, -1, 1}));
}

TEST_F(CollectSkeletonTest, ADuplicateNameLeadsToItsFirstBoneButNeverToItself) {
    vuvuvu::FbxNode* firstArm = Bone("arm");
    vuvuvu::FbxNode* secondArm = Bone("arm");
    Bone("hand", secondArm);
    // A bone below a plain node of its own name, listed before the first "twin":
    // the name finds itself, which is no parent.
    vuvuvu::FbxNode* plainTwin = Node("twin");
    Bone("twin", plainTwin);
    Bone("finger", firstArm);
    const ConversionContext context = Collect();
    EXPECT_EQ(Names(context), (std::vector<std::string>{"arm", "arm", "hand", "twin", "finger"}));
    EXPECT_EQ(Parents(context), (std::vector<int32_t>{-1, -1, 0, -1, 0}));
}

TEST_F(CollectSkeletonTest, ASkeletonWithoutNodeHasNoNameAndNoParent) {
    Bone("a");
    LooseSkeleton();
    // A node named "" is still found by its children.
    vuvuvu::FbxNode* unnamed = Bone("");
    Bone("b", unnamed);
    const ConversionContext context = Collect();
    EXPECT_EQ(Names(context), (std::vector<std::string>{"a", "", "", "b"}));
    EXPECT_EQ(Parents(context), (std::vector<int32_t>{-1, -1, -1, 2}));
    EXPECT_EQ(context.boneByName.Find(""), 2);
}

TEST_F(CollectSkeletonTest, EachClusterSetsTheBoneItsLinkNames) {
    vuvuvu::FbxNode* a = Bone("a");
    vuvuvu::FbxNode* b = Bone("b", a);
    vuvuvu::FbxNode* c = Bone("c", b);
    // Clusters in another order than the bones.
    vuvuvu::FbxMesh* mesh = SkinnedMesh({{c, Trs(1, 2, 3, 10, 20, 30), Trs(0, 1, 0, 0, 45, 0, 2.0)},
                                         {a, Trs(0, 0, 5, 0, 0, 0), Trs(4, 0, 0, 90, 0, 0)},
                                         {b, Trs(-1, 0, 0, 0, 0, 15, 0.5), Trs(0, 0, 0, 0, 30, 60)}});
    const ConversionContext context = Collect();
    ExpectMatrixNear(context.bones[2].matrix, ExpectedBind(*ClusterOf(mesh, 0)));
    ExpectMatrixNear(context.bones[0].matrix, ExpectedBind(*ClusterOf(mesh, 1)));
    ExpectMatrixNear(context.bones[1].matrix, ExpectedBind(*ClusterOf(mesh, 2)));
}

TEST_F(CollectSkeletonTest, ClustersWithoutABoneSetNothing) {
    Bone("a");
    Bone("b");
    vuvuvu::FbxNode* plain = Node("plain");
    SkinnedMesh({{plain, Trs(1, 0, 0, 0, 0, 0), Trs(0, 0, 0, 0, 0, 0)},
                 {nullptr, Trs(1, 0, 0, 0, 0, 0), Trs(0, 0, 0, 0, 0, 0)}});
    // A mesh without skin changes nothing either.
    SkinnedMesh({}, false);
    const ConversionContext context = Collect();
    for (const BoneEntry& bone : context.bones) EXPECT_TRUE(AllZero(bone.matrix)) << bone.name;
}

TEST_F(CollectSkeletonTest, SpecialLinkMatrices) {
    vuvuvu::FbxNode* same = Bone("same");
    vuvuvu::FbxNode* singular = Bone("singular");
    FbxAffineMatrix flat = Trs(3, 2, 1, 0, 0, 0);
    flat.ElementAt(1, 1) = 0.0;  // no second axis: nothing to invert
    const FbxAffineMatrix meshMatrix = Trs(1, 2, 3, 30, 0, 0);
    vuvuvu::FbxMesh* mesh = SkinnedMesh(
        {{same, Trs(5, 6, 7, 10, 20, 30), Trs(5, 6, 7, 10, 20, 30)}, {singular, meshMatrix, flat}});
    ASSERT_EQ(ClusterOf(mesh, 1)->GetBindLinkMatrix().Determinant3(), 0.0);
    const ConversionContext context = Collect();
    const Matrix4d identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ExpectMatrixNear(context.bones[0].matrix, identity);
    // A link that cannot be inverted counts as the identity.
    ExpectMatrixNear(context.bones[1].matrix, MirroredX(FromAffine(ClusterOf(mesh, 1)->GetBindMeshMatrix())));
}

TEST_F(CollectSkeletonTest, ALaterMeshOverwritesOnlyTheBonesItsSkinNames) {
    vuvuvu::FbxNode* a = Bone("a");
    vuvuvu::FbxNode* b = Bone("b");
    vuvuvu::FbxMesh* first = SkinnedMesh({{a, Trs(1, 0, 0, 0, 0, 0), Trs(0, 2, 0, 0, 0, 0)},
                                          {b, Trs(0, 0, 3, 0, 0, 0), Trs(0, 0, 0, 0, 0, 0)}});
    vuvuvu::FbxMesh* second = SkinnedMesh({{b, Trs(7, 0, 0, 0, 90, 0), Trs(0, 0, 0, 0, 0, 0)}});
    const ConversionContext context = Collect();
    ExpectMatrixNear(context.bones[0].matrix, ExpectedBind(*ClusterOf(first, 0)));
    ExpectMatrixNear(context.bones[1].matrix, ExpectedBind(*ClusterOf(second, 0)));
}

TEST_F(CollectSkeletonTest, EngineModelTurnsEachBindMatrixOnceByR) {
    vuvuvu::FbxNode* a = Bone("a");
    vuvuvu::FbxMesh* mesh = SkinnedMesh({{a, Trs(1, 2, 3, 10, 20, 30), Trs(-2, 0, 1, 0, 45, 0)}});
    // Collected alone, the rotation of both cluster matrices cancels out ...
    ExpectMatrixNear(Collect(true).bones[0].matrix, ExpectedBind(*ClusterOf(mesh, 0)));
    // ... and the driver's engine rotation turns the result once.
    ConversionContext context;
    context.options.ueModel = true;
    ExtractScene(context, *mScene);
    ExpectMatrixNear(context.bones[0].matrix,
                     Product(ExpectedBind(*ClusterOf(mesh, 0)), EngineRotationExact()));
}

}  // namespace
}  // namespace tarvik::testing
