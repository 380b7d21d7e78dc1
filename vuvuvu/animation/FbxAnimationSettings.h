#pragma once
// Library-wide animation settings: what the older-file readers do after
// reading a take whose curve nodes carry animation layers. Constants; nothing
// in the library changes them.

#include <cstdint>

#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxAnimationSettings {
public:
    enum RotationFilterMode : int32_t {
        eRotationFilterNone = 0,
        eRotationFilterGimbleKiller = 1,
        eRotationFilterUnroll = 2,
    };

    // The step at which layers and time warps are baked: 1/30 s.
    static constexpr FbxTimeValue AnimationMergePeriod() {
        return FbxTimeValue(FbxTimeValue::kTicksPerSecond / 30);
    }
    static constexpr int32_t DefaultRotationFilterMode() { return eRotationFilterUnroll; }
    static constexpr double UnrollFilterPrecision() { return 0.25; }
    static constexpr bool UnrollFilterStepCheck() { return false; }
    static constexpr bool ReduceKeysAfterRead() { return true; }
};

}  // namespace vuvuvu
