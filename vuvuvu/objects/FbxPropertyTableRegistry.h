#pragma once
// Names every live property table by a key, so that a property handle is a key
// and an id in 16 bytes and a handle that outlived its table finds no table. A
// key is a slot of the registry and the slot's generation: when a table dies its
// slot's generation moves on, so an old key names nothing, even after the slot
// has been given to another table. Generations are 64 bits wide: a slot serves
// tables for as long as a process runs (2^64 of them, centuries at one a
// nanosecond), so the registry holds no more slots than tables were ever alive at
// once. A slot whose generation would come round is retired all the same, so a
// key never names a second table.
//
// Lookups take no lock and slots never move: the registry grows by pages that
// stay, and their slots serve table after table. Freed slots wait in a list of
// the thread that freed them, so making and destroying tables on one thread
// mostly takes no lock either. That list is bounded: its surplus goes to a shared
// list in batches, as does all of it when the thread ends, and a thread with no
// free slot of its own takes a batch from there before a fresh slot.

#include <atomic>
#include <cstdint>

namespace vuvuvu {

class FbxPropertyTable;

// 12 bytes, so that a handle holding one and an id is 16.
struct [[gnu::packed, gnu::aligned(4)]] FbxPropertyTableKey {
    uint64_t generation = 0;
    uint32_t slot = 0;  // 0 for no table

    friend bool operator==(const FbxPropertyTableKey& a, const FbxPropertyTableKey& b) {
        return a.generation == b.generation && a.slot == b.slot;
    }
};
static_assert(sizeof(FbxPropertyTableKey) == 12);

namespace table_registry_detail {

constexpr int kIndexBits = 26;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr int kPageBits = 12;
constexpr uint32_t kPageSize = 1u << kPageBits;
constexpr uint32_t kPageCount = 1u << (kIndexBits - kPageBits);

struct Slot {
    // The generation of the slot's table; while the slot is free, the one its next
    // table takes, which no key holds yet.
    std::atomic<uint64_t> generation{0};
    // The table while the slot is taken; while it is free, the next slot of its free
    // list (0 at the end). Sharing the word keeps a slot at 16 bytes, so a lookup
    // finds it by a shift.
    std::atomic<uintptr_t> content{0};
};

extern std::atomic<Slot*> gPages[kPageCount];

// How many slots were ever taken fresh (for tests: it grows only while more
// tables live at once than ever before, give or take the slots threads keep).
uint32_t FreshSlotsTaken();

}  // namespace table_registry_detail

class FbxPropertyTableRegistry {
public:
    // A fresh key for the table; throws std::bad_alloc when every slot holds a live
    // table.
    static FbxPropertyTableKey Enter(FbxPropertyTable* table);
    // The key names no table from now on.
    static void Leave(const FbxPropertyTableKey& key);

    // The live table of the key; null for the empty key and for a table that is gone.
    // Always inline: a call costs as much as the look-up, which every use of a
    // property handle makes (the compiler would keep some calls otherwise).
    [[gnu::always_inline]] static FbxPropertyTable* Find(const FbxPropertyTableKey& key) {
        namespace detail = table_registry_detail;
        const uint32_t index = key.slot;
        const detail::Slot& slot = detail::gPages[index >> detail::kPageBits].load(
            std::memory_order_acquire)[index & (detail::kPageSize - 1)];
        // Slot 0 is never handed out: its generation stays 0 and it holds no table,
        // so it answers the empty key.
        return slot.generation.load(std::memory_order_relaxed) == key.generation
                   ? reinterpret_cast<FbxPropertyTable*>(slot.content.load(std::memory_order_relaxed))
                   : nullptr;
    }
};

// The key a table holds while it lives: entered on construction, left when the
// holder goes, which is after every other member of the table, so handles of the
// table still work while it takes its records apart.
class FbxPropertyTableRegistration {
public:
    explicit FbxPropertyTableRegistration(FbxPropertyTable* table)
        : mKey(FbxPropertyTableRegistry::Enter(table)) {}
    ~FbxPropertyTableRegistration() { FbxPropertyTableRegistry::Leave(mKey); }
    FbxPropertyTableRegistration(const FbxPropertyTableRegistration&) = delete;
    FbxPropertyTableRegistration& operator=(const FbxPropertyTableRegistration&) = delete;

    const FbxPropertyTableKey& Get() const { return mKey; }

private:
    FbxPropertyTableKey mKey;
};

}  // namespace vuvuvu
