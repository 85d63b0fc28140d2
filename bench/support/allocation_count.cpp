#include "bench/support/allocation_count.h"

#include <cstdlib>
#include <new>

namespace {
thread_local quint64 allocationCount = 0;
}

namespace dorv::bench {
quint64 allocations() { return allocationCount; }
}  // namespace dorv::bench

// The ordinary operator new, counted. Array and nothrow forms reach it through their default
// definitions, and the default operator delete frees what malloc gave.
void* operator new(std::size_t size) {
  ++allocationCount;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
