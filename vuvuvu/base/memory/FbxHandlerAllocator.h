#pragma once
// The standard containers the library keeps take their memory from its handlers
// (FbxMemory.h), so that whatever counts the handlers (a memory line, a caller's own
// handlers) sees what an import holds in them too, whatever the program's operator
// new does. The adapter has no state: any two compare equal, and a container's
// blocks go back through whichever handlers are set when it frees them.

#include <charconv>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "vuvuvu/base/memory/FbxMemory.h"

namespace vuvuvu {

template <typename T>
class FbxHandlerAllocator {
public:
    using value_type = T;

    FbxHandlerAllocator() noexcept = default;
    template <typename U>
    FbxHandlerAllocator(const FbxHandlerAllocator<U>&) noexcept {}

    T* allocate(size_t count) {
        static_assert(alignof(T) <= alignof(std::max_align_t),
                      "FbxAllocMemory aligns for the fundamental types");
        // The handlers are never asked for 0 bytes.
        const uint64_t bytes = FbxCheckedSize(count, sizeof(T));
        return static_cast<T*>(FbxAllocMemory(size_t(bytes ? bytes : 1)));
    }
    void deallocate(T* block, size_t) noexcept { FbxFreeMemory(block); }

    template <typename U>
    friend bool operator==(const FbxHandlerAllocator&, const FbxHandlerAllocator<U>&) noexcept {
        return true;
    }
};

template <typename T>
using FbxHandlerVector = std::vector<T, FbxHandlerAllocator<T>>;

template <typename T>
using FbxHandlerDeque = std::deque<T, FbxHandlerAllocator<T>>;

template <typename Key, typename Value, typename Less = std::less<Key>>
using FbxHandlerMap = std::map<Key, Value, Less, FbxHandlerAllocator<std::pair<const Key, Value>>>;

template <typename Key, typename Less = std::less<Key>>
using FbxHandlerSet = std::set<Key, Less, FbxHandlerAllocator<Key>>;

template <typename Key, typename Value, typename Hash = std::hash<Key>, typename Equal = std::equal_to<Key>>
using FbxHandlerUnorderedMap =
    std::unordered_map<Key, Value, Hash, Equal, FbxHandlerAllocator<std::pair<const Key, Value>>>;

using FbxHandlerString = std::basic_string<char, std::char_traits<char>, FbxHandlerAllocator<char>>;

// std::to_string, in the handlers' string.
template <typename Integer>
FbxHandlerString FbxHandlerDecimal(Integer value) {
    static_assert(std::is_integral_v<Integer>);
    char digits[24];
    const auto printed = std::to_chars(digits, digits + sizeof digits, value);
    return FbxHandlerString(digits, printed.ptr);
}

// std::hash knows only the strings of the standard allocator.
struct FbxHandlerStringHash {
    size_t operator()(const FbxHandlerString& text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

}  // namespace vuvuvu
