#pragma once
// How a connection point asks a filter about the point at the other end of a
// connection. The object filters implement it; this interface's own answers are
// those of a filter that holds no count and accepts nothing. The questions about
// a peer name the library's connection points, so only the library asks them.

#include <cstdint>

namespace vuvuvu {

class FbxLinkPoint;

class FbxLinkFilter {
public:
    virtual ~FbxLinkFilter();

    // The reference a holder keeps; a counted filter counts one more holder.
    virtual FbxLinkFilter* Retain();
    // Gives back one reference taken through Retain.
    virtual void Release();
    // Filters of different kinds are never the same filter.
    virtual int32_t KindId() const;
    // False only when no point that exists now could be accepted: a new sub-point
    // then starts empty without asking about every entry of its parent's lists.
    virtual bool MayAcceptAnyExisting() const;
    // Whether the other filter selects what this one does, so that both share one sub-point.
    virtual bool IsSame(const FbxLinkFilter* other) const;

private:
    // The questions about a peer are the connection points' own: they ask them
    // through FbxLinkFilterQuestions, and a filter answers them by overriding.
    friend struct FbxLinkFilterQuestions;
    virtual bool Accepts(const FbxLinkPoint* peer) const;
    // The connection type is handed on for filters that care; ours answer as Accepts.
    virtual bool AcceptsTyped(const FbxLinkPoint* peer, int32_t type) const;
};

}  // namespace vuvuvu
