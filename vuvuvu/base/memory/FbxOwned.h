#pragma once
// Owning pointers whose deleters are the library's own. An owner holds its object
// through one of these, so cleanup happens by scope; a raw pointer never owns.

#include <memory>
#include <utility>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

struct FbxDeleter {
    template <typename T>
    void operator()(T* object) const {
        FbxDelete(object);
    }
};

struct FbxFreeDeleter {
    void operator()(const void* block) const { FbxFreeMemory(const_cast<void*>(block)); }
};

// An object made by FbxNew.
template <typename T>
using FbxOwned = std::unique_ptr<T, FbxDeleter>;

// A block from FbxAllocMemory and its kin.
template <typename T>
using FbxOwnedBlock = std::unique_ptr<T, FbxFreeDeleter>;

template <typename T, typename... Args>
FbxOwned<T> FbxMakeOwned(Args&&... args) {
    return FbxOwned<T>(FbxNew<T>(std::forward<Args>(args)...));
}

}  // namespace vuvuvu
