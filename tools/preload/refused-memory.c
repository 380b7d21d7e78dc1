// The system giving no memory from the program's first block on: every malloc,
// calloc and realloc (and the aligned forms) refused, ENOMEM, once this library's own
// start-up has run, which comes after the C and C++ runtimes' (they made their own
// blocks, the room an exception is thrown in among them) and before the program's
// static initialisers and main. Frees pass to glibc.
//
// Built by the converter's tests (and by hand: cc -shared -fPIC -o refused-memory.so
// refused-memory.c) and preloaded into tarvik.
#define _GNU_SOURCE
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);
extern void __libc_free(void* block);

static int refusing;

__attribute__((constructor)) static void StartRefusing(void) {
    refusing = 1;
}

static void* Refused(void) {
    errno = ENOMEM;
    return NULL;
}

void* malloc(size_t size) {
    return refusing ? Refused() : __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
    return refusing ? Refused() : __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) {
    return refusing ? Refused() : __libc_realloc(block, size);
}

void* memalign(size_t alignment, size_t size) {
    return refusing ? Refused() : __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}

int posix_memalign(void** block, size_t alignment, size_t size) {
    if (refusing) return ENOMEM;
    *block = __libc_memalign(alignment, size);
    return *block ? 0 : ENOMEM;
}

void free(void* block) {
    __libc_free(block);
}
