#pragma once
// A file's bytes, read in one go: built a character at a time through
// istreambuf_iterator, as these tests' unoptimised sanitized code runs it, reading the
// fixture tree of a few megabytes was most of a test's time.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace vuvuvu::testing_support {

// Empty when the file cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    if (in) bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace vuvuvu::testing_support
