#include "platform/core/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <cstdint>

namespace {

std::atomic<unsigned long> g_givenBack{0};
constexpr size_t kHugePage = size_t{2} << 20;

}  // namespace

// A load makes and drops many large buffers (file contents, decoded pictures, texture copies, a model's
// parse tables). By default glibc maps each one above a moving threshold afresh and gives each thread an
// arena of its own, so every load touches new pages, and the first touch of a page is a large part of a
// battle's start on software GL. Kept in the one shared heap, a freed buffer is reused by the next one;
// the heap is not trimmed below 64 MB, which a battle's loading fills again anyway.
void KeepLargeBuffersInTheHeap() {
#ifdef __GLIBC__
  // Setting the same values again (a later start) changes nothing.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  mallopt(M_ARENA_MAX, 1);
#endif
}

// The heap above keeps its free pages, and they are scattered between live blocks (the GL driver's, the
// parsed-model cache), so the top is seldom free enough to shrink: only a trim of the whole heap gives
// them back. The next battle's loading touches them again, at the cost of a page fault each.
void GiveBackFreedMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
  g_givenBack.fetch_add(1, std::memory_order_relaxed);
}

unsigned long FreedMemoryGivenBackCount() { return g_givenBack.load(std::memory_order_relaxed); }

void AdviseHugePages(void* p, size_t bytes) {
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(kHugePage - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
