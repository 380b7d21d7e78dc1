// A malloc put in glibc's place that tells no block's size, as some do: it has no
// malloc_usable_size of its own. Its blocks are glibc's, taken through the entry
// points glibc keeps for such wrappers. Built and preloaded by tools/malloc-sweep.sh.
#include <errno.h>
#include <stddef.h>

extern void* __libc_malloc(size_t size);
extern void __libc_free(void* block);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* block, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
    return __libc_malloc(size);
}
void free(void* block) {
    __libc_free(block);
}
void* calloc(size_t count, size_t size) {
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) {
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
    void* block = __libc_memalign(alignment, size);
    if (!block) return ENOMEM;
    *out = block;
    return 0;
}
