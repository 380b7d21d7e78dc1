// What the whole-file fuzz targets share: the input written out as a file, since
// the importer and the converter read their scenes by name.

#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vuvuvu::fuzz {

inline bool WriteInputFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

}  // namespace vuvuvu::fuzz
