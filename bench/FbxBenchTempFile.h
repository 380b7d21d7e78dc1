#pragma once
// Scratch files of a benchmark run. Each run names its own, so two runs at once never
// write over each other's input.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace vuvuvu::bench {

// `stem` + "-" + this process's id + `extension`, in the temporary folder.
inline std::string RunOwnTempPath(const std::string& stem, const std::string& extension) {
    return (std::filesystem::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + extension))
        .string();
}

}  // namespace vuvuvu::bench
