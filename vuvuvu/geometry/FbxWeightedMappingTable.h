#pragma once
// A weighted many-to-many relation between a source index range and a
// destination index range, kept in both directions: the tessellators record
// which output vertices each control point feeds and with what basis weight, and
// geometry conversion reads it back from either side.

#include <cstdint>

#include "vuvuvu/base/containers/FbxDynArray.h"

namespace vuvuvu {

class FbxWeightedMappingTable {
public:
    enum Side : int32_t {
        eSource = 0,
        eDestination = 1,
    };

    // One end of a relation as a list holds it: the index on the other side.
    struct IndexWeight {
        int32_t index;
        double weight;
    };

    FbxWeightedMappingTable(int32_t sourceCount, int32_t destinationCount);
    ~FbxWeightedMappingTable();
    FbxWeightedMappingTable(const FbxWeightedMappingTable&) = delete;
    FbxWeightedMappingTable& operator=(const FbxWeightedMappingTable&) = delete;

    // Empties the table and gives each side its count of lists, all without
    // pairs. A negative count leaves both sides without lists and answers false.
    bool Init(int32_t sourceCount, int32_t destinationCount);
    void Clear();
    // Makes this table an exact copy: the other's counts and every pair in order.
    void CopyFrom(const FbxWeightedMappingTable& other);

    // Records the relation on both sides. False, changing nothing, when either
    // index is outside its side.
    bool Add(int32_t source, int32_t destination, double weight);

    // Queries answer 0, -1 or null for a side or index outside the table.
    int32_t ListCount(Side side) const;
    int32_t PairCount(Side side, int32_t index) const;
    // The k-th pair of a list, writable in place.
    IndexWeight* Pair(Side side, int32_t index, int32_t k);
    const IndexWeight* Pair(Side side, int32_t index, int32_t k) const;
    // The position of the first pair of the list naming key, or -1.
    int32_t FindPair(Side side, int32_t index, int32_t key) const;
    // The weights added in list order (their absolute values when asked).
    double WeightSum(Side side, int32_t index, bool absolute) const;

    // Divides every list of the side by its weight sum (absolute weights by the
    // sum of absolute values), the mirror pairs on the other side alike; a list
    // whose sum is 0 gets all its weights set to 0.
    void Normalize(Side side, bool absolute);

private:
    // The pairs of one index; no block until the first pair arrives. The table
    // releases the blocks itself: items of a side array are moved as bytes.
    struct PairList {
        IndexWeight* pairs;
        int32_t count;
        int32_t capacity;
    };

    static bool IsSide(Side side) { return side == eSource || side == eDestination; }
    const PairList* ListAt(Side side, int32_t index) const;
    static void Append(PairList& list, IndexWeight pair);

    FbxDynArray<PairList> mSides[2];
};

}  // namespace vuvuvu
