/*
 * Checks clamping of a vector against minimum and maximum bounds that are switched on axis by
 * axis, and the flag word that holds those switches. The clamp test runs a table of cases, each on
 * a fresh limits object. The second test builds up flags step by step, then uses that state for
 * assignment and comparison.
 */
#include "vuvuvu/scenegraph/FbxTransformLimits.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vuvuvu {
namespace {

// A w of 7 shows any clamp that touches it.
FbxVec4 V7(double x, double y, double z) {
    return {x, y, z, 7.0};
}

TEST(FbxTransformLimits, ClampEnforcesEachAxisBound) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        bool minOn[3], maxOn[3];
        FbxVec4 min, max, value, expected;
    } cases[] = {
        {"nothing enforced",
         {false, false, false},
         {false, false, false},
         V7(5, 5, 5),
         V7(3, 3, 3),
         V7(0, 9, -9),
         V7(0, 9, -9)},
        {"minimum only",
         {true, false, false},
         {false, false, false},
         V7(5, 5, 5),
         V7(3, 3, 3),
         V7(0, 0, 0),
         V7(5, 0, 0)},
        {"maximum only",
         {false, false, false},
         {false, true, false},
         V7(5, 5, 5),
         V7(3, 3, 3),
         V7(9, 9, 9),
         V7(9, 3, 9)},
        {"both, inside",
         {true, true, true},
         {true, true, true},
         V7(-1, -1, -1),
         V7(1, 1, 1),
         V7(0.5, -0.5, 1),
         V7(0.5, -0.5, 1)},
        {"both, outside",
         {true, true, true},
         {true, true, true},
         V7(-1, -1, -1),
         V7(1, 1, 1),
         V7(-2, 2, 0),
         V7(-1, 1, 0)},
        // The maximum is applied last, so it wins over a larger minimum.
        {"minimum above maximum",
         {true, false, false},
         {true, false, false},
         V7(5, 0, 0),
         V7(3, 0, 0),
         V7(0, 1, 2),
         V7(3, 1, 2)},
        // A value that is no number ends at the bound enforced on its axis.
        {"no number",
         {true, false, false},
         {false, true, false},
         V7(-1, -1, -1),
         V7(1, 1, 1),
         V7(nan, nan, nan),
         V7(-1, 1, nan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FbxTransformLimits limits;
        // Bounds and switches are set apart: a stored bound has no effect until its axis is
        // enforced, as the "nothing enforced" row shows with 9 passing a maximum of 3.
        limits.SetMinActive(c.minOn[0], c.minOn[1], c.minOn[2]);
        limits.SetMaxActive(c.maxOn[0], c.maxOn[1], c.maxOn[2]);
        limits.SetMin(c.min);
        limits.SetMax(c.max);
        // The active bit is for the callers; Clamp does not look at it.
        EXPECT_FALSE(limits.IsActive());
        // In "minimum above maximum" x goes from 0 up to 5 and then down to 3.
        const FbxVec4 got = limits.Clamp(c.value);
        for (int i = 0; i < 3; ++i) {
            // NaN never compares equal to itself, so an untouched NaN axis needs its own check.
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(got[i])) << i;
            } else {
                EXPECT_EQ(got[i], c.expected[i]) << i;
            }
        }
        // SetMax stores a w of 0, so a maximum applied to w would turn 7 into 0.
        EXPECT_EQ(got.W(), 7.0);
    }
}

TEST(FbxTransformLimits, FlagsAndAssignment) {
    FbxTransformLimits limits;
    EXPECT_EQ(limits.Flags(), 0);
    EXPECT_FALSE(limits.HasAxisLimits());
    // The active bit goes into the same flag word but does not count as an axis limit.
    limits.Activate(true);
    EXPECT_FALSE(limits.HasAxisLimits());
    limits.EnforceMaxZ(true);
    EXPECT_TRUE(limits.HasAxisLimits());
    EXPECT_EQ(limits.Flags(), FbxTransformLimits::Active | FbxTransformLimits::MaxZ);
    limits.EnforceMinY(true);
    // Each variable starts as the opposite of the answer expected, so an output left unwritten
    // fails the test.
    bool x = true, y = false, z = true;
    limits.MinAxisFlags(x, y, z);
    EXPECT_FALSE(x);
    EXPECT_TRUE(y);
    EXPECT_FALSE(z);
    limits.SetMax(FbxVec4(1, 2, 3, 4));
    EXPECT_EQ(limits.MaxVector().W(), 0.0);

    FbxTransformLimits copy;
    copy.Assign(limits);
    EXPECT_TRUE(copy == limits);
    // Assigning an object to itself must leave its bounds and flags as they were.
    copy.Assign(copy);
    EXPECT_TRUE(copy == limits);
    // The vectors still match here, so the inequality comes from the flag alone; clearing it must
    // leave the minimum Y bit in place.
    copy.EnforceMaxZ(false);
    EXPECT_FALSE(copy == limits);
    EXPECT_TRUE(copy.IsMinYActive());
}

}  // namespace
}  // namespace vuvuvu
