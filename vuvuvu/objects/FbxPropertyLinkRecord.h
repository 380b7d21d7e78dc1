#pragma once
// The connection point of one property in one table, made the first time the
// property is connected through that table. The point's owner is the record, so
// whoever finds a point at the other end of a connection finds the property.

#include <cstdint>

#include "vuvuvu/base/FbxRefCounted.h"
#include "vuvuvu/objects/FbxLinkPoint.h"

namespace vuvuvu {

class FbxPropertyTable;

class FbxPropertyLinkRecord final : public FbxLinkOwner, public FbxRefCounted<FbxPropertyLinkRecord> {
public:
    FbxPropertyLinkRecord(FbxPropertyTable* table, int32_t id);
    // Disconnects everything while the record can still be asked which property
    // it stands for.
    ~FbxPropertyLinkRecord();
    FbxPropertyLinkRecord(const FbxPropertyLinkRecord&) = delete;
    FbxPropertyLinkRecord& operator=(const FbxPropertyLinkRecord&) = delete;

    FbxLinkPoint& Point() { return mPoint; }
    const FbxLinkPoint& Point() const { return mPoint; }
    FbxPropertyTable* Table() const { return mTable; }
    int32_t Id() const { return mId; }

    // The record behind a top-level point of a property; null for an ownerless
    // point. Every owned point of the scene belongs to a record.
    static FbxPropertyLinkRecord* OfPoint(const FbxLinkPoint* point);

private:
    FbxPropertyTable* mTable;  // the table holding the record
    int32_t mId;
    FbxLinkPoint mPoint{this};
};

}  // namespace vuvuvu
