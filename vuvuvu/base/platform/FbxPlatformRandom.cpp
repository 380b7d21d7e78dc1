/*
 * Fills a buffer with the kernel's random bytes, or reports the errno that stopped it.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace vuvuvu::platform {

bool FillRandomBytes(void* buffer, size_t size, int* error) {
    auto* out = static_cast<unsigned char*>(buffer);
    size_t filled = 0;
    while (filled < size) {
        // With no flags this waits until the kernel's generator is seeded; it may return fewer
        // bytes than asked.
        ssize_t got = getrandom(out + filled, size - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            if (error) *error = errno;
            return false;
        }
        filled += size_t(got);
    }
    return true;
}

}  // namespace vuvuvu::platform
