/*
 * Pairs nodes with numbers in a single map sorted by node pointer. Install fills it, FindId looks
 * a node up directly, and FindById has to search the values to go the other way.
 */
#include "vuvuvu/animation/kfcurve/KFCurveTimeWarpTable.h"

#include "vuvuvu/base/containers/FbxSortedPointerMap.h"

namespace vuvuvu {
namespace {

// Node to number, the number held in the value pointer.
FbxSortedPointerMap& Table() {
    static FbxSortedPointerMap table;
    return table;
}

void* AsValue(int32_t number) {
    return reinterpret_cast<void*>(static_cast<intptr_t>(number));
}

int32_t AsNumber(const void* value) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
}

}  // namespace

bool KFCurveTimeWarpTable::Install(KFCurveChannelNode* node, int32_t number) {
    if (!node || number < 1) return false;
    if (FbxSortedPointerMap::Item* item = Table().FindItem(node)) {
        item->value = AsValue(number);
        return true;
    }
    return Table().Insert(node, AsValue(number));
}

void KFCurveTimeWarpTable::Clear() {
    Table().Clear();
}

int32_t KFCurveTimeWarpTable::Count() {
    return Table().Count();
}

KFCurveChannelNode* KFCurveTimeWarpTable::FindById(int32_t number) {
    if (number < 1) return nullptr;
    FbxSortedPointerMap& table = Table();
    // A walk over the pairs, because the map is ordered by node. Install does not stop two nodes
    // from sharing a number; the first in map order is then returned.
    for (int32_t i = 0; i < table.Count(); ++i) {
        const void* key = nullptr;
        void* value = table.ItemAt(i, &key);
        if (AsNumber(value) == number)
            return const_cast<KFCurveChannelNode*>(static_cast<const KFCurveChannelNode*>(key));
    }
    return nullptr;
}

bool KFCurveTimeWarpTable::FindId(const KFCurveChannelNode* node, int32_t& number) {
    int32_t index = -1;
    void* value = Table().Find(node, &index);
    // The index, not the value, tells a miss, and number is then left as it was.
    if (index < 0) return false;
    number = AsNumber(value);
    return true;
}

}  // namespace vuvuvu
