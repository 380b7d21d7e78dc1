#pragma once
// What a folder holds, for tests that compare it before and after a run: every entry
// below it by its name relative to the folder, a folder as "folder", a link (not
// followed) by its target, a file by what `describe` makes of its bytes; a FIFO, socket
// or device, unread, as "special".

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/FbxFileBytes.h"

namespace vuvuvu::testing_support {

using FolderEntries = std::map<std::string, std::string>;

template <typename Describe>
FolderEntries EntriesBelow(const std::filesystem::path& folder, Describe describe) {
    namespace fs = std::filesystem;
    FolderEntries entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), folder).string();
        if (it->is_symlink()) {
            entries[name] = "-> " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            entries[name] = "folder";
        } else if (!it->is_regular_file()) {
            entries[name] = "special";
        } else {
            entries[name] = describe(FileBytes(it->path()));
        }
    }
    return entries;
}

// A file's bytes as they are.
inline std::string BytesAsTheyAre(const std::string& bytes) {
    return bytes;
}

// A short file (up to 16 bytes) by its text, a longer one by its size and a hash of it.
inline std::string ShortTextOrHash(const std::string& bytes) {
    if (bytes.size() <= 16) return bytes;
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char byte : bytes) hash = (hash ^ byte) * 1099511628211ull;
    return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

}  // namespace vuvuvu::testing_support
