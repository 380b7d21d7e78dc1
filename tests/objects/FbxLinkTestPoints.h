#pragma once
// Points that write down what they hear, and a filter over a fixed set of points,
// shared by the connection-point tests.

#include <ostream>
#include <set>
#include <vector>

#include "vuvuvu/objects/FbxLinkFilter.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

namespace vuvuvu::test {

struct Heard {
    FbxLinkPoint* receiver;  // the point whose Notify ran
    FbxLinkEvent event;
    FbxLinkPoint* point;  // the point the notification started at
    int32_t index;
    FbxLinkPoint* peer;
    int32_t type;

    bool operator==(const Heard&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Heard& heard) {
    return out << "{receiver " << heard.receiver << ", event " << static_cast<int>(heard.event) << ", point "
               << heard.point << ", index " << heard.index << ", peer " << heard.peer << ", type "
               << heard.type << "}";
}

class RecordingPoint : public FbxLinkPoint {
public:
    explicit RecordingPoint(std::vector<Heard>* log) : FbxLinkPoint(nullptr), mLog(log) {}

    bool refuse = false;  // answers false to the two questions before connecting
    bool retain = false;
    std::vector<FbxLinkPoint*> unlinked;

protected:
    bool Notify(FbxLinkEvent event, FbxLinkPoint* point, int32_t index, FbxLinkPoint* peer,
                int32_t type) override {
        mLog->push_back({this, event, point, index, peer, type});
        const bool question =
            event == FbxLinkEvent::eAcceptSource || event == FbxLinkEvent::eAcceptDestination;
        return !(question && refuse);
    }
    bool IsLinkRetained(FbxLinkPoint*, FbxLinkPoint*) override { return retain; }
    void OnUnlinked(FbxLinkPoint* point) override { unlinked.push_back(point); }

private:
    std::vector<Heard>* mLog;
};

// Accepts the points it was given; counts its holders. Two sets of the same kind
// and the same points are the same filter.
class AcceptSet : public FbxLinkFilter {
public:
    explicit AcceptSet(std::set<const FbxLinkPoint*> accepted) : mAccepted(std::move(accepted)) {}

    int32_t kind = 1;
    int holders = 0;

    FbxLinkFilter* Retain() override {
        ++holders;
        return this;
    }
    void Release() override { --holders; }
    int32_t KindId() const override { return kind; }
    bool Accepts(const FbxLinkPoint* peer) const override { return mAccepted.count(peer) != 0; }
    bool IsSame(const FbxLinkFilter* other) const override {
        const auto* set = dynamic_cast<const AcceptSet*>(other);
        return set && set->kind == kind && set->mAccepted == mAccepted;
    }

private:
    std::set<const FbxLinkPoint*> mAccepted;
};

}  // namespace vuvuvu::test
