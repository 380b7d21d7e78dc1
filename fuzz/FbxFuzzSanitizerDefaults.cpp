// Sanitizer defaults of the fuzz targets (not of the tests, which compile the
// targets' entry points only). ASAN_OPTIONS given to a run still override them.
//
// ASan gives the free pages of each size class back to the system every five
// seconds by default; an input then faults them in again. Keeping them measured
// about 5% more inputs a second, at the cost of a process that stays at its peak
// memory, which -rss_limit_mb bounds anyway.

extern "C" const char* __asan_default_options() {
    return "allocator_release_to_os_interval_ms=-1";
}
