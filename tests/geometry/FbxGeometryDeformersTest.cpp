/*
 * Follows the deformers, pivot and weighted maps of an FbxGeometry through attaching, lookup,
 * copying, cloning and destruction. Deformers are connected as source objects, so the tests judge
 * ownership by two signs: whether an object is still registered with the manager, and how many
 * destinations it is connected to. Copying and cloning must give the receiving geometry deformers
 * of its own and leave the source's connections alone. The last tests cover when a pivot is stored
 * on a copy and how baking applies it to points and normals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "FbxDeformerTestSupport.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxGeometryWeightedMap.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/geometry/FbxVertexCacheDeformer.h"
#include "vuvuvu/objects/FbxCloneMap.h"
#include "vuvuvu/objects/FbxObjectCloner.h"

namespace vuvuvu {
namespace {

// Adds to the deformer fixture a geometry factory and a test for whether an object still exists.
class GeometryDeformerTest : public DeformerTest {
protected:
    FbxGeometry* Geometry(const char* name) { return FbxGeometry::Create(mManager, name); }

    // The name guards against a destroyed object's address reused by a new one.
    bool Alive(const FbxObject* object, const char* name) const {
        for (int32_t i = 0; i < mManager->GetObjectCount(); ++i) {
            const FbxObject* live = mManager->GetObjectAt(i);
            // The pointer passed in is compared but never followed, so it may belong to an object
            // already destroyed. The name is read from the live object.
            if (live == object && std::strcmp(live->GetName(), name) == 0) return true;
        }
        return false;
    }
};

void ExpectVecNear(const FbxVec4& actual, const FbxVec4& expected, double tolerance) {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Skins answer type 1, vertex caches type 3; clusters are never deformers.
TEST_F(GeometryDeformerTest, LookupByTypeWithStatusCodes) {
    FbxGeometry* geometry = Geometry("mesh");
    FbxVertexCacheDeformer* cache = FbxVertexCacheDeformer::Create(mManager, "cache");
    FbxSkin* skins[2] = {Skin("a"), Skin("b")};
    // A null deformer is refused with -1; a successful attach returns the deformer's index among
    // all deformers.
    EXPECT_EQ(geometry->AttachDeformer(nullptr), -1);
    EXPECT_EQ(geometry->AttachDeformer(cache), 0);
    // The cluster is connected between two deformers on purpose. It must not take an index, so the
    // first skin still gets 1.
    geometry->AttachSourceObject(Cluster("not a deformer"));
    EXPECT_EQ(geometry->AttachDeformer(skins[0]), 1);
    EXPECT_EQ(geometry->AttachDeformer(skins[1]), 2);

    EXPECT_EQ(geometry->DeformerCount(), 3);
    // eUnknown acts as "all types" here and counts three, not zero.
    EXPECT_EQ(geometry->DeformerCountOfType(FbxDeformer::eUnknown), 3);
    EXPECT_EQ(geometry->DeformerCountOfType(FbxDeformer::eSkin), 2);
    EXPECT_EQ(geometry->DeformerCountOfType(FbxDeformer::eBlendShape), 0);
    EXPECT_EQ(geometry->DeformerCountOfType(FbxDeformer::eVertexCache), 1);

    // One lookup: the index within the given type, the type, the deformer that must come back, and
    // the status code that must be left.
    struct Case {
        int32_t index;
        int32_t type;
        FbxDeformer* expected;
        int32_t code;
    };
    // The index counts inside the type: skin 0 is the deformer at overall index 1. A miss under a
    // real type gives eFbxUnknownError, while a miss under eUnknown gives eFbxIndexOutOfRange, so
    // callers that tell the codes apart depend on which form was used.
    const Case cases[] = {
        {0, FbxDeformer::eSkin, skins[0], eFbxSuccess},
        {1, FbxDeformer::eSkin, skins[1], eFbxSuccess},
        {2, FbxDeformer::eSkin, nullptr, eFbxUnknownError},
        {-1, FbxDeformer::eSkin, nullptr, eFbxUnknownError},
        {0, FbxDeformer::eVertexCache, cache, eFbxSuccess},
        {1, FbxDeformer::eVertexCache, nullptr, eFbxUnknownError},
        {0, FbxDeformer::eBlendShape, nullptr, eFbxUnknownError},
        {0, FbxDeformer::eUnknown, cache, eFbxSuccess},
        {2, FbxDeformer::eUnknown, skins[1], eFbxSuccess},
        {3, FbxDeformer::eUnknown, nullptr, eFbxIndexOutOfRange},
        {-1, FbxDeformer::eUnknown, nullptr, eFbxIndexOutOfRange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "index " << c.index << ", type " << c.type);
        FbxErrorState status;
        // An unrelated error is loaded first, so a lookup that succeeds has to reset the status
        // and cannot just leave it untouched.
        status.SetCodeDefault(eFbxInvalidFile);
        EXPECT_EQ(geometry->DeformerOfType(c.index, c.type, &status), c.expected);
        EXPECT_EQ(status.Code(), c.code);
        if (c.code == eFbxUnknownError) {
            EXPECT_STREQ(status.Message().Text(), "Cannot retrieve deformer");
        }
        // The status argument may be left out; the result must be the same without it.
        EXPECT_EQ(geometry->DeformerOfType(c.index, c.type), c.expected);
        // DeformerAt must agree with DeformerOfType for eUnknown in both its result and its code.
        if (c.type == FbxDeformer::eUnknown) {
            status.SetCodeDefault(eFbxInvalidFile);
            EXPECT_EQ(geometry->DeformerAt(c.index, &status), c.expected);
            EXPECT_EQ(status.Code(), c.code);
        }
    }
}

TEST_F(GeometryDeformerTest, DetachLeavesTheDeformerAlive) {
    FbxGeometry* geometry = Geometry("mesh");
    FbxSkin* skin = Skin("skin");
    FbxVertexCacheDeformer* cache = FbxVertexCacheDeformer::Create(mManager, "cache");
    geometry->AttachDeformer(skin);
    geometry->AttachDeformer(cache);

    FbxErrorState status;
    // Index 2 equals the count, so it is the first one out of range. The failed call detaches
    // nothing.
    EXPECT_EQ(geometry->DetachDeformerAt(2, &status), nullptr);
    EXPECT_EQ(status.Code(), eFbxIndexOutOfRange);
    // A null status must be tolerated on the failing path as well, where there is an error to
    // report.
    EXPECT_EQ(geometry->DetachDeformerAt(-1, nullptr), nullptr);
    EXPECT_EQ(geometry->DeformerCount(), 2);

    EXPECT_EQ(geometry->DetachDeformerAt(0, &status), skin);
    EXPECT_EQ(status.Code(), eFbxSuccess);
    EXPECT_TRUE(Alive(skin, "skin"));
    EXPECT_EQ(geometry->DeformerCount(), 1);
    // The remaining deformer moves down: the cache was at index 1 and is now at 0, so a loop that
    // detaches while counting upwards would skip entries.
    EXPECT_EQ(geometry->DeformerAt(0), cache);
    EXPECT_EQ(geometry->DeformerOfType(0, FbxDeformer::eSkin), nullptr);
}

// A copy replaces the deformers by clones of the source's; one it takes off
// ends unless another geometry still uses it.
TEST_F(GeometryDeformerTest, CopyReplacesDeformersAndSparesSharedOnes) {
    FbxGeometry* source = Geometry("source");
    FbxSkin* sourceSkin = Skin("source skin");
    // The cluster is there to show that the skin's clone brings its own members along.
    sourceSkin->AttachSourceObject(Cluster("bone"));
    source->AttachDeformer(sourceSkin);

    FbxGeometry* destination = Geometry("destination");
    FbxGeometry* neighbour = Geometry("neighbour");
    FbxSkin* own = Skin("own");
    FbxVertexCacheDeformer* shared = FbxVertexCacheDeformer::Create(mManager, "shared");
    destination->AttachDeformer(own);
    destination->AttachDeformer(shared);
    // This second connection is what keeps the shared cache alive when the destination drops it;
    // the skin "own" has no such user and ends.
    neighbour->AttachDeformer(shared);

    // After this line the pointer own may dangle, so it is passed to Alive and not used otherwise.
    destination->CopyFrom(*source);
    EXPECT_FALSE(Alive(own, "own"));
    ASSERT_TRUE(Alive(shared, "shared"));
    EXPECT_EQ(neighbour->DeformerAt(0), shared);
    ASSERT_EQ(destination->DeformerCount(), 1);
    auto* copied = static_cast<FbxSkin*>(destination->DeformerOfType(0, FbxDeformer::eSkin));
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, sourceSkin);
    EXPECT_STREQ(copied->GetName(), "source skin");
    EXPECT_EQ(copied->ClusterCount(), 1);
    // The source keeps its original skin: the copy receives a clone, and nothing is moved over.
    EXPECT_EQ(source->DeformerAt(0), sourceSkin);

    // Onto itself nothing changes.
    destination->CopyFrom(*destination);
    // Copying onto itself must do nothing at all, since taking off the old deformers first would
    // destroy the very ones to be cloned.
    destination->CopyDeformersFrom(*destination);
    EXPECT_EQ(destination->DeformerAt(0), copied);
    EXPECT_TRUE(Alive(copied, "source skin"));
}

TEST_F(GeometryDeformerTest, CloneRecreatesDeformersAndRecordsThem) {
    FbxGeometry* geometry = Geometry("mesh");
    geometry->ResizeControlPoints(2);
    geometry->ControlPointData()[1] = FbxVec4(1.0, 2.0, 3.0, 1.0);
    const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {4, 5, 6, 1}};
    // A pivot that is not the identity is needed here, because the clone must show that it was
    // carried over.
    geometry->SetPivot(Rows(rows));
    FbxSkin* skin = Skin("skin");
    FbxCluster* cluster = Cluster("bone");
    skin->AttachSourceObject(cluster);
    geometry->AttachDeformer(skin);

    // The clone map is optional: deformers are cloned either way, and the map just records the
    // pairs. The second pass also shows that the first left the source fit to be cloned again.
    for (const bool withMap : {false, true}) {
        SCOPED_TRACE(withMap ? "with a clone map" : "without a clone map");
        FbxCloneMap map;
        FbxObject* made =
            geometry->Duplicate(FbxObject::CloneType::eSameClass, nullptr, withMap ? &map : nullptr);
        ASSERT_NE(made, nullptr);
        ASSERT_EQ(made->GetClassHandle(), FbxGeometry::ClassId);
        auto* clone = static_cast<FbxGeometry*>(made);
        // The flag marks a clone in progress, so it must be off by the time the caller gets the
        // object.
        EXPECT_FALSE(clone->HasObjectFlags(FbxObject::eBeingCloned));
        EXPECT_STREQ(clone->GetName(), "mesh");
        ASSERT_EQ(clone->ControlPointCount(), 2);
        EXPECT_EQ(clone->ControlPointAt(1).Y(), 2.0);
        EXPECT_TRUE(SameDoubles(clone->GetPivot(), Rows(rows)));

        ASSERT_EQ(clone->DeformerCount(), 1);
        auto* skinClone = static_cast<FbxSkin*>(clone->DeformerAt(0));
        EXPECT_NE(skinClone, skin);
        ASSERT_EQ(skinClone->ClusterCount(), 1);
        // The cluster must be a new object as well. A skin clone that shared the source's cluster
        // would tie the two geometries together.
        EXPECT_NE(skinClone->ClusterAt(0), cluster);
        EXPECT_EQ(geometry->DeformerAt(0), skin);
        EXPECT_EQ(skin->ClusterCount(), 1);
        if (withMap) {
            EXPECT_EQ(map.CloneOf(skin), skinClone);
            EXPECT_EQ(map.CloneOf(cluster), skinClone->ClusterAt(0));
            // Duplicate records the members it clones but not the geometry itself, so a caller
            // that needs that pair must add it.
            EXPECT_FALSE(map.Contains(geometry));
        }
    }
}

// Through the cloner the deformers are deformation members: the geometry's own
// clone makes them once, and their clones join the geometry's clone only.
TEST_F(GeometryDeformerTest, ClonerLeavesDeformersToTheGeometry) {
    FbxGeometry* geometry = Geometry("mesh");
    FbxSkin* skin = Skin("skin");
    skin->AttachSourceObject(Cluster("bone"));
    geometry->AttachDeformer(skin);

    FbxCloneMap map;
    auto* clone = static_cast<FbxGeometry*>(FbxObjectCloner::CloneObject(geometry, &map, nullptr));
    ASSERT_NE(clone, geometry);
    ASSERT_EQ(clone->DeformerCount(), 1);
    FbxDeformer* skinClone = clone->DeformerAt(0);
    EXPECT_NE(skinClone, skin);
    EXPECT_EQ(map.CloneOf(skin), skinClone);
    // One destination means the cloned skin is connected to the cloned geometry alone. A second
    // would mean the cloner had also joined it to the original or connected it twice.
    EXPECT_EQ(skinClone->GetDestinationObjectCount(), 1);
    EXPECT_EQ(geometry->DeformerCount(), 1);
    EXPECT_EQ(skin->GetDestinationObjectCount(), 1);
}

// Cloning a node clones its geometry; the geometry's own clone brings the skin,
// its clusters and the blend shape with its channels and targets, once each.
TEST_F(GeometryDeformerTest, NodeCloneBringsTheDeformationOnce) {
    FbxNode* node = Node("node");
    FbxGeometry* geometry = Geometry("mesh");
    node->SetNodeAttribute(geometry);
    FbxSkin* skin = Skin("skin");
    skin->AttachSourceObject(Cluster("bone"));
    geometry->AttachDeformer(skin);
    FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
    FbxBlendShapeChannel* channel = FbxBlendShapeChannel::Create(mManager, "smile");
    blendShape->AttachSourceObject(channel);
    channel->AppendTargetShape(FbxShape::Create(mManager, "target"), 60.0);
    geometry->AttachDeformer(blendShape);

    // Counted after the whole setup, so the difference further down comes from cloning alone.
    const int32_t objectsBefore = mManager->GetObjectCount();
    FbxCloneMap map;
    auto* nodeClone = static_cast<FbxNode*>(FbxObjectCloner::CloneObject(node, &map, nullptr));
    ASSERT_NE(nodeClone, node);
    auto* geometryClone = static_cast<FbxGeometry*>(nodeClone->GetNodeAttribute());
    ASSERT_NE(geometryClone, nullptr);
    EXPECT_NE(geometryClone, geometry);
    EXPECT_EQ(geometryClone->DeformerCountOfType(FbxDeformer::eSkin), 1);
    EXPECT_EQ(geometryClone->DeformerCountOfType(FbxDeformer::eBlendShape), 1);
    EXPECT_EQ(geometryClone->TotalShapeCount(), 1);
    // Node, geometry, skin, cluster, blend shape, channel and target: seven new objects.
    EXPECT_EQ(mManager->GetObjectCount(), objectsBefore + 7);
    EXPECT_EQ(node->GetNodeAttribute(), geometry);
    EXPECT_EQ(geometry->DeformerCount(), 2);
    // The original deformers must not have gained a connection to the cloned geometry.
    EXPECT_EQ(skin->GetDestinationObjectCount(), 1);
    EXPECT_EQ(blendShape->GetDestinationObjectCount(), 1);
}

// A geometry that ends takes its deformers and weighted maps with it; a skin its clusters.
TEST_F(GeometryDeformerTest, DestroyingTheGeometryEndsItsDeformers) {
    FbxGeometry* geometry = Geometry("mesh");
    FbxSkin* skin = Skin("skin");
    FbxCluster* cluster = Cluster("bone");
    skin->AttachSourceObject(cluster);
    FbxBlendShape* blendShape = FbxBlendShape::Create(mManager, "morph");
    FbxGeometryWeightedMap* weightedMap = FbxGeometryWeightedMap::Create(mManager, "map");
    // The node is the counterexample: it is connected in the same way as the weighted map, but a
    // source object of this kind must outlive the geometry.
    FbxNode* node = Node("kept");
    geometry->AttachDeformer(skin);
    geometry->AttachDeformer(blendShape);
    geometry->AttachSourceObject(weightedMap);
    geometry->AttachSourceObject(node);
    // All deformer pointers above may dangle from here on, so the checks go through Alive, which
    // compares addresses without following them.
    FbxObject::Destroy(geometry);
    EXPECT_FALSE(Alive(skin, "skin"));
    EXPECT_FALSE(Alive(cluster, "bone"));
    EXPECT_FALSE(Alive(blendShape, "morph"));
    EXPECT_FALSE(Alive(weightedMap, "map"));
    EXPECT_TRUE(Alive(node, "kept"));
}

TEST_F(GeometryDeformerTest, PivotCopiesOnlyWhenItMatters) {
    FbxGeometry* source = Geometry("source");
    FbxGeometry* destination = Geometry("destination");
    EXPECT_FALSE(source->HasPivot());
    // Without a stored pivot the getter still answers, with the identity, so callers need HasPivot
    // to tell the two states apart.
    EXPECT_TRUE(SameDoubles(source->GetPivot(), FbxAffineMatrix()));

    // An identity pivot is not worth allocating on a copy.
    source->SetPivot(FbxAffineMatrix());
    destination->CopyFrom(*source);
    EXPECT_FALSE(destination->HasPivot());

    // A shift of 0.000002 along Y is barely off the identity, yet it must be copied, so the
    // identity check has to be finer than that.
    const double moved[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 2e-6, 0, 1}};
    source->SetPivot(Rows(moved));
    destination->CopyFrom(*source);
    ASSERT_TRUE(destination->HasPivot());
    EXPECT_TRUE(SameDoubles(destination->GetPivot(), Rows(moved)));

    // A pivot already there takes the source's, even the identity.
    FbxGeometry* plain = Geometry("plain");
    destination->CopyFrom(*plain);
    EXPECT_TRUE(destination->HasPivot());
    EXPECT_TRUE(SameDoubles(destination->GetPivot(), FbxAffineMatrix()));
}

TEST_F(GeometryDeformerTest, BakePivotMovesPointsAndRotatesNormals) {
    // One pivot, with the first point and the normal as they must be after baking.
    struct Case {
        const char* name;
        FbxAffineMatrix pivot;
        FbxVec4 point;
        FbxVec4 normal;
    };
    // The point starts as (1, 2, 3). In the first case X gains 1. In the second it is scaled to
    // (2, 4, 6), turned to (-4, 2, 6) and lifted to Z = 11. The normal (0, 3, 0) ignores
    // translation and scale and turns to (-3, 0, 0).
    const Case cases[] = {
        {"translation only", FbxAffineMatrix::FromTRS(FbxVec4(1, 0, 0, 0), FbxVec4(), FbxVec4(1, 1, 1, 0)),
         FbxVec4(2, 2, 3, 1), FbxVec4(0, 3, 0, 0.5)},
        // Scaled by 2, turned 90 degrees about Z, lifted by 5: the normal turns
        // but keeps its length of 3.
        {"scaled and turned",
         FbxAffineMatrix::FromTRS(FbxVec4(0, 0, 5, 0), FbxVec4(0, 0, 90, 0), FbxVec4(2, 2, 2, 0)),
         FbxVec4(-4, 2, 11, 1), FbxVec4(-3, 0, 0, 0.5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxGeometry* geometry = Geometry("mesh");
        geometry->ResizeControlPoints(2);
        geometry->ControlPointData()[0] = FbxVec4(1, 2, 3, 1);
        // W is an unusual 7 to show that baking leaves the fourth component of a point as it was.
        geometry->ControlPointData()[1] = FbxVec4(0, 0, 0, 7);
        // One normal for two points: baking must walk the normals by their own count, not by the
        // number of control points.
        geometry->InitNormalChannel(1);
        FbxLayerChannelArray* normals = nullptr;
        ASSERT_TRUE(geometry->FirstNormalArray(&normals));
        // The length of 3 shows that baking does not normalize, and the 0.5 that W is carried
        // through.
        const FbxVec4 normal(0, 3, 0, 0.5);
        normals->SetAt(0, &normal);

        geometry->BakePivot();  // without a pivot nothing moves
        EXPECT_EQ(geometry->ControlPointAt(0).X(), 1.0);

        geometry->SetPivot(c.pivot);
        geometry->BakePivot();
        ExpectVecNear(geometry->ControlPointAt(0), c.point, 1e-12);
        // The tolerance is zero because baking is expected to give exactly what TransformPoint
        // gives for the same point.
        ExpectVecNear(geometry->ControlPointAt(1), c.pivot.TransformPoint(FbxVec4(0, 0, 0, 7)), 0.0);
        EXPECT_EQ(geometry->ControlPointAt(1).W(), 7.0);
        FbxVec4 baked;
        // The array pointer was taken before baking, so the normals must be rewritten in place and
        // not moved to a new array.
        ASSERT_TRUE(normals->GetAt(0, baked));
        ExpectVecNear(baked, c.normal, 1e-12);
        // Baking must let go of its write lock on the array, or later writers would be shut out.
        EXPECT_FALSE(normals->IsWriteLocked());
        // The pivot stays set after baking, so a second BakePivot would find it again; a caller
        // that wants the points moved once must keep track of that.
        EXPECT_TRUE(SameDoubles(geometry->GetPivot(), c.pivot));
    }
}

}  // namespace
}  // namespace vuvuvu
