#include "converter/ConsoleLines.h"

#include <cstdio>

#include "converter/ConversionRecords.h"
#include "vuvuvu/base/files/FbxFileFunctions.h"

namespace tarvik {

void PrintLine(std::initializer_list<std::string_view> parts) {
    for (std::string_view part : parts) {
        if (!part.empty()) std::fwrite(part.data(), 1, part.size(), stdout);
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void PrintFailedFor(std::string_view failed, std::string_view path, int error) {
    if (error == 0) {
        PrintLine({failed, path});
    } else {
        PrintLine({failed, path, ": ", vuvuvu::FbxSystemErrorText(error)});
    }
}

void PrintPastTheMemory(std::string_view failed, std::string_view inputPath, std::string_view subject) {
    PrintLine({failed, inputPath, ": ", subject, " ", kPastTheMemory, kMemoryRemedy});
}

}  // namespace tarvik
