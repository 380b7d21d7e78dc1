#include "converter/SurfaceBytes.h"

#include <limits>

#include "vuvuvu/geomconv/FbxGeometryConversion.h"

namespace tarvik {

namespace {

constexpr int64_t kMostBytes = std::numeric_limits<int64_t>::max();

// count x rate + sum, or kMostBytes past it; count and rate at least 0.
int64_t AddCost(int64_t sum, int64_t count, int64_t rate) {
    if (count > (kMostBytes - sum) / rate) return kMostBytes;
    return sum + count * rate;
}

}  // namespace

int64_t SurfaceBytes(const vuvuvu::FbxSurfaceTessellationPlan& plan) {
    int64_t bytes = AddCost(0, plan.gridPoints, kSurfaceBytesPerGridPoint);
    return AddCost(bytes, plan.targetPoints, kSurfaceBytesPerTargetPoint);
}

}  // namespace tarvik
