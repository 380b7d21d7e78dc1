#pragma once
// What a document keeps of one take of a file: its name, description and local and
// reference time spans, filled by the readers from the file's takes and looked up
// by name when animation is sampled. A record exists only for an animation stack
// of the same name, and its document owns it.

#include <cstdint>

#include "vuvuvu/base/containers/FbxCharString.h"
#include "vuvuvu/base/text/FbxTextList.h"
#include "vuvuvu/base/time/FbxTimeValue.h"

namespace vuvuvu {

class FbxTakeRecord {
public:
    FbxTakeRecord() = default;
    FbxTakeRecord(const FbxTakeRecord& other) { Assign(other); }
    FbxTakeRecord& operator=(const FbxTakeRecord& other) {
        Assign(other);
        return *this;
    }
    virtual ~FbxTakeRecord() = default;

    // Everything, entries included; assigning a record to itself changes nothing.
    void Assign(const FbxTakeRecord& other);
    // Replaces the entries and the entry index by the other's.
    void CopyEntries(const FbxTakeRecord& other);

    FbxCharString name;
    FbxCharString importedName;  // the readers store the take's name here too
    FbxCharString description;   // the take's "Comments"
    int32_t selected = 1;
    FbxTimeSpan localTimeSpan;      // "LocalTime"
    FbxTimeSpan referenceTimeSpan;  // "ReferenceTime"
    // Copied with the record; nothing in the system reads them.
    int64_t spareWide = 0;
    int32_t spareWord = 1;
    FbxTextList entries;
    int32_t entryIndex = -1;
};

}  // namespace vuvuvu
