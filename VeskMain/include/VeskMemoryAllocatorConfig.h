#pragma once
// The engine's general-purpose allocator. Objects of the engine and of components derive from
// AllocatedObject so that every allocation goes through allocBytes / deallocBytes.

#include <cstddef>
#include <new>

namespace Vesk
{
enum MemoryCategory
{
    MEMCATEGORY_GENERAL = 0,
    MEMCATEGORY_GEOMETRY,
    MEMCATEGORY_ANIMATION,
    MEMCATEGORY_SCENE_CONTROL,
    MEMCATEGORY_SCENE_OBJECTS,
    MEMCATEGORY_RESOURCE,
    MEMCATEGORY_SCRIPTING,
    MEMCATEGORY_RENDERSYS
};

void* allocBytes(std::size_t count, MemoryCategory category = MEMCATEGORY_GENERAL);
void deallocBytes(void* ptr) noexcept;

template <MemoryCategory Category> class AllocatedObject
{
public:
    static void* operator new(std::size_t size) { return allocBytes(size, Category); }
    static void* operator new[](std::size_t size) { return allocBytes(size, Category); }
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* ptr) noexcept { deallocBytes(ptr); }
    static void operator delete[](void* ptr) noexcept { deallocBytes(ptr); }
    static void operator delete(void*, void*) noexcept {}

protected:
    ~AllocatedObject() = default;
};

using GeneralAllocatedObject = AllocatedObject<MEMCATEGORY_GENERAL>;
} // namespace Vesk
