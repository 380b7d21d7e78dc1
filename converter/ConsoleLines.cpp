#include "converter/ConsoleLines.h"

#include <cstdio>

namespace tarvik {

void PrintLine(std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

}  // namespace tarvik
