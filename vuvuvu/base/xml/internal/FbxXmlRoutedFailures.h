#pragma once
// What the routed libxml2 allocations (FbxXmlMemoryRouting.h) tell the reads.

namespace vuvuvu {

// Whether a routed allocation failed on this thread since the last call, which
// forgets it: a parse that then failed ran out of memory, whatever libxml2 made of it.
bool FbxTakeXmlAllocationFailure();

// While one lives on a thread, a routed allocation refused there has every later one of
// the thread's refused too, without asking the handlers: libxml2 comes through a run of
// refusals to its end, but not a block refused amid blocks granted, where it goes on
// with what it never got. Made with no failure pending; it forgets any as it ends.
class FbxXmlRefusalsRunOn {
public:
    FbxXmlRefusalsRunOn();
    ~FbxXmlRefusalsRunOn();
    FbxXmlRefusalsRunOn(const FbxXmlRefusalsRunOn&) = delete;
    FbxXmlRefusalsRunOn& operator=(const FbxXmlRefusalsRunOn&) = delete;
};

}  // namespace vuvuvu
