#pragma once
// Names as the system takes them, for the layers that do not see the platform's:
// '/' the only separator, ':' no drive (FbxFilePath is for paths written anywhere).
// A plain name is one part of a path (platform::IsPlainName): not empty, at most 255
// bytes, not "." or "..", no '/' and no NUL among its bytes.

#include <cstddef>
#include <string>
#include <string_view>

namespace vuvuvu {

bool FbxIsPlainName(const char* name, size_t length);

// The last part of `path`; the part of a C string is one too.
std::string_view FbxLeafOf(std::string_view path);
// The text before the last '/' ("/" for an entry of the root); empty when there is none.
std::string_view FbxFolderOf(std::string_view path);
// `name` below `folder` ("a" and "b/c" make "a/b/c"), a '/' between them unless the
// folder closes with one; an empty folder gives the name. Throws std::bad_alloc. What
// runs inside an import asks for the handlers' string (FbxHandlerString), so that the
// memory it takes is counted as the import's.
template <typename Text = std::string>
Text FbxJoinedPath(std::string_view folder, std::string_view name) {
    Text path(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

}  // namespace vuvuvu
