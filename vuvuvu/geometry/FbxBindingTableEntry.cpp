/*
 * Stores the kind texts of an entry's two sides and stamps or checks them through handles. A new
 * entry builds a handle for each side with create set, and each handle writes its own kind back
 * into the entry. Later a handle can answer whether the stored text still equals its kind.
 */
#include "vuvuvu/geometry/FbxBindingTableEntry.h"

namespace vuvuvu {

FbxBindingTableEntry::FbxBindingTableEntry() {
    FbxBindingEntryHandle sourceSide(this, FbxBindingSide::eSource, true);
    FbxBindingEntryHandle destinationSide(this, FbxBindingSide::eDestination, true);
}

void FbxBindingTableEntry::SetEntryType(const char* kind, FbxBindingSide side) {
    (side == FbxBindingSide::eSource ? mSourceKind : mDestinationKind) = kind;
}

// Both operands are members, so the pointer comes from the entry's own text and not from a
// temporary; setting that kind again may invalidate it.
const char* FbxBindingTableEntry::GetEntryType(FbxBindingSide side) const {
    return (side == FbxBindingSide::eSource ? mSourceKind : mDestinationKind).Text();
}

FbxBindingEntryHandle::FbxBindingEntryHandle(FbxBindingTableEntry* entry, FbxBindingSide side, bool create)
    : mEntry(entry), mSide(side) {
    // Virtual calls from a constructor reach this class's own kind, which is what
    // a fresh entry is stamped with.
    if (create) FbxBindingEntryHandle::Create();
}

bool FbxBindingEntryHandle::IsValid() const {
    if (!mEntry) return false;
    return FbxCharString(mEntry->GetEntryType(mSide)) == EntryType();
}

bool FbxBindingEntryHandle::Create() {
    if (!mEntry) return false;
    mEntry->SetEntryType(EntryType(), mSide);
    return true;
}

}  // namespace vuvuvu
