#pragma once
// Whether a path a file named may be opened for reading without blocking or reading a
// folder: only an existing regular file qualifies (never a device, a FIFO or a folder).

namespace vuvuvu {

bool FbxIsRegularFile(const char* path);

}  // namespace vuvuvu
