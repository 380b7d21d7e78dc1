#pragma once
// A new name beside a path, as a media file is written under before it takes its
// own, and as the journal's records name such files.

#include <cstddef>

namespace vuvuvu {

// A new name beside a path, for FbxMadeFiles and the journal: the
// path's first FbxNameBesideKept bytes (its last part cut so that the ending fits a
// name), then the ending, for the system to fill (platform::MoveToUniqueNameAt).
inline constexpr char kFbxNameBesideEnding[] = ".XXXXXX";
size_t FbxNameBesideKept(const char* path);

}  // namespace vuvuvu
