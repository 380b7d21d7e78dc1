// glibc's malloc, refused while the C library opens the Nth stream for writing
// (FAILING_STREAM=N, from 1): fdopen then fails for want of memory, as it does when
// the process has none left. Built and preloaded by tools/malloc-sweep.sh.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);

static int opening;

void* malloc(size_t size) {
    if (opening) {
        errno = ENOMEM;
        return NULL;
    }
    return __libc_malloc(size);
}

// Beside this malloc, so the program still finds glibc's heap behind it.
size_t malloc_usable_size(void* block) {
    static size_t (*glibc)(void*);
    if (!glibc) glibc = (size_t(*)(void*))dlsym(RTLD_NEXT, "malloc_usable_size");
    return glibc(block);
}

FILE* fdopen(int descriptor, const char* mode) {
    static FILE* (*glibc)(int, const char*);
    static int writes;
    if (!glibc) glibc = (FILE * (*)(int, const char*)) dlsym(RTLD_NEXT, "fdopen");
    const char* failing = getenv("FAILING_STREAM");
    const int fail = mode && mode[0] == 'w' && failing && ++writes == atoi(failing);
    opening = fail;
    FILE* stream = glibc(descriptor, mode);
    opening = 0;
    return stream;
}
