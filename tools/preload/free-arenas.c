// Leaves FREE_ARENAS arenas (8 when unset) full of free chunks before main: as many
// threads, all alive at once so that glibc gives each an arena of its own, each make
// FREE_ARENA_PAIRS pairs (8 when unset) of blocks of 110 sizes from 24 bytes to
// 46 KiB, free the first of each pair and keep the second, so that no free chunk
// joins another, then end. Their arenas stay, free for later threads to take. Not a
// malloc: the heap is glibc's own. Build with -pthread.
#define _GNU_SOURCE
#include <pthread.h>
#include <stdlib.h>
#include <string.h>

static pthread_barrier_t gAllStarted;
static long gPairs = 8;  // at most 1000

static size_t SizeOf(int i) {
    // 24 to 1000 bytes by 16 (small bins), then by a twelfth more each step, to 46 KiB.
    if (i < 62) return 24 + 16 * (size_t)i;
    size_t size = 1000;
    for (int k = 62; k < i; ++k) size += size / 12;
    return size;
}

static void* Fill(void* unused) {
    (void)unused;
    // The first block takes the thread an arena; only then do the others start theirs.
    void* volatile first = malloc(16);
    free(first);
    pthread_barrier_wait(&gAllStarted);
    // All made before any is freed, or each would take the last one's chunk back.
    void** freed = calloc((size_t)(110 * gPairs), sizeof *freed);
    if (!freed) return NULL;
    for (int i = 0; i < 110; ++i) {
        for (long p = 0; p < gPairs; ++p) {
            void* kept = malloc(SizeOf(i));
            freed[i * gPairs + p] = malloc(SizeOf(i));
            if (kept) memset(kept, 1, SizeOf(i));
            if (freed[i * gPairs + p]) memset(freed[i * gPairs + p], 1, SizeOf(i));
        }
    }
    for (long k = 0; k < 110 * gPairs; ++k) free(freed[k]);
    // Sorts the frees out of the unsorted list into their bins: a request for a large
    // chunk none of them fits goes through them all.
    void* volatile sorting = malloc(120000);
    free(sorting);
    free(freed);
    return NULL;
}

__attribute__((constructor)) static void LeaveFreeArenas(void) {
    const char* text = getenv("FREE_ARENAS");
    long arenas = text && *text ? atol(text) : 8;
    const char* pairs = getenv("FREE_ARENA_PAIRS");
    if (pairs && *pairs) gPairs = atol(pairs);
    if (gPairs < 1 || gPairs > 1000) return;
    if (arenas < 1 || arenas > 64) return;
    pthread_t threads[64];
    pthread_barrier_init(&gAllStarted, NULL, (unsigned)arenas);
    long started = 0;
    for (; started < arenas; ++started)
        if (pthread_create(&threads[started], NULL, Fill, NULL) != 0) break;
    if (started < arenas) {
        // The barrier waits for them all: not started, none would pass it.
        abort();
    }
    for (long i = 0; i < started; ++i) pthread_join(threads[i], NULL);
    pthread_barrier_destroy(&gAllStarted);
}
