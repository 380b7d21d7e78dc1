#pragma once
// Names every live property table by a 32-bit key, so that a property handle is
// a key and an id in 8 bytes (a node holds 71 of them). A key is a slot of the
// registry and the slot's generation: when a table dies its slot's generation
// moves on, so a handle that outlived its table finds no table, even after the
// slot has been given to another one. A slot that has served 64 tables is retired,
// so a key never comes round again.
//
// Lookups take no lock and slots never move: the registry grows by pages that
// stay until the process ends. Freed slots wait in a list of the thread that
// freed them, so making and destroying tables on one thread mostly takes no lock
// either. That list is bounded: its surplus goes to a shared list in batches, as
// does all of it when the thread ends, and a thread with no free slot of its own
// takes a batch from there before a fresh slot.

#include <atomic>
#include <cstdint>

namespace vuvuvu {

class FbxPropertyTable;

namespace table_registry_detail {

constexpr int kIndexBits = 26;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr int kPageBits = 12;
constexpr uint32_t kPageSize = 1u << kPageBits;
constexpr uint32_t kPageCount = 1u << (kIndexBits - kPageBits);

struct Slot {
    std::atomic<FbxPropertyTable*> table{nullptr};
    std::atomic<uint32_t> key{0};
    uint32_t nextFree = 0;  // the next slot of a free list, 0 at its end
};

extern std::atomic<Slot*> gPages[kPageCount];

// How many slots were ever taken fresh (for tests: it grows only while more
// tables live at once than ever before, give or take the slots threads keep).
uint32_t FreshSlotsTaken();

}  // namespace table_registry_detail

class FbxPropertyTableRegistry {
public:
    // A fresh key for the table; throws std::bad_alloc when every slot is taken.
    static uint32_t Enter(FbxPropertyTable* table);
    // The key names no table from now on.
    static void Leave(uint32_t key);

    // The live table of the key; null for key 0 and for a table that is gone.
    // Always inline: a call costs as much as the look-up, which every use of a
    // property handle makes (the compiler would keep some calls otherwise).
    [[gnu::always_inline]] static FbxPropertyTable* Find(uint32_t key) {
        namespace detail = table_registry_detail;
        const uint32_t index = key & detail::kIndexMask;
        const detail::Slot& slot = detail::gPages[index >> detail::kPageBits].load(
            std::memory_order_acquire)[index & (detail::kPageSize - 1)];
        // Slot 0 is never handed out: it holds no table and answers key 0.
        return slot.key.load(std::memory_order_relaxed) == key ? slot.table.load(std::memory_order_relaxed)
                                                               : nullptr;
    }
};

// The key a table holds while it lives: entered on construction, left when the
// holder goes, which is after every other member of the table, so handles of the
// table still work while it takes its records apart.
class FbxPropertyTableKey {
public:
    explicit FbxPropertyTableKey(FbxPropertyTable* table) : mKey(FbxPropertyTableRegistry::Enter(table)) {}
    ~FbxPropertyTableKey() { FbxPropertyTableRegistry::Leave(mKey); }
    FbxPropertyTableKey(const FbxPropertyTableKey&) = delete;
    FbxPropertyTableKey& operator=(const FbxPropertyTableKey&) = delete;

    uint32_t Get() const { return mKey; }

private:
    uint32_t mKey;
};

}  // namespace vuvuvu
