/*
 * Gives the calling thread the C locale's number format for the object's lifetime, so it must be
 * destroyed on the thread that built it.
 */
#include "vuvuvu/base/platform/internal/FbxPlatformLocale.h"

#include <clocale>

#include <locale.h>

namespace vuvuvu::platform {

ThreadNumericLocale::ThreadNumericLocale() {
    const locale_t current = uselocale(static_cast<locale_t>(nullptr));
    const locale_t base = duplocale(current);
    if (base == static_cast<locale_t>(nullptr)) return;
    const locale_t classic = newlocale(LC_NUMERIC_MASK, "C", base);
    if (classic == static_cast<locale_t>(nullptr)) {
        // Only a newlocale that succeeds takes over the copy; after a failure it is still ours to
        // free.
        freelocale(base);
        return;
    }
    mClassic = classic;
    mPrevious = uselocale(classic);
}

ThreadNumericLocale::~ThreadNumericLocale() {
    if (!mClassic) return;
    uselocale(static_cast<locale_t>(mPrevious));
    freelocale(static_cast<locale_t>(mClassic));
}

}  // namespace vuvuvu::platform
