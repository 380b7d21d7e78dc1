#pragma once
// Numbers in texts read and written the "C" way on the calling thread, for as long
// as the scope lives; other threads keep their locale.

#include "vuvuvu/base/platform/internal/FbxPlatformLocale.h"

namespace vuvuvu {

class FbxThreadNumericLocale {
public:
    FbxThreadNumericLocale() = default;

private:
    platform::ThreadNumericLocale mLocale;
};

}  // namespace vuvuvu
