#pragma once

// Internal to the library: how many records and curve-node answers an evaluation
// cache holds. Nothing of the library needs the counts; the tests that hold the
// cache to forgetting and dropping read them here, and the installed cache offers
// neither.

#include <cstdint>

#include "vuvuvu/animation/AnimEvaluationCache.h"

namespace vuvuvu {

class AnimEvaluationCacheReads {
public:
    // Records of all nodes and query kinds.
    static int32_t NodeRecordCount(const AnimEvaluationCache& cache) { return cache.mNodes.Count(); }
    static int32_t CurveNodeAnswerCount(const AnimEvaluationCache& cache) { return cache.mAnswerCount; }
};

}  // namespace vuvuvu
