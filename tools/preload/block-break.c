// Maps one page a few MiB above the program break as the process starts
// (BLOCK_BREAK_MIB, 4 when unset), before main: once the heap has grown up to it,
// the break cannot move, and glibc grows its main arena by mappings from then on.
// Not a malloc: the heap is glibc's own. Built and preloaded by tools/malloc-sweep.py.
#define _GNU_SOURCE
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

__attribute__((constructor)) static void BlockBreak(void) {
    const char* text = getenv("BLOCK_BREAK_MIB");
    const long mib = text && *text ? atol(text) : 4;
    const uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    const uintptr_t end = ((uintptr_t)sbrk(0) + page - 1) & ~(page - 1);
    mmap((void*)(end + ((uintptr_t)mib << 20)), page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
         -1, 0);
}
