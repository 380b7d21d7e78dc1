#pragma once
// This program's operator new counts what it is asked while a scope lasts, apart from
// the library's handlers, so a test can show which of the two a step took its
// memory from (FbxCountedNew.cpp replaces the operators).

#include <atomic>
#include <cstdint>

namespace vuvuvu::testing {

inline std::atomic<bool> gNewCounting = false;
inline std::atomic<int64_t> gNewBytes = 0;
inline std::atomic<int64_t> gNewBlocks = 0;

// Counts on every thread until the scope ends; one scope at a time.
class FbxCountedNew {
public:
    FbxCountedNew() {
        gNewBytes = 0;
        gNewBlocks = 0;
        gNewCounting = true;
    }
    ~FbxCountedNew() { gNewCounting = false; }
    FbxCountedNew(const FbxCountedNew&) = delete;
    FbxCountedNew& operator=(const FbxCountedNew&) = delete;

    int64_t Bytes() const { return gNewBytes; }
    int64_t Blocks() const { return gNewBlocks; }
};

}  // namespace vuvuvu::testing
