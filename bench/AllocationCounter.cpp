/*
 * Replaces the plain and nothrow forms of global new and delete with versions that count. All of
 * them go through Allocate and Free, which use malloc and free directly and so never re-enter the
 * operators.
 */
#include "bench/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

std::atomic<std::uint64_t> g_allocations { 0 };
std::atomic<std::int64_t> g_liveBytes { 0 };

void* Allocate(std::size_t size) noexcept
{
    // Counted before malloc, so a failed request counts too.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // Operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null.
    void* block = std::malloc(size ? size : 1);
    // Free subtracts the same measure, the block's usable size, so a deleted block nets to zero.
    if (block)
        g_liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    return block;
}

void Free(void* block) noexcept
{
    if (block)
        g_liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

std::uint64_t AllocationCount()
{
    return g_allocations.load();
}

std::int64_t LiveHeapBytes()
{
    return g_liveBytes.load();
}

void* operator new(std::size_t size)
{
    if (void* block = Allocate(size))
        return block;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size);
}

void operator delete(void* block) noexcept
{
    Free(block);
}

void operator delete[](void* block) noexcept
{
    Free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    Free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    Free(block);
}
