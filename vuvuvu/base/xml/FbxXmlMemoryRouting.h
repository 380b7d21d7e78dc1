#pragma once
// libxml2's blocks taken through the library's memory handlers, for the whole process.

namespace vuvuvu {

// Has libxml2 take every block through the library's memory handlers (FbxMemory.h),
// so an open memory line counts what the parser builds, as it counts the rest. True
// once libxml2 took the functions.
//
// Process-wide and for good: libxml2's allocation functions are one set for the whole
// process, taken only before its first block. So a program calls this once, first thing
// in main, before anything in the process uses libxml2 (the library or its own code) and
// before it starts a thread; the library never calls it. Afterwards every libxml2 block,
// its global state among them (made at its first use, freed when the last object
// manager goes), is a block of the handlers, under their one rule (FbxMemory.h). The
// functions are as thread-safe as the handlers; a failed allocation answers null to
// libxml2.
bool FbxRouteXmlMemory();

}  // namespace vuvuvu
