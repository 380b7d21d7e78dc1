/*
 * Ties a record's end to the way it was made, and leads from a record to its object. CreateIn
 * marks what it builds, and Release reads that mark once the last holder has gone.
 */
#include "vuvuvu/objects/internal/FbxPropertyLinkRecord.h"

#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/FbxPropertyTable.h"

namespace vuvuvu {

FbxPropertyLinkRecord::FbxPropertyLinkRecord(FbxPropertyTable* table, int32_t id)
    : FbxPropertyLink(table, id) {}

FbxPropertyLinkRecord* FbxPropertyLinkRecord::CreateIn(void* room, FbxPropertyTable* table, int32_t id) {
    auto* record = new (room) FbxPropertyLinkRecord(table, id);
    record->mInRoom = true;
    return record;
}

int32_t FbxPropertyLinkRecord::Release() {
    const int32_t left = DropHolder();
    if (!IsGone(left)) return left;
    // The room came from the caller, so the record is destroyed in place and its memory left
    // alone.
    if (mInRoom) {
        this->~FbxPropertyLinkRecord();
    } else {
        FbxDelete(this);
    }
    return left;
}

FbxObject* FbxPropertyLinkRecord::ObjectOf(const FbxPropertyLink* record) {
    if (!record || record->Id() != 0) return nullptr;
    return record->Table()->GetOwner();
}

}  // namespace vuvuvu
