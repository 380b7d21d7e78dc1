#include "vuvuvu/FbxProgramStart.h"

#include <cstddef>
#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/memory/FbxMemoryLine.h"
#include "vuvuvu/base/platform/internal/FbxPlatformUndo.h"
#include "vuvuvu/base/xml/FbxXmlMemoryRouting.h"

namespace vuvuvu {

void FbxStartProgram() {
    // libxml2 first: it takes its functions only before its first block.
    FbxRouteXmlMemory();
    FbxHoldHeapToLines();
    platform::InstallUndoOnSignal();
}

}  // namespace vuvuvu

void* operator new(size_t size) {
    return vuvuvu::FbxAllocMemory(size == 0 ? 1 : size);
}
void* operator new[](size_t size) {
    return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return ::operator new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}

void operator delete(void* block) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete(void* block, size_t) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block, size_t) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    vuvuvu::FbxFreeMemory(block);
}
