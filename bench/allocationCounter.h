#pragma once
// Counts every heap allocation of a benchmark executable: include this header in exactly one source file of the
// executable, since it replaces the global operator new and delete.
#include <malloc.h>
#include <stdlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace {

struct AllocStats {
    std::atomic<uint64_t> count{0};
    std::atomic<uint64_t> bytes{0};  // as requested by the caller
    std::atomic<int64_t> live{0};    // usable bytes currently held, malloc rounding included
};
AllocStats allocStats;

struct AllocSnapshot {
    uint64_t count;
    uint64_t bytes;
    int64_t live;
};

AllocSnapshot allocNow() {
    return {allocStats.count.load(std::memory_order_relaxed), allocStats.bytes.load(std::memory_order_relaxed),
            allocStats.live.load(std::memory_order_relaxed)};
}

void* noteAlloc(void* p, std::size_t size) {
    if (!p) return nullptr;
    allocStats.count.fetch_add(1, std::memory_order_relaxed);
    allocStats.bytes.fetch_add(size, std::memory_order_relaxed);
    allocStats.live.fetch_add(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

// Kept out of line: inlined into the replaced operator delete, g++ would pair its free() with operator new
// at every call site and warn of a mismatch.
[[gnu::noinline]] void noteFree(void* p) {
    if (!p) return;
    allocStats.live.fetch_sub(static_cast<int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    free(p);
}

void* plainAlloc(std::size_t size) {
    return noteAlloc(malloc(size ? size : 1), size);
}

void* alignedAlloc(std::size_t size, std::align_val_t align) {
    auto a = static_cast<std::size_t>(align);
    std::size_t rounded = (size + a - 1) / a * a;
    return noteAlloc(aligned_alloc(a, rounded ? rounded : a), size);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = plainAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = plainAlloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return plainAlloc(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return plainAlloc(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = alignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    if (void* p = alignedAlloc(size, align)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return alignedAlloc(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return alignedAlloc(size, align);
}
void operator delete(void* p) noexcept {
    noteFree(p);
}
void operator delete[](void* p) noexcept {
    noteFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    noteFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    noteFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    noteFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    noteFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    noteFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    noteFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    noteFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    noteFree(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    noteFree(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    noteFree(p);
}
