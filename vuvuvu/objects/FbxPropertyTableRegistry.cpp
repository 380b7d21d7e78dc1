#include "vuvuvu/objects/FbxPropertyTableRegistry.h"

#include <mutex>
#include <new>

namespace vuvuvu {

namespace table_registry_detail {

namespace {

// The first page is there from the start, so that slot 0 answers key 0 without
// a test in every lookup.
Slot gFirstPage[kPageSize];

}  // namespace

constinit std::atomic<Slot*> gPages[kPageCount] = {gFirstPage};

namespace {

constexpr uint32_t kGenerationStep = 1u << kIndexBits;

// Slots never handed out yet begin here; slot 0 stays empty.
std::atomic<uint32_t> gNextFresh{1};

// Slots freed by threads that have ended.
std::mutex gOrphanLock;
uint32_t gOrphanHead = 0;

Slot& SlotAt(uint32_t index) {
    return gPages[index >> kPageBits].load(std::memory_order_acquire)[index & (kPageSize - 1)];
}

// The page of a fresh slot; two threads reaching a new page together keep one.
void EnsurePage(uint32_t index) {
    std::atomic<Slot*>& page = gPages[index >> kPageBits];
    if (page.load(std::memory_order_acquire)) return;
    Slot* made = new Slot[kPageSize];
    Slot* expected = nullptr;
    if (!page.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) delete[] made;
}

// This thread's free slots, linked through the slots. Trivially destructible, so
// a table destroyed during the thread's exit still finds it.
thread_local uint32_t tFreeHead = 0;

// Hands the thread's free slots to the shared list when the thread ends.
struct FreeSlotHandover {
    bool armed = false;
    ~FreeSlotHandover() {
        if (tFreeHead == 0) return;
        uint32_t tail = tFreeHead;
        while (SlotAt(tail).nextFree != 0) tail = SlotAt(tail).nextFree;
        const std::lock_guard<std::mutex> lock(gOrphanLock);
        SlotAt(tail).nextFree = gOrphanHead;
        gOrphanHead = tFreeHead;
        tFreeHead = 0;
    }
};
thread_local FreeSlotHandover tHandover;

uint32_t TakeSlot() {
    if (tFreeHead != 0) {
        const uint32_t index = tFreeHead;
        tFreeHead = SlotAt(index).nextFree;
        return index;
    }
    uint32_t fresh = gNextFresh.load(std::memory_order_relaxed);
    while (fresh <= kIndexMask) {
        if (gNextFresh.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed)) {
            EnsurePage(fresh);
            SlotAt(fresh).key.store(fresh, std::memory_order_relaxed);
            return fresh;
        }
    }
    const std::lock_guard<std::mutex> lock(gOrphanLock);
    if (gOrphanHead == 0) throw std::bad_alloc();
    const uint32_t index = gOrphanHead;
    gOrphanHead = SlotAt(index).nextFree;
    return index;
}

}  // namespace

}  // namespace table_registry_detail

uint32_t FbxPropertyTableRegistry::Enter(FbxPropertyTable* table) {
    namespace detail = table_registry_detail;
    const uint32_t index = detail::TakeSlot();
    detail::Slot& slot = detail::SlotAt(index);
    slot.nextFree = 0;
    slot.table.store(table, std::memory_order_relaxed);
    return slot.key.load(std::memory_order_relaxed);
}

void FbxPropertyTableRegistry::Leave(uint32_t key) {
    namespace detail = table_registry_detail;
    const uint32_t index = key & detail::kIndexMask;
    if (index == 0) return;
    detail::Slot& slot = detail::SlotAt(index);
    slot.table.store(nullptr, std::memory_order_relaxed);
    const uint32_t next = key + detail::kGenerationStep;
    slot.key.store(next, std::memory_order_relaxed);
    // A slot whose generations have run out is never given again, so no old key of
    // it can name a new table.
    if ((next >> detail::kIndexBits) == 0) return;
    detail::tHandover.armed = true;
    slot.nextFree = detail::tFreeHead;
    detail::tFreeHead = index;
}

}  // namespace vuvuvu
