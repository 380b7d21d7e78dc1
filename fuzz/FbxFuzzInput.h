// What the whole-file fuzz targets share: the input written out as a file, since
// the importer and the converter read their scenes by name, in a folder of memory
// where there is one.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace vuvuvu::fuzz {

// Where a target keeps its files: TMPDIR when set, else /dev/shm when this system
// has it, else the usual temporary folder. Each input rewrites its file, and on a
// disk folder cutting the old one short frees its blocks, which took about a fifth
// of a small input's wall time.
inline std::filesystem::path WorkRoot() {
    const char* chosen = std::getenv("TMPDIR");
    if (chosen && *chosen) return chosen;
    std::error_code ignored;
    if (std::filesystem::is_directory("/dev/shm", ignored)) return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

inline bool WriteInputFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace vuvuvu::fuzz
