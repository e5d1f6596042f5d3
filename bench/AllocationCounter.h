#pragma once

#include <cstdint>

// Counts what the global operator new hands out in the benchmark program
// that links AllocationCounter.cpp: calls, and the heap bytes its blocks
// hold until they are deleted.
std::uint64_t AllocationCount();
std::int64_t LiveHeapBytes();
