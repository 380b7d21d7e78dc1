/*
 * Gives libxml2 allocation functions that call the library's memory handlers and answer null on
 * std::bad_alloc, so no exception unwinds through C code. A refusal sets a per-thread flag, which
 * FbxTakeXmlAllocationFailure reads and clears. While an FbxXmlRefusalsRunOn lives, that flag also
 * refuses the thread's later requests.
 */
#include "vuvuvu/base/xml/FbxXmlMemoryRouting.h"

#include <libxml/xmlmemory.h>

#include <new>

#include "vuvuvu/base/memory/FbxMemory.h"
#include "vuvuvu/base/xml/internal/FbxXmlRoutedFailures.h"

namespace vuvuvu {
namespace {

thread_local bool tXmlAllocationFailed = false;
thread_local bool tXmlRefusalsRunOn = false;

// Whether the block is refused before the handlers are asked: a refusal ran on.
bool RefusedAlready() {
    return tXmlRefusalsRunOn && tXmlAllocationFailed;
}

void* XmlMalloc(size_t size) noexcept {
    if (RefusedAlready()) return nullptr;
    try {
        return FbxAllocMemory(size == 0 ? 1 : size);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

void* XmlRealloc(void* block, size_t size) noexcept {
    // Refused here, the old block is untouched and still libxml2's to free.
    if (RefusedAlready()) return nullptr;
    try {
        return FbxReallocMemory(block, size == 0 ? 1 : size);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

void XmlFree(void* block) noexcept {
    FbxFreeIfSet(block);
}

char* XmlStrdup(const char* text) noexcept {
    if (RefusedAlready()) return nullptr;
    try {
        return FbxStrDup(text);
    } catch (const std::bad_alloc&) {
        tXmlAllocationFailed = true;
        return nullptr;
    }
}

}  // namespace

bool FbxTakeXmlAllocationFailure() {
    const bool failed = tXmlAllocationFailed;
    // Within a FbxXmlRefusalsRunOn scope, clearing this also lets blocks through again.
    tXmlAllocationFailed = false;
    return failed;
}

FbxXmlRefusalsRunOn::FbxXmlRefusalsRunOn() {
    // A failure left from earlier would refuse the scope's first block.
    tXmlAllocationFailed = false;
    tXmlRefusalsRunOn = true;
}

FbxXmlRefusalsRunOn::~FbxXmlRefusalsRunOn() {
    tXmlRefusalsRunOn = false;
    // A failure must be taken before the scope ends, or it is lost here.
    tXmlAllocationFailed = false;
}

bool FbxRouteXmlMemory() {
    return xmlMemSetup(XmlFree, XmlMalloc, XmlRealloc, XmlStrdup) == 0;
}

}  // namespace vuvuvu
