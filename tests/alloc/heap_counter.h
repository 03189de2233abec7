// Counts every heap allocation of the program: the global operator new, and
// the C allocator underneath it that libraries call directly. Linking
// heap_counter.cpp into a program replaces both for that program.
#pragma once

#include <cstddef>

namespace heapcount {

struct Snapshot {
  long long newCalls;     // global operator new and new[]
  long long mallocCalls;  // malloc, calloc, realloc and the aligned forms, new included
  long long liveBytes;    // bytes held by the C allocator now
};

// False in builds whose sanitizer owns the allocator: nothing is counted there.
bool Available();
Snapshot Now();
// Peak of live bytes since the last call, as a high-water mark.
void ResetPeak();
long long PeakBytes();

}  // namespace heapcount
