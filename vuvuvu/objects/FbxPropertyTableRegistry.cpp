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

// A thread keeps at most two batches of freed slots; past that one batch goes to
// the shared list, so slots freed on one thread and taken on another come round
// again instead of each new table taking a fresh slot.
constexpr uint32_t kBatchSlots = 2048;
constexpr uint32_t kThreadKeep = 2 * kBatchSlots;

// Slots handed over by threads: whole batches, and what ended threads kept.
std::mutex gSharedLock;
uint32_t gSharedHead = 0;  // under the lock
// How many slots the shared list holds: read without the lock, so a thread with
// no slots of its own takes the lock only when there is something to take.
std::atomic<uint32_t> gSharedCount{0};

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

// This thread's free slots, linked through the slots, and their number. Trivially
// destructible, so a table destroyed during the thread's exit still finds them.
thread_local uint32_t tFreeHead = 0;
thread_local uint32_t tFreeCount = 0;

// Puts the chain head..tail of count slots in front of the shared list.
void HandOver(uint32_t head, uint32_t tail, uint32_t count) {
    const std::lock_guard<std::mutex> lock(gSharedLock);
    SlotAt(tail).nextFree = gSharedHead;
    gSharedHead = head;
    gSharedCount.store(gSharedCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

// Moves the first batch of the thread's list to the shared list. Out of line: one
// table in thousands ends with it, and inlined it would make every other end
// save registers for it.
[[gnu::noinline]] void HandOverBatch() {
    const uint32_t head = tFreeHead;
    uint32_t tail = head;
    for (uint32_t i = 1; i < kBatchSlots; ++i) tail = SlotAt(tail).nextFree;
    tFreeHead = SlotAt(tail).nextFree;
    tFreeCount -= kBatchSlots;
    HandOver(head, tail, kBatchSlots);
}

// Takes up to a batch of the shared list as the thread's list; false when the
// shared list is empty.
bool TakeBatch() {
    if (gSharedCount.load(std::memory_order_relaxed) == 0) return false;
    const std::lock_guard<std::mutex> lock(gSharedLock);
    if (gSharedHead == 0) return false;
    const uint32_t head = gSharedHead;
    uint32_t tail = head;
    uint32_t count = 1;
    for (; count < kBatchSlots && SlotAt(tail).nextFree != 0; ++count) tail = SlotAt(tail).nextFree;
    gSharedHead = SlotAt(tail).nextFree;
    gSharedCount.store(gSharedCount.load(std::memory_order_relaxed) - count, std::memory_order_relaxed);
    SlotAt(tail).nextFree = 0;
    tFreeHead = head;
    tFreeCount = count;
    return true;
}

// Hands the thread's free slots to the shared list when the thread ends.
struct FreeSlotHandover {
    bool armed = false;
    ~FreeSlotHandover() {
        if (tFreeHead == 0) return;
        uint32_t tail = tFreeHead;
        while (SlotAt(tail).nextFree != 0) tail = SlotAt(tail).nextFree;
        HandOver(tFreeHead, tail, tFreeCount);
        tFreeHead = 0;
        tFreeCount = 0;
    }
};
thread_local FreeSlotHandover tHandover;
// Whether this thread has touched tHandover: a plain flag, so that the common end
// of a table reads no guard of the handover's construction.
thread_local bool tHandoverArmed = false;

uint32_t PopOwnSlot() {
    const uint32_t index = tFreeHead;
    tFreeHead = SlotAt(index).nextFree;
    --tFreeCount;
    return index;
}

uint32_t TakeSlot() {
    if (TakeBatch()) return PopOwnSlot();
    uint32_t fresh = gNextFresh.load(std::memory_order_relaxed);
    while (fresh <= kIndexMask) {
        if (gNextFresh.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed)) {
            EnsurePage(fresh);
            SlotAt(fresh).key.store(fresh, std::memory_order_relaxed);
            return fresh;
        }
    }
    // Another thread may have handed slots over since the first look.
    if (!TakeBatch()) throw std::bad_alloc();
    return PopOwnSlot();
}

// The key of a slot given to the table.
uint32_t Occupy(uint32_t index, FbxPropertyTable* table) {
    Slot& slot = SlotAt(index);
    slot.nextFree = 0;
    slot.table.store(table, std::memory_order_relaxed);
    return slot.key.load(std::memory_order_relaxed);
}

// Enter without a free slot of the thread's own. Out of line, as is the rest of
// Leave: the common paths then save no registers for them.
[[gnu::noinline]] uint32_t EnterWithoutOwnSlot(FbxPropertyTable* table) {
    return Occupy(TakeSlot(), table);
}

// Leave's rare part: the thread's first freed slot arms its handover, and a list
// past the thread's keep hands a batch over.
[[gnu::noinline]] void ArmAndHandOver() {
    if (!tHandoverArmed) {
        tHandover.armed = true;
        tHandoverArmed = true;
    }
    if (tFreeCount > kThreadKeep) HandOverBatch();
}

}  // namespace

uint32_t FreshSlotsTaken() {
    return gNextFresh.load(std::memory_order_relaxed) - 1;
}

}  // namespace table_registry_detail

uint32_t FbxPropertyTableRegistry::Enter(FbxPropertyTable* table) {
    namespace detail = table_registry_detail;
    if (detail::tFreeHead == 0) return detail::EnterWithoutOwnSlot(table);
    return detail::Occupy(detail::PopOwnSlot(), table);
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
    slot.nextFree = detail::tFreeHead;
    detail::tFreeHead = index;
    if (++detail::tFreeCount > detail::kThreadKeep || !detail::tHandoverArmed) detail::ArmAndHandOver();
}

}  // namespace vuvuvu
