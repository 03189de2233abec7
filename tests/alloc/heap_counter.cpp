/*
 * Replaces the C allocator and the global new and delete of the program it is linked into, and
 * keeps four atomic counters beside them. A new passes through CountedNew into the malloc below,
 * so it raises both call counts, and delete ends in the free below. Took books a block once it is
 * obtained, and Gave writes it off just before release, while its size can still be read. Under a
 * sanitizer just the query functions remain, and they report zeros.
 */
#include "alloc/heap_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QV_HEAP_COUNTING 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define QV_HEAP_COUNTING 0
#endif
#endif
#ifndef QV_HEAP_COUNTING
#define QV_HEAP_COUNTING 1
#endif

namespace heapcount {
namespace {
// Constant-initialised, so the counters are ready for allocations made before any constructor of a
// static object has run.
std::atomic<long long> g_newCalls{0};
std::atomic<long long> g_mallocCalls{0};
std::atomic<long long> g_live{0};
std::atomic<long long> g_peak{0};
}  // namespace

bool Available() { return QV_HEAP_COUNTING != 0; }
Snapshot Now() { return {g_newCalls.load(), g_mallocCalls.load(), g_live.load()}; }
// Starts the mark at what is live now, not at zero, so PeakBytes includes blocks held since before
// the reset.
void ResetPeak() { g_peak.store(g_live.load()); }
long long PeakBytes() { return g_peak.load(); }

}  // namespace heapcount

#if QV_HEAP_COUNTING

#include <malloc.h>
#include <unistd.h>

// glibc's own allocator under its internal names: the replacements below
// count and hand every request on to it.
extern "C" {
void* __libc_malloc(size_t);
void __libc_free(void*);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

using heapcount::g_live;
using heapcount::g_mallocCalls;
using heapcount::g_newCalls;
using heapcount::g_peak;

// Sizes are what the allocator really holds for a block, not what was asked.
void Took(void* p) {
  if (!p) return;
  g_mallocCalls.fetch_add(1, std::memory_order_relaxed);
  long long live = g_live.fetch_add(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed) +
                   static_cast<long long>(malloc_usable_size(p));
  long long peak = g_peak.load(std::memory_order_relaxed);
  // A failed exchange reloads peak, so the loop also ends when another thread has meanwhile stored
  // a higher mark.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
}

void Gave(void* p) {
  if (p) g_live.fetch_sub(static_cast<long long>(malloc_usable_size(p)), std::memory_order_relaxed);
}

void* Aligned(size_t alignment, size_t size) {
  void* p = __libc_memalign(alignment, size);
  Took(p);
  return p;
}

void* CountedNew(size_t size) {
  g_newCalls.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    // A zero-size new must still give a real pointer, while malloc(0) may return null.
    if (void* p = malloc(size ? size : 1)) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    // The handler may free some memory and return, so the request is tried again; newCalls has
    // counted it once all the same.
    handler();
  }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  void* p = __libc_malloc(size);
  Took(p);
  return p;
}

void free(void* p) {
  Gave(p);
  __libc_free(p);
}

void* calloc(size_t n, size_t size) {
  void* p = __libc_calloc(n, size);
  Took(p);
  return p;
}

void* realloc(void* old, size_t size) {
  long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
  void* p = __libc_realloc(old, size);
  // A failed realloc leaves the old block alive, so its bytes stay counted; size 0 frees it
  // although the result is null. Growing 24 usable bytes to 104 gives -24 and then +104, so the
  // peak does not see both blocks at once.
  if (p || size == 0) g_live.fetch_sub(before, std::memory_order_relaxed);
  Took(p);
  return p;
}

void* reallocarray(void* old, size_t n, size_t size) {
  size_t bytes;
  if (__builtin_mul_overflow(n, size, &bytes)) return nullptr;
  return realloc(old, bytes);
}

void* memalign(size_t alignment, size_t size) { return Aligned(alignment, size); }
void* aligned_alloc(size_t alignment, size_t size) { return Aligned(alignment, size); }
void* valloc(size_t size) { return Aligned(static_cast<size_t>(sysconf(_SC_PAGESIZE)), size); }
void* pvalloc(size_t size) {
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
  return Aligned(page, (size + page - 1) / page * page);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  void* p = Aligned(alignment, size);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}

}  // extern "C"

void* operator new(size_t size) { return CountedNew(size); }
void* operator new[](size_t size) { return CountedNew(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    // The nothrow forms turn bad_alloc, and anything the new handler throws, into null.
    return CountedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { free(p); }

#endif  // QV_HEAP_COUNTING
