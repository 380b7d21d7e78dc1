/*
 * Stores each added relation twice, once in the source's list and once in the destination's, so
 * either side can be read without a search through the other. Init sizes both sides, Add fills
 * them through Append, and Clear releases what Append allocated. The two entries are tied only by
 * their indices and their order of arrival, with no link between them. Normalize relies on that
 * order to carry new weights across, while writing through Pair changes one entry and leaves its
 * mirror as it was.
 */
#include "vuvuvu/geometry/FbxWeightedMappingTable.h"

#include <cmath>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

namespace {

FbxWeightedMappingTable::Side OtherSide(FbxWeightedMappingTable::Side side) {
    return side == FbxWeightedMappingTable::eSource ? FbxWeightedMappingTable::eDestination
                                                    : FbxWeightedMappingTable::eSource;
}

}  // namespace

// The result of Init is dropped here: after a negative count the table exists without lists, and
// Add refuses every index.
FbxWeightedMappingTable::FbxWeightedMappingTable(int32_t sourceCount, int32_t destinationCount) {
    Init(sourceCount, destinationCount);
}

FbxWeightedMappingTable::~FbxWeightedMappingTable() {
    Clear();
}

bool FbxWeightedMappingTable::Init(int32_t sourceCount, int32_t destinationCount) {
    Clear();
    if (sourceCount < 0 || destinationCount < 0) return false;
    const int32_t counts[2] = {sourceCount, destinationCount};
    for (int32_t side = 0; side < 2; ++side) {
        // Resize zeroes the new items: every list starts without a block.
        mSides[side].Resize(counts[side]);
    }
    return true;
}

void FbxWeightedMappingTable::Clear() {
    for (FbxDynArray<PairList>& lists : mSides) {
        // The pair blocks go before the side's array, which holds the only pointers to them.
        for (PairList& list : lists) FbxFreeAndClear(list.pairs);
        lists.Free();
    }
}

void FbxWeightedMappingTable::CopyFrom(const FbxWeightedMappingTable& other) {
    // Init would empty the source itself if a table were copied onto itself.
    if (&other == this) return;
    Init(other.ListCount(eSource), other.ListCount(eDestination));
    for (int32_t side = 0; side < 2; ++side) {
        for (int32_t index = 0; index < other.mSides[side].Count(); ++index) {
            const PairList& from = other.mSides[side][index];
            PairList& to = mSides[side][index];
            // Each side is copied list by list, because calling Add again could reorder the other
            // side. After Add(1, 0) and Add(0, 0), destination list 0 names 1 then 0; adding again
            // in source order would give 0 then 1.
            for (int32_t k = 0; k < from.count; ++k) Append(to, from.pairs[k]);
        }
    }
}

// Both indices are checked before either list changes, so no relation is recorded on one side
// alone. Repeating a pair of indices is allowed and adds a second entry to both lists; the weights
// are not merged.
bool FbxWeightedMappingTable::Add(int32_t source, int32_t destination, double weight) {
    if (source < 0 || source >= ListCount(eSource)) return false;
    if (destination < 0 || destination >= ListCount(eDestination)) return false;
    Append(mSides[eSource][source], {destination, weight});
    Append(mSides[eDestination][destination], {source, weight});
    return true;
}

// Capacity runs 1, 2, 4, 8, so the fifth pair of a list takes its block from 4 to 8. Growing may
// move the block, so a pointer obtained from Pair must not be kept across an Add to that list.
void FbxWeightedMappingTable::Append(PairList& list, IndexWeight pair) {
    if (list.count == list.capacity) {
        const int32_t capacity = list.capacity == 0 ? 1 : list.capacity * 2;
        const uint64_t bytes = FbxCheckedSize(static_cast<uint64_t>(capacity), sizeof(IndexWeight));
        list.pairs = static_cast<IndexWeight*>(FbxReallocMemory(list.pairs, bytes));
        list.capacity = capacity;
    }
    list.pairs[list.count++] = pair;
}

int32_t FbxWeightedMappingTable::ListCount(Side side) const {
    return IsSide(side) ? mSides[side].Count() : 0;
}

const FbxWeightedMappingTable::PairList* FbxWeightedMappingTable::ListAt(Side side, int32_t index) const {
    if (!IsSide(side) || index < 0 || index >= mSides[side].Count()) return nullptr;
    return &mSides[side][index];
}

int32_t FbxWeightedMappingTable::PairCount(Side side, int32_t index) const {
    const PairList* list = ListAt(side, index);
    return list ? list->count : 0;
}

FbxWeightedMappingTable::IndexWeight* FbxWeightedMappingTable::Pair(Side side, int32_t index, int32_t k) {
    return const_cast<IndexWeight*>(static_cast<const FbxWeightedMappingTable&>(*this).Pair(side, index, k));
}

const FbxWeightedMappingTable::IndexWeight* FbxWeightedMappingTable::Pair(Side side, int32_t index,
                                                                          int32_t k) const {
    const PairList* list = ListAt(side, index);
    if (!list || k < 0 || k >= list->count) return nullptr;
    return &list->pairs[k];
}

int32_t FbxWeightedMappingTable::FindPair(Side side, int32_t index, int32_t key) const {
    const PairList* list = ListAt(side, index);
    if (!list) return -1;
    for (int32_t k = 0; k < list->count; ++k) {
        if (list->pairs[k].index == key) return k;
    }
    return -1;
}

double FbxWeightedMappingTable::WeightSum(Side side, int32_t index, bool absolute) const {
    const PairList* list = ListAt(side, index);
    if (!list) return 0.0;
    double sum = 0.0;
    for (int32_t k = 0; k < list->count; ++k)
        sum += absolute ? std::fabs(list->pairs[k].weight) : list->pairs[k].weight;
    return sum;
}

void FbxWeightedMappingTable::Normalize(Side side, bool absolute) {
    if (!IsSide(side)) return;
    FbxDynArray<PairList>& lists = mSides[side];
    FbxDynArray<PairList>& mirrors = mSides[OtherSide(side)];
    // Add appends a relation to both of its lists at once, so the pairs of list i
    // naming k meet their mirrors in list k in the same order: one cursor per
    // mirror list, where the search for the next mirror of list i resumes.
    FbxDynArray<int32_t> cursors;
    cursors.Resize(mirrors.Count());
    for (int32_t index = 0; index < lists.Count(); ++index) {
        // Taken before the loop below overwrites the weights it adds up.
        const double sum = WeightSum(side, index, absolute);
        const PairList& list = lists[index];
        for (int32_t k = 0; k < list.count; ++k) {
            IndexWeight& pair = list.pairs[k];
            // Signed weights 1 and -1 also sum to 0, so both become 0 here and no division takes
            // place.
            const double weight = sum == 0.0 ? 0.0 : (absolute ? std::fabs(pair.weight) : pair.weight) / sum;
            pair.weight = weight;
            // A pair whose index a caller rewrote may have no mirror; only its own side changes.
            if (pair.index < 0 || pair.index >= mirrors.Count()) continue;
            const PairList& mirror = mirrors[pair.index];
            int32_t& cursor = cursors[pair.index];
            while (cursor < mirror.count && mirror.pairs[cursor].index != index) ++cursor;
            // Stepping past the mirror just written gives a repeated relation its own partner: if
            // list 0 names 5 twice, the second pair goes on to the next entry for 0 in mirror list
            // 5.
            if (cursor < mirror.count) mirror.pairs[cursor++].weight = weight;
        }
        // The next list's mirrors may lie before the ones just used. If mirror list 0 names 1 then
        // 0, handling index 0 leaves its cursor at 2, and index 1 would miss its entry at position
        // 0. Resetting just the cursors this list touched avoids sweeping all of them for each
        // list.
        for (int32_t k = 0; k < list.count; ++k) {
            if (list.pairs[k].index >= 0 && list.pairs[k].index < mirrors.Count())
                cursors[list.pairs[k].index] = 0;
        }
    }
}

}  // namespace vuvuvu
