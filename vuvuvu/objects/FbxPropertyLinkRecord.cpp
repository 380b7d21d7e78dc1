#include "vuvuvu/objects/FbxPropertyLinkRecord.h"

#include "vuvuvu/base/FbxMemory.h"

namespace vuvuvu {

FbxPropertyLinkRecord::FbxPropertyLinkRecord(FbxPropertyTable* table, int32_t id) : mTable(table), mId(id) {}

FbxPropertyLinkRecord::~FbxPropertyLinkRecord() {
    mPoint.DisconnectAllSources();
    mPoint.DisconnectAllDestinations();
}

FbxPropertyLinkRecord* FbxPropertyLinkRecord::OfPoint(const FbxLinkPoint* point) {
    // Every top-level point of a property table is owned by a record; sub-points
    // have no owner.
    return point ? static_cast<FbxPropertyLinkRecord*>(point->GetOwner()) : nullptr;
}

}  // namespace vuvuvu
