/*
 * Builds small scenes of quads, triangles and morph targets and checks what the conversion to
 * triangle meshes keeps, refuses, replaces and destroys. Some tests run the whole scene pass,
 * while others give FbxConvertSceneAttributes a callback of their own, so that a single step can
 * be replaced or watched from inside the pass. The target tests depend on the order in which
 * shapes and meshes join the scene, because that order decides whether an old target is still
 * owned by a channel when its turn comes. The remaining tests call the steps directly: installing
 * a converted attribute, moving weight animation across and destroying blend shapes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "FbxGeometryConversionTestSupport.h"
#include "tests/support/FbxFailingAllocators.h"
#include "tests/support/FbxLiveBytes.h"
#include "vuvuvu/geomconv/FbxGeometryConversion.h"
#include "vuvuvu/geomconv/internal/FbxAttributePass.h"
#include "vuvuvu/geomconv/internal/FbxTargetPointHandover.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/scenegraph/FbxCamera.h"
#include "vuvuvu/scenegraph/FbxNull.h"
#include "vuvuvu/scenegraph/FbxSkeleton.h"

namespace vuvuvu::geomconv_test {
namespace {

// Adds morph-target helpers to ConversionTest. Objects are created through the fixture's manager
// or scene, and the tests keep raw pointers to them, so a pointer to something the conversion may
// have destroyed is passed to Alive before anything is read through it.
class TriangulateSceneTest : public ConversionTest {
protected:
    // What a conversion of the quad mesh would hand back: a mesh of the same
    // content (deformers cloned), standing in for the triangulated copy.
    FbxMesh* CopyOf(const FbxMesh* mesh) {
        FbxMesh* copy = FbxMesh::Create(mManager, "converted");
        copy->CopyFrom(*mesh);
        // Set again after CopyFrom, so the name is "converted" whatever the copy took over from
        // the source.
        copy->SetName("converted");
        return copy;
    }

    // A quad mesh on "model" whose one channel holds two targets: one that joins the
    // scene before the mesh, one after.
    struct EarlyAndLate {
        FbxNode* node;
        FbxMesh* mesh;
        FbxBlendShape* blendShape;
        FbxBlendShapeChannel* channel;
        FbxShape* early;
        FbxShape* late;
    };
    // The order of the statements is the point: early is created inside the scene before the mesh
    // exists, whereas late is created outside it and connected through the channel once the mesh
    // is in place. The channel lists early at index 0 and late at index 1. The returned values
    // follow the member order of EarlyAndLate, which the structured bindings in the tests rely on.
    EarlyAndLate QuadWithEarlyAndLateTargets() {
        FbxShape* early = FbxShape::CreateInContainer(mScene, "early");
        FbxNode* node = Node("model");
        FbxMesh* mesh = Mesh(node, 4, {{0, 1, 2, 3}});
        auto* blendShape = FbxBlendShape::Create(mManager, "morph");
        mesh->AttachDeformer(blendShape);
        auto* channel = FbxBlendShapeChannel::Create(mManager, "channel");
        blendShape->AttachSourceObject(channel);
        channel->AppendTargetShape(early, 100.0);
        FbxShape* late = FbxShape::Create(mManager, "late");
        channel->AppendTargetShape(late, 100.0);
        return {node, mesh, blendShape, channel, early, late};
    }

    static double Weight(const FbxBlendShapeChannel* channel) { return channel->DeformPercent.GetDouble(); }
    // Looks at the first blend shape deformer and gives null when the geometry has none. The index
    // is passed on unchecked.
    static FbxBlendShapeChannel* ChannelOf(const FbxGeometry* geometry, int32_t index) {
        auto* blendShape = static_cast<FbxBlendShape*>(geometry->DeformerOfType(0, FbxDeformer::eBlendShape));
        return blendShape ? blendShape->ChannelAt(index) : nullptr;
    }
};

// The quad 0 1 2 3 cut along its diagonal from 0 to 2, with both triangles starting at corner 0.
const Polygons kTriangles = {{0, 1, 2}, {0, 2, 3}};

// An attribute with nothing to convert comes back as the same pointer and counts as success,
// including a mesh with no polygons. A null attribute gives null and a null scene gives false, but
// an empty scene succeeds.
TEST_F(TriangulateSceneTest, KeepsTriangleMeshesAndOtherAttributes) {
    FbxMesh* triangles = Mesh(Node("tri"), 4, kTriangles);
    FbxMesh* none = Mesh(Node("none"), 4, {});
    FbxNodeAttribute* others[] = {FbxSkeleton::Create(mManager, "bone"),
                                  FbxCamera::Create(mManager, "camera"), FbxNull::Create(mManager, "null")};
    // Each attribute's name doubles as the name of the node that carries it.
    for (FbxNodeAttribute* attribute : others) Node(attribute->GetName())->AttachNodeAttribute(attribute);

    FbxGeometryConversion conversion(mManager);
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    EXPECT_EQ(PolygonsOf(triangles), kTriangles);
    EXPECT_TRUE(Alive(none));
    for (FbxNodeAttribute* attribute : others) {
        EXPECT_TRUE(Alive(attribute));
        EXPECT_EQ(conversion.ConvertAttribute(attribute, true, false), attribute);
    }
    EXPECT_EQ(conversion.ConvertAttribute(triangles, true, true), triangles);
    EXPECT_EQ(conversion.ConvertAttribute(nullptr, true, false), nullptr);
    EXPECT_FALSE(conversion.TriangulateScene(nullptr, true, false));
    EXPECT_TRUE(conversion.TriangulateScene(FbxScene::Create(mManager, "empty"), true, false));
}

TEST_F(TriangulateSceneTest, SeparatedTriangleMeshesPassTheConvertersRoad) {
    FbxNode* node = Node("Body", 2);
    FbxMesh* mesh = Mesh(node, 4, kTriangles);
    // The first triangle uses material 1 and the second material 0, so the order of the pieces is
    // the reverse of the order of the polygons.
    MaterialIndexes(mesh, {1, 0});
    const std::vector<FbxShape*> targets = Morph(mesh, 1);

    FbxGeometryConversion conversion(mManager);
    EXPECT_TRUE(conversion.SeparateAllByMaterial(mScene, true));
    // After the separation the scene holds nothing but triangle pieces, so this pass has to
    // succeed and leave them as they are.
    EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
    const std::vector<FbxMesh*> meshes = MeshesOf(node);
    EXPECT_EQ(NamesOf(meshes), (std::vector<std::string>{"Body_Material0", "Body_Material1"}));
    // Body_Material0 comes from the second triangle, {0, 2, 3}. Its old points 0, 2 and 3 are
    // renumbered 0, 1 and 2, which is why the piece's polygon reads {0, 1, 2}.
    EXPECT_EQ(PolygonsOf(meshes[0]), (Polygons{{0, 1, 2}}));
    EXPECT_EQ(OldPointsOf(meshes[0]), (std::vector<int32_t>{0, 2, 3}));
    for (FbxMesh* piece : meshes) EXPECT_NE(ChannelOf(piece, 0), nullptr);
    // The old target lost its channel before the pass began: it stays, unconnected.
    EXPECT_TRUE(Alive(targets[0]));
}

TEST_F(TriangulateSceneTest, RefusesMeshesThatCannotBeTriangulatedAndGoesOn) {
    // The quad could be split, but the two-cornered polygon {1, 2} beside it makes the mesh as a
    // whole refused. Nothing is converted halfway: the polygons are compared with this list again
    // after the pass.
    const Polygons degenerate = {{0, 1, 2, 3}, {1, 2}};
    // Corner 1 appears twice in one polygon.
    const Polygons repeated = {{0, 1, 2, 1}};
    FbxNode* degenerateNode = Node("degenerate");
    FbxMesh* twoCorners = Mesh(degenerateNode, 4, degenerate);
    FbxMesh* repeats = Mesh(Node("repeated"), 4, repeated);
    // The polygon names points 0 to 3 although the mesh has no control points.
    FbxMesh* pointless = Mesh(Node("pointless"), 0, {{0, 1, 2, 3}});
    FbxMesh* later = Mesh(Node("later"), 4, kTriangles);
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    Node("surface")->AttachNodeAttribute(nurbs);

    FbxGeometryConversion conversion(mManager);
    EXPECT_FALSE(conversion.TriangulateScene(mScene, true, false));
    for (FbxMesh* mesh : {twoCorners, repeats, pointless}) {
        EXPECT_TRUE(Alive(mesh));
        // Null means refused, which callers can tell from the unchanged pointer returned when
        // there is nothing to do.
        EXPECT_EQ(conversion.ConvertAttribute(mesh, true, false), nullptr);
    }
    EXPECT_EQ(PolygonsOf(twoCorners), degenerate);
    EXPECT_EQ(PolygonsOf(repeats), repeated);
    EXPECT_EQ(degenerateNode->GetNodeAttribute(), twoCorners);
    EXPECT_TRUE(Alive(later));
    EXPECT_TRUE(Alive(nurbs));
}

// The pass reaches early while its channel still exists and passes it by. Replacing the mesh then
// destroys the channel, so late, whose turn comes afterwards, is found without an owner and is
// destroyed. Both end up without a channel, and the order alone decides which one survives.
TEST_F(TriangulateSceneTest, OrphanedTargetShapesGoOnlyWhenTheirTurnComesAfterTheConversion) {
    const auto [node, mesh, blendShape, channel, early, late] = QuadWithEarlyAndLateTargets();
    FbxCamera* camera = FbxCamera::Create(mManager, "camera");
    Node("cameraNode")->AttachNodeAttribute(camera);

    FbxGeometryConversion conversion(mManager);
    FbxMesh* converted = nullptr;
    const bool result = FbxConvertSceneAttributes(mScene, true, [&](FbxNodeAttribute* attribute) {
        // Everything but the quad goes through the real conversion; the quad is replaced by a
        // plain copy, so the outcome does not depend on the triangulation.
        if (attribute != mesh) return conversion.ConvertAttribute(attribute, true, false);
        converted = CopyOf(mesh);
        conversion.InstallConvertedAttribute(mesh, converted, true);
        // The cast gives both return statements the same type, as a lambda with a deduced return
        // type requires.
        return static_cast<FbxNodeAttribute*>(converted);
    });
    EXPECT_TRUE(result);
    EXPECT_FALSE(Alive(mesh));
    EXPECT_FALSE(Alive(blendShape));
    EXPECT_FALSE(Alive(channel));
    EXPECT_TRUE(Alive(early));
    EXPECT_EQ(early->GetOwnerChannel(), nullptr);
    EXPECT_FALSE(Alive(late));
    EXPECT_TRUE(Alive(camera));
    EXPECT_EQ(node->GetNodeAttribute(), converted);
    // The converted mesh's own targets are in use and stay.
    FbxBlendShapeChannel* newChannel = ChannelOf(converted, 0);
    ASSERT_NE(newChannel, nullptr);
    // CopyOf cloned both targets, so the fate of the old ones does not change this count.
    EXPECT_EQ(newChannel->TargetShapeCount(), 2);
}

// A target the pass destroys after its mesh's replacement gives its points to the
// new mesh's target rather than a copy; one whose turn came before keeps them.
TEST_F(TriangulateSceneTest, ReplacedMeshHandsOverOnlyThePointsOfTargetsThatGo) {
    // Large enough for one copy of late's points to outweigh the other memory the pass asks for,
    // which is what the bound on the requested bytes relies on.
    constexpr int32_t kLatePoints = 200000;
    const auto [node, mesh, blendShape, channel, early, late] = QuadWithEarlyAndLateTargets();
    early->ResizeControlPoints(4);
    late->ResizeControlPoints(kLatePoints);
    for (int32_t i = 0; i < 4; ++i) early->ControlPointData()[i] = PointOf(i + 1);
    // The offset differs from early's, so the two sets can be told apart: early runs from
    // PointOf(1) to PointOf(4), late from PointOf(2) to PointOf(200001).
    for (int32_t i = 0; i < kLatePoints; ++i) late->ControlPointData()[i] = PointOf(i + 2);

    FbxGeometryConversion conversion(mManager);
    int64_t asked = 0;
    {
        const testing::FbxLiveBytes counted;
        EXPECT_TRUE(conversion.TriangulateScene(mScene, true, false));
        // Read inside the block, before the counter goes out of scope and before the checks below
        // can add requests of their own.
        asked = counted.Asked();
    }
    // The limit is the size of late's point array, so a single copy of it would already fail this
    // check.
    EXPECT_LT(asked, int64_t{kLatePoints} * int64_t{sizeof(FbxVec4)});
    EXPECT_FALSE(Alive(late));
    ASSERT_TRUE(Alive(early));
    ASSERT_EQ(early->ControlPointCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(early->ControlPointAt(i)[0], PointOf(i + 1)[0]);

    const auto* converted = static_cast<const FbxMesh*>(node->GetNodeAttribute());
    ASSERT_NE(converted, mesh);
    FbxBlendShapeChannel* newChannel = ChannelOf(converted, 0);
    ASSERT_NE(newChannel, nullptr);
    ASSERT_EQ(newChannel->TargetShapeCount(), 2);
    // The new channel keeps the order in which the targets were appended, early first.
    const FbxShape* newEarly = newChannel->TargetShapeAt(0);
    const FbxShape* newLate = newChannel->TargetShapeAt(1);
    ASSERT_EQ(newEarly->ControlPointCount(), 4);
    EXPECT_EQ(newEarly->ControlPointAt(3)[0], PointOf(4)[0]);
    ASSERT_EQ(newLate->ControlPointCount(), kLatePoints);
    EXPECT_EQ(newLate->ControlPointAt(0)[0], PointOf(2)[0]);
    EXPECT_EQ(newLate->ControlPointAt(kLatePoints - 1)[0], PointOf(kLatePoints + 1)[0]);
}

// Set aside, the points go back to their target when the conversion fails, and a
// copy whose targets do not line up gets copies instead.
TEST_F(TriangulateSceneTest, TargetPointsGoBackUnlessHandedToAMatchingCopy) {
    FbxNode* node = Node("model");
    FbxMesh* mesh = Mesh(node, 4, {{0, 1, 2, 3}});
    const std::vector<FbxShape*> targets = Morph(mesh, 2);
    // A second channel holds the second target as well: it outlives the mesh.
    auto* other = FbxBlendShapeChannel::Create(mManager, "other");
    // Because this channel still owns the second target once the mesh is gone, that target will
    // not be orphaned and keeps its points. One of the two is therefore set aside.
    other->AppendTargetShape(targets[1], 100.0);
    const std::vector<FbxVec4> points(targets[0]->ControlPoints(), targets[0]->ControlPoints() + 4);

    // Starting at -1 makes the checks after the pass fail if the callback never reached the mesh
    // with an outlook.
    int32_t setAside = -1;
    int32_t pointsWhileAside = -1;
    FbxConvertSceneAttributes(
        mScene, true, [&](FbxNodeAttribute* attribute, const FbxOrphanOutlook* outlook) {
            if (attribute != mesh || !outlook) return attribute;
            {
                FbxTargetPointHandover handover;
                handover.SetAside(*mesh, *outlook);
                setAside = handover.Count();
                pointsWhileAside = targets[0]->ControlPointCount();
            }
            EXPECT_EQ(targets[0]->ControlPointCount(), 4) << "given back when the handover ends";

            FbxTargetPointHandover handover;
            handover.SetAside(*mesh, *outlook);
            FbxMesh* copy = FbxMesh::Create(mManager, "copy");
            // Copied while the points are set aside, so the copy does not duplicate them.
            copy->CopyFrom(*mesh);
            // The copy's first target already has points of its own: nothing is handed over.
            FbxShape* copied = ChannelOf(copy, 0)->TargetShapeAt(0);
            copied->ResizeControlPoints(1);
            handover.HandTo(*copy);
            // The handover is empty after HandTo even when the copy did not match, since the
            // points have gone back to their old target.
            EXPECT_EQ(handover.Count(), 0);
            EXPECT_EQ(copied->ControlPointCount(), 1);
            EXPECT_EQ(targets[0]->ControlPointCount(), 4);
            FbxObject::Destroy(copy);
            // Returning the attribute itself tells the pass that nothing was replaced, so the mesh
            // and its targets stay for the checks below.
            return attribute;
        });
    EXPECT_EQ(setAside, 1);
    EXPECT_EQ(pointsWhileAside, 0);
    ASSERT_EQ(targets[0]->ControlPointCount(), 4);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(targets[0]->ControlPointAt(i)[2], points[size_t(i)][2]);
    EXPECT_EQ(targets[1]->ControlPointCount(), 4);
}

// A copy that does not line up gets copies of the points; a copy refused memory on
// the way leaves every old target with its own points, however far it got.
TEST_F(TriangulateSceneTest, TargetPointsStayWithTheirTargetsWhenACopyIsRefusedMemory) {
    FbxNode* node = Node("model");
    FbxMesh* mesh = Mesh(node, 4, {{0, 1, 2, 3}});
    const std::vector<FbxShape*> targets = Morph(mesh, 3);
    std::vector<std::vector<FbxVec4>> points;
    for (const FbxShape* target : targets)
        points.emplace_back(target->ControlPoints(), target->ControlPoints() + 4);

    int refusals = 0;
    FbxConvertSceneAttributes(
        mScene, true, [&](FbxNodeAttribute* attribute, const FbxOrphanOutlook* outlook) {
            if (attribute != mesh || !outlook) return attribute;
            // Every round starts with a new handover and a new copy and allows one more allocation
            // than the last, so the refusal moves step by step through HandTo until a round
            // completes.
            for (int allowed = 0;; ++allowed) {
                SCOPED_TRACE(allowed);
                if (allowed >= 1000) {
                    ADD_FAILURE() << "the handover never went through";
                    break;
                }
                bool handed = false;
                FbxMesh* copy = nullptr;
                {
                    FbxTargetPointHandover handover;
                    handover.SetAside(*mesh, *outlook);
                    EXPECT_EQ(handover.Count(), 3);
                    copy = FbxMesh::Create(mManager, "copy");
                    copy->CopyFrom(*mesh);
                    // The copy's first target has points of its own: the others get copies.
                    ChannelOf(copy, 0)->TargetShapeAt(0)->ResizeControlPoints(1);
                    // Set after the copy is built, so that it affects the handover alone. Being
                    // declared last it is also destroyed first, before the handover's destructor
                    // runs and before the checks that follow the block.
                    const testing::FbxAllocationLimit limit(allowed);
                    try {
                        handover.HandTo(*copy);
                        handed = true;
                    } catch (const std::bad_alloc&) {
                        ++refusals;
                    }
                }
                // Checked after completed and refused rounds alike: a copy that does not line up
                // receives copies, so the old targets keep their points either way.
                for (size_t t = 0; t < targets.size(); ++t) {
                    SCOPED_TRACE(t);
                    EXPECT_EQ(targets[t]->ControlPointCount(), 4);
                    // The second bound keeps the loop inside the array if the count check above
                    // has just failed.
                    for (int32_t i = 0; i < 4 && i < targets[t]->ControlPointCount(); ++i)
                        EXPECT_EQ(targets[t]->ControlPointAt(i)[2], points[t][size_t(i)][2]);
                }
                // Starts at 1 because target 0 was given a point of its own. After a refusal the
                // loop is skipped, as the copy may be filled only in part.
                for (int32_t c = 1; handed && c < 3; ++c) {
                    const FbxShape* copied = ChannelOf(copy, c)->TargetShapeAt(0);
                    EXPECT_EQ(copied->ControlPointCount(), 4) << "copy's target " << c;
                    if (copied->ControlPointCount() == 4) {
                        EXPECT_EQ(copied->ControlPointAt(3)[2], points[size_t(c)][3][2]);
                    }
                }
                FbxObject::Destroy(copy);
                // Stopping at the first failure keeps later rounds from reporting the same one
                // again.
                if (handed || ::testing::Test::HasFailure()) break;
            }
            return attribute;
        });
    // Rounds run from 0 upwards and end at the first success, so more than one refusal means that
    // the rounds allowing 0 and 1 allocations both failed and memory also ran out after some
    // progress.
    EXPECT_GT(refusals, 1);
}

TEST_F(TriangulateSceneTest, ConvertedAttributeTakesTheOldPlaceOnEveryNode) {
    FbxNode* first = Node("first");
    FbxNode* second = Node("second");
    second->AttachNodeAttribute(FbxCamera::Create(mManager, "camera"));
    FbxMesh* mesh = Mesh(first, 4, {{0, 1, 2, 3}});
    second->AttachNodeAttribute(mesh);
    // The camera is made the default on purpose: the converted mesh must become the default here
    // too, although the old mesh was not.
    second->SetDefaultAttributeIndex(0);

    FbxGeometryConversion conversion(mManager);
    FbxMesh* converted = CopyOf(mesh);
    conversion.InstallConvertedAttribute(mesh, converted, true);
    EXPECT_FALSE(Alive(mesh));
    EXPECT_EQ(first->GetNodeAttribute(), converted);
    EXPECT_EQ(second->GetNodeAttribute(), converted);
    // Still the camera and one mesh, so the new mesh took the old one's place instead of being
    // added.
    EXPECT_EQ(second->GetNodeAttributeCount(), 2);

    // Without replace the old attribute stays beside the new default one.
    FbxMesh* kept = Mesh(first, 4, {{0, 1, 2, 3}}, "kept");
    FbxMesh* beside = CopyOf(kept);
    conversion.InstallConvertedAttribute(kept, beside, false);
    EXPECT_TRUE(Alive(kept));
    // The first node already held the converted mesh from the step above, and the new copy is
    // appended last.
    EXPECT_EQ(MeshesOf(first), (std::vector<FbxMesh*>{converted, kept, beside}));
    EXPECT_EQ(first->GetNodeAttribute(), beside);
}

// The first channel's weight is keyed and the second's is a plain value, so one transfer covers
// both ways a weight can be stored.
TEST_F(TriangulateSceneTest, TransfersWeightCurvesAsCopiesAndWeightsAsValues) {
    FbxMesh* mesh = Mesh(Node("model"), 4, {{0, 1, 2, 3}});
    Morph(mesh, 2);
    FbxAnimCurve* curve = KeyedWeight(ChannelOf(mesh, 0), 42.0f);
    ASSERT_NE(curve, nullptr);
    const double weight = 30.0;
    ChannelOf(mesh, 1)->DeformPercent.SetValueTyped(&weight, FbxValueType::Number, false);
    FbxMesh* converted = CopyOf(mesh);
    // The copy hangs on no node, so it is connected to the scene directly before the transfer.
    mScene->AttachSourceObject(converted);

    FbxGeometryConversion conversion(mManager);
    conversion.TransferBlendShapeAnimation(mScene, mesh, converted);
    FbxAnimCurveNode* node = WeightNode(ChannelOf(converted, 0), Layer());
    ASSERT_NE(node, nullptr);
    FbxAnimCurve* copied = node->ChannelCurve(0, 0, nullptr);
    ASSERT_NE(copied, nullptr);
    // A separate curve, so the copy's animation does not depend on the old channel's curve, which
    // may be destroyed along with its blend shape.
    EXPECT_NE(copied, curve);
    ASSERT_EQ(copied->KeyCount(), 1);
    EXPECT_EQ(copied->KeyValue(0), 42.0f);
    EXPECT_EQ(Weight(ChannelOf(converted, 1)), 30.0);
    // The unkeyed channel receives its value without gaining a curve node.
    EXPECT_EQ(WeightNode(ChannelOf(converted, 1), Layer()), nullptr);
}

// The blend shape, its channel and the weight's curve node go in both rounds, and the flag decides
// about the curve alone. The target shape stays, since this call does not clear up orphaned
// targets as the scene pass does.
TEST_F(TriangulateSceneTest, DestroysBlendShapesWithOrWithoutTheirCurves) {
    for (const bool destroyCurves : {true, false}) {
        SCOPED_TRACE(destroyCurves);
        FbxMesh* mesh = Mesh(Node("model"), 4, {{0, 1, 2, 3}});
        const std::vector<FbxShape*> targets = Morph(mesh, 1);
        FbxBlendShapeChannel* channel = ChannelOf(mesh, 0);
        FbxAnimCurve* curve = KeyedWeight(channel, 10.0f);
        FbxAnimCurveNode* node = WeightNode(channel, Layer());
        ASSERT_NE(node, nullptr);

        FbxGeometryConversion::DestroyBlendShapes(mesh, destroyCurves);
        EXPECT_EQ(mesh->DeformerCountOfType(FbxDeformer::eBlendShape), 0);
        EXPECT_FALSE(Alive(channel));
        EXPECT_FALSE(Alive(node));
        // With the flag set the curve must be gone; without it the curve outlives the node it was
        // connected to.
        EXPECT_EQ(Alive(curve), !destroyCurves);
        EXPECT_TRUE(Alive(targets[0]));
    }
}

}  // namespace
}  // namespace vuvuvu::geomconv_test
