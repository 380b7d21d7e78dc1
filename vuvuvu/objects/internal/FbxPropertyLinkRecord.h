#pragma once
// The connection point of one property in one table, made the first time the
// property is connected through that table. The point's owner is the record, so
// whoever finds a point at the other end of a connection finds the property.

#include <cstdint>

#include "vuvuvu/base/memory/FbxRefCounted.h"
#include "vuvuvu/objects/FbxPropertyTable.h"
#include "vuvuvu/objects/internal/FbxLinkPoint.h"

namespace vuvuvu {

class FbxObject;

// The property it stands for comes first, so that the count fits beside it.
class FbxPropertyLinkRecord final : public FbxPropertyLink,
                                    public FbxLinkOwner,
                                    public FbxRefCounted<FbxPropertyLinkRecord> {
public:
    FbxPropertyLinkRecord(FbxPropertyTable* table, int32_t id);
    // As the constructor, built in the caller's room (a table's, for its root
    // property): the record then ends without freeing a block. The room must
    // outlive it.
    static FbxPropertyLinkRecord* CreateIn(void* room, FbxPropertyTable* table, int32_t id);
    // The point, the last member, goes first: it disconnects everything while the
    // record can still be asked which property it stands for.
    ~FbxPropertyLinkRecord() = default;
    FbxPropertyLinkRecord(const FbxPropertyLinkRecord&) = delete;
    FbxPropertyLinkRecord& operator=(const FbxPropertyLinkRecord&) = delete;

    // Count - 1; the last holder ends the record, and frees its block unless it
    // was built in a room.
    int32_t Release();

    FbxLinkPoint& Point() { return mPoint; }
    const FbxLinkPoint& Point() const { return mPoint; }

    // The record behind a top-level point of a property; null for an ownerless
    // point. Every owned point of the scene belongs to a record.
    static FbxPropertyLinkRecord* OfPoint(const FbxLinkPoint* point) {
        // Sub-points have no owner.
        return point ? static_cast<FbxPropertyLinkRecord*>(point->GetOwner()) : nullptr;
    }
    // The object whose root property the record stands for; null for a record
    // of any other property, and for null.
    static FbxObject* ObjectOf(const FbxPropertyLink* record);
    // The record behind what a table answers about a connection.
    static FbxPropertyLinkRecord* Of(FbxPropertyLink* link) {
        return static_cast<FbxPropertyLinkRecord*>(link);
    }
    static const FbxPropertyLinkRecord* Of(const FbxPropertyLink* link) {
        return static_cast<const FbxPropertyLinkRecord*>(link);
    }

private:
    bool mInRoom = false;
    // Last, so that it ends before the members it names the property by.
    FbxLinkPoint mPoint{this};
};

// The property's own connection point in the table, null while it has none: its
// lists are the unfiltered answers, for a caller that walks them (an object's
// teardown). Inline: the walk looks it up again at every step.
inline FbxLinkPoint* FbxOwnLinkPoint(const FbxPropertyTable& table, int32_t id) {
    const FbxPropertyTableEntry* entry = table.GetOwnEntry(id);
    return entry && entry->linkRecord ? &FbxPropertyLinkRecord::Of(entry->linkRecord)->Point() : nullptr;
}

}  // namespace vuvuvu
