/*
 * Gives the default answers of a filter that keeps no count and accepts no peer.
 */
#include "vuvuvu/objects/FbxLinkFilter.h"

namespace vuvuvu {

FbxLinkFilter::~FbxLinkFilter() = default;

FbxLinkFilter* FbxLinkFilter::Retain() {
    return this;
}

void FbxLinkFilter::Release() {}

int32_t FbxLinkFilter::KindId() const {
    return 0;
}

bool FbxLinkFilter::Accepts(const FbxLinkPoint*) const {
    return false;
}

// Drops the type and calls the virtual Accepts, so overriding Accepts alone changes this answer
// too.
bool FbxLinkFilter::AcceptsTyped(const FbxLinkPoint* peer, int32_t) const {
    return Accepts(peer);
}

bool FbxLinkFilter::MayAcceptAnyExisting() const {
    return true;
}

bool FbxLinkFilter::IsSame(const FbxLinkFilter*) const {
    return false;
}

}  // namespace vuvuvu
