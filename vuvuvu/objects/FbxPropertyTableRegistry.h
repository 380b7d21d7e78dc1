#pragma once
// Names every live property table by a key, so that a property handle is a key
// and an id in 16 bytes and a handle that outlived its table finds no table. A
// key is a slot of the registry and the slot's generation: when a table dies its
// slot's generation moves on, so an old key names nothing, even after the slot
// has been given to another table. Generations are 64 bits wide: a slot serves
// tables for as long as a process runs (2^64 of them, centuries at one a
// nanosecond), so the registry holds no more slots than the most tables ever alive
// at once, and the free slots each thread keeps for its next tables (at most 4,096
// a thread, handed on when it ends). A slot whose generation would come round is
// retired all the same, so a key never names a second table.
//
// Lookups take no lock and slots never move; a table is entered and left by its
// own construction and destruction, which mostly take no lock either
// (internal/FbxPropertyTableSlots.h keeps the slots).

#include <atomic>
#include <cstdint>

namespace vuvuvu {

class FbxPropertyRef;
class FbxPropertyTable;
class FbxPropertyTableSlots;

// 12 bytes, so that a handle holding one and an id is 16.
struct [[gnu::packed, gnu::aligned(4)]] FbxPropertyTableKey {
    uint64_t generation = 0;
    uint32_t slot = 0;  // 0 for no table

    friend bool operator==(const FbxPropertyTableKey& a, const FbxPropertyTableKey& b) {
        return a.generation == b.generation && a.slot == b.slot;
    }
};
static_assert(sizeof(FbxPropertyTableKey) == 12);

// Handles look their tables up here; nothing else does.
class FbxPropertyTableRegistry {
    friend class FbxPropertyRef;
    friend class FbxPropertyTableSlots;

    // The live table of the key; null for the empty key and for a table that is gone.
    // The key is one the registry made (a handle holds only those): its slot is on a
    // page that is there, so the look-up trusts it. Always inline: a call costs as
    // much as the look-up, which every use of a property handle makes (the compiler
    // would keep some calls otherwise).
    [[gnu::always_inline]] static FbxPropertyTable* Find(const FbxPropertyTableKey& key) {
        const uint32_t index = key.slot;
        const Slot& slot =
            sPages[index >> kPageBits].load(std::memory_order_acquire)[index & (kPageSize - 1)];
        // Slot 0 is never handed out: its generation stays 0 and it holds no table,
        // so it answers the empty key.
        return slot.generation.load(std::memory_order_relaxed) == key.generation
                   ? reinterpret_cast<FbxPropertyTable*>(slot.content.load(std::memory_order_relaxed))
                   : nullptr;
    }

    static constexpr int kIndexBits = 26;
    static constexpr int kPageBits = 12;
    static constexpr uint32_t kPageSize = 1u << kPageBits;
    static constexpr uint32_t kPageCount = 1u << (kIndexBits - kPageBits);

    // What a look-up reads of a slot: the generation of its table and, while a table
    // holds the slot, the table. A free slot's generation is the one its next table
    // takes, which no key holds yet, so its other word is never read as a table.
    // 16 bytes, so that a look-up finds a slot by a shift.
    struct Slot {
        std::atomic<uint64_t> generation{0};
        std::atomic<uintptr_t> content{0};
    };

    static std::atomic<Slot*> sPages[kPageCount];
};

// The key a table holds while it lives: entered on construction (std::bad_alloc
// when every slot holds a live table), left when the holder goes, which is after
// every other member of the table, so handles of the table still work while it
// takes its records apart. Only a table makes one: a key entered or left by anyone
// else would name a table that is not there.
class FbxPropertyTableRegistration {
public:
    ~FbxPropertyTableRegistration();
    FbxPropertyTableRegistration(const FbxPropertyTableRegistration&) = delete;
    FbxPropertyTableRegistration& operator=(const FbxPropertyTableRegistration&) = delete;

    const FbxPropertyTableKey& Get() const { return mKey; }

private:
    friend class FbxPropertyTable;
    explicit FbxPropertyTableRegistration(FbxPropertyTable* table);

    FbxPropertyTableKey mKey;
};

}  // namespace vuvuvu
