#pragma once
// What a read wrote to disk, for the tests that prove it wrote nowhere else: a file's
// bytes, and every file below a folder with its bytes.

#include <filesystem>
#include <map>
#include <string>

#include "tests/support/FbxFileBytes.h"

namespace vuvuvu::testing {

inline std::string FileText(const std::filesystem::path& path) {
    return testing_support::FileBytes(path);
}

inline std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file()) files[it->path().string()] = FileText(it->path());
    }
    return files;
}

}  // namespace vuvuvu::testing
