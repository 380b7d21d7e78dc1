#include "vuvuvu/rigging/FbxPointCacheAccess.h"

namespace vuvuvu {
namespace {

// Knows no format: every object it is asked for is none.
class FbxBuiltInPointCacheAccess : public FbxPointCacheAccess {};

FbxBuiltInPointCacheAccess gBuiltInPointCacheAccess;
FbxPointCacheAccess* gInstalledPointCacheAccess = nullptr;

}  // namespace

FbxPointCacheAccess& FbxCurrentPointCacheAccess() {
    return gInstalledPointCacheAccess ? *gInstalledPointCacheAccess : gBuiltInPointCacheAccess;
}

FbxPointCacheAccess* FbxSetPointCacheAccess(FbxPointCacheAccess* access) {
    FbxPointCacheAccess* previous = gInstalledPointCacheAccess;
    gInstalledPointCacheAccess = access;
    return previous;
}

}  // namespace vuvuvu
