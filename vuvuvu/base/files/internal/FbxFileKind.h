#pragma once
// Whether a path a file named may be opened for reading without blocking or reading a
// folder: only an existing regular file qualifies (never a device, a FIFO or a folder).
// FbxIsRegularFile, declared with the other file tests.

#include "vuvuvu/base/files/FbxFileFunctions.h"
