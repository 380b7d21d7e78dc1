#include "vuvuvu/fileio/internal/FbxPointerNumbering.h"

#include <new>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

namespace {

// Table sizes: primes a little above the powers of two. Objects made one after
// another lie at growing addresses, so the address itself, taken modulo a prime,
// puts them in neighbouring slots: a walk in the order they were made touches
// the table in order, and no allocation stride lines up with a prime.
constexpr uint64_t kPrimes[] = {
    17ull,        37ull,        67ull,         131ull,        257ull,        521ull,
    1031ull,      2053ull,      4099ull,       8209ull,       16411ull,      32771ull,
    65537ull,     131101ull,    262147ull,     524309ull,     1048583ull,    2097169ull,
    4194319ull,   8388617ull,   16777259ull,   33554467ull,   67108879ull,   134217757ull,
    268435459ull, 536870923ull, 1073741827ull, 2147483659ull, 4294967311ull,
};

// The smallest table size above twice the count, so the table stays at most half full.
uint64_t CapacityFor(uint64_t count) {
    for (const uint64_t prime : kPrimes) {
        if (prime > count * 2) return prime;
    }
    throw std::bad_alloc();
}

}  // namespace

FbxPointerNumbering::FbxPointerNumbering(int32_t expected) {
    Grow(CapacityFor(static_cast<uint64_t>(expected > 0 ? expected : 0)));
}

uint64_t FbxPointerNumbering::Home(const void* pointer) const {
    // Objects lie at least 16 bytes apart.
    return (reinterpret_cast<uintptr_t>(pointer) >> 4) % mCapacity;
}

int32_t FbxPointerNumbering::NumberOf(const void* pointer) {
    if (pointer == nullptr) return -1;
    if (static_cast<uint64_t>(mCount + 1) * 2 > mCapacity)
        Grow(CapacityFor(static_cast<uint64_t>(mCount) + 1));
    Slot* slots = mSlots.get();
    for (uint64_t i = Home(pointer);; i = i + 1 == mCapacity ? 0 : i + 1) {
        if (slots[i].pointer == pointer) return slots[i].number;
        if (slots[i].pointer == nullptr) {
            slots[i] = Slot{pointer, mCount};
            return mCount++;
        }
    }
}

void FbxPointerNumbering::Grow(uint64_t capacity) {
    FbxOwnedBlock<Slot> old = std::move(mSlots);
    const uint64_t oldCapacity = mCapacity;
    mSlots.reset(static_cast<Slot*>(FbxAllocZeroed(capacity, sizeof(Slot))));
    mCapacity = capacity;
    for (uint64_t j = 0; j < oldCapacity; ++j) {
        const Slot& slot = old.get()[j];
        if (slot.pointer == nullptr) continue;
        uint64_t i = Home(slot.pointer);
        while (mSlots.get()[i].pointer != nullptr) i = i + 1 == mCapacity ? 0 : i + 1;
        mSlots.get()[i] = slot;
    }
}

}  // namespace vuvuvu
