/*
 * Checks the filter base class through a subclass that logs its calls: which keys a time span
 * selects, what Reset restores, and how the default walks reach curves and nodes. An override
 * writes its log entry first and then, for nodes, hands on to the default walk, so the log shows
 * the order of the visits. The subclass answers false for a curve, which shows that the true
 * results of the walks do not come from the curves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/animation/kfcurve/KFCurveChannelNodeTestSupport.h"
#include "vuvuvu/animation/FbxKeyFilter.h"

namespace vuvuvu {
namespace {

using testing::At;
using testing::FillCurve;
using testing::Leaf;

// Notes every curve and node it is run on, by the name of the node holding
// the curve, and fails on request.
class RecordingFilter : public FbxKeyFilter {
public:
    RecordingFilter() : FbxKeyFilter("Recorder") {}
    // A curve is logged by its key count, so curves in one test need different counts to be told
    // apart.
    bool RunOnCurve(KFCurve* curve) override {
        visits.push_back("curve:" + std::to_string(curve->CountKeys()));
        return false;
    }
    // The default walk comes back through RunOnCurve for each curve of the array, which is where
    // the log entries come from.
    bool RunOnCurves(KFCurve* const* curves, int32_t count) override {
        return RunOnCurvesDefault(curves, count);
    }
    // Logging before the walk puts a node ahead of its children and of its own curve in the list.
    bool RunOnNode(KFCurveChannelNode* node, bool recursive) override {
        visits.push_back(std::string("node:") + node->Name());
        return RunOnNodeDefault(node, recursive);
    }
    bool IsNeededForCurve(KFCurve* curve) override {
        visits.push_back("needed:" + std::to_string(curve->CountKeys()));
        return false;
    }
    // Lets a test put the filter into the failed state, with code 1 and the given text, without a
    // failing run.
    void Fail(const char* message) { ReportFailure(message); }

    std::vector<std::string> visits;
};

class FbxKeyFilterTest : public testing::KFCurveTest {};

TEST_F(FbxKeyFilterTest, SpanKeysAreTheKeysAtOrBeforeTheSpanEnds) {
    FbxOwned<KFCurve> curve = KFCurve::Create();
    FillCurve(*curve, {{0.0, 0.0f}, {1.0, 1.0f}, {2.0, 2.0f}, {3.0, 3.0f}});
    // For 0.9 to 2.99 the start falls back to key 0 and the stop to key 2. A span before the first
    // key has no key to fall back to and gives key 0 at both ends, so a valid index does not prove
    // that the key lies inside the span.
    const struct {
        double start, stop;
        int32_t first, last;
    } cases[] = {
        {1.0, 2.0, 1, 2},    // on keys
        {1.5, 2.5, 1, 2},    // between keys: both ends fall back to the key before
        {0.9, 2.99, 0, 2},   //
        {-5.0, 10.0, 0, 3},  // around the keys
        {5.0, 9.0, 3, 3},    // after every key
        {-9.0, -1.0, 0, 0},  // before every key
    };
    RecordingFilter filter;
    EXPECT_EQ(filter.FirstKeyInSpan(curve.get()), 0);
    EXPECT_EQ(filter.LastKeyInSpan(curve.get()), 3);
    for (const auto& c : cases) {
        filter.SetStartTime(At(c.start));
        filter.SetStopTime(At(c.stop));
        EXPECT_EQ(filter.FirstKeyInSpan(curve.get()), c.first) << c.start;
        EXPECT_EQ(filter.LastKeyInSpan(curve.get()), c.last) << c.stop;
    }
    FbxOwned<KFCurve> empty = KFCurve::Create();
    // An index of -1 stands for no key, for a keyless curve as for a null one, and has to be
    // checked before it is used to read a key.
    EXPECT_EQ(filter.FirstKeyInSpan(empty.get()), -1);
    EXPECT_EQ(filter.LastKeyInSpan(empty.get()), -1);
    EXPECT_EQ(filter.FirstKeyInSpan(nullptr), -1);
}

TEST_F(FbxKeyFilterTest, ResetRestoresTheWholeTimeLineAndClearsTheStatus) {
    RecordingFilter filter;
    EXPECT_STREQ(filter.GetName(), "Recorder");
    EXPECT_EQ(filter.GetStartTime().Ticks(), -INT64_MAX);
    EXPECT_EQ(filter.GetStopTime().Ticks(), INT64_MAX);
    EXPECT_FALSE(filter.GetStatus().IsError());
    // Start, stop and status are all moved off their defaults, so that a Reset forgetting one of
    // them is noticed.
    filter.SetStartTime(At(1.0));
    filter.SetStopTime(At(2.0));
    filter.Fail("Broken");
    EXPECT_EQ(filter.GetStatus().Code(), 1);
    EXPECT_STREQ(filter.GetStatus().MessageText(), "Broken");
    filter.Reset();
    EXPECT_EQ(filter.GetStartTime().Ticks(), -INT64_MAX);
    EXPECT_EQ(filter.GetStopTime().Ticks(), INT64_MAX);
    EXPECT_FALSE(filter.GetStatus().IsError());
}

TEST_F(FbxKeyFilterTest, DefaultWalksVisitEveryMemberAndAnswerTrue) {
    // A model node over a rotation node (three keyed leaves) and a leaf of its
    // own, with a curve on the model node itself.
    KFCurveChannelNodeOwned model =
        KFCurveChannelNode::CreateNamed("Model", testing::Handler("Number"), 0, 0);
    KFCurveChannelNodeOwned rotation = KFCurveChannelNode::CreateNamed("R", testing::Handler("Number"), 0, 0);
    rotation->AppendChild(Leaf("X", {{0.0, 1.0f}}));
    rotation->AppendChild(Leaf("Y", {{0.0, 1.0f}, {1.0, 2.0f}}));
    rotation->AppendChild(Leaf("Z", {}));
    // The cast does the work of std::move: the model takes the node over, and from here on it is
    // reached through the model.
    model->AppendChild(static_cast<KFCurveChannelNodeOwned&&>(rotation));
    model->AppendChild(Leaf("V", {{0.0, 1.0f}, {1.0, 2.0f}, {2.0, 3.0f}}));
    FbxOwned<KFCurve> own = KFCurve::Create();
    FillCurve(*own, {{0.0, 1.0f}, {1.0, 1.0f}, {2.0, 1.0f}, {3.0, 1.0f}});
    model->SetCurve(static_cast<FbxOwned<KFCurve>&&>(own));

    RecordingFilter filter;
    EXPECT_TRUE(filter.RunOnNode(model.get(), true));
    // The walk goes depth first and takes a node's own curve after its children, so the model's
    // curve with four keys comes last. The keyless Z curve is visited too.
    const std::vector<std::string> deep = {"node:Model", "node:R",  "node:X", "curve:1", "node:Y", "curve:2",
                                           "node:Z",     "curve:0", "node:V", "curve:3", "curve:4"};
    EXPECT_EQ(filter.visits, deep);

    filter.visits.clear();
    // Without recursion the children are skipped and the model's own curve is still handled.
    EXPECT_TRUE(filter.RunOnNode(model.get(), false));
    EXPECT_EQ(filter.visits, (std::vector<std::string>{"node:Model", "curve:4"}));

    filter.visits.clear();
    // No node entries appear because the subclass does not override this call. All five curves are
    // asked and say no, yet the default answer is true.
    EXPECT_TRUE(filter.IsNeededForNode(model.get(), true));
    EXPECT_EQ(filter.visits,
              (std::vector<std::string>{"needed:1", "needed:2", "needed:0", "needed:3", "needed:4"}));

    filter.visits.clear();
    // Child 1 is the V leaf with three keys, so the log must show 4 and then 3, the order of the
    // array.
    KFCurve* curves[] = {model->Curve(), model->ChildAt(1)->Curve()};
    EXPECT_TRUE(filter.RunOnCurves(curves, 2));
    EXPECT_TRUE(filter.IsNeededForCurves(curves, 2));
    EXPECT_EQ(filter.visits, (std::vector<std::string>{"curve:4", "curve:3", "needed:4", "needed:3"}));
    EXPECT_FALSE(filter.IsNeededForNode(nullptr, true));
}

}  // namespace
}  // namespace vuvuvu
