#pragma once
// The time warps of the take being read, by number. The FBX 5 and 6 readers
// install a take's time-warp nodes before its channels are read, so that a
// channel's "TimeWarpID" can name one, and clear the table afterwards. The table
// is process-wide and unsynchronised: one read uses it at a time.

#include <cstdint>

namespace vuvuvu {

class KFCurveChannelNode;

class KFCurveTimeWarpTable {
public:
    // Pairs a node with a positive number (a node installed again takes the new
    // number). False, changing nothing, for a null node or a number below 1.
    static bool Install(KFCurveChannelNode* node, int32_t number);
    static void Clear();
    static int32_t Count();
    // The node of a number; null when none has it.
    static KFCurveChannelNode* FindById(int32_t number);
    // The number of a node; false when the node is not in the table.
    static bool FindId(const KFCurveChannelNode* node, int32_t& number);
};

}  // namespace vuvuvu
