#pragma once
// The parts of a time in timecode notation. The split and compose operations
// and the text forms are members of FbxTimeValue.

#include <cstdint>

namespace vuvuvu {

struct FbxTimecodeParts {
    int32_t hours = 0;
    int32_t minutes = 0;
    int32_t seconds = 0;
    int32_t frames = 0;
    // The half frame (0 or 1) in modes that count fields; always 0 elsewhere.
    int32_t field = 0;
    // Sub-frame remainder in hundredths of a frame, 0..99.
    int32_t hundredths = 0;
};

}  // namespace vuvuvu
