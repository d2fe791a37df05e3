/*
 * Replaces malloc, calloc, realloc, free and every operator new and delete form. Each one forwards
 * to glibc's __libc_* functions, so the replacements never call themselves. Every allocation goes
 * through noteAllocation, and every release of a non-null block goes through noteRelease. The
 * totals grow only on a thread that holds a ScopedCount, because the flag is thread_local. The
 * totals themselves are process-wide, however, and each ScopedCount constructor sets them back to
 * zero. The observers, when set, run for every thread, whether it is counting or not.
 */
#pragma once
// Replaces the global allocation functions, C and C++, of the test program whose one source
// file includes this header, and counts the allocations and releases made by a thread while
// it counts. Sanitizer builds keep their own allocator: nothing is counted there
// (VEXA_COUNT_ALLOCATIONS is 0, and tests skip).
#include <atomic>
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define VEXA_COUNT_ALLOCATIONS 0   // the sanitizers own the allocator
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define VEXA_COUNT_ALLOCATIONS 0
 #endif
#endif
#ifndef VEXA_COUNT_ALLOCATIONS
 // This default is reached when neither sanitizer check matched, including on compilers without
 // __has_feature.
 #define VEXA_COUNT_ALLOCATIONS 1
#endif

namespace AllocationCounting
{
inline std::atomic<long> allocations { 0 };
inline std::atomic<long> releases { 0 };
// Per thread, so allocations made by other threads during a count are left out of the totals.
inline thread_local bool counting = false;

// Called on every allocation and release of any thread, counted or not, when set.
using Observer = void (*)() noexcept;
// Atomic, so a test can set or clear the observer while other threads allocate. An observer that
// allocates would re-enter noteAllocation without end.
inline std::atomic<Observer> allocationObserver { nullptr };
inline std::atomic<Observer> releaseObserver { nullptr };

// Counts this thread's allocations and releases from zero while it lives.
struct ScopedCount
{
    // The shared totals go back to zero, so two ScopedCounts alive at once, on one thread or
    // several, overwrite each other's counts. An inner ScopedCount's destructor also turns
    // counting off for the outer one on the same thread.
    ScopedCount()
    {
        allocations = 0;
        releases = 0;
        counting = true;
    }
    ~ScopedCount() { counting = false; }
};

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
    if (auto* observer = allocationObserver.load())
        observer();
}

inline void noteRelease (const void* block) noexcept
{
    // free(nullptr) and deleting a null pointer are not counted as releases, so the two counts
    // compare only real blocks.
    if (block == nullptr)
        return;
    if (counting)
        ++releases;
    if (auto* observer = releaseObserver.load())
        observer();
}
} // namespace AllocationCounting

#if VEXA_COUNT_ALLOCATIONS
// glibc's own entry points. Calling these instead of malloc and free keeps the replacements below
// from recursing into themselves.
extern "C" void* __libc_malloc (size_t);
extern "C" void* __libc_calloc (size_t, size_t);
extern "C" void* __libc_realloc (void*, size_t);
extern "C" void __libc_free (void*);
extern "C" void* __libc_memalign (size_t, size_t);

// The C allocator too: the framework's containers allocate through it.
extern "C" void* malloc (size_t size)
{
    AllocationCounting::noteAllocation();
    return __libc_malloc (size);
}

extern "C" void* calloc (size_t count, size_t size)
{
    AllocationCounting::noteAllocation();
    return __libc_calloc (count, size);
}

// Each realloc call counts as exactly one allocation and no release, whether it grows, shrinks,
// moves or frees the block.
extern "C" void* realloc (void* block, size_t size)
{
    AllocationCounting::noteAllocation();
    return __libc_realloc (block, size);
}

extern "C" void free (void* block)
{
    AllocationCounting::noteRelease (block);
    __libc_free (block);
}

namespace AllocationCounting
{
// A size of 0 becomes 1 so new still returns a distinct block. Only alignments above max_align_t
// use memalign. For example, alignas(64) takes that path, while alignas(16) or less takes plain
// malloc.
inline void* allocate (std::size_t size, std::size_t alignment = 0) noexcept
{
    noteAllocation();
    if (size == 0)
        size = 1;
    return alignment > alignof (std::max_align_t) ? __libc_memalign (alignment, size) : __libc_malloc (size);
}

// Used by the throwing forms of new. The nothrow forms call allocate directly and pass nullptr
// back.
inline void* allocateOrThrow (std::size_t size, std::size_t alignment = 0)
{
    if (auto* block = allocate (size, alignment))
        return block;
    throw std::bad_alloc();
}

inline void release (void* block) noexcept
{
    noteRelease (block);
    __libc_free (block);
}
} // namespace AllocationCounting

// The forms without align_val_t pass alignment 0, so they always take the malloc path.
void* operator new (std::size_t size)                                       { return AllocationCounting::allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                     { return AllocationCounting::allocateOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept       { return AllocationCounting::allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept     { return AllocationCounting::allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                   { return AllocationCounting::allocateOrThrow (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a)                 { return AllocationCounting::allocateOrThrow (size, (std::size_t) a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return AllocationCounting::allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return AllocationCounting::allocate (size, (std::size_t) a); }
// Every delete form ignores its size and alignment and frees through __libc_free. This holds for
// memalign blocks too.
void operator delete (void* block) noexcept                                 { AllocationCounting::release (block); }
void operator delete[] (void* block) noexcept                               { AllocationCounting::release (block); }
void operator delete (void* block, std::size_t) noexcept                    { AllocationCounting::release (block); }
void operator delete[] (void* block, std::size_t) noexcept                  { AllocationCounting::release (block); }
void operator delete (void* block, const std::nothrow_t&) noexcept          { AllocationCounting::release (block); }
void operator delete[] (void* block, const std::nothrow_t&) noexcept        { AllocationCounting::release (block); }
void operator delete (void* block, std::align_val_t) noexcept               { AllocationCounting::release (block); }
void operator delete[] (void* block, std::align_val_t) noexcept             { AllocationCounting::release (block); }
void operator delete (void* block, std::size_t, std::align_val_t) noexcept  { AllocationCounting::release (block); }
void operator delete[] (void* block, std::size_t, std::align_val_t) noexcept { AllocationCounting::release (block); }
#endif
