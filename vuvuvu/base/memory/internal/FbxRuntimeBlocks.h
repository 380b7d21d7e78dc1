#pragma once
// The default handlers' blocks, whichever handlers are set: for a program's own
// operator new and delete (vuvuvu::program), whose blocks live from before main to
// its end, across any handlers the program sets meanwhile, so each goes back to the
// free that made it. An open memory line counts them as any block of the default
// handlers.

#include <cstddef>

namespace vuvuvu::runtime_blocks {

// A block of at least `size` bytes; std::bad_alloc when the heap or an open line
// refuses it.
void* Allocate(size_t size);
// Frees a block of Allocate; null is allowed.
void Free(void* block);

}  // namespace vuvuvu::runtime_blocks
