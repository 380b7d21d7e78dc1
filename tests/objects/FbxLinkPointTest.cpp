/*
 * Builds small graphs of link points and checks that the source list of one end and the
 * destination list of the other stay in step through connects, disconnects, resets and
 * destruction. Points that log what they hear show the order of notifications and which of them
 * can refuse. Set-based filters decide which peers a sub-point mirrors from its parent. The longer
 * tests repeat each operation on plain vectors and compare peers and types in order. Filters are
 * declared ahead of the points that hold them, so that on leaving a scope the holder goes first.
 */
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "FbxLinkTestPoints.h"
#include "vuvuvu/objects/FbxLinkFilter.h"

namespace vuvuvu {
namespace {

using test::AcceptSet;
using test::Heard;
using test::RecordingPoint;
using Event = FbxLinkEvent;

// Copies the peers in list order through the indexed getters, so one vector comparison covers
// count, order and duplicates together.
std::vector<FbxLinkPoint*> Sources(const FbxLinkPoint& point) {
    std::vector<FbxLinkPoint*> result;
    for (int32_t i = 0; i < point.GetSourceCount(); ++i) result.push_back(point.GetSourceAt(i));
    return result;
}

// The mirror of Sources for the other side; a link is sound when each end shows up in the other's
// result.
std::vector<FbxLinkPoint*> Destinations(const FbxLinkPoint& point) {
    std::vector<FbxLinkPoint*> result;
    for (int32_t i = 0; i < point.GetDestinationCount(); ++i) result.push_back(point.GetDestinationAt(i));
    return result;
}

// The two connects start from opposite ends: b names a as its source, then c names b as its
// destination. Both must append to b's one source list, giving a with type 3 at index 0 and c with
// type 5 at index 1.
TEST(FbxLinkPoint, ConnectionsAreRecordedOnBothSidesInOrderWithTheirTypes) {
    FbxLinkPoint a(nullptr), b(nullptr), c(nullptr);
    EXPECT_EQ(a.GetFlags(), FbxLinkPoint::eAcceptsSources | FbxLinkPoint::eAcceptsDestinations);
    EXPECT_TRUE(b.ConnectSource(&a, 3));
    EXPECT_TRUE(c.ConnectDestination(&b, 5));
    EXPECT_EQ(Sources(b), (std::vector<FbxLinkPoint*>{&a, &c}));
    EXPECT_EQ(b.GetSourceTypeAt(0), 3);
    EXPECT_EQ(b.GetSourceTypeAt(1), 5);
    EXPECT_EQ(Destinations(a), std::vector<FbxLinkPoint*>{&b});
    EXPECT_EQ(a.GetDestinationTypeAt(0), 3);
    EXPECT_EQ(b.FindSource(&c), 1);
    EXPECT_EQ(a.FindDestination(&b), 0);
    EXPECT_EQ(a.FindDestination(&c), -1);
    EXPECT_TRUE(b.HasSource(&a));
    // Direction matters: a is a source of b, which does not make b a source of a.
    EXPECT_FALSE(a.HasSource(&b));

    // Out of range: null points and type 0.
    for (int32_t index : {-1, 2, 1000}) {
        // Index 2 is the first one past b's two sources, and -1 is also what a failed find
        // returns, so a find result passed on unchecked yields a null point.
        EXPECT_EQ(b.GetSourceAt(index), nullptr);
        EXPECT_EQ(b.GetSourceTypeAt(index), 0);
    }
    // Here 1 is already past the end, because a has a single destination.
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(a.GetDestinationAt(index), nullptr);
        EXPECT_EQ(a.GetDestinationTypeAt(index), 0);
    }
}

// Each row switches on one reason to refuse and leaves the others off, so a failing row names the
// check that was lost.
TEST(FbxLinkPoint, ARefusedConnectionChangesNothingAndAddsNothing) {
    struct Case {
        const char* name;
        bool self;
        bool nullSource;
        bool sourceRefusesDestinations;  // bit cleared
        bool destinationRefusesSources;
        bool sourceSaysNo;  // Notify answers false
        bool destinationSaysNo;
    };
    const Case cases[] = {
        {"a point to itself", true, false, false, false, false, false},
        {"a null source", false, true, false, false, false, false},
        {"source takes no destinations", false, false, true, false, false, false},
        {"destination takes no sources", false, false, false, true, false, false},
        {"source refuses in its notification", false, false, false, false, true, false},
        {"destination refuses in its notification", false, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Heard> log;
        RecordingPoint source(&log), destination(&log);
        // The flags are a standing refusal held by the point, while refuse below makes the point
        // answer no when it is asked about this one connection.
        source.SetAcceptsDestinations(!c.sourceRefusesDestinations);
        destination.SetAcceptsSources(!c.destinationRefusesSources);
        source.refuse = c.sourceSaysNo;
        destination.refuse = c.destinationSaysNo;
        FbxLinkPoint* from = c.nullSource ? nullptr : &source;
        // In the self case both ends are the source point, while destination stays idle and must
        // still end up with empty lists.
        FbxLinkPoint* to = c.self ? &source : &destination;
        EXPECT_FALSE(to->ConnectSource(from, 1));
        EXPECT_EQ(source.GetSourceCount() + source.GetDestinationCount(), 0);
        EXPECT_EQ(destination.GetSourceCount() + destination.GetDestinationCount(), 0);
        // Questions may have been asked before the refusal, but no adding or added event may have
        // gone out, or a listener would have prepared for a link that does not come. An empty log
        // passes too, for refusals that ask nobody.
        for (const Heard& heard : log) {
            EXPECT_TRUE(heard.event == Event::eAcceptSource || heard.event == Event::eAcceptDestination);
        }
    }
}

// A sub-point registered by hand passes its notifications to the parent, which
// therefore hears them with the sub-point as the point they started at.
TEST(FbxLinkPoint, ConnectAndDisconnectSendTheirEventsInOrder) {
    std::vector<Heard> log;
    RecordingPoint source(&log), destination(&log), rejected(&log);
    // Declared before the sub-point so that it is destroyed after it, since a sub-point holds its
    // filter for as long as it lives.
    AcceptSet onlySource({&source});
    FbxOwned<FbxLinkPoint> sub = FbxLinkPoint::CreateDetached();
    sub->SetParent(&destination);
    // With the eSubPoint role and a parent set, the sub-point takes part in the parent's connects;
    // its filter admits source and leaves rejected out.
    sub->SetFilter(&onlySource, FbxLinkPoint::Role::eSubPoint);
    FbxLinkPoint* v = sub.get();

    ASSERT_TRUE(source.ConnectDestination(&destination, 4));
    // The first field is the point that heard the event and the third the point it is about, so
    // the rows with v are the sub-point's, heard by its parent. The index is -1 while no entry
    // exists and becomes 0 once it is appended. Both ends accept before either hears of adding,
    // and the sub-point is asked after that, with its added event coming last.
    const std::vector<Heard> connected = {
        {&destination, Event::eAcceptSource, &destination, -1, &source, 4},
        {&source, Event::eAcceptDestination, &source, -1, &destination, 4},
        {&destination, Event::eSourceAdding, &destination, -1, &source, 4},
        {&source, Event::eDestinationAdding, &source, -1, &destination, 4},
        {&destination, Event::eAcceptSource, v, -1, &source, 4},
        {&destination, Event::eSourceAdding, v, -1, &source, 4},
        {&destination, Event::eSourceAdded, &destination, 0, &source, 4},
        {&source, Event::eDestinationAdded, &source, 0, &destination, 4},
        {&destination, Event::eSourceAdded, v, 0, &source, 4},
    };
    EXPECT_EQ(log, connected);

    // The sub-point's filter turns the other source away before asking anyone.
    log.clear();
    // The sub-point's filter does not veto its parent: destination takes the new source while the
    // sub-point's own list stays as it was.
    ASSERT_TRUE(destination.ConnectSource(&rejected, 6));
    for (const Heard& heard : log) EXPECT_NE(heard.point, v);
    EXPECT_EQ(Sources(*v), std::vector<FbxLinkPoint*>{&source});

    log.clear();
    ASSERT_TRUE(destination.DisconnectSource(&source));
    // Removal has no accept questions. The type is 0 in these events although the link was made
    // with 4, so a listener cannot learn the type from them. The sub-point's removing event
    // carries -1, and its index, 0, arrives with the removed event.
    const std::vector<Heard> disconnected = {
        {&destination, Event::eSourceRemoving, &destination, 0, &source, 0},
        {&source, Event::eDestinationRemoving, &source, 0, &destination, 0},
        {&destination, Event::eSourceRemoving, v, -1, &source, 0},
        {&destination, Event::eSourceRemoved, &destination, 0, &source, 0},
        {&source, Event::eDestinationRemoved, &source, 0, &destination, 0},
        {&destination, Event::eSourceRemoved, v, 0, &source, 0},
    };
    EXPECT_EQ(log, disconnected);
    // Each end is reported once, for itself. The sub-point adds no report to its parent's list,
    // although the parent hears its other notifications.
    EXPECT_EQ(destination.unlinked, std::vector<FbxLinkPoint*>{&destination});
    EXPECT_EQ(source.unlinked, std::vector<FbxLinkPoint*>{&source});

    // A pair that is not connected: false, and nobody hears anything.
    log.clear();
    EXPECT_FALSE(destination.DisconnectSource(&source));
    EXPECT_FALSE(source.DisconnectSource(&destination));
    EXPECT_TRUE(log.empty());
    sub->SetParent(nullptr);
}

TEST(FbxLinkPoint, ARetainedLinkIsNotReportedAsUnlinked) {
    std::vector<Heard> log;
    RecordingPoint source(&log), destination(&log);
    // Only one end asks to retain, yet the report must be missing on both; the disconnect itself
    // still succeeds.
    source.retain = true;
    ASSERT_TRUE(destination.ConnectSource(&source, 0));
    ASSERT_TRUE(destination.DisconnectSource(&source));
    EXPECT_TRUE(source.unlinked.empty());
    EXPECT_TRUE(destination.unlinked.empty());
}

TEST(FbxLinkPoint, DisconnectingRemovesThePairsFirstEntryAndLaterOnesMoveDown) {
    std::vector<Heard> log;
    RecordingPoint hub(&log);
    FbxLinkPoint a(nullptr), b(nullptr), c(nullptr);
    // The sources are a, b, c, b. Taking b removes index 1, so c moves from 2 to 1 and the second
    // b from 3 to 2, which leaves a, c, b.
    for (FbxLinkPoint* source : {&a, &b, &c, &b}) ASSERT_TRUE(hub.ConnectSource(source, 0));
    log.clear();
    ASSERT_TRUE(hub.DisconnectSource(&b));
    EXPECT_EQ(Sources(hub), (std::vector<FbxLinkPoint*>{&a, &c, &b}));
    ASSERT_FALSE(log.empty());
    // The index in the removed event is where the entry stood, even though c occupies index 1 by
    // then.
    EXPECT_EQ(log.back(), (Heard{&hub, Event::eSourceRemoved, &hub, 1, &b, 0}));
    EXPECT_EQ(b.GetDestinationCount(), 1);
}

// A disconnect finds the pair from one side and the other side's entry through
// the first one; entries move (shifted in short lists, squeezed out of long ones,
// renumbered or not) and each pair must still take its own first entries, told
// apart from a duplicate by the type.
TEST(FbxLinkPoint, EveryDisconnectTakesThePairsFirstEntriesAfterAnyMoves) {
    // The order in which connections are picked for removal. A pick names a pair, not an entry, so
    // when a pair is connected more than once its earliest entry goes, even if the pick was the
    // later connection.
    enum class Order { eRandom, eAsMade, eAsMadeAfterTheFirstTen, eLastFirst, eMiddleOut };
    const std::pair<const char*, Order> orders[] = {
        {"random", Order::eRandom},
        {"as made", Order::eAsMade},
        {"as made, the first ten staying", Order::eAsMadeAfterTheFirstTen},
        {"last first", Order::eLastFirst},
        {"from the middle out", Order::eMiddleOut},
    };
    using Side = std::vector<std::pair<FbxLinkPoint*, int32_t>>;
    // Reads one side as peer and type pairs. The peers alone would not show which of two duplicate
    // entries was taken.
    const auto sideOf = [](const FbxLinkPoint& point, bool sources) {
        Side side;
        const int32_t count = sources ? point.GetSourceCount() : point.GetDestinationCount();
        for (int32_t i = 0; i < count; ++i) {
            side.emplace_back(sources ? point.GetSourceAt(i) : point.GetDestinationAt(i),
                              sources ? point.GetSourceTypeAt(i) : point.GetDestinationTypeAt(i));
        }
        return side;
    };
    for (const auto& [name, order] : orders) {
        SCOPED_TRACE(name);
        // 30 sources, 10 destinations, 600 connections: every list is long enough
        // to be indexed, and most pairs are connected more than once.
        std::vector<std::unique_ptr<FbxLinkPoint>> sources, destinations;
        for (int i = 0; i < 30; ++i) sources.push_back(std::make_unique<FbxLinkPoint>(nullptr));
        for (int i = 0; i < 10; ++i) destinations.push_back(std::make_unique<FbxLinkPoint>(nullptr));
        // The fixed seed gives the same connections in each order and makes a failure repeatable.
        std::mt19937 random(11);
        struct Made {
            FbxLinkPoint* source;
            FbxLinkPoint* destination;
            int32_t type;
        };
        std::vector<Made> made;
        std::vector<Side> expectedSources(destinations.size()), expectedDestinations(sources.size());
        // The running number serves as the type, so no two connections share one and a wrongly
        // removed duplicate shows up as a wrong type.
        for (int32_t n = 0; n < 600; ++n) {
            const size_t s = random() % sources.size(), d = random() % destinations.size();
            ASSERT_TRUE(destinations[d]->ConnectSource(sources[s].get(), n));
            made.push_back({sources[s].get(), destinations[d].get(), n});
            expectedSources[d].emplace_back(sources[s].get(), n);
            expectedDestinations[s].emplace_back(destinations[d].get(), n);
        }
        std::vector<size_t> takes(made.size());
        for (size_t i = 0; i < takes.size(); ++i) takes[i] = i;
        if (order == Order::eRandom) std::shuffle(takes.begin(), takes.end(), random);
        // Leaves 590 picks, so the last comparison is made with ten connections still in the
        // lists. If a later pick repeats one of the skipped pairs, the earlier entry goes and the
        // later one stays.
        if (order == Order::eAsMadeAfterTheFirstTen) takes.erase(takes.begin(), takes.begin() + 10);
        if (order == Order::eLastFirst) std::reverse(takes.begin(), takes.end());
        if (order == Order::eMiddleOut) {
            std::vector<size_t> outward;
            // Walks outward from the middle: with 600 picks it takes 300, 301, 299, 302, 298 and
            // so on, ending with 0. The test on step keeps 300 from being taken twice, and step <=
            // middle keeps the unsigned subtraction from wrapping.
            for (size_t step = 0, middle = takes.size() / 2; outward.size() < takes.size(); ++step) {
                if (middle + step < takes.size()) outward.push_back(middle + step);
                if (step && step <= middle) outward.push_back(middle - step);
            }
            takes = outward;
        }
        // The peer must be present, because erasing the end iterator is undefined. That holds
        // here: a pair has at least as many entries left as it has picks still to come.
        const auto removeFirst = [](Side& side, FbxLinkPoint* peer) {
            side.erase(
                std::find_if(side.begin(), side.end(), [&](const auto& e) { return e.first == peer; }));
        };
        for (size_t step = 0; step < takes.size(); ++step) {
            const Made& pair = made[takes[step]];
            // Made keeps pointers only, so the position of each end is looked up again to reach
            // its expected list.
            const size_t s = size_t(std::find_if(sources.begin(), sources.end(),
                                                 [&](const auto& p) { return p.get() == pair.source; }) -
                                    sources.begin());
            const size_t d = size_t(std::find_if(destinations.begin(), destinations.end(),
                                                 [&](const auto& p) { return p.get() == pair.destination; }) -
                                    destinations.begin());
            // Half of them from the source's side.
            ASSERT_TRUE(step % 2 ? pair.source->DisconnectDestination(pair.destination)
                                 : pair.destination->DisconnectSource(pair.source));
            removeFirst(expectedSources[d], pair.source);
            removeFirst(expectedDestinations[s], pair.destination);
            // Comparing all forty lists after each removal would be slow, so it is done on steps
            // 0, 37, 74 and so on, and once more after the last removal.
            if (step % 37 != 0 && step + 1 != takes.size()) continue;
            for (size_t i = 0; i < destinations.size(); ++i)
                ASSERT_EQ(sideOf(*destinations[i], true), expectedSources[i]);
            for (size_t i = 0; i < sources.size(); ++i)
                ASSERT_EQ(sideOf(*sources[i], false), expectedDestinations[i]);
        }
    }
}

// A short list shifts its second entry down when its first goes; the entry's
// twin on the other side must follow, or a walked unlink of a pair connected
// twice takes the second connection's entry from that side instead of the first.
TEST(FbxLinkPoint, AShiftInAShortListKeepsEveryPairTakingItsFirstEntries) {
    // Types are enough here, since at the end both lists hold nothing but the one pair and the
    // types 2 and 3 tell its two connections apart.
    const auto typesOf = [](const FbxLinkPoint& point, bool sources) {
        std::vector<int32_t> types;
        const int32_t count = sources ? point.GetSourceCount() : point.GetDestinationCount();
        for (int32_t i = 0; i < count; ++i)
            types.push_back(sources ? point.GetSourceTypeAt(i) : point.GetDestinationTypeAt(i));
        return types;
    };
    for (const bool shiftInSources : {true, false}) {
        SCOPED_TRACE(shiftInSources ? "the destination's sources shift" : "the source's destinations shift");
        FbxLinkPoint source(nullptr), destination(nullptr), other(nullptr);
        // The entry of type 2 starts at index 1 behind other and drops to 0 when other goes. Its
        // partner entry on the opposite side must then name slot 0 instead of slot 1.
        if (shiftInSources) {
            ASSERT_TRUE(destination.ConnectSource(&other, 1));
            ASSERT_TRUE(destination.ConnectSource(&source, 2));
            ASSERT_TRUE(destination.DisconnectSource(&other));
        } else {
            ASSERT_TRUE(source.ConnectDestination(&other, 1));
            ASSERT_TRUE(source.ConnectDestination(&destination, 2));
            ASSERT_TRUE(source.DisconnectDestination(&other));
        }
        // The pair is now connected twice, as types 2 and 3, and slot 1 on the shifted side holds
        // type 3. A partner entry still naming slot 1 would take that one and leave type 2 behind.
        ASSERT_TRUE(destination.ConnectSource(&source, 3));
        // Walked from the side that did not shift, so the unlink goes by the twin.
        ASSERT_TRUE(shiftInSources ? source.UnlinkPlainDestinationAt(0, &destination)
                                   : destination.UnlinkPlainSourceAt(0, &source));
        // Type 2, the older connection, must be gone from both ends.
        EXPECT_EQ(typesOf(destination, true), std::vector<int32_t>{3});
        EXPECT_EQ(typesOf(source, false), std::vector<int32_t>{3});
    }
}

TEST(FbxLinkPoint, ADuplicatedPairStaysConnectedUntilItsLastEntryGoes) {
    FbxLinkPoint source(nullptr), other(nullptr);
    AcceptSet onlySource({&source});
    FbxLinkPoint destination(nullptr);
    // The sub-point belongs to the point that made it; the caller gets a plain pointer and does
    // not release it.
    FbxLinkPoint* sub = destination.FindOrCreateSubPoint(&onlySource);
    ASSERT_TRUE(destination.ConnectSource(&source, 1));
    ASSERT_TRUE(destination.ConnectSource(&other, 0));
    ASSERT_TRUE(destination.ConnectSource(&source, 2));
    EXPECT_EQ(destination.GetSourceCount(), 3);
    EXPECT_EQ(source.GetDestinationCount(), 2);
    // The sub-point mirrors duplicates as well: source counts twice and other is filtered out.
    EXPECT_EQ(sub->GetSourceCount(), 2);

    ASSERT_TRUE(destination.DisconnectSource(&source));
    EXPECT_TRUE(destination.HasSource(&source));
    EXPECT_EQ(Sources(destination), (std::vector<FbxLinkPoint*>{&other, &source}));
    // Type 2 at index 1 shows that the older connection, type 1, was the one taken.
    EXPECT_EQ(destination.GetSourceTypeAt(1), 2);
    // One entry of the pair remains in the parent, so the sub-point must have dropped a single
    // entry and not the peer altogether.
    EXPECT_TRUE(sub->HasSource(&source));
    EXPECT_EQ(source.GetDestinationCount(), 1);

    ASSERT_TRUE(destination.DisconnectSource(&source));
    EXPECT_FALSE(destination.HasSource(&source));
    EXPECT_FALSE(sub->HasSource(&source));
    EXPECT_EQ(source.GetDestinationCount(), 0);
    EXPECT_FALSE(destination.DisconnectSource(&source));
}

TEST(FbxLinkPoint, ASubPointKeepsItsParentsOrderWhenMadeBeforeOrAfter) {
    FbxLinkPoint a(nullptr), c(nullptr), x(nullptr);
    AcceptSet early({&a, &c});
    AcceptSet late({&a, &c});
    // Both filters admit the same points. Without a different kind they would count as the same
    // filter, and the second request would return the first sub-point instead of building one from
    // the existing entries.
    late.kind = 2;  // another filter, so another sub-point
    FbxLinkPoint b(nullptr);
    FbxLinkPoint* before = b.FindOrCreateSubPoint(&early);
    EXPECT_TRUE(before->IsSubPoint());
    EXPECT_TRUE(before->GetFlags() & FbxLinkPoint::eCreatedOnDemand);
    ASSERT_TRUE(b.ConnectSource(&c, 0));
    ASSERT_TRUE(b.ConnectSource(&x, 0));
    ASSERT_TRUE(b.ConnectSource(&a, 0));
    FbxLinkPoint* after = b.FindOrCreateSubPoint(&late);
    // The parent holds c, x, a. The first sub-point collected its entries as they were connected
    // and the second copied them afterwards; both must skip x and keep c ahead of a.
    EXPECT_EQ(Sources(*before), (std::vector<FbxLinkPoint*>{&c, &a}));
    EXPECT_EQ(Sources(*after), (std::vector<FbxLinkPoint*>{&c, &a}));
    EXPECT_EQ(b.GetSubPointCount(), 2);
    EXPECT_EQ(b.GetSubPointAt(0), before);
    // Two sub-points occupy indices 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(b.GetSubPointAt(2), nullptr);
}

// Past the few sub-points a connect keeps on the stack, the rest are tracked just
// the same; a point has no fixed limit of sub-points.
TEST(FbxLinkPoint, EverySubPointIsKeptInStepHoweverManyThereAre) {
    FbxLinkPoint a(nullptr), b(nullptr), c(nullptr);
    std::vector<std::unique_ptr<AcceptSet>> filters;
    // The kind must differ for each filter, or the hub would hand back an existing sub-point and
    // the count would stay below 300.
    for (int kind = 1; kind <= 300; ++kind) {
        filters.push_back(std::make_unique<AcceptSet>(std::set<const FbxLinkPoint*>{&a, &c}));
        filters.back()->kind = kind;
    }
    FbxLinkPoint hub(nullptr);
    for (auto& filter : filters) hub.FindOrCreateSubPoint(filter.get());
    ASSERT_EQ(hub.GetSubPointCount(), 300);
    // The hub holds a, b, c, a and each sub-point a, c, a. Disconnecting a once takes the first of
    // them, leaving c, a in every sub-point.
    for (FbxLinkPoint* source : {&a, &b, &c, &a}) ASSERT_TRUE(hub.ConnectSource(source, 0));
    ASSERT_TRUE(hub.DisconnectSource(&a));
    for (int32_t i = 0; i < hub.GetSubPointCount(); ++i) {
        ASSERT_EQ(Sources(*hub.GetSubPointAt(i)), (std::vector<FbxLinkPoint*>{&c, &a})) << "sub-point " << i;
    }
}

TEST(FbxLinkPoint, TheSameFilterFindsTheSameSubPointAndIsHeldUntilThePointGoes) {
    AcceptSet filter({});
    AcceptSet equal({});  // another object that reports itself the same
    AcceptSet other({});
    other.kind = 9;
    {
        FbxLinkPoint point(nullptr);
        // Without a filter there is nothing to narrow, so the point itself is the answer and no
        // sub-point is made.
        EXPECT_EQ(point.FindOrCreateSubPoint(nullptr), &point);
        FbxLinkPoint* sub = point.FindOrCreateSubPoint(&filter);
        EXPECT_EQ(point.FindOrCreateSubPoint(&filter), sub);
        EXPECT_EQ(point.FindOrCreateSubPoint(&equal), sub);
        EXPECT_EQ(point.GetSubPointCount(), 1);
        // The sub-point keeps the filter object it was made with; a lookup through an equal one
        // does not replace it.
        EXPECT_EQ(sub->GetFilter(), &filter);
        // Finding the sub-point again does not add a hold, so the count stays at one after three
        // lookups.
        EXPECT_EQ(filter.holders, 1);
        EXPECT_NE(point.FindOrCreateSubPoint(&other), sub);
        EXPECT_EQ(point.GetSubPointCount(), 2);
    }
    // Destroying the point took its sub-points along, and each let go of its filter.
    EXPECT_EQ(filter.holders, 0);
    EXPECT_EQ(other.holders, 0);
}

TEST(FbxLinkPoint, ConnectingThroughASubPointConnectsItsParentWhenTheFilterAgrees) {
    FbxLinkPoint wanted(nullptr), unwanted(nullptr);
    AcceptSet onlyWanted({&wanted});
    FbxLinkPoint hub(nullptr);
    FbxLinkPoint* sub = hub.FindOrCreateSubPoint(&onlyWanted);
    // The sub-point's filter refuses before the parent is linked, so a refusal may not leave the
    // hub half connected.
    EXPECT_FALSE(sub->ConnectSource(&unwanted, 0));
    EXPECT_EQ(hub.GetSourceCount(), 0);
    EXPECT_TRUE(sub->ConnectSource(&wanted, 7));
    EXPECT_EQ(Sources(hub), std::vector<FbxLinkPoint*>{&wanted});
    EXPECT_EQ(Sources(*sub), std::vector<FbxLinkPoint*>{&wanted});
    // The peer sees the hub and not the sub-point: links are recorded between parents, and the
    // sub-point holds a filtered view of them.
    EXPECT_EQ(Destinations(wanted), std::vector<FbxLinkPoint*>{&hub});

    // Both ends through sub-points: each filter is asked about the other end as given.
    AcceptSet onlyHub({&hub});
    FbxLinkPoint far(nullptr);
    FbxLinkPoint* farSub = far.FindOrCreateSubPoint(&onlyHub);
    // The far filter is asked about sub, the end as it was passed in, and not about the hub behind
    // it, so it refuses. The next line passes the hub itself and is accepted.
    EXPECT_FALSE(farSub->ConnectSource(sub, 0));
    EXPECT_TRUE(farSub->ConnectSource(&hub, 0));
    EXPECT_EQ(Sources(far), std::vector<FbxLinkPoint*>{&hub});
    // A disconnect given the sub-point reaches the link held by its parent, though connecting with
    // the same two ends was refused above.
    EXPECT_TRUE(farSub->DisconnectSource(sub));
    EXPECT_EQ(far.GetSourceCount(), 0);
}

TEST(FbxLinkPoint, DestroyingAPointUnlinksSourcesThenDestinationsFromTheLast) {
    std::vector<Heard> log;
    RecordingPoint s1(&log), s2(&log), d1(&log), d2(&log);
    {
        FbxLinkPoint point(nullptr);
        ASSERT_TRUE(point.ConnectSource(&s1, 0));
        ASSERT_TRUE(point.ConnectSource(&s2, 0));
        ASSERT_TRUE(point.ConnectDestination(&d1, 0));
        ASSERT_TRUE(point.ConnectDestination(&d2, 0));
        // Forgets the connecting events, so that the log holds just what the destructor sends when
        // the scope closes.
        log.clear();
    }
    std::vector<FbxLinkPoint*> order;
    for (const Heard& heard : log) {
        // Keeps one event per peer: s1 and s2 lose a destination, d1 and d2 lose a source. The
        // receivers in log order therefore give the order of unlinking.
        if (heard.event == Event::eDestinationRemoved || heard.event == Event::eSourceRemoved) {
            order.push_back(heard.receiver);
        }
    }
    EXPECT_EQ(order, (std::vector<FbxLinkPoint*>{&s2, &s1, &d2, &d1}));
    for (FbxLinkPoint* peer : {&s1, &s2, &d1, &d2}) {
        EXPECT_EQ(peer->GetSourceCount() + peer->GetDestinationCount(), 0);
    }
}

TEST(FbxLinkPoint, DisconnectAllTakesDuplicatesAndSkipsWhatItMayNotRemove) {
    FbxLinkPoint a(nullptr), b(nullptr);
    AcceptSet onlyA({&a});
    FbxLinkPoint hub(nullptr);
    // The three entries of a are separate links, so one pass over distinct peers would leave two
    // of them behind.
    for (FbxLinkPoint* source : {&a, &b, &a, &a}) ASSERT_TRUE(hub.ConnectSource(source, 0));
    ASSERT_TRUE(hub.ConnectDestination(&b, 0));
    hub.DisconnectAllSources();
    EXPECT_EQ(hub.GetSourceCount(), 0);
    EXPECT_EQ(a.GetDestinationCount(), 0);
    // b was both a source and a destination of the hub. Clearing the sources must take the first
    // link and leave the second.
    EXPECT_EQ(Sources(b), std::vector<FbxLinkPoint*>{&hub});

    // A filter on a top-level point decides what may be disconnected from it.
    ASSERT_TRUE(hub.ConnectSource(&a, 0));
    // The filter admits a alone. The link to b, made before it was set, therefore survives
    // DisconnectAllDestinations, while the one from a can still be taken.
    hub.SetFilter(&onlyA, FbxLinkPoint::Role::eTopLevel);
    hub.DisconnectAllDestinations();
    EXPECT_EQ(hub.GetDestinationCount(), 1);
    hub.DisconnectAllSources();
    EXPECT_EQ(hub.GetSourceCount(), 0);
    // Replacing the filter with null must release the hold on the old one.
    hub.SetFilter(nullptr, FbxLinkPoint::Role::eTopLevel);
    EXPECT_EQ(onlyA.holders, 0);
}

// The index only spares the search: one that names another peer's entry, or no
// entry, must not take apart entries that are not the pair's.
TEST(FbxLinkPoint, UnlinkAtAWrongIndexStillTakesApartOnlyThePair) {
    const struct {
        const char* name;
        int32_t index;
        int32_t peer;  // 0 or 1: which of the two peers is given
    } cases[] = {
        {"another peer's entry", 1, 0},
        {"the other one's entry", 0, 1},
        {"past the entries", 5, 0},
        {"before the entries", -1, 1},
    };
    // first sits at index 0 and second at 1. The first row passes index 1 together with first, so
    // trusting the index would take second's entry on the hub and first's entry on the other side.
    for (const auto& each : cases) {
        for (const bool sources : {true, false}) {
            SCOPED_TRACE(testing::Message() << each.name << (sources ? ", sources" : ", destinations"));
            FbxLinkPoint hub(nullptr), first(nullptr), second(nullptr);
            FbxLinkPoint* peers[] = {&first, &second};
            for (FbxLinkPoint* peer : peers) {
                ASSERT_TRUE(sources ? hub.ConnectSource(peer, 0) : hub.ConnectDestination(peer, 0));
            }
            FbxLinkPoint* gone = peers[each.peer];
            FbxLinkPoint* kept = peers[1 - each.peer];
            // The call still succeeds, because the peer decides which link goes and the index is
            // no more than a hint.
            EXPECT_TRUE(sources ? hub.UnlinkPlainSourceAt(each.index, gone)
                                : hub.UnlinkPlainDestinationAt(each.index, gone));
            const std::vector<FbxLinkPoint*> left{kept};
            const std::vector<FbxLinkPoint*> hubOnly{&hub};
            EXPECT_EQ(sources ? Sources(hub) : Destinations(hub), left);
            EXPECT_EQ(sources ? Destinations(*gone) : Sources(*gone), std::vector<FbxLinkPoint*>{});
            EXPECT_EQ(sources ? Destinations(*kept) : Sources(*kept), hubOnly);
            // The twins still name each other: the kept pair comes apart cleanly.
            EXPECT_TRUE(sources ? hub.DisconnectSource(kept) : hub.DisconnectDestination(kept));
            EXPECT_EQ(hub.GetSourceCount() + hub.GetDestinationCount() + kept->GetSourceCount() +
                          kept->GetDestinationCount(),
                      0);
        }
    }
}

TEST(FbxLinkPoint, ResetEmptiesThePointWithoutTouchingItsPeers) {
    FbxLinkPoint a(nullptr), b(nullptr);
    AcceptSet any({&a});
    {
        FbxLinkPoint point(nullptr);
        ASSERT_TRUE(point.ConnectSource(&a, 0));
        ASSERT_TRUE(point.ConnectDestination(&b, 0));
        point.FindOrCreateSubPoint(&any);
        // Reset drops the point's own entries, sub-points and filter holds, and tells the peers
        // nothing.
        point.Reset();
        EXPECT_EQ(point.GetSourceCount() + point.GetDestinationCount() + point.GetSubPointCount(), 0);
        EXPECT_EQ(any.holders, 0);
        // In bulk destruction the peers go too; here they are emptied by hand.
        EXPECT_EQ(a.GetDestinationCount(), 1);
        // Both peers outlive the point and still name it. Destroying a point unlinks it from its
        // peers, so without these resets a and b would later reach for a point that is gone.
        a.Reset();
        b.Reset();
    }
}

TEST(FbxLinkPoint, SettingTheParentJoinsAndLeavesItsSubPoints) {
    FbxLinkPoint first(nullptr), second(nullptr), a(nullptr), b(nullptr);
    ASSERT_TRUE(first.ConnectSource(&a, 0));
    ASSERT_TRUE(second.ConnectSource(&b, 0));
    AcceptSet both({&a, &b});
    FbxOwned<FbxLinkPoint> sub = FbxLinkPoint::CreateDetached();
    // A detached point has no parent yet, so setting null changes nothing and the answer is false;
    // setting the same parent again below does likewise.
    EXPECT_FALSE(sub->SetParent(nullptr));
    sub->SetFilter(&both, FbxLinkPoint::Role::eSubPoint);
    EXPECT_TRUE(sub->SetParent(&first));
    EXPECT_FALSE(sub->SetParent(&first));
    EXPECT_EQ(first.GetSubPointCount(), 1);
    // Joining a parent picks up the links it already has, not just those made later.
    EXPECT_EQ(Sources(*sub), std::vector<FbxLinkPoint*>{&a});

    // Moving to another parent leaves the first and holds only the new one's entries.
    EXPECT_TRUE(sub->SetParent(&second));
    EXPECT_EQ(first.GetSubPointCount(), 0);
    EXPECT_EQ(second.GetSubPointCount(), 1);
    EXPECT_EQ(Sources(*sub), std::vector<FbxLinkPoint*>{&b});

    // A parent chain may not lead back to the point.
    FbxOwned<FbxLinkPoint> below = FbxLinkPoint::CreateDetached();
    EXPECT_TRUE(below->SetParent(sub.get()));
    // below already hangs under sub, so this would close a loop that a walk up the parents could
    // not leave. The refusal must also keep the present parent, which is checked just after.
    EXPECT_FALSE(sub->SetParent(below.get()));
    EXPECT_FALSE(sub->SetParent(sub.get()));
    EXPECT_EQ(sub->GetParent(), &second);

    // A sub-point that becomes top-level no longer sits among its parent's sub-points.
    sub->SetFilter(nullptr, FbxLinkPoint::Role::eTopLevel);
    EXPECT_EQ(second.GetSubPointCount(), 0);
    EXPECT_EQ(both.holders, 0);
}

TEST(FbxLinkPoint, SubPointsMadeByHandAndTheirParentsMayGoInEitherOrder) {
    AcceptSet any({});
    auto parent = FbxLinkPoint::CreateDetached();
    {
        FbxLinkPoint sub(nullptr);
        sub.SetParent(parent.get());
        sub.SetFilter(&any, FbxLinkPoint::Role::eSubPoint);
        EXPECT_EQ(parent->GetSubPointCount(), 1);
    }
    EXPECT_EQ(parent->GetSubPointCount(), 0);

    FbxLinkPoint sub(nullptr);
    sub.SetParent(parent.get());
    sub.SetFilter(&any, FbxLinkPoint::Role::eSubPoint);
    // The other order: the dying parent clears the sub-point's parent pointer, so the sub-point's
    // own destruction later has no parent to reach for.
    parent.reset();
    EXPECT_EQ(sub.GetParent(), nullptr);
}

}  // namespace
}  // namespace vuvuvu
