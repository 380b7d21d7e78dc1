#pragma once
// A named time on a scene's timeline, with whether playback loops at it.

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

struct FbxTimeMarker {
    FbxCharString name;
    FbxTimeValue time;
    bool loop = false;

    bool operator==(const FbxTimeMarker& other) const {
        return name.Equals(other.name) && time.Ticks() == other.time.Ticks() && loop == other.loop;
    }
};

}  // namespace vuvuvu
