/*
 * Checks the two NURBS geometry classes and the patch class: how dimensions size their points and
 * knot vectors, how knot vectors are validated, and how the objects reset, copy and go through a
 * byte stream. In the NURBS tests the orders are set first, because SetDimensions derives the knot
 * counts from the orders held at that moment; knots and points are filled in afterwards. Many
 * tests first put an object in a state unlike a fresh one, so that a reset, a refused call or a
 * copy has something visible to change or keep. The helpers turn raw arrays into vectors that can
 * be compared as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "FbxContentStreamSupport.h"
#include "FbxGeometryTestSupport.h"
#include "vuvuvu/geometry/FbxNurbs.h"
#include "vuvuvu/geometry/FbxNurbsSurface.h"
#include "vuvuvu/geometry/FbxPatch.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/scenegraph/FbxNode.h"

namespace vuvuvu {
namespace {

using NurbsTest = GeometryTest;
// Held as int32_t so that the case tables can mix these values with types outside the enumeration,
// such as 7 and -3.
constexpr int32_t kOpen = FbxNurbsParameters::eOpen;
constexpr int32_t kClosed = FbxNurbsParameters::eClosed;
constexpr int32_t kPeriodic = FbxNurbsParameters::ePeriodic;
// A null pointer becomes an empty vector, so a missing array shows up as a failed comparison
// instead of a null read. For a non-null pointer the caller must pass a count that the array
// really holds, because nothing here checks it.
std::vector<double> Doubles(const double* values, int32_t count) {
    return values ? std::vector<double>(values, values + count) : std::vector<double>{};
}

// Same contract as Doubles, used for the multiplicity arrays.
std::vector<int32_t> Ints(const int32_t* values, int32_t count) {
    return values ? std::vector<int32_t>(values, values + count) : std::vector<int32_t>{};
}

// W is compared as well, so a point of (0, 0, 0, 1) does not pass. With no points the answer is
// true, which is why the callers also check the point count.
bool AllZeroPoints(const FbxGeometryBase& geometry) {
    for (int32_t i = 0; i < geometry.ControlPointCount(); ++i) {
        const FbxVec4 p = geometry.ControlPointAt(i);
        if (p.X() != 0.0 || p.Y() != 0.0 || p.Z() != 0.0 || p.W() != 0.0) return false;
    }
    return true;
}

// Pins the numeric attribute types, the class lookup by type and subtype, and the state of objects
// on which no setter has been called. Note that the subtype of FbxNurbs is "Nurb", without the
// final s.
TEST_F(NurbsTest, ClassesAndFreshState) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    FbxPatch* patch = FbxPatch::Create(mManager, "patch");
    ASSERT_TRUE(surface && nurbs && patch);
    EXPECT_EQ(surface->GetAttributeType(), 16);
    EXPECT_EQ(nurbs->GetAttributeType(), 5);
    EXPECT_EQ(patch->GetAttributeType(), 6);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Geometry", "NurbsSurface"), FbxNurbsSurface::ClassId);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Geometry", "Nurb"), FbxNurbs::ClassId);
    EXPECT_EQ(mManager->FindClassByTypeAndSubtype("Geometry", "Patch"), FbxPatch::ClassId);
    for (FbxObject* object :
         {static_cast<FbxObject*>(surface), static_cast<FbxObject*>(nurbs), static_cast<FbxObject*>(patch)}) {
        EXPECT_TRUE(object->RuntimeClassInherits(FbxGeometry::ClassId)) << object->GetName();
    }

    // Both NURBS classes share the FbxNurbsParameters base, so one loop through that base can
    // check the defaults of each.
    for (const FbxNurbsParameters* p :
         {static_cast<const FbxNurbsParameters*>(surface), static_cast<const FbxNurbsParameters*>(nurbs)}) {
        EXPECT_EQ(p->GetUType(), kOpen);
        EXPECT_EQ(p->GetVType(), kOpen);
        EXPECT_EQ(p->GetUOrder(), 0);
        EXPECT_EQ(p->GetUCount(), 0);
        EXPECT_EQ(p->GetVStep(), 0);
        EXPECT_EQ(p->GetDisplayMode(), 4);
        EXPECT_FALSE(p->SwapUVRequested());
        EXPECT_FALSE(p->RemapClustersRequested());
        EXPECT_EQ(p->KnotsU(), nullptr);
        EXPECT_EQ(p->KnotsV(), nullptr);
    }
    EXPECT_FALSE(surface->NormalsFlipped());
    // With no knot vectors at all the check answers false, so an empty surface does not count as
    // valid.
    EXPECT_FALSE(surface->CheckKnotVectors());
    EXPECT_EQ(nurbs->MultiplicitiesU(), nullptr);
    EXPECT_EQ(patch->GetUType(), FbxPatch::eLinear);
    EXPECT_EQ(patch->GetVType(), FbxPatch::eLinear);
    EXPECT_EQ(patch->GetDisplayMode(), 4);
    EXPECT_EQ(patch->ControlPointCount(), 0);
}

// Knot counts by type, for n control points and order k.
TEST_F(NurbsTest, KnotCountsByType) {
    // With n points and order k, an open direction has n + k knots, a closed one n + k + 1 and a
    // periodic one n + 2k - 1. For n = 4 and k = 4 that gives 8, 9 and 11. Types outside the
    // enumeration, here 7 and -3, count as open. The case with order 1 and no points still has 0 +
    // 2 - 1 = 1 knot, so a count of zero is accepted.
    const struct {
        int32_t type, order, count, knots;
    } cases[] = {
        {kOpen, 4, 4, 8}, {kClosed, 4, 4, 9},   {kPeriodic, 4, 4, 11}, {7, 4, 4, 8},
        {-3, 4, 4, 8},    {kPeriodic, 1, 0, 1}, {kOpen, 3, 5, 8},      {kPeriodic, 3, 6, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "type " << c.type << ", order " << c.order << ", count " << c.count);
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
        surface->SetOrders(c.order, 2);
        ASSERT_TRUE(surface->SetDimensions(c.count, c.type, 2, kOpen));
        EXPECT_EQ(surface->KnotCountU(), c.knots);
        // V stays fixed at 2 points of order 2, so its 2 + 2 = 4 knots show that the U case does
        // not leak into the other direction.
        EXPECT_EQ(surface->KnotCountV(), 4);
        EXPECT_EQ(Doubles(surface->KnotsU(), c.knots), std::vector<double>(c.knots, 0.0));

        // The older form keeps two more entries, zero too.
        FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
        // The case goes into V this time, so across the two classes the count rule is tested in
        // both directions.
        nurbs->SetOrders(2, c.order);
        ASSERT_TRUE(nurbs->SetDimensions(2, kOpen, c.count, c.type));
        EXPECT_EQ(nurbs->KnotCountV(), c.knots);
        // Reads two entries past the reported count; KnotCountV leaves the spare entries out
        // although the array holds them.
        EXPECT_EQ(Doubles(nurbs->KnotsV(), c.knots + 2), std::vector<double>(c.knots + 2, 0.0));
    }
}

TEST_F(NurbsTest, DimensionsSizePointsKnotsAndMultiplicities) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    // Index 40 lies beyond the 30 points asked for below, so whatever this call leaves in the
    // array must be gone once SetDimensions has run.
    surface->PutControlPoint(FbxVec4(1.0, 2.0, 3.0, 1.0), 40);
    surface->SetOrders(3, 3);
    ASSERT_TRUE(surface->SetDimensions(5, kOpen, 6, kPeriodic));
    // The point count is the product of the two counts, 5 x 6 = 30. The knots follow from order 3:
    // 5 + 3 = 8 for the open U and 6 + 2 x 3 - 1 = 11 for the periodic V.
    EXPECT_EQ(surface->ControlPointCount(), 30);
    EXPECT_TRUE(AllZeroPoints(*surface));
    EXPECT_EQ(surface->KnotCountU(), 8);
    EXPECT_EQ(surface->KnotCountV(), 11);
    EXPECT_EQ(surface->GetUCount(), 5);
    EXPECT_EQ(surface->GetVType(), kPeriodic);

    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    nurbs->SetOrders(3, 3);
    ASSERT_TRUE(nurbs->SetDimensions(5, kOpen, 6, kPeriodic));
    EXPECT_EQ(nurbs->ControlPointCount(), 30);
    // There is one multiplicity per control point in each direction, not one per knot, and each
    // starts at 1.
    EXPECT_EQ(Ints(nurbs->MultiplicitiesU(), 5), std::vector<int32_t>(5, 1));
    EXPECT_EQ(Ints(nurbs->MultiplicitiesV(), 6), std::vector<int32_t>(6, 1));

    FbxPatch* patch = FbxPatch::Create(mManager, "patch");
    // A patch needs no orders before its dimensions, since it has no knot vectors to size; 3 x 2
    // gives 6 points whatever the two types are.
    ASSERT_TRUE(patch->SetDimensions(3, FbxPatch::eBezier, 2, FbxPatch::eBSpline));
    EXPECT_EQ(patch->ControlPointCount(), 6);
    EXPECT_TRUE(AllZeroPoints(*patch));
    EXPECT_EQ(patch->GetUType(), FbxPatch::eBezier);
    EXPECT_EQ(patch->GetVType(), FbxPatch::eBSpline);
    EXPECT_EQ(patch->GetUCount(), 3);
    EXPECT_EQ(patch->GetVCount(), 2);
}

// Dimensions no vector or point array can have are refused and change nothing.
TEST_F(NurbsTest, RefusedDimensionsChangeNothing) {
    // Each row breaks one limit. Order 0 with no periodic points gives 0 + 0 - 1 = -1 knots. The
    // counts -2 and -3 multiply to a harmless looking 6, so the signs must be tested before the
    // product. 65536 x 65536 is 2^32, which wraps to 0 in 32 bits. The largest int32 as a periodic
    // order needs twice that many knots. The first and last rows concern knots alone, so a patch
    // accepts them.
    const struct {
        const char* name;
        int32_t uOrder, uCount, uType, vCount;
        bool patchRefuses;
    } cases[] = {
        {"negative knot count", 0, 0, kPeriodic, 2, false},
        {"negative count", 4, -1, kOpen, 2, true},
        {"both counts negative", 4, -2, kOpen, -3, true},
        {"points overflow int32", 2, 65536, kOpen, 65536, true},
        {"knot count overflows int32", kIntMax, 1, kPeriodic, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
        FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
        for (FbxGeometry* geometry : {static_cast<FbxGeometry*>(surface), static_cast<FbxGeometry*>(nurbs)}) {
            // A sideways cast between two bases of the same object, which static_cast cannot do.
            // SetDimensions is still called through the concrete pointers below.
            auto* p = dynamic_cast<FbxNurbsParameters*>(geometry);
            p->SetOrders(2, 2);
            const bool set = geometry == surface ? surface->SetDimensions(2, kOpen, 3, kOpen)
                                                 : nurbs->SetDimensions(2, kOpen, 3, kOpen);
            ASSERT_TRUE(set);
            // A marker value and the saved pointer together show that a refused call neither
            // refills nor replaces the knot vector.
            p->KnotsU()[0] = 7.0;
            const double* knotsU = p->KnotsU();
            // Only the orders change here, and they take effect at once; the dimensions must
            // survive the refused call that follows.
            p->SetOrders(c.uOrder, 2);
            const bool set2 = geometry == surface ? surface->SetDimensions(c.uCount, c.uType, c.vCount, kOpen)
                                                  : nurbs->SetDimensions(c.uCount, c.uType, c.vCount, kOpen);
            EXPECT_FALSE(set2) << geometry->GetName();
            // Still the 2 x 3 points and the 2 + 2 = 4 knots of the first call, although the order
            // has changed since. All sizes must be checked before anything is stored, or a late
            // refusal would leave the object half changed.
            EXPECT_EQ(geometry->ControlPointCount(), 6);
            EXPECT_EQ(p->GetUCount(), 2);
            EXPECT_EQ(p->GetVCount(), 3);
            EXPECT_EQ(p->KnotsU(), knotsU);
            EXPECT_EQ(p->KnotsU()[0], 7.0);
            EXPECT_EQ(p->KnotCountU(), 4);
        }
        EXPECT_EQ(Ints(nurbs->MultiplicitiesU(), 2), std::vector<int32_t>(2, 1));
        // The two spare knot entries must fit too.
        nurbs->SetOrders(1, 2);
        // With U order 1 the knot count is exactly the largest int32, which fits by itself, but
        // not with two more entries. V has no points, so the point product is 0 and cannot be the
        // reason for the refusal.
        EXPECT_FALSE(nurbs->SetDimensions(kIntMax - 1, kOpen, 0, kOpen));
        EXPECT_EQ(nurbs->GetUCount(), 2);

        FbxPatch* patch = FbxPatch::Create(mManager, "patch");
        ASSERT_TRUE(patch->SetDimensions(2, FbxPatch::eCardinal, 3, FbxPatch::eBezier));
        // The negation turns the result into "was refused", so it can be compared with the table.
        // An accepted call changes the patch, hence the state checks only for refused rows.
        EXPECT_EQ(!patch->SetDimensions(c.uCount, FbxPatch::eBezier, c.vCount, FbxPatch::eBezier),
                  c.patchRefuses);
        if (c.patchRefuses) {
            EXPECT_EQ(patch->ControlPointCount(), 6);
            EXPECT_EQ(patch->GetUCount(), 2);
            EXPECT_EQ(patch->GetUType(), FbxPatch::eCardinal);
        }
    }
}

TEST_F(NurbsTest, CheckKnotVectors) {
    struct Case {
        const char* name;
        int32_t order;
        std::vector<double> u;  // V is 0 0 0 0 1 1 1 1 with order 4 unless the order differs
        bool valid;
    };
    const std::vector<double> clamped = {0, 0, 0, 0, 1, 1, 1, 1};
    // A vector fails when a knot repeats more often than the order, when it decreases inside an
    // examined window, or when the order is 0. Knots closer than about a millionth count as
    // repeats: 0.0000005 and 0.0000009 join the three zeros to make five, too many for order 4,
    // while 0.000002 is a knot of its own.
    const Case cases[] = {
        {"clamped cubic", 4, clamped, true},
        {"knot 0 five times in one window", 4, {0, 0, 0, 0, 0, 1, 1, 1, 1}, false},
        {"a knot below one before it", 4, {0, 0, 0, 0.5, 0.25, 1, 1, 1}, false},
        {"near-equal knots count as one", 4, {0, 0, 0, 0.0000005, 0.0000009, 1, 1, 1, 1}, false},
        {"distinct enough", 4, {0, 0, 0, 0.000002, 0.5, 1, 1, 1, 1}, true},
        {"a decrease past the last window is not examined", 2, {0, 0, 1, 0}, true},
        {"order 0", 0, {0, 1, 2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
        surface->SetOrders(c.order, 4);
        // Turns the open rule round, points = knots - order, so that the surface allocates exactly
        // the vector in the table: 9 knots of order 4 need 5 points. The copy below relies on this
        // size, hence the assertion after it.
        const auto count = static_cast<int32_t>(c.u.size()) - c.order;
        ASSERT_TRUE(surface->SetDimensions(count, kOpen, 4, kOpen));
        ASSERT_EQ(surface->KnotCountU(), static_cast<int32_t>(c.u.size()));
        std::copy(c.u.begin(), c.u.end(), surface->KnotsU());
        std::copy(clamped.begin(), clamped.end(), surface->KnotsV());
        EXPECT_EQ(surface->CheckKnotVectors(), c.valid);

        // V is examined too.
        surface->KnotsV()[2] = 0.5;
        EXPECT_FALSE(surface->CheckKnotVectors());
    }
}

// Orders changed after the dimensions never make a vector look longer than it is.
TEST_F(NurbsTest, OrdersChangedAfterTheDimensions) {
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    surface->SetOrders(2, 2);
    ASSERT_TRUE(surface->SetDimensions(2, kOpen, 2, kOpen));
    const double knots[] = {0, 0, 1, 1};
    std::copy(std::begin(knots), std::end(knots), surface->KnotsU());
    std::copy(std::begin(knots), std::end(knots), surface->KnotsV());
    // Orders can be set to anything without touching the vectors. Computed afresh, the counts
    // would be 2 + 6 = 8 and 2 - 9 = -7, and a loop over 8 entries would run past the 4 that
    // exist.
    surface->SetOrders(6, -9);
    EXPECT_EQ(surface->KnotCountU(), 4);
    EXPECT_EQ(surface->KnotCountV(), 4);
    // Checked over the vectors held: U has no window of 6 knots; in V a knot is
    // "repeated" more often than an order of -9 allows.
    EXPECT_FALSE(surface->CheckKnotVectors());
    // V is back at order 2, where each knot of 0 0 1 1 may appear twice. U of order 6 still has no
    // full window, so nothing in it can fail.
    surface->SetOrders(6, 2);
    EXPECT_TRUE(surface->CheckKnotVectors());

    // The copy sizes its vectors from the orders it copied and takes the knots there are.
    FbxNurbsSurface* copy = FbxNurbsSurface::Create(mManager, "copy");
    copy->CopyFrom(*surface);
    EXPECT_EQ(copy->GetUOrder(), 6);
    // The copied order 6 and count 2 give 8 knots, but the source holds only 4. Those four come
    // over and the rest stay zero; V needs 2 + 2 = 4 and gets them all.
    EXPECT_EQ(copy->KnotCountU(), 8);
    EXPECT_EQ(Doubles(copy->KnotsU(), 8), (std::vector<double>{0, 0, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Doubles(copy->KnotsV(), 4), (std::vector<double>{0, 0, 1, 1}));
}

TEST_F(NurbsTest, ResetContent) {
    // The setters move the state away from its defaults first, so the checks after ResetContent
    // cannot pass just because nothing was ever set.
    FbxNurbsSurface* surface = FbxNurbsSurface::Create(mManager, "surface");
    surface->SetOrders(3, 3);
    surface->SetSteps(4, 5);
    surface->SetDimensions(3, kClosed, 3, kPeriodic);
    surface->SetDisplayMode(1);
    surface->SetSwapUVRequested(true);
    surface->SetRemapClustersRequested(true);
    surface->SetNormalsFlipped(true);
    surface->ResetContent();
    EXPECT_EQ(surface->GetUOrder(), 0);
    EXPECT_EQ(surface->GetVStep(), 0);
    EXPECT_EQ(surface->GetUCount(), 0);
    EXPECT_EQ(surface->GetUType(), kOpen);
    EXPECT_EQ(surface->GetVType(), kOpen);
    EXPECT_EQ(surface->GetDisplayMode(), 4);
    EXPECT_FALSE(surface->SwapUVRequested() || surface->RemapClustersRequested() ||
                 surface->NormalsFlipped());
    // The vectors are gone, not merely zeroed, and CheckKnotVectors therefore answers false again
    // as on a fresh surface.
    EXPECT_EQ(surface->KnotsU(), nullptr);
    EXPECT_EQ(surface->KnotsV(), nullptr);
    EXPECT_FALSE(surface->CheckKnotVectors());

    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    nurbs->SetOrders(2, 2);
    nurbs->SetDimensions(2, kOpen, 2, kOpen);
    nurbs->ResetContent();
    EXPECT_EQ(nurbs->KnotsU(), nullptr);
    // The older class must drop its multiplicities together with the knots, since both are sized
    // by the counts that have been reset.
    EXPECT_EQ(nurbs->MultiplicitiesU(), nullptr);
    EXPECT_EQ(nurbs->MultiplicitiesV(), nullptr);

    FbxPatch* patch = FbxPatch::Create(mManager, "patch");
    patch->SetDimensions(2, FbxPatch::eBezier, 2, FbxPatch::eCardinal);
    patch->SetSteps(3, 3);
    patch->SetClosedFlags(true, true);
    patch->SetUCapFlags(true, true);
    patch->SetVCapFlags(true, true);
    patch->SetDisplayMode(0);
    patch->ResetContent();
    // Linear is the state a new patch starts in, so the reset has to restore both types and not
    // only the counts.
    EXPECT_EQ(patch->GetUType(), FbxPatch::eLinear);
    EXPECT_EQ(patch->GetVType(), FbxPatch::eLinear);
    EXPECT_EQ(patch->GetUCount(), 0);
    EXPECT_EQ(patch->GetUStep(), 0);
    EXPECT_FALSE(patch->GetUClosed() || patch->GetVClosed() || patch->GetUCappedBottom() ||
                 patch->GetUCappedTop() || patch->GetVCappedBottom() || patch->GetVCappedTop());
    EXPECT_EQ(patch->GetDisplayMode(), 4);
}

TEST_F(NurbsTest, SurfaceCopy) {
    FbxNurbsSurface* source = FbxNurbsSurface::Create(mManager, "source");
    source->SetOrders(2, 3);
    source->SetSteps(7, 8);
    ASSERT_TRUE(source->SetDimensions(2, kOpen, 3, kClosed));
    // U gets 0 to 3 and V gets 10 to 16, so a copy that mixed up the two directions would be
    // noticed. V has 3 + 3 + 1 = 7 knots because it is closed.
    for (int32_t i = 0; i < source->KnotCountU(); ++i) source->KnotsU()[i] = i;
    for (int32_t i = 0; i < source->KnotCountV(); ++i) source->KnotsV()[i] = 10.0 + i;
    source->PutControlPoint(FbxVec4(1.0, 2.0, 3.0, 0.5), 4);
    source->SetDisplayMode(2);
    source->SetSwapUVRequested(true);
    source->SetNormalsFlipped(true);
    FbxNode* trim = FbxNode::Create(mManager, "trim");
    ASSERT_TRUE(source->AttachSourceObject(trim));

    FbxNurbsSurface* copy = FbxNurbsSurface::Create(mManager, "copy");
    FbxNode* stale = FbxNode::Create(mManager, "stale");
    // Gives the copy a connection of its own, to show that CopyFrom replaces the connected nodes
    // and does not add to them.
    copy->AttachSourceObject(stale);
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->GetUOrder(), 2);
    EXPECT_EQ(copy->GetVOrder(), 3);
    EXPECT_EQ(copy->GetUStep(), 7);
    EXPECT_EQ(copy->GetVType(), kClosed);
    EXPECT_EQ(copy->GetDisplayMode(), 2);
    EXPECT_TRUE(copy->SwapUVRequested());
    EXPECT_FALSE(copy->RemapClustersRequested());
    EXPECT_TRUE(copy->NormalsFlipped());
    EXPECT_EQ(Doubles(copy->KnotsU(), 4), Doubles(source->KnotsU(), 4));
    EXPECT_EQ(Doubles(copy->KnotsV(), 7), Doubles(source->KnotsV(), 7));
    // Equal values at a different address: each surface owns its knots, so editing one cannot
    // alter the other.
    EXPECT_NE(copy->KnotsU(), source->KnotsU());
    ASSERT_EQ(copy->ControlPointCount(), 6);
    EXPECT_EQ(copy->ControlPointAt(4).W(), 0.5);

    // The source's nodes are duplicated, the copy's own dropped.
    EXPECT_FALSE(copy->IsSourceObject(stale));
    EXPECT_FALSE(copy->IsSourceObject(trim));
    const FbxFilterHandle nodes = FbxObjectFilter::ForClass(FbxNode::ClassId);
    // Exactly one node is left, and it has the name of the source's node without being that
    // object, as the check on trim above shows.
    ASSERT_EQ(copy->RootProperty().GetSourceObjectCount(nodes), 1);
    EXPECT_STREQ(copy->RootProperty().GetSourceObject(nodes, 0)->GetName(), "trim");
    EXPECT_TRUE(source->IsSourceObject(trim));

    // A source that never had knots leaves zero-filled vectors behind.
    FbxNurbsSurface* bare = FbxNurbsSurface::Create(mManager, "bare");
    bare->SetOrders(3, 2);
    copy->CopyFrom(*bare);
    // Both counts are 0, so the open rule leaves just the orders: 0 + 3 = 3 and 0 + 2 = 2 knots.
    // The old knots and points of the copy must not survive.
    EXPECT_EQ(Doubles(copy->KnotsU(), 3), std::vector<double>(3, 0.0));
    EXPECT_EQ(Doubles(copy->KnotsV(), 2), std::vector<double>(2, 0.0));
    EXPECT_EQ(copy->ControlPointCount(), 0);
    EXPECT_FALSE(copy->NormalsFlipped());

    // Another class, or the surface itself, changes nothing.
    FbxNurbs* nurbs = FbxNurbs::Create(mManager, "nurbs");
    copy->CopyFrom(*nurbs);
    copy->CopyFrom(*copy);
    // Order 3 comes from the bare surface. A copy from the FbxNurbs would have brought its order
    // 0, and a self-copy that cleared first would have lost the knots.
    EXPECT_EQ(copy->GetUOrder(), 3);
    EXPECT_NE(copy->KnotsU(), nullptr);
}

TEST_F(NurbsTest, NurbsAndPatchCopies) {
    FbxNurbs* source = FbxNurbs::Create(mManager, "source");
    source->SetOrders(2, 2);
    source->SetSteps(1, 2);
    ASSERT_TRUE(source->SetDimensions(3, kPeriodic, 2, kOpen));
    for (int32_t i = 0; i < source->KnotCountU(); ++i) source->KnotsU()[i] = 0.5 * i;
    // Moves some multiplicities off their starting value of 1, so that copied values can be told
    // from freshly sized ones.
    source->MultiplicitiesU()[1] = 3;
    source->MultiplicitiesV()[0] = 2;
    source->SetRemapClustersRequested(true);

    FbxNurbs* copy = FbxNurbs::Create(mManager, "copy");
    copy->CopyFrom(*source);
    EXPECT_EQ(copy->KnotCountU(), 6);
    // A periodic U with 3 points of order 2 has 3 + 4 - 1 = 6 knots; the last two zeros are the
    // spare entries.
    EXPECT_EQ(Doubles(copy->KnotsU(), 8), (std::vector<double>{0, 0.5, 1, 1.5, 2, 2.5, 0, 0}));
    EXPECT_EQ(Ints(copy->MultiplicitiesU(), 3), (std::vector<int32_t>{1, 3, 1}));
    EXPECT_EQ(Ints(copy->MultiplicitiesV(), 2), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(copy->GetVStep(), 2);
    EXPECT_TRUE(copy->RemapClustersRequested());
    EXPECT_EQ(copy->ControlPointCount(), 6);

    FbxPatch* patch = FbxPatch::Create(mManager, "patch");
    patch->SetDimensions(2, FbxPatch::eCardinal, 2, FbxPatch::eBezierQuadric);
    patch->SetSteps(5, 6);
    // Each pair of flags holds opposite values, so a copy that swapped the two would fail.
    patch->SetClosedFlags(true, false);
    patch->SetUCapFlags(false, true);
    patch->SetVCapFlags(true, false);
    patch->SetDisplayMode(1);
    patch->PutControlPoint(FbxVec4(1.0, 1.0, 1.0, 1.0), 3);
    FbxPatch* patchCopy = FbxPatch::Create(mManager, "patchCopy");
    patchCopy->CopyFrom(*patch);
    EXPECT_EQ(patchCopy->GetUType(), FbxPatch::eCardinal);
    EXPECT_EQ(patchCopy->GetVType(), FbxPatch::eBezierQuadric);
    EXPECT_EQ(patchCopy->GetVStep(), 6);
    EXPECT_TRUE(patchCopy->GetUClosed());
    EXPECT_FALSE(patchCopy->GetVClosed());
    EXPECT_TRUE(patchCopy->GetUCappedTop());
    EXPECT_TRUE(patchCopy->GetVCappedBottom());
    EXPECT_EQ(patchCopy->GetDisplayMode(), 1);
    ASSERT_EQ(patchCopy->ControlPointCount(), 4);
    // none
    EXPECT_EQ(patchCopy->ControlPointAt(3).Z(), 1.0);
}

// The patch record leads the geometry's own: six int32, six flag bytes and the
// display mode, then the points and layers.
TEST_F(NurbsTest, PatchContentRecord) {
    FbxPatch* patch = FbxPatch::Create(mManager, "patch");
    // The counts differ, 2 and 1, and so do the types and steps, so each header field can be told
    // from its neighbour.
    patch->SetDimensions(2, FbxPatch::eBSpline, 1, FbxPatch::eBezier);
    patch->SetSteps(3, 4);
    patch->SetClosedFlags(false, true);
    patch->SetUCapFlags(true, false);
    patch->SetVCapFlags(false, true);
    patch->SetDisplayMode(9);
    patch->PutControlPoint(FbxVec4(1.0, 2.0, 3.0, 4.0), 1);
    BytesStream out;
    ASSERT_TRUE(patch->WriteContent(out));
    const std::string& bytes = out.bytes;
    // The patch's part takes 6 x 4 + 6 + 4 = 34 bytes. The geometry adds a 4-byte point count, two
    // points of four doubles each and 4 bytes for the layers, 106 in all.
    ASSERT_EQ(bytes.size(), 34u + 4u + 2u * 32u + 4u);
    const int32_t header[] = {FbxPatch::eBSpline, FbxPatch::eBezier, 2, 1, 3, 4};
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(Int32At(bytes, 4 * i), header[i]) << i;
    // The flags stand in the order U closed, V closed, U bottom cap, U top cap, V bottom cap, V
    // top cap. The explicit length is needed because the text starts with a zero byte, which would
    // otherwise end it.
    EXPECT_EQ(bytes.substr(24, 6), std::string("\0\1\1\0\0\1", 6));
    EXPECT_EQ(Int32At(bytes, 30), 9);
    EXPECT_EQ(Int32At(bytes, 34), 2);

    FbxPatch* read = FbxPatch::Create(mManager, "read");
    BytesStream in(bytes);
    ASSERT_TRUE(read->ReadContent(in));
    EXPECT_EQ(read->GetUType(), FbxPatch::eBSpline);
    EXPECT_EQ(read->GetVType(), FbxPatch::eBezier);
    EXPECT_EQ(read->GetUCount(), 2);
    EXPECT_EQ(read->GetVCount(), 1);
    EXPECT_EQ(read->GetVStep(), 4);
    EXPECT_TRUE(read->GetVClosed() && read->GetUCappedBottom() && read->GetVCappedTop());
    EXPECT_FALSE(read->GetUClosed() || read->GetUCappedTop() || read->GetVCappedBottom());
    EXPECT_EQ(read->GetDisplayMode(), 9);
    ASSERT_EQ(read->ControlPointCount(), 2);
    EXPECT_EQ(read->ControlPointAt(1).W(), 4.0);

    // A record cut inside the patch's part, or with counts no patch can have,
    // leaves the patch as it was; the counts never size anything by themselves.
    std::string huge = bytes.substr(0, 34);
    // Offsets 8 and 12 hold the U and V counts, after the two types.
    std::memcpy(huge.data() + 8, &kIntMax, 4);
    std::memcpy(huge.data() + 12, &kIntMax, 4);
    std::string negative = bytes;
    const int32_t minusOne = -1;
    std::memcpy(negative.data() + 12, &minusOne, 4);
    // In turn: a cut inside the flag bytes, a V count of -1, and two counts whose product does not
    // fit in an int32. The checks below run after each one, so the values read earlier must
    // survive all three.
    for (const std::string& record : {bytes.substr(0, 29), negative, huge}) {
        SCOPED_TRACE(record.size());
        BytesStream bad(record);
        EXPECT_FALSE(read->ReadContent(bad));
        EXPECT_EQ(read->GetUCount(), 2);
        EXPECT_EQ(read->GetUType(), FbxPatch::eBSpline);
        EXPECT_EQ(read->ControlPointCount(), 2);
    }

    // Counts that fit but do not describe the points that follow (46,340 x 46,340 over
    // none: a record of some 40 bytes that a copy once sized 68 GB by) are refused; the
    // geometry's part was read by then, so an empty patch is left.
    const int32_t sides[][3] = {{46340, 46340, 0}, {8000, 8000, 0}, {2, 2, 1}, {1, 3, 2}};
    for (const auto& side : sides) {
        SCOPED_TRACE(side[0]);
        std::string lying = bytes.substr(0, 34);
        std::memcpy(lying.data() + 8, &side[0], 4);
        std::memcpy(lying.data() + 12, &side[1], 4);
        AppendInt32(lying, side[2]);
        // A point takes 32 bytes, so the record itself is complete and only its counts disagree
        // with it.
        lying.append(size_t(side[2]) * 32, '\0');
        AppendInt32(lying, 0);
        BytesStream stream(lying);
        EXPECT_FALSE(read->ReadContent(stream));
        EXPECT_EQ(read->GetUCount(), 0);
        EXPECT_EQ(read->ControlPointCount(), 0);
        // A copy takes the points as the source holds them, never sized by its counts.
        ASSERT_TRUE(patch->SetDimensions(2, FbxPatch::eBSpline, 2, FbxPatch::eBezier));
        // Leaves one point in a patch that claims 2 x 2. The copy also refills the read patch, so
        // the next row again has something to empty.
        patch->ResetControlPoints(1);
        read->CopyFrom(*patch);
        EXPECT_EQ(read->GetUCount(), 2);
        EXPECT_EQ(read->ControlPointCount(), 1);
    }
    // Puts the counts back to 2 x 1, which matches the two points they create, before the patch is
    // written again.
    patch->SetDimensions(2, FbxPatch::eBSpline, 1, FbxPatch::eBezier);

    // A stream that stops taking bytes fails the write.
    BytesStream full;
    // 20 bytes end inside the six leading integers, so the failure already arises in the patch's
    // own part.
    full.writeLimit = 20;
    EXPECT_FALSE(patch->WriteContent(full));
}

}  // namespace
}  // namespace vuvuvu
