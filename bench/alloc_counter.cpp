// The global operator new of the benchmark binary, counting. The count is a relaxed atomic
// add per allocation: a few nanoseconds, on every thread.
#include "alloc_counter.h"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

extern "C" {
void* __libc_malloc(std::size_t n);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t n);
}

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_mallocs{0};
std::atomic<bool> g_tracing{false};
std::atomic<bool> g_tracingMallocs{false};  // the mallocs outside operator new as well
thread_local bool t_inTrace = false;
thread_local bool t_inNew = false;

// With tracing on, the stack of each allocation goes to stderr (symbols by address; no heap use).
void trace(bool byMalloc = false) {
    if (!g_tracing.load(std::memory_order_relaxed) || t_inTrace) return;
    t_inTrace = true;
    void* frames[24];
    const int n = backtrace(frames, 24);
    static const char kHead[] = "---- allocation\n";
    static const char kMallocHead[] = "---- malloc\n";
    if (byMalloc)
        (void)!write(2, kMallocHead, sizeof kMallocHead - 1);
    else
        (void)!write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
    t_inTrace = false;
}

void* allocate(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    trace();
    t_inNew = true;
    void* p = std::malloc(n ? n : 1);
    t_inNew = false;
    if (p) return p;
    throw std::bad_alloc();
}
void* allocateAligned(std::size_t n, std::align_val_t a) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    trace();
    const auto align = static_cast<std::size_t>(a);
    const std::size_t size = (n + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, size ? size : align)) return p;
    throw std::bad_alloc();
}
}  // namespace

// malloc, calloc and realloc of the whole process, the GL driver's included: the executable's
// definitions come before the C library's for every shared object (glibc's own entry points
// do the work).
extern "C" {
void* malloc(std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    if (!t_inNew && g_tracingMallocs.load(std::memory_order_relaxed)) trace(true);
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    g_mallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
}

namespace bench {
std::uint64_t allocationCount() { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t mallocCount() { return g_mallocs.load(std::memory_order_relaxed); }
void traceAllocations(bool on) {
    static const bool allowed = std::getenv("ZAVTIK_ALLOC_TRACE") != nullptr;
    static const bool mallocsToo = std::getenv("ZAVTIK_MALLOC_TRACE") != nullptr;
    g_tracing.store(on && allowed, std::memory_order_relaxed);
    g_tracingMallocs.store(on && allowed && mallocsToo, std::memory_order_relaxed);
}
}  // namespace bench

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new(std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
