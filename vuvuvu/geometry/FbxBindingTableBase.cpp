/*
 * Keeps the entries in one raw block with a separate count and capacity: slots below the count
 * hold constructed entries, the rest is bare memory. Growth, copying and destruction therefore
 * build and destroy entries by hand and keep the count in step. Lookup walks the array in order,
 * and growth moves the entries, which ends the life of pointers handed out before.
 */
#include "vuvuvu/geometry/FbxBindingTableBase.h"

#include <cstring>
#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

constinit FbxClassHandle FbxBindingTableBase::ClassId;

namespace {

// Never made by class: it only carries the entries of tables and operators.

}  // namespace

FbxBindingTableBase::~FbxBindingTableBase() {
    ReleaseEntries();
}

void FbxBindingTableBase::ReleaseEntries() {
    FbxBindingTableEntry* entries = mEntries.get();
    for (uint64_t i = 0; i < mCount; ++i) entries[i].~FbxBindingTableEntry();
    mEntries.reset();
    mCapacity = 0;
    mCount = 0;
}

void FbxBindingTableBase::ReserveEntries(uint64_t capacity) {
    if (mCapacity >= capacity) return;
    const uint64_t bytes = FbxCheckedSize(capacity, sizeof(FbxBindingTableEntry));
    FbxOwnedBlock<FbxBindingTableEntry> block(static_cast<FbxBindingTableEntry*>(FbxAllocBytes(bytes)));
    FbxBindingTableEntry* old = mEntries.get();
    // Each entry is moved and its old shell destroyed at once, so the old block holds only bare
    // memory when the assignment below replaces it.
    for (uint64_t i = 0; i < mCount; ++i) {
        new (&block.get()[i]) FbxBindingTableEntry(std::move(old[i]));
        old[i].~FbxBindingTableEntry();
    }
    mEntries = std::move(block);
    mCapacity = capacity;
}

FbxBindingTableEntry* FbxBindingTableBase::AppendEntry() {
    FbxBindingTableEntry entry;
    if (mCount + 1 > mCapacity) {
        // Grows by half, but by at least one slot, since half of 0 or 1 adds nothing: repeated
        // appends take the capacity through 0, 1, 2, 3, 4, 6, 9.
        const uint64_t grown = mCapacity + mCapacity / 2;
        ReserveEntries(grown > mCount + 1 ? grown : mCount + 1);
    }
    FbxBindingTableEntry* slot = new (&mEntries.get()[mCount]) FbxBindingTableEntry(entry);
    ++mCount;
    return slot;
}

FbxBindingTableEntry* FbxBindingTableBase::EntryAt(uint64_t index) const {
    return index < mCount ? &mEntries.get()[index] : nullptr;
}

FbxBindingTableEntry* FbxBindingTableBase::FindEntryByName(const char* destination) const {
    if (!destination) return nullptr;
    for (uint64_t i = 0; i < mCount; ++i) {
        FbxBindingTableEntry& entry = mEntries.get()[i];
        if (std::strcmp(entry.GetDestination().Text(), destination) == 0) return &entry;
    }
    return nullptr;
}

FbxObject& FbxBindingTableBase::CopyFrom(const FbxObject& other) {
    if (&other == this || !SameClassAs(other)) return *this;
    FbxObject::CopyFrom(other);
    const auto& source = static_cast<const FbxBindingTableBase&>(other);
    ReleaseEntries();
    ReserveEntries(source.mCapacity);
    for (uint64_t i = 0; i < source.mCount; ++i) {
        FbxBindingTableEntry* copy = new (&mEntries.get()[i]) FbxBindingTableEntry(source.mEntries.get()[i]);
        copy->SetUserData(nullptr);
        // Raised entry by entry, so that if a copy throws, teardown destroys just the entries
        // already built.
        mCount = i + 1;
    }
    return *this;
}

}  // namespace vuvuvu
