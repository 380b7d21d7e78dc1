#pragma once

// Internal to the library: small readings of a key's flags and attribute, and
// the one report of damaged curve data, shared by the curve's files.

#include <bit>
#include <cstdint>

#include "vuvuvu/animation/kfcurve/KFCurveTypes.h"
#include "vuvuvu/base/status/FbxErrorState.h"
#include "vuvuvu/fieldfile/FbxFieldFile.h"
#include "vuvuvu/fieldfile/internal/FbxFieldReadProtocol.h"

namespace vuvuvu::kfkey {

inline uint32_t Interpolation(uint32_t flags) {
    return flags & eKFInterpolationMask;
}

inline bool IsCubic(uint32_t flags) {
    return Interpolation(flags) == eKFInterpolationCubic;
}

// A tangent the user set, broken or not.
inline bool IsUserTangent(uint32_t flags) {
    const uint32_t mode = flags & eKFTangentModeMask;
    return mode == eKFTangentUser || mode == eKFTangentUserBreak;
}

inline float TcbBias(const KFCurveKeyAttribute& attribute) {
    return std::bit_cast<float>(attribute.WeightWord());
}

// Damage, not a repair: the read ends as after an array that does not decode.
inline void ReportCorrupted(FbxFieldFile& file) {
    FbxFieldReadProtocol::NoteDamagedData(file);
    file.Status().SetCodeAndMessage(1, "%s", "Corrupted animation data.");
}

}  // namespace vuvuvu::kfkey
