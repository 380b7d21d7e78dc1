/*
 * Copies take records field by field, with the entry list and its index handled by a separate step
 * that can also be used alone.
 */
#include "vuvuvu/scenegraph/FbxTakeRecord.h"

namespace vuvuvu {

void FbxTakeRecord::Assign(const FbxTakeRecord& other) {
    if (&other == this) return;
    name = other.name;
    importedName = other.importedName;
    description = other.description;
    selected = other.selected;
    localTimeSpan = other.localTimeSpan;
    referenceTimeSpan = other.referenceTimeSpan;
    spareWide = other.spareWide;
    spareWord = other.spareWord;
    CopyEntries(other);
}

void FbxTakeRecord::CopyEntries(const FbxTakeRecord& other) {
    // Repeated here because callers can reach this step without going through Assign.
    if (&other == this) return;
    entries.Assign(other.entries);
    entryIndex = other.entryIndex;
}

}  // namespace vuvuvu
