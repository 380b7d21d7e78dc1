// The time shift and scale filter of the legacy readers, with key times worked
// out here from seconds, not through the filter's own conversion.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "vuvuvu/animation/FbxAnimCurve.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fileio/internal/TimeShiftAndScaleFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu::time_filter_test {

// Ticks in a second. The number is even, so half a second is exactly 70560000 and the cases below
// need no rounding.
constexpr int64_t kSecond = 141120000;

class TimeShiftAndScaleFilterTest : public ::testing::Test {
protected:
    void SetUp() override { mManager = FbxObjectManager::Create(); }
    void TearDown() override { mManager->Destroy(); }

    // Keys are added between the begin and end of an edit. Each gets the value 1, as only the
    // times are compared; an empty list gives a curve without keys.
    FbxAnimCurve* CurveWithKeys(const std::vector<int64_t>& times) {
        FbxAnimCurve* curve = FbxAnimCurve::Create(mManager, "curve");
        curve->BeginKeyEdit();
        for (const int64_t t : times) {
            const int32_t index = curve->AddKeyAtTime(FbxTimeValue(t));
            curve->SetKeyValue(index, 1.0f);
        }
        curve->EndKeyEdit();
        return curve;
    }

    static std::vector<int64_t> Times(const FbxAnimCurve& curve) {
        std::vector<int64_t> times;
        for (int32_t i = 0; i < curve.KeyCount(); ++i) times.push_back(curve.KeyTime(i).Ticks());
        return times;
    }

    FbxObjectManager* mManager = nullptr;
};

// One row of the table: shift in ticks, scale, key times before and after. Where applied is false,
// after repeats before, because a refused filter must leave the curve alone.
struct FilterCase {
    const char* what;
    int64_t shift;
    double scale;
    std::vector<int64_t> before;
    bool applied;
    const char* message;  // null: none
    std::vector<int64_t> after;
};

TEST_F(TimeShiftAndScaleFilterTest, EachShiftAndScaleMovesTheKeysAsTheirSecondsSay) {
    // NaN compares false with everything, so a test such as scale <= 0 would not catch it; it
    // needs its own rows.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The shift comes first: one second shifted by one and scaled by 0.5 gives (1 + 1) * 0.5 = 1
    // second, where scaling first would give 1.5. A scale that is zero, negative or NaN counts as
    // none, so 5 shifted by 10 is 15. The rows at the ends of the range need exact integer sums at
    // scale 1: a double cannot hold INT64_MAX.
    const std::vector<FilterCase> cases = {
        {"nothing to do", 0, 1.0, {0, kSecond}, false, "No key were changed by filter", {0, kSecond}},
        {"negative scale alone", 0, -2.0, {kSecond}, false, "No key were changed by filter", {kSecond}},
        {"zero scale alone", 0, 0.0, {kSecond}, false, "No key were changed by filter", {kSecond}},
        {"NaN scale alone", 0, nan, {kSecond}, false, "No key were changed by filter", {kSecond}},
        {"no keys", kSecond, 1.0, {}, false, "No key to be filtered", {}},
        {"one second on", kSecond, 1.0, {0, kSecond / 2}, true, nullptr, {kSecond, kSecond * 3 / 2}},
        {"half a second at scale 2", 0, 2.0, {kSecond / 2}, true, nullptr, {kSecond}},
        {"shift, then scale", kSecond, 0.5, {kSecond}, true, nullptr, {kSecond}},
        {"zero scale shifts only", 10, 0.0, {5}, true, nullptr, {15}},
        {"NaN scale shifts only", -10, nan, {5}, true, nullptr, {-5}},
        {"negative times", 0, 3.0, {-kSecond}, true, nullptr, {-3 * kSecond}},
        {"up to the largest time", 1, 1.0, {INT64_MAX - 1}, true, nullptr, {INT64_MAX}},
        {"down to the smallest time", -1, 1.0, {INT64_MIN + 1}, true, nullptr, {INT64_MIN}},
        // The first key fits; the last does not, so none moves.
        {"shifted past the end",
         2,
         1.0,
         {0, INT64_MAX - 1},
         false,
         "Filtered key time out of range",
         {0, INT64_MAX - 1}},
        {"shifted past the start",
         -2,
         1.0,
         {INT64_MIN + 1},
         false,
         "Filtered key time out of range",
         {INT64_MIN + 1}},
        {"scaled past the end",
         0,
         4.0,
         {0, INT64_MAX / 2},
         false,
         "Filtered key time out of range",
         {0, INT64_MAX / 2}},
        {"scaled past the start", 0, 1e300, {-kSecond}, false, "Filtered key time out of range", {-kSecond}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.what);
        FbxAnimCurve* curve = CurveWithKeys(c.before);
        TimeShiftAndScaleFilter filter;
        filter.SetShift(FbxTimeValue(c.shift));
        filter.SetScale(c.scale);
        FbxErrorState status;
        // Starts from an old error, so success has to clear the record and a refusal has to
        // overwrite it.
        status.SetCodeAndMessage(5, "stale");
        EXPECT_EQ(filter.Apply(curve, &status), c.applied);
        // Checked for refused rows too. In "shifted past the end" the key at 0 could become 2 but
        // must stay at 0, so the range is settled before a key is moved.
        EXPECT_EQ(Times(*curve), c.after);
        if (c.message) {
            EXPECT_EQ(status.Code(), 1);
            EXPECT_STREQ(status.MessageText(), c.message);
        } else {
            EXPECT_EQ(status.Code(), 0);
        }
        // Without a status record on every path, with the same answer.
        FbxAnimCurve* again = CurveWithKeys(c.before);
        // A fresh curve is needed, as the first call may have moved the keys of the other.
        EXPECT_EQ(filter.Apply(again, nullptr), c.applied);
        EXPECT_EQ(Times(*again), c.after);
        FbxObject::Destroy(curve);
        FbxObject::Destroy(again);
    }
}

TEST_F(TimeShiftAndScaleFilterTest, ItsCollectiveFormsMoveEveryCurveAndResetKeepsTheSpan) {
    // The middle curve has no keys. Alone it would be refused, as the table shows; among others it
    // does not spoil the result.
    FbxAnimCurve* curves[] = {CurveWithKeys({0}), CurveWithKeys({}), CurveWithKeys({kSecond})};
    TimeShiftAndScaleFilter filter;
    EXPECT_STREQ(filter.GetName(), "TimeShiftAndScaleFilter");
    filter.SetShift(FbxTimeValue(kSecond));
    FbxErrorState status;
    EXPECT_TRUE(filter.Apply(curves, 3, &status));
    EXPECT_EQ(status.Code(), 0);  // the curve without keys reports nowhere
    EXPECT_EQ(Times(*curves[0]), std::vector<int64_t>{kSecond});
    EXPECT_EQ(Times(*curves[2]), std::vector<int64_t>{2 * kSecond});

    filter.SetStartTime(FbxTimeValue(5));
    filter.SetScale(3.0);
    // Shift and scale return to the values that change nothing, 0 and 1, while the start time of 5
    // set above stays.
    filter.Reset();
    EXPECT_EQ(filter.GetShift().Ticks(), 0);
    EXPECT_EQ(filter.GetScale(), 1.0);
    EXPECT_EQ(filter.GetStartTime().Ticks(), 5);
}

}  // namespace vuvuvu::time_filter_test
