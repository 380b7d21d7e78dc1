#pragma once
// What kind of entry a path names, for readers that must not open a device, a FIFO or
// a folder a file named.

namespace vuvuvu::platform {

// An existing regular file (a symbolic link is followed to what it names).
bool IsRegularFile(const char* path);
// The same from one look: where the system gave no answer of the entry, its reason in
// `refusal` (0 where it answered), which the caller sorts into "nothing there" and a
// look refused.
bool IsRegularFile(const char* path, int& refusal);

}  // namespace vuvuvu::platform
