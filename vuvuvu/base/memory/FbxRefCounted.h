#pragma once
// Intrusive reference count of an object made by FbxNew. The count is not atomic:
// counted objects are used by one thread at a time. Two ways of counting occur:
// - every holder counts (a filter starts at 1 for its maker; a property record
//   starts at 0, owned by its maker until an entry takes a count), and the release
//   that brings the count to 0 ends the object;
// - the maker's hold is not counted (curve-store nodes, layer elements): a fresh
//   object stands at 0, and any release that leaves 0 or less ends it.

#include <cassert>
#include <cstdint>
#include <memory>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

enum class FbxFirstHolder { eCounted, eUncounted };

template <typename Derived, FbxFirstHolder kFirst = FbxFirstHolder::eCounted>
class FbxRefCounted {
public:
    FbxRefCounted(const FbxRefCounted&) = delete;
    FbxRefCounted& operator=(const FbxRefCounted&) = delete;

    void AddReference() { ++mReferenceCount; }
    // Count - 1; ends the object (through Derived's destructor) with its last
    // holder. Answers the count left.
    int32_t Release() {
        const int32_t left = DropHolder();
        if (IsGone(left)) FbxDelete(static_cast<Derived*>(this));
        return left;
    }
    int32_t ReferenceCount() const { return mReferenceCount; }

protected:
    explicit FbxRefCounted(int32_t initialCount = 0) : mReferenceCount(initialCount) {}
    ~FbxRefCounted() = default;

    // Count - 1 without ending anything: for a holder that took a count only to
    // keep the object alive, or an owner that ends the object its own way.
    int32_t DropHolder() {
        assert(kFirst == FbxFirstHolder::eUncounted || mReferenceCount > 0);
        return --mReferenceCount;
    }
    // Whether a count left by DropHolder means the last holder has gone.
    static bool IsGone(int32_t left) { return kFirst == FbxFirstHolder::eCounted ? left == 0 : left <= 0; }

private:
    int32_t mReferenceCount;
};

// One counted hold on a reference-counted object, dropped through Release when the
// hold goes.
struct FbxReleaser {
    template <typename T>
    void operator()(T* object) const {
        object->Release();
    }
};
template <typename T>
using FbxHeld = std::unique_ptr<T, FbxReleaser>;

}  // namespace vuvuvu
