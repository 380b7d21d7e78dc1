#pragma once
// A hard limit on the bytes live in the library's allocator, whatever allocates
// them: while a line is open, a block of the default memory handlers that would
// take the count past the limit is refused (std::bad_alloc, as any failed
// allocation), on every thread, decode threads included. Blocks count at the room
// the system gave them; a large block asks for its spare room only where the line
// has it. An FbxMemoryAccount is the early, named check a read or a stage makes
// before it builds; the line is what holds for any input.
//
// One line at a time, opened and closed while no library code runs on another
// thread, over the default handlers, which are not replaced while it is open (it
// counts their blocks; a replaced handler's blocks are not its to count). It counts
// the blocks made while it is open, so it is opened before the work it bounds: a
// block made earlier and freed under it is taken off the count too. A program that
// routes its own operator new through FbxAllocMemory has the line count that too.

#include <cstdint>

namespace vuvuvu {

class FbxMemoryLine {
public:
    // Opens a line of `limit` bytes (at least 0), the count starting at 0. Throws
    // std::logic_error when a line is open already or a memory handler is replaced.
    explicit FbxMemoryLine(int64_t limit);
    // Closes the line: the allocator counts nothing again.
    ~FbxMemoryLine();
    FbxMemoryLine(const FbxMemoryLine&) = delete;
    FbxMemoryLine& operator=(const FbxMemoryLine&) = delete;

    // Whether a line may open now: none is open, and the handlers are the defaults.
    static bool CanOpen();

    int64_t Limit() const;
    // The bytes live now, and the most that were live at once, since the line opened.
    int64_t Live() const;
    int64_t Peak() const;
};

}  // namespace vuvuvu
