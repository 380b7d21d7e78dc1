// The key search behind every read at a time: from any cursor, near or far from
// the time, it answers what a walk key by key answers, and leaves the cursor
// where that walk would.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "KFCurveTestSupport.h"

namespace vuvuvu {
namespace {

using testing::FillCurve;
using testing::KeySpec;

class KFCurveKeySearchTest : public testing::KFCurveTest {};

struct Answer {
    double index;
    int32_t cursor;
};

// The walk from the cursor, one key at a time, as the search was first written.
Answer WalkFrom(const std::vector<int64_t>& times, int64_t t, int32_t cursor) {
    const auto count = static_cast<int32_t>(times.size());
    const int32_t h = cursor < 0 ? 0 : (cursor > count - 1 ? count - 1 : cursor);
    const auto fraction = [&](int32_t d) {
        return d + static_cast<double>(t - times[d]) / static_cast<double>(times[d + 1] - times[d]);
    };
    if (t < times[h]) {
        for (int32_t d = h - 1; d >= 0; --d) {
            if (t >= times[d]) return {fraction(d), d};
        }
        return {-0.5, 0};
    }
    if (t == times[h]) return {static_cast<double>(h), h};
    for (int32_t n = h + 1; n < count; ++n) {
        if (times[n] >= t) return {fraction(n - 1), n};
    }
    return {count - 0.5, count};
}

TEST_F(KFCurveKeySearchTest, AnyCursorAndTimeAnswerAsTheWalkKeyByKey) {
    // Evenly spread keys, and keys in tight clusters far apart, which throw the
    // search's first guess off.
    for (const bool clustered : {false, true}) {
        for (const int keyCount : {1, 2, 5, 43, 300}) {
            SCOPED_TRACE(::testing::Message() << keyCount << (clustered ? " clustered" : " spread"));
            FbxOwned<KFCurve> curve = KFCurve::Create();
            std::vector<KeySpec> keys;
            std::vector<int64_t> times;
            std::mt19937 random(keyCount);
            double seconds = -1.0;
            for (int k = 0; k < keyCount; ++k) {
                seconds += clustered ? (k % 37 == 0 ? 50.0 : 0.001)
                                     : 0.01 + std::uniform_real_distribution<double>(0.0, 0.2)(random);
                keys.push_back({seconds, static_cast<float>(k)});
                times.push_back(testing::Ticks(seconds));
            }
            FillCurve(*curve, keys);
            std::uniform_int_distribution<int64_t> time(times.front() - 1000000, times.back() + 1000000);
            std::uniform_int_distribution<int32_t> cursor(-2, keyCount + 2);
            for (int query = 0; query < 400; ++query) {
                // Every fourth query lands exactly on a key.
                const int64_t t =
                    query % 4 == 0 ? times[static_cast<size_t>(query / 4) % times.size()] : time(random);
                int32_t hint = cursor(random);
                const Answer expected = WalkFrom(times, t, hint);
                EXPECT_DOUBLE_EQ(curve->FractionalKeyIndex(FbxTimeValue(t), &hint), expected.index);
                EXPECT_EQ(hint, expected.cursor);
            }
        }
    }
}

}  // namespace
}  // namespace vuvuvu
