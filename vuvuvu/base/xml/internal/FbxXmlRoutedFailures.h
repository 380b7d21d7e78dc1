#pragma once
// What the routed libxml2 allocations (FbxXmlMemoryRouting.h) tell the reads.

namespace vuvuvu {

// Whether a routed allocation failed on this thread since the last call, which
// forgets it: a parse that then failed ran out of memory, whatever libxml2 made of it.
bool FbxTakeXmlAllocationFailure();

}  // namespace vuvuvu
