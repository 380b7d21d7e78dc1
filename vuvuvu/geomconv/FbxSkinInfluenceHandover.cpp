/*
 * Lends the influence arrays of an old geometry's clusters to a copy of that geometry by swapping
 * them, not duplicating them. SetAside swaps the arrays into entries, HandTo swaps them on into
 * the copy's clusters at the same skin and cluster positions, and GiveBack undoes whichever swaps
 * were made. All three work on one entry list and the remembered old geometry, so HandTo has an
 * effect only after a SetAside that listed something.
 */
#include "vuvuvu/geomconv/internal/FbxSkinInfluenceHandover.h"

#include <algorithm>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxCluster.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxSkin.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

FbxSkin* SkinAt(const FbxGeometry& geometry, int32_t index) {
    FbxDeformer* deformer = geometry.DeformerAt(index);
    return deformer && deformer->IsA(FbxSkin::ClassId) ? static_cast<FbxSkin*>(deformer) : nullptr;
}

}  // namespace

void FbxSkinInfluenceHandover::SetAside(FbxGeometry& old) {
    // Entries still held from an earlier call go back to their clusters before the list is filled
    // for this geometry.
    GiveBack();
    mOld = &old;
    if (!old.GetManager() || old.GetManager()->GetBulkDestroyMode()) return;
    // Every cluster that goes with the old geometry, at its skin and cluster position.
    struct Going {
        FbxCluster* cluster;
        int32_t deformer;
        int32_t index;
    };
    FbxDynArray<Going> going;
    FbxDynArray<FbxCluster*> sorted;
    const int32_t deformerCount = old.DeformerCount();
    for (int32_t d = 0; d < deformerCount; ++d) {
        FbxSkin* skin = SkinAt(old, d);
        if (!skin || !FbxObject::CanDestroySourceWith(&old, skin, false)) continue;
        const int32_t clusterCount = skin->ClusterCount();
        for (int32_t c = 0; c < clusterCount; ++c) {
            FbxCluster* cluster = skin->ClusterAt(c);
            if (!cluster || !FbxObject::CanDestroySourceWith(skin, cluster, false)) continue;
            going.Append(Going{cluster, d, c});
            sorted.Append(cluster);
        }
    }
    // A cluster that serves twice would leave its second copy empty.
    std::sort(sorted.begin(), sorted.end());
    // Nothing has been swapped yet, so leaving here keeps the old geometry whole and makes HandTo
    // return at once.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;

    for (const Going& each : going) {
        FbxOwned<Entry> entry = FbxMakeOwned<Entry>();
        entry->old = each.cluster;
        entry->deformer = each.deformer;
        entry->cluster = each.index;
        mEntries.Append(std::move(entry));
        Entry* listed = mEntries[mEntries.Count() - 1];
        each.cluster->SwapInfluences(listed->indices, listed->weights);
    }
}

void FbxSkinInfluenceHandover::HandTo(FbxGeometry& copy) {
    if (mEntries.IsEmpty() || !mOld) return;
    // All positions are checked before the first swap, so the copy is never left with part of the
    // influences.
    bool matches = copy.DeformerCount() == mOld->DeformerCount();
    for (int32_t i = 0; matches && i < mEntries.Count(); ++i) {
        const Entry& entry = *mEntries[i];
        const FbxSkin* oldSkin = SkinAt(*mOld, entry.deformer);
        const FbxSkin* newSkin = SkinAt(copy, entry.deformer);
        matches = oldSkin && newSkin && oldSkin->ClusterCount() == newSkin->ClusterCount() &&
                  newSkin->ClusterAt(entry.cluster) != nullptr;
    }
    if (!matches) {
        // The old clusters must have their influences back before the deformers are copied from
        // them.
        GiveBack();
        copy.CopyDeformersFrom(*mOld);
        return;
    }
    for (Entry* entry : mEntries) {
        FbxCluster* cluster = SkinAt(copy, entry->deformer)->ClusterAt(entry->cluster);
        cluster->SwapInfluences(entry->indices, entry->weights);
        entry->holder = cluster;
    }
}

void FbxSkinInfluenceHandover::GiveBack() {
    for (Entry* entry : mEntries) {
        // The order matters: the arrays come from the copy's cluster into the entry first, and
        // only then from the entry into the old cluster.
        if (entry->holder) entry->holder->SwapInfluences(entry->indices, entry->weights);
        entry->holder = nullptr;
        entry->old->SwapInfluences(entry->indices, entry->weights);
    }
    mEntries.Clear();
}

}  // namespace vuvuvu
