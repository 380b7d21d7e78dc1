#pragma once
// The entry array shared by binding tables and binding operators. Entries are
// only appended; a pointer to one stays valid until the array grows again or the
// table is destroyed.

#include <cstdint>

#include "vuvuvu/base/memory/FbxOwned.h"
#include "vuvuvu/geometry/FbxBindingTableEntry.h"
#include "vuvuvu/objects/FbxObject.h"

namespace vuvuvu {

class FbxBindingTableBase : public FbxObject {
public:
    static FbxClassHandle ClassId;

    FbxBindingTableBase(FbxObjectManager* manager, const char* name) : FbxObject(manager, name) {}
    ~FbxBindingTableBase() override;

    FbxClassHandle GetClassHandle() const override { return ClassId; }
    // Replaces the entries by copies of the other table's (user data cleared);
    // nothing unless the other is a different object of the same class.
    FbxObject& CopyFrom(const FbxObject& other) override;

    // A fresh entry at the end; the array grows by half its capacity at least.
    FbxBindingTableEntry* AppendEntry();
    uint64_t EntryCount() const { return mCount; }
    // Null outside the entries.
    FbxBindingTableEntry* EntryAt(uint64_t index) const;
    // The first entry whose destination equals the text byte for byte, or null.
    FbxBindingTableEntry* FindEntryByName(const char* destination) const;
    // Makes room for capacity entries; never shrinks. Throws std::bad_alloc when
    // the block cannot be had or its size overflows.
    void ReserveEntries(uint64_t capacity);

private:
    // The read-outs of the arrays' room (internal/FbxStorageRoomReads.h).
    friend class FbxStorageRoomReads;

    void ReleaseEntries();

    FbxOwnedBlock<FbxBindingTableEntry> mEntries;
    uint64_t mCapacity = 0;
    uint64_t mCount = 0;
};

}  // namespace vuvuvu
