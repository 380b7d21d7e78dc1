/*
 * Checks how a node's two pivot sets, source and destination, store their vectors, rotation order,
 * interpolation and state, and how they feed the one transform data record. Vectors, orders and
 * the limit-only flag written to the source set go on to that record at once where it has a place
 * for them, while the destination set reaches it through LoadIntoTransformData, which can also
 * bring the source set back. A set stays unchanged while it is given just default vectors and
 * order 0, and Clear returns both sets to that state.
 */
#include "vuvuvu/scenegraph/FbxNodePivotSets.h"

#include <gtest/gtest.h>

#include "tests/support/FbxMathExpect.h"

namespace vuvuvu {
namespace {

using Set = FbxNodePivotSets;
using testing::ExpectVecEq;
using testing::V;
using Vec = FbxNodePivotSet;

TEST(FbxNodePivotSets, DefaultsWrittenToAnUnchangedSetStoreNothing) {
    FbxNodePivotSets sets;
    for (int which = 0; which < Vec::VectorCount; ++which) {
        const auto vector = static_cast<Vec::Vector>(which);
        // A set that is still unchanged drops a value equal to the default, so Has stays false
        // below. Reads then fall back to the default, which is 1 for geometric scaling and 0 for
        // the rotation offset.
        sets.SetVector(Set::SourceSet, vector, Vec::DefaultVector(vector));
    }
    sets.SetRotationOrder(Set::SourceSet, 0);
    sets.SetQuaternionInterpolation(Set::SourceSet, 0);
    EXPECT_TRUE(sets.IsUnchanged(Set::SourceSet));
    EXPECT_FALSE(sets.Record(Set::SourceSet).Has(Vec::RotationOffset));
    ExpectVecEq(sets.Vector(Set::SourceSet, Vec::RotationOffset), V(0, 0, 0));
    ExpectVecEq(sets.Vector(Set::SourceSet, Vec::GeometricScaling), V(1, 1, 1));
    EXPECT_EQ(sets.PivotState(Set::SourceSet), Set::SetInactive);
}

TEST(FbxNodePivotSets, SourceSetWritesReachTheTransformData) {
    FbxNodePivotSets sets;
    // The reference is taken once, before the first write, and must keep showing what later writes
    // do.
    const FbxNodeTransformData& data = sets.TransformData();
    sets.SetVector(Set::SourceSet, Vec::PreRotation, V(1, 2, 3));
    EXPECT_FALSE(sets.IsUnchanged(Set::SourceSet));
    // Comparing the whole flag value shows that the write raised no other bit.
    EXPECT_EQ(data.RotationFlags(), FbxNodeTransformData::PreRotationSet);
    // Once the set has changed, a default is stored too, and the bit follows it.
    sets.SetVector(Set::SourceSet, Vec::PreRotation, V(0, 0, 0));
    EXPECT_TRUE(sets.Record(Set::SourceSet).Has(Vec::PreRotation));
    ExpectVecEq(sets.Vector(Set::SourceSet, Vec::PreRotation), V(0, 0, 0));
    EXPECT_EQ(data.RotationFlags(), 0);

    // Pairs each offset vector with its flag bit and the getter that reads it, so a vector sent to
    // the wrong slot fails in its own row.
    const struct {
        Vec::Vector which;
        uint8_t bit;
        const FbxVec4& (FbxNodeTransformData::*read)() const;
    } offsets[] = {
        {Vec::RotationOffset, FbxNodeTransformData::RotationOffsetSet, &FbxNodeTransformData::RotationOffset},
        {Vec::RotationPivot, FbxNodeTransformData::RotationPivotSet, &FbxNodeTransformData::RotationPivot},
        {Vec::ScalingOffset, FbxNodeTransformData::ScalingOffsetSet, &FbxNodeTransformData::ScalingOffset},
        {Vec::ScalingPivot, FbxNodeTransformData::ScalingPivotSet, &FbxNodeTransformData::ScalingPivot},
    };
    for (const auto& o : offsets) {
        SCOPED_TRACE(o.which);
        sets.SetVector(Set::SourceSet, o.which, V(4, 5, 6));
        // The bits of earlier rows stay set as the loop goes on, so this looks for the row's own
        // bit instead of comparing all flags.
        EXPECT_NE(data.OffsetFlags() & o.bit, 0);
        ExpectVecEq((data.*o.read)(), V(4, 5, 6));
        ExpectVecEq(sets.Vector(Set::SourceSet, o.which), V(4, 5, 6));
    }

    // The geometric transform is the node's own, not part of its evaluated transform.
    const uint8_t flags = data.OffsetFlags();
    sets.SetVector(Set::SourceSet, Vec::GeometricTranslation, V(1, 0, 0));
    sets.SetVector(Set::SourceSet, Vec::GeometricScaling, V(2, 2, 2));
    EXPECT_EQ(data.OffsetFlags(), flags);
    ExpectVecEq(sets.Vector(Set::SourceSet, Vec::GeometricTranslation), V(1, 0, 0));
    ExpectVecEq(sets.Vector(Set::SourceSet, Vec::GeometricScaling), V(2, 2, 2));
}

// Sets never written read the defaults of one shared record; a write gives a set
// transform data of its own and leaves the others at their defaults.
TEST(FbxNodePivotSets, TransformDataIsMadeOnTheFirstWrite) {
    FbxNodePivotSets first, second;
    const FbxNodePivotSets& readFirst = first;
    const FbxNodePivotSets& readSecond = second;
    EXPECT_EQ(&readFirst.TransformData(), &readSecond.TransformData());
    EXPECT_EQ(readFirst.TransformData().InheritType(), FbxNodeTransformData::InheritRrSs);
    // This write has to give the first object a record of its own; writing into the shared one
    // would change what the second object reads.
    first.SetVector(Set::SourceSet, Vec::RotationPivot, V(1, 2, 3));
    EXPECT_NE(&readFirst.TransformData(), &readSecond.TransformData());
    ExpectVecEq(readFirst.TransformData().RotationPivot(), V(1, 2, 3));
    ExpectVecEq(readSecond.TransformData().RotationPivot(), V(0, 0, 0));
    EXPECT_EQ(readSecond.TransformData().OffsetFlags(), 0);
}

TEST(FbxNodePivotSets, RotationOrderKeepsSphericInTheSetOnly) {
    FbxNodePivotSets sets;
    sets.SetRotationOrder(Set::SourceSet, FbxRotationOrder::SphericXYZ);
    EXPECT_EQ(sets.RotationOrder(Set::SourceSet), FbxRotationOrder::SphericXYZ);
    // The transform data gets an Euler order: spheric is passed on as EulerXYZ, while the set
    // still answers with what was written. EulerZYX passes through as it is.
    EXPECT_EQ(sets.TransformData().RotationOrder().Value(), FbxRotationOrder::EulerXYZ);
    sets.SetRotationOrder(Set::SourceSet, FbxRotationOrder::EulerZYX);
    EXPECT_EQ(sets.TransformData().RotationOrder().Value(), FbxRotationOrder::EulerZYX);
}

TEST(FbxNodePivotSets, RotationSpaceFlagAlwaysChangesTheSet) {
    FbxNodePivotSets sets;
    // Unlike a default vector or order 0, even false marks the set as changed.
    sets.SetRotationSpaceForLimitOnly(Set::SourceSet, false);
    EXPECT_FALSE(sets.IsUnchanged(Set::SourceSet));
    sets.SetRotationSpaceForLimitOnly(Set::SourceSet, true);
    EXPECT_TRUE(sets.RotationSpaceForLimitOnly(Set::SourceSet));
    EXPECT_TRUE(sets.TransformData().RotationSpaceForLimitOnly());
    sets.SetRotationSpaceForLimitOnly(Set::DestinationSet, true);
    EXPECT_TRUE(sets.RotationSpaceForLimitOnly(Set::DestinationSet));
}

TEST(FbxNodePivotSets, QuaternionInterpolationIsStoredPerSet) {
    FbxNodePivotSets sets;
    // The mode goes to the named set alone: the source set still reads 0 and counts as unchanged.
    sets.SetQuaternionInterpolation(Set::DestinationSet, 3);
    EXPECT_EQ(sets.QuaternionInterpolation(Set::DestinationSet), 3);
    EXPECT_EQ(sets.QuaternionInterpolation(Set::SourceSet), 0);
    EXPECT_TRUE(sets.IsUnchanged(Set::SourceSet));
}

TEST(FbxNodePivotSets, StateBecomesActiveAndNeverBackBeforeAClear) {
    FbxNodePivotSets sets;
    sets.StorePivotState(Set::SourceSet, Set::SetInactive);
    EXPECT_EQ(sets.PivotState(Set::SourceSet), Set::SetInactive);
    sets.StorePivotState(Set::SourceSet, Set::SetActive);
    // Going from active back to inactive is ignored; it takes a Clear to reset the state.
    sets.StorePivotState(Set::SourceSet, Set::SetInactive);
    EXPECT_EQ(sets.PivotState(Set::SourceSet), Set::SetActive);
    EXPECT_EQ(sets.PivotState(Set::DestinationSet), Set::SetInactive);
}

TEST(FbxNodePivotSets, DestinationSetIsLoadedForItsEvaluationAndSourceBack) {
    FbxNodePivotSets sets;
    // The two sets get values that do not overlap, so the flags below tell which set is loaded.
    sets.SetVector(Set::SourceSet, Vec::RotationPivot, V(1, 2, 3));
    sets.SetRotationOrder(Set::SourceSet, 2);
    sets.SetVector(Set::DestinationSet, Vec::ScalingOffset, V(7, 8, 9));
    sets.SetVector(Set::DestinationSet, Vec::PostRotation, V(0, 90, 0));
    sets.SetRotationOrder(Set::DestinationSet, 4);
    sets.SetRotationSpaceForLimitOnly(Set::DestinationSet, true);
    const FbxNodeTransformData& data = sets.TransformData();
    // Writing the destination set leaves the transform data alone.
    EXPECT_EQ(data.OffsetFlags(), FbxNodeTransformData::RotationPivotSet);

    // Loading replaces the record instead of adding to it: the source set's rotation pivot bit is
    // gone, and order 2 has become 4.
    sets.LoadIntoTransformData(Set::DestinationSet);
    EXPECT_EQ(data.OffsetFlags(), FbxNodeTransformData::ScalingOffsetSet);
    EXPECT_EQ(data.RotationFlags(), FbxNodeTransformData::PostRotationSet);
    EXPECT_EQ(data.RotationOrder().Value(), 4);
    EXPECT_TRUE(data.RotationSpaceForLimitOnly());

    // Nothing of the destination set may be left behind, so the post-rotation bit and the
    // limit-only flag must fall back as well.
    sets.LoadIntoTransformData(Set::SourceSet);
    EXPECT_EQ(data.OffsetFlags(), FbxNodeTransformData::RotationPivotSet);
    ExpectVecEq(data.RotationPivot(), V(1, 2, 3));
    EXPECT_EQ(data.RotationFlags(), 0);
    EXPECT_EQ(data.RotationOrder().Value(), 2);
    EXPECT_FALSE(data.RotationSpaceForLimitOnly());
}

TEST(FbxNodePivotSets, ClearMakesBothSetsUnchangedAndInactive) {
    FbxNodePivotSets sets;
    // Each set is changed in a different way, so a Clear that reached just one of them, or left
    // the state alone, would fail.
    sets.SetVector(Set::SourceSet, Vec::GeometricRotation, V(0, 45, 0));
    sets.SetRotationOrder(Set::DestinationSet, 3);
    sets.StorePivotState(Set::DestinationSet, Set::SetActive);
    sets.Clear();
    for (Set::Set set : {Set::SourceSet, Set::DestinationSet}) {
        EXPECT_TRUE(sets.IsUnchanged(set));
        EXPECT_EQ(sets.PivotState(set), Set::SetInactive);
        EXPECT_EQ(sets.RotationOrder(set), 0);
        ExpectVecEq(sets.Vector(set, Vec::GeometricRotation), V(0, 0, 0));
        ExpectVecEq(sets.Vector(set, Vec::GeometricScaling), V(1, 1, 1));
    }
    // A cleared set takes defaults without storing them again.
    sets.SetVector(Set::SourceSet, Vec::RotationOffset, V(0, 0, 0));
    EXPECT_TRUE(sets.IsUnchanged(Set::SourceSet));
}

TEST(FbxNodePivotSets, SetNumbersOtherThanZeroAndOneChangeNothing) {
    FbxNodePivotSets sets;
    // Two is the first number past the valid sets. The setters must ignore it, and the getter
    // answers order 0, not the 3 just passed in.
    const auto bad = static_cast<Set::Set>(2);
    sets.SetVector(bad, Vec::RotationOffset, V(1, 1, 1));
    sets.SetRotationOrder(bad, 3);
    sets.SetRotationSpaceForLimitOnly(bad, true);
    sets.StorePivotState(bad, Set::SetActive);
    sets.LoadIntoTransformData(bad);
    EXPECT_TRUE(sets.IsUnchanged(Set::SourceSet));
    EXPECT_TRUE(sets.IsUnchanged(Set::DestinationSet));
    EXPECT_EQ(sets.RotationOrder(bad), 0);
    EXPECT_EQ(sets.TransformData().OffsetFlags(), 0);
}

}  // namespace
}  // namespace vuvuvu
