/*
 * Wraps malloc and free: zero bytes still request one, and failure throws std::bad_alloc.
 */
#include "VeskMemoryAllocatorConfig.h"

#include <cstdlib>

namespace Vesk
{
void* allocBytes(std::size_t count, MemoryCategory)
{
    if (void* p = std::malloc(count ? count : 1))
        return p;
    throw std::bad_alloc();
}

void deallocBytes(void* ptr) noexcept
{
    std::free(ptr);
}
} // namespace Vesk
