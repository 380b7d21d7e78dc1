/*
 * Moves control points out of blend shape targets that will go with an old geometry and into the
 * matching targets of its copy, by swapping arrays. SetAside parks the points in mEntries along
 * with each target's position; HandTo looks up the same position in the copy and swaps them in. If
 * one position does not fit, HandTo restores the old targets and copies instead. GiveBack undoes
 * either stage, so the old targets stay without their points from SetAside until it runs.
 */
#include "vuvuvu/geomconv/internal/FbxTargetPointHandover.h"

#include <algorithm>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geomconv/internal/FbxAttributePass.h"
#include "vuvuvu/geometry/FbxBlendShape.h"
#include "vuvuvu/geometry/FbxBlendShapeChannel.h"
#include "vuvuvu/geometry/FbxDeformer.h"
#include "vuvuvu/geometry/FbxGeometry.h"
#include "vuvuvu/geometry/FbxShape.h"
#include "vuvuvu/objects/FbxObjectFilter.h"
#include "vuvuvu/objects/FbxObjectManager.h"

namespace vuvuvu {
namespace {

// The three positions recorded on the old geometry are looked up again in the copy. Null means
// that the copy has no such deformer, channel or target.
FbxShape* TargetAt(const FbxGeometry& geometry, int32_t blendShape, int32_t channel, int32_t target) {
    if (blendShape >= geometry.DeformerCountOfType(FbxDeformer::eBlendShape)) return nullptr;
    const auto* shapes =
        static_cast<const FbxBlendShape*>(geometry.DeformerOfType(blendShape, FbxDeformer::eBlendShape));
    const FbxBlendShapeChannel* held = shapes ? shapes->ChannelAt(channel) : nullptr;
    return held && target < held->TargetShapeCount() ? held->TargetShapeAt(target) : nullptr;
}

// Whether replacing the geometry leaves the target to be destroyed by the pass:
// the channel is its only channel, and it has no sources.
bool GoesWithChannel(const FbxShape& shape, const FbxOrphanOutlook& outlook) {
    if (shape.GetSourceObjectCount() != 0) return false;
    const FbxFilterHandle channels = FbxObjectFilter::ForClass(FbxBlendShapeChannel::ClassId);
    if (shape.RootProperty().CountDestinationsMatching(channels) != 1) return false;
    // Asks about the shape with one destination fewer, as if its channel were already gone: a
    // shape with 3 destinations is judged as left with 2.
    return outlook.GoesWhenLeftWith(shape, shape.GetDestinationObjectCount() - 1);
}

}  // namespace

void FbxTargetPointHandover::SetAside(FbxGeometry& old, const FbxOrphanOutlook& outlook) {
    GiveBack();
    // GiveBack has just emptied mEntries, so after this return HandTo has nothing to move.
    if (!old.GetManager() || old.GetManager()->GetBulkDestroyMode()) return;
    struct Going {
        FbxShape* shape;
        int32_t blendShape;
        int32_t channel;
        int32_t target;
    };
    FbxDynArray<Going> going;
    FbxDynArray<FbxShape*> sorted;
    const int32_t blendShapeCount = old.DeformerCountOfType(FbxDeformer::eBlendShape);
    for (int32_t b = 0; b < blendShapeCount; ++b) {
        const auto* blendShape =
            static_cast<const FbxBlendShape*>(old.DeformerOfType(b, FbxDeformer::eBlendShape));
        const int32_t channelCount = blendShape ? blendShape->ChannelCount() : 0;
        for (int32_t c = 0; c < channelCount; ++c) {
            const FbxBlendShapeChannel* channel = blendShape->ChannelAt(c);
            const int32_t targetCount = channel ? channel->TargetShapeCount() : 0;
            for (int32_t t = 0; t < targetCount; ++t) {
                FbxShape* shape = channel->TargetShapeAt(t);
                // A target skipped here gets no entry and keeps its points throughout.
                if (!shape || !GoesWithChannel(*shape, outlook)) continue;
                going.Append(Going{shape, b, c, t});
                sorted.Append(shape);
            }
        }
    }
    // A target that serves twice would leave its second copy without points.
    std::sort(sorted.begin(), sorted.end());
    // No points have been swapped yet, so returning here leaves every old target as it was.
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return;

    for (const Going& each : going) {
        FbxOwned<Entry> entry = FbxMakeOwned<Entry>();
        entry->old = each.shape;
        entry->blendShape = each.blendShape;
        entry->channel = each.channel;
        entry->target = each.target;
        // The list owns the entry before any points leave the shape, so a failed append cannot
        // lose them. The move empties the local pointer, hence the access through mEntries below.
        mEntries.Append(std::move(entry));
        each.shape->SwapControlPoints(mEntries[mEntries.Count() - 1]->points);
    }
}

void FbxTargetPointHandover::HandTo(FbxGeometry& copy) {
    bool matches = true;
    for (int32_t i = 0; matches && i < mEntries.Count(); ++i) {
        const Entry& entry = *mEntries[i];
        const FbxShape* target = TargetAt(copy, entry.blendShape, entry.channel, entry.target);
        // All entries are checked before any points move. A target that is the old shape itself,
        // or that already has points, rules out the swap for the whole set.
        matches = target && target != entry.old && target->ControlPointCount() == 0;
    }
    if (!matches) {
        // Everything goes back before the first copy, which may be refused memory:
        // the old targets then have their points, and nothing is given back twice.
        struct Pair {
            FbxShape* target;
            const FbxShape* old;
        };
        FbxDynArray<Pair> pairs;
        // GiveBack clears the entries, so the pairs are gathered first, with room for one per
        // entry.
        pairs.Reserve(mEntries.Count());
        for (const Entry* entry : mEntries) {
            FbxShape* target = TargetAt(copy, entry->blendShape, entry->channel, entry->target);
            if (target && target != entry->old) pairs.AppendWithinCapacity({target, entry->old});
        }
        GiveBack();
        for (const Pair& pair : pairs) {
            // The count is read after GiveBack, which may just have emptied this target if an
            // earlier HandTo had filled it.
            if (pair.target->ControlPointCount() == 0) pair.target->AssignControlPoints(*pair.old);
        }
        return;
    }
    for (Entry* entry : mEntries) {
        FbxShape* target = TargetAt(copy, entry->blendShape, entry->channel, entry->target);
        target->SwapControlPoints(entry->points);
        // Remembering the holder lets GiveBack fetch the points from the copy later.
        entry->holder = target;
    }
}

// Both the old shape and any holder are dereferenced here, so they must still exist. A second call
// finds no entries and does nothing.
void FbxTargetPointHandover::GiveBack() {
    for (Entry* entry : mEntries) {
        // The holder comes first: after a handover entry->points is empty and the holder has, say,
        // 500 points. This swap brings the 500 back to the entry, and the next one returns them to
        // the old shape.
        if (entry->holder) entry->holder->SwapControlPoints(entry->points);
        entry->holder = nullptr;
        entry->old->SwapControlPoints(entry->points);
    }
    mEntries.Clear();
}

}  // namespace vuvuvu
