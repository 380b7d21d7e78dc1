#include "vuvuvu/base/platform/internal/FbxPlatformResidentPages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vuvuvu/base/platform/internal/FbxPlatformMemory.h"

namespace vuvuvu::platform {
namespace {

// The decimal number at the text's start, or -1 where there is none; 0 past INT64_MAX >> 20.
int64_t LeadingNumber(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    if (*text < '0' || *text > '9') return -1;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        if (value >= (INT64_MAX >> 20)) return 0;
        value = value * 10 + (*text - '0');
    }
    return value;
}

}  // namespace

bool ReadSystemFile(const char* path, char* text, size_t size) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return false;
    size_t held = 0;
    for (ssize_t got; held < size - 1 && (got = read(file, text + held, size - 1 - held)) > 0;)
        held += size_t(got);
    close(file);
    text[held] = 0;
    return held > 0;
}

size_t ResidentIn(uintptr_t start, uintptr_t end) {
    unsigned char pages[4096];
    const size_t page = PageBytes();
    size_t resident = 0;
    for (uintptr_t at = start; at < end;) {
        const size_t count = std::min<size_t>((end - at) / page, sizeof pages);
        if (count == 0 || mincore(reinterpret_cast<void*>(at), count * page, pages) != 0) break;
        for (size_t i = 0; i < count; ++i) resident += (pages[i] & 1) * page;
        at += count * page;
    }
    return resident;
}

int64_t ResidentBytes() {
    // The second field of statm: the resident pages, of every kind.
    char text[128];
    if (!ReadSystemFile("/proc/self/statm", text, sizeof text)) return 0;
    const char* field = std::strchr(text, ' ');
    const int64_t pages = field ? LeadingNumber(field + 1) : -1;
    return pages > 0 ? pages * int64_t(PageBytes()) : 0;
}

int64_t PeakResidentBytes() {
    // VmHWM, in kB: the most this program image held resident, from its start (the
    // process before its execve not counted).
    char text[4096];
    if (!ReadSystemFile("/proc/self/status", text, sizeof text)) return 0;
    const std::string_view status(text);
    const size_t at = status.find("\nVmHWM:");
    const int64_t kilobytes = at == std::string_view::npos ? -1 : LeadingNumber(text + at + 7);
    return kilobytes > 0 ? kilobytes << 10 : 0;
}

}  // namespace vuvuvu::platform
