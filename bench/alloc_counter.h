#pragma once
// Heap allocations made by this process: every operator new of the benchmark binary is counted
// (bench/alloc_counter.cpp replaces the global one). A benchmark reads the count around its
// timed frames to report allocations per frame.
#include <cstdint>

namespace bench {
std::uint64_t allocationCount();
}  // namespace bench
