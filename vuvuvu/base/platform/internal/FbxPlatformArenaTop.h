#pragma once
// The top of a held heap's arena given back to the system where glibc keeps it whole:
// glibc never trims the top of an arena it maps (glibc.malloc.hugetlb=2, or the break
// blocked), so a block is made of the whole top but a minimal chunk, its whole pages
// given back, and freed, so that the top then holds its first page and the one its
// rest is on, as a free chunk the trim went through does. Only for glibc's heap (the
// held heap); any thread, though two at once may each find the other's block in the top.

#include <cstddef>

namespace vuvuvu::platform {

// Gives back the top's whole pages; answers the size of the top so given back: 0 where
// the block was not the top's (glibc's own size of the top, read while the block is
// held, shows it; another thread may make a block meanwhile), but a free chunk's, which
// the trim passed already, or a mapping of its own, or where the system refused the
// advice (as over the system's huge pages). A top of a few pages is left as it is.
size_t GiveBackTop();

}  // namespace vuvuvu::platform
