#include "vuvuvu/objects/FbxPropertyTableRegistry.h"

#include <memory>
#include <mutex>
#include <type_traits>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/objects/internal/FbxPropertyTableSlots.h"

namespace vuvuvu {

namespace detail {

namespace {

using Slot = FbxPropertyTableSlots::Slot;
constexpr uint32_t kPageSize = FbxPropertyTableSlots::kPageSize;
constexpr uint32_t kBatchSlots = FbxPropertyTableSlots::kBatchSlots;
constexpr uint32_t kThreadKeep = FbxPropertyTableSlots::kThreadKeep;

// The first page is there from the start, so that slot 0 answers the empty key
// without a test in every lookup.
Slot gFirstPage[kPageSize];

}  // namespace

}  // namespace detail

constinit std::atomic<FbxPropertyTableSlots::Slot*> FbxPropertyTableRegistry::sPages[kPageCount] = {
    detail::gFirstPage};

namespace detail {

namespace {

// Slots never handed out yet begin here; slot 0 stays empty.
std::atomic<uint32_t> gNextFresh{1};

// Slots handed over by threads: whole batches, and what ended threads kept.
std::mutex gSharedLock;
uint32_t gSharedHead = 0;  // under the lock
// How many slots the shared list holds: read without the lock, so a thread with
// no slots of its own takes the lock only when there is something to take.
std::atomic<uint32_t> gSharedCount{0};

// The next slot of a free list, held in the free slot's content word. Always
// inline: a table's start takes it, and the compiler would keep a call.
[[gnu::always_inline]] inline uint32_t NextFree(uint32_t index) {
    return uint32_t(FbxPropertyTableSlots::At(index).content.load(std::memory_order_relaxed));
}
void SetNextFree(uint32_t index, uint32_t next) {
    FbxPropertyTableSlots::At(index).content.store(next, std::memory_order_relaxed);
}

// The page of a fresh slot; two threads reaching a new page together keep one.
void EnsurePage(uint32_t index) {
    std::atomic<Slot*>& page = FbxPropertyTableSlots::PageOf(index);
    if (page.load(std::memory_order_acquire)) return;
    // From the library's handlers, which count it like the tables it serves; a page
    // stays for the process's life.
    Slot* made = static_cast<Slot*>(FbxAllocMemory(sizeof(Slot) * kPageSize));
    std::uninitialized_default_construct_n(made, kPageSize);
    Slot* expected = nullptr;
    static_assert(std::is_trivially_destructible_v<Slot>, "a page is freed without its slots' destructors");
    if (!page.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) FbxFreeMemory(made);
}

// This thread's free slots, linked through the slots, and their number. Trivially
// destructible, so a table destroyed during the thread's exit still finds them.
thread_local uint32_t tFreeHead = 0;
thread_local uint32_t tFreeCount = 0;

// Puts the chain head..tail of count slots in front of the shared list.
void HandOver(uint32_t head, uint32_t tail, uint32_t count) {
    const std::lock_guard<std::mutex> lock(gSharedLock);
    SetNextFree(tail, gSharedHead);
    gSharedHead = head;
    gSharedCount.store(gSharedCount.load(std::memory_order_relaxed) + count, std::memory_order_relaxed);
}

// Moves the first batch of the thread's list to the shared list. Out of line: one
// table in thousands ends with it, and inlined it would make every other end
// save registers for it.
[[gnu::noinline]] void HandOverBatch() {
    const uint32_t head = tFreeHead;
    uint32_t tail = head;
    for (uint32_t i = 1; i < kBatchSlots; ++i) tail = NextFree(tail);
    tFreeHead = NextFree(tail);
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
    for (; count < kBatchSlots && NextFree(tail) != 0; ++count) tail = NextFree(tail);
    gSharedHead = NextFree(tail);
    gSharedCount.store(gSharedCount.load(std::memory_order_relaxed) - count, std::memory_order_relaxed);
    SetNextFree(tail, 0);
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
        while (NextFree(tail) != 0) tail = NextFree(tail);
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
    tFreeHead = NextFree(index);
    --tFreeCount;
    return index;
}

uint32_t TakeSlot() {
    if (TakeBatch()) return PopOwnSlot();
    uint32_t fresh = gNextFresh.load(std::memory_order_relaxed);
    while (fresh <= FbxPropertyTableSlots::kIndexMask) {
        if (gNextFresh.compare_exchange_weak(fresh, fresh + 1, std::memory_order_relaxed)) {
            EnsurePage(fresh);
            return fresh;
        }
    }
    // Another thread may have handed slots over since the first look.
    if (!TakeBatch()) throw std::bad_alloc();
    return PopOwnSlot();
}

// The key of a slot given to the table.
FbxPropertyTableKey Occupy(uint32_t index, FbxPropertyTable* table) {
    FbxPropertyTableSlots::Slot& slot = FbxPropertyTableSlots::At(index);
    slot.content.store(reinterpret_cast<uintptr_t>(table), std::memory_order_relaxed);
    return {slot.generation.load(std::memory_order_relaxed), index};
}

// Enter without a free slot of the thread's own. Out of line, as is the rest of
// Leave: the common paths then save no registers for them.
[[gnu::noinline]] FbxPropertyTableKey EnterWithoutOwnSlot(FbxPropertyTable* table) {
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

}  // namespace detail

uint32_t FbxPropertyTableSlots::FreshSlotsTaken() {
    return detail::gNextFresh.load(std::memory_order_relaxed) - 1;
}

// A table's key is entered and left here only, inline: each table makes one call
// for either, as it did when both were inline in the table.
FbxPropertyTableRegistration::FbxPropertyTableRegistration(FbxPropertyTable* table) {
    mKey = detail::tFreeHead == 0 ? detail::EnterWithoutOwnSlot(table)
                                  : detail::Occupy(detail::PopOwnSlot(), table);
}

FbxPropertyTableRegistration::~FbxPropertyTableRegistration() {
    const uint32_t index = mKey.slot;
    if (index == 0) return;
    FbxPropertyTableSlots::Slot& slot = FbxPropertyTableSlots::At(index);
    const uint64_t next = mKey.generation + 1;
    slot.generation.store(next, std::memory_order_relaxed);
    // A slot whose generation came round is never given again, so no old key of it
    // can name a new table; no process lives to see it.
    if (next == 0) {
        slot.content.store(0, std::memory_order_relaxed);
        return;
    }
    slot.content.store(detail::tFreeHead, std::memory_order_relaxed);
    detail::tFreeHead = index;
    if (++detail::tFreeCount > detail::kThreadKeep || !detail::tHandoverArmed) detail::ArmAndHandOver();
}

}  // namespace vuvuvu
