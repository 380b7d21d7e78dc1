#pragma once
// What kind of entry a path names, for readers that must not open a device, a FIFO or
// a folder a file named.

namespace vuvuvu::platform {

// An existing regular file (a symbolic link is followed to what it names).
bool IsRegularFile(const char* path);

}  // namespace vuvuvu::platform
