#pragma once
// What a program on the library sets up for its whole process, said once. A program
// links vuvuvu::program (vuvuvu::vuvuvu with the program's operator new) and calls
// FbxStartProgram once, first thing in main: before anything in the process uses the library or
// libxml2, and before it starts a thread. The library never calls it, and a program
// that does not (a test, a tool) keeps the process as the system set it up.
//
// Linking vuvuvu::program routes the program's own operator new and delete through
// the library's default memory handlers, so that an open memory line (FbxMemoryLine.h)
// counts its blocks with the library's; over-aligned types keep the runtime's
// aligned forms, which the line does not see. They stay on the defaults whatever
// handlers the program sets (FbxSetMemoryHandlers): blocks made before main go back
// to the free that made them. A refused block calls the std::new_handler, where one
// is set, before operator new throws, as the runtime's does. Such a program opens and
// closes a memory line while none of its other threads allocates (new included): a
// block charged as one line closes may be freed under the next, off its count.
//
// FbxStartProgram sets, process-wide and for good:
// - undo on a signal: each catchable signal whose default ends the process, where the
//   program leaves it to that default (neither ignored nor handled), first takes back
//   what the process made and has not yet let go (the new files of every
//   FbxReplacingFileSet, what every FbxMadeFiles record holds), then ends the process
//   as it would have. SIGXFSZ, where left to the default, is ignored, so that a write
//   past the file-size limit fails like any other. The library's threads start with
//   those signals blocked; the program's other threads should block them too, as a
//   thread with them open may take one while another commits (README, "Threads",
//   lists them);
// - libxml2's blocks through the library's memory handlers (FbxRouteXmlMemory);
// - the heap held to memory lines (FbxHoldHeapToLines), where the heap can be told:
//   a line then counts the heap's free room too, so that the process's resident
//   size stays within it. Where glibc maps its arena, this may keep the system from
//   backing pages with large pages unasked, a setting of the process that the
//   programs it starts inherit, across execve too (FbxMemoryLine.h).

namespace vuvuvu {

void FbxStartProgram();

}  // namespace vuvuvu
