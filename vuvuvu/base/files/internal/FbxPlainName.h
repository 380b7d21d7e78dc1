#pragma once
// The one rule for a name as one part of a path, for the layers that do not see the
// platform's (platform::IsPlainName): not empty, at most 255 bytes, not "." or "..",
// no '/' and no NUL among its bytes.

#include <cstddef>

namespace vuvuvu {

bool FbxIsPlainName(const char* name, size_t length);

}  // namespace vuvuvu
