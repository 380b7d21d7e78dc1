#pragma once
// Helpers of layer merging that walk the keys of several channels in time order.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class KFCurve;

// A curve (or none) and the index of a key in it.
struct KFCurveChannelCursor {
    KFCurve* curve = nullptr;
    int32_t index = 0;
};

// The cursors of up to four channels, channel i in cursor i.
struct KFCurveChannelCursorGroup {
    KFCurveChannelCursor cursors[4];
};

// The earliest key time after `time` over every cursor of the groups; a cursor
// whose key is not after the time moves on by one key first (and keeps its new
// index). With `channels`, the list ends holding the channel indexes (0 to 3)
// that have a key at the result, each once. INT64_MAX when no cursor has a key
// left.
int64_t NextKeyTimeAcrossChannels(int64_t time, KFCurveChannelCursorGroup* groups, int32_t groupCount,
                                  FbxDynArray<int32_t>* channels = nullptr);

}  // namespace vuvuvu
