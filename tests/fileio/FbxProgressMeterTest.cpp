/*
 * Drives a progress meter through steps, totals and texts and checks the value, the percentage and
 * what a callback hears. Advance adds a step to the value, keeps it within zero and the total, and
 * calls the callback once enough progress has gathered. If the callback answers false, the meter
 * stands still until Reset.
 */
#include "vuvuvu/fileio/FbxProgressMeter.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "tests/support/FbxFailingAllocators.h"

namespace vuvuvu {
namespace {

// Records the value at every report and answers as told.
struct Listener {
    // The user data must be the Listener given to SetCallback, and it has to live as long as the
    // meter may report.
    static bool Hear(void* userData, float percent, const char*) {
        auto* listener = static_cast<Listener*>(userData);
        listener->percents.push_back(percent);
        return listener->keepGoing;
    }
    std::vector<float> percents;
    bool keepGoing = true;
};

// An update whose text cannot be stored leaves the meter free for the next one,
// which the importer makes when memory has run out in a read.
TEST(FbxProgressMeter, AnUpdateThatRunsOutOfMemoryLeavesTheMeterFree) {
    FbxProgressMeter meter;
    {
        // Allocations fail only while this object lives, so the inner scope must end before the
        // meter is tried again.
        const testing::FbxAllocationLimit limit(0);
        EXPECT_THROW(meter.Advance(1.0f, "reading"), std::bad_alloc);
        EXPECT_THROW(meter.Complete("done"), std::bad_alloc);
    }
    EXPECT_TRUE(meter.Complete(""));
    EXPECT_FLOAT_EQ(meter.GetPercent(), 100.0f);
}

TEST(FbxProgressMeter, KeepsTheValueWithinZeroAndTheTotal) {
    FbxProgressMeter meter;
    EXPECT_FLOAT_EQ(meter.GetTotal(), 100.0f);
    struct Step {
        float step;
        float value;
    };
    // The steps add up on one meter: 30, then 110 held at 100, then -50 held at 0, then 12.5.
    const Step steps[] = {{30.0f, 30.0f}, {80.0f, 100.0f}, {-150.0f, 0.0f}, {12.5f, 12.5f}};
    for (const Step& s : steps) {
        meter.Advance(s.step, "reading");
        EXPECT_FLOAT_EQ(meter.GetValue(), s.value) << s.step;
    }
    EXPECT_STREQ(meter.GetText().Text(), "reading");
    EXPECT_FLOAT_EQ(meter.GetPercent(), 12.5f);

    EXPECT_TRUE(meter.Complete("done"));
    EXPECT_FLOAT_EQ(meter.GetValue(), 100.0f);
    EXPECT_FLOAT_EQ(meter.GetPercent(), 100.0f);
    meter.Reset();
    EXPECT_FLOAT_EQ(meter.GetValue(), 0.0f);
    EXPECT_STREQ(meter.GetText().Text(), "");
}

TEST(FbxProgressMeter, ANegativeTotalIsZeroAndZeroWorkIsAllDone) {
    FbxProgressMeter meter;
    Listener listener;
    meter.SetCallback(Listener::Hear, &listener);
    meter.SetTotal(-5.0f);
    EXPECT_FLOAT_EQ(meter.GetTotal(), 0.0f);
    meter.Advance(3.0f, "");
    EXPECT_FLOAT_EQ(meter.GetValue(), 0.0f);
    // A zero total cannot be divided by, so the percentage is set at 100.
    EXPECT_FLOAT_EQ(meter.GetPercent(), 100.0f);
    EXPECT_TRUE(meter.Report());
    // The single entry comes from Report; the Advance before it moved nothing and stayed silent.
    ASSERT_EQ(listener.percents.size(), 1u);
    EXPECT_FLOAT_EQ(listener.percents[0], 100.0f);
}

TEST(FbxProgressMeter, ReportsOnlyAfterMoreThanAThresholdOfProgress) {
    FbxProgressMeter meter;
    Listener listener;
    meter.SetCallback(Listener::Hear, &listener);
    meter.SetTotal(1000.0f);
    // Step 10 reaches exactly 1 percent, which is not enough; step 11 passes it. Counting restarts
    // from each report, and 40 steps end before a fourth at 44.
    for (int i = 0; i < 40; ++i) meter.Advance(1.0f, "object");
    // A tenth of a percent per step: reports at values 11, 22 and 33.
    EXPECT_EQ(listener.percents, (std::vector<float>{1.1f, 2.2f, 3.3f}));
}

TEST(FbxProgressMeter, AListenerThatAsksToStopFreezesTheMeterUntilReset) {
    FbxProgressMeter meter;
    Listener listener;
    listener.keepGoing = false;
    meter.SetCallback(Listener::Hear, &listener);
    // Five percent is enough to call the listener, whose refusal comes after the step and text are
    // stored, so both remain.
    meter.Advance(5.0f, "first");
    EXPECT_TRUE(meter.IsCancelled());
    meter.Advance(50.0f, "ignored");
    EXPECT_FLOAT_EQ(meter.GetValue(), 5.0f);
    EXPECT_STREQ(meter.GetText().Text(), "first");
    EXPECT_FALSE(meter.Complete("end"));

    meter.Reset();
    // Reset keeps the callback, so the listener must agree again or the next step would cancel
    // once more.
    listener.keepGoing = true;
    EXPECT_FALSE(meter.IsCancelled());
    meter.Advance(50.0f, "again");
    EXPECT_FLOAT_EQ(meter.GetValue(), 50.0f);
}

}  // namespace
}  // namespace vuvuvu
