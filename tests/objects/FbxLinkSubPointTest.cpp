// Sub-points against a model of the parent lists: whatever sequence of connects
// and disconnects runs, with duplicates, through sub-points or not, on short lists
// and on long indexed ones, each sub-point holds exactly its parent's entries that
// its filter accepts, in the parent's order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "FbxLinkTestPoints.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

namespace vuvuvu {
namespace {

using test::AcceptSet;
using Entries = std::vector<std::pair<FbxLinkPoint*, int32_t>>;

constexpr int kPoints = 40;

Entries SourcesOf(const FbxLinkPoint& point) {
    Entries entries;
    for (int32_t i = 0; i < point.GetSourceCount(); ++i)
        entries.emplace_back(point.GetSourceAt(i), point.GetSourceTypeAt(i));
    return entries;
}

Entries DestinationsOf(const FbxLinkPoint& point) {
    Entries entries;
    for (int32_t i = 0; i < point.GetDestinationCount(); ++i) {
        entries.emplace_back(point.GetDestinationAt(i), point.GetDestinationTypeAt(i));
    }
    return entries;
}

Entries Filtered(const Entries& entries, const FbxLinkFilter& filter) {
    Entries kept;
    for (const auto& entry : entries) {
        if (FbxLinkFilterQuestions::Accepts(filter, entry.first)) kept.push_back(entry);
    }
    return kept;
}

bool RemoveFirst(Entries& entries, FbxLinkPoint* point) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == point; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
}

struct Model {
    std::vector<std::unique_ptr<AcceptSet>> filters;  // outlive the points that hold them
    std::vector<std::unique_ptr<FbxLinkPoint>> points;
    std::vector<Entries> sources;
    std::vector<Entries> destinations;

    Model() : sources(kPoints), destinations(kPoints) {
        for (int i = 0; i < kPoints; ++i) points.push_back(std::make_unique<FbxLinkPoint>(nullptr));
    }
    ~Model() { points.clear(); }

    int IdOf(const FbxLinkPoint* point) const {
        for (int i = 0; i < kPoints; ++i) {
            if (points[i].get() == point) return i;
        }
        return -1;
    }

    // A new filter accepting a random half of the points, as a sub-point of one of them.
    FbxLinkPoint* AddSubPoint(std::mt19937& random, int parent) {
        std::set<const FbxLinkPoint*> accepted;
        for (int i = 0; i < kPoints; ++i) {
            if (random() % 2) accepted.insert(points[i].get());
        }
        return AddSubPoint(std::move(accepted), parent);
    }

    // Every point but the ones named.
    FbxLinkPoint* AddSubPointRefusing(std::set<int> refused, int parent) {
        std::set<const FbxLinkPoint*> accepted;
        for (int i = 0; i < kPoints; ++i) {
            if (!refused.count(i)) accepted.insert(points[i].get());
        }
        return AddSubPoint(std::move(accepted), parent);
    }

    FbxLinkPoint* AddSubPoint(std::set<const FbxLinkPoint*> accepted, int parent) {
        filters.push_back(std::make_unique<AcceptSet>(std::move(accepted)));
        filters.back()->kind = static_cast<int32_t>(filters.size());
        return points[parent]->FindOrCreateSubPoint(filters.back().get());
    }

    void ExpectInStep(int step) const {
        for (int i = 0; i < kPoints; ++i) {
            const FbxLinkPoint& point = *points[i];
            ASSERT_EQ(SourcesOf(point), sources[i]) << "point " << i << " at step " << step;
            ASSERT_EQ(DestinationsOf(point), destinations[i]) << "point " << i << " at step " << step;
            for (int peer = 0; peer < kPoints; ++peer) {
                const bool held = std::any_of(sources[i].begin(), sources[i].end(),
                                              [&](const auto& e) { return e.first == points[peer].get(); });
                ASSERT_EQ(point.HasSource(points[peer].get()), held) << i << " <- " << peer << " at " << step;
            }
            for (int32_t s = 0; s < point.GetSubPointCount(); ++s) {
                const FbxLinkPoint& sub = *point.GetSubPointAt(s);
                ASSERT_EQ(SourcesOf(sub), Filtered(sources[i], *sub.GetFilter())) << "sub of " << i;
                ASSERT_EQ(DestinationsOf(sub), Filtered(destinations[i], *sub.GetFilter())) << "sub of " << i;
            }
        }
    }
};

// Random connects and disconnects, directly and through sub-points, checked
// against the model every 50 steps.
void RunSteps(Model& model, std::mt19937& random, int steps) {
    // Points 0 to 3 are hubs with long lists; everyone draws peers from few points,
    // so pairs are often connected twice.
    auto pick = [&] {
        return random() % 3 == 0 ? static_cast<int>(random() % 4) : static_cast<int>(random() % kPoints);
    };
    for (int step = 0; step < steps; ++step) {
        const int source = pick();
        const int destination = pick();
        FbxLinkPoint* s = model.points[source].get();
        FbxLinkPoint* d = model.points[destination].get();
        const auto type = static_cast<int32_t>(random() % 4);
        switch (random() % 8) {
            case 0:
            case 1:
            case 2: {
                const bool connected = d->ConnectSource(s, type);
                ASSERT_EQ(connected, source != destination);
                if (connected) {
                    model.sources[destination].emplace_back(s, type);
                    model.destinations[source].emplace_back(d, type);
                }
                break;
            }
            case 3: {  // through one of the destination's sub-points
                if (d->GetSubPointCount() == 0) break;
                FbxLinkPoint* sub = d->GetSubPointAt(static_cast<int32_t>(random() % d->GetSubPointCount()));
                const bool expected =
                    source != destination && FbxLinkFilterQuestions::Accepts(*sub->GetFilter(), s);
                ASSERT_EQ(sub->ConnectSource(s, type), expected);
                if (expected) {
                    model.sources[destination].emplace_back(s, type);
                    model.destinations[source].emplace_back(d, type);
                }
                break;
            }
            case 4:
            case 5:
            case 6: {
                const bool expected = RemoveFirst(model.sources[destination], s);
                RemoveFirst(model.destinations[source], d);
                ASSERT_EQ(s->DisconnectDestination(d), expected);
                break;
            }
            default:
                if (random() % 40 == 0) model.AddSubPoint(random, pick());
                break;
        }
        if (step % 50 == 0) model.ExpectInStep(step);
    }
    model.ExpectInStep(-1);
}

// Tearing a hub down takes its entries out of every peer and every peer's sub-points.
void TearDownHubs(Model& model) {
    for (int hub = 0; hub < 4; ++hub) {
        FbxLinkPoint* gone = model.points[hub].get();
        model.points[hub] = std::make_unique<FbxLinkPoint>(nullptr);
        model.sources[hub].clear();
        model.destinations[hub].clear();
        for (int i = 0; i < kPoints; ++i) {
            while (RemoveFirst(model.sources[i], gone)) {
            }
            while (RemoveFirst(model.destinations[i], gone)) {
            }
        }
    }
    model.ExpectInStep(-2);
}

TEST(FbxLinkSubPoint, SubPointListsStayInStepWithTheirParents) {
    std::mt19937 random(12);
    Model model;
    for (int hub = 0; hub < 4; ++hub) model.AddSubPoint(random, hub);
    RunSteps(model, random, 8000);
    TearDownHubs(model);
}

// A sub-point whose filter has taken every entry answers from its parent's list;
// the first entry it refuses, long after, gives it a list of its own.
TEST(FbxLinkSubPoint, SubPointsThatTakeEveryEntryStayInStepWhenTheyRefuseOne) {
    std::mt19937 random(31);
    Model model;
    for (int hub = 0; hub < 4; ++hub) {
        model.AddSubPointRefusing({}, hub);
        model.AddSubPointRefusing({kPoints - 1}, hub);
        model.AddSubPointRefusing({hub == 0 ? 1 : 0, kPoints - 2}, hub);
    }
    RunSteps(model, random, 4000);
    TearDownHubs(model);
}

// A sub-point made elsewhere keeps what it holds when it leaves its parent or its
// parent is reset, whether it held a copy or answered from the parent's list.
TEST(FbxLinkSubPoint, ASubPointThatLeavesKeepsItsEntries) {
    test::AcceptSet everything({});
    for (const bool reset : {false, true}) {
        FbxLinkPoint hub(nullptr);
        std::vector<std::unique_ptr<FbxLinkPoint>> peers;
        std::set<const FbxLinkPoint*> all;
        for (int i = 0; i < 20; ++i) {
            peers.push_back(std::make_unique<FbxLinkPoint>(nullptr));
            all.insert(peers.back().get());
            ASSERT_TRUE(hub.ConnectSource(peers.back().get(), i));
        }
        test::AcceptSet takesAll(all);
        FbxLinkPoint sub(nullptr);
        sub.SetParent(&hub);
        sub.SetFilter(&takesAll, FbxLinkPoint::Role::eSubPoint);
        const Entries before = SourcesOf(hub);
        ASSERT_EQ(SourcesOf(sub), before);
        if (reset) {
            hub.Reset();
            EXPECT_EQ(hub.GetSourceCount(), 0);
        } else {
            sub.SetParent(nullptr);
        }
        EXPECT_EQ(sub.GetParent(), nullptr);
        EXPECT_EQ(SourcesOf(sub), before);
        sub.SetFilter(nullptr, FbxLinkPoint::Role::eTopLevel);
    }
}

}  // namespace
}  // namespace vuvuvu
