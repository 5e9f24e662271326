#pragma once
// Heap allocations made by this process: every operator new of the benchmark binary is counted
// (bench/alloc_counter.cpp replaces the global one). A benchmark reads the count around its
// timed frames to report allocations per frame.
#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
// Calls of malloc, calloc and realloc by anything in the process (the GL driver's included;
// operator new's own calls too).
std::uint64_t mallocCount();
// With ZAVTIK_ALLOC_TRACE set in the environment, the stack of every allocation made between
// traceAllocations(true) and traceAllocations(false) is written to stderr, on any thread
// (resolve the addresses with addr2line -e <binary> or gdb's info line); with ZAVTIK_MALLOC_TRACE
// set too, so is the stack of every other malloc (the GL driver's, SQLite's, ...).
void traceAllocations(bool on);
}  // namespace bench
