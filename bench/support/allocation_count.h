// How many times the calling thread asked operator new for memory: the executable's operator new
// counts per thread (the count costs one thread-local increment).
//
//   const quint64 before = dorv::bench::allocations();
//   work();
//   const quint64 made = dorv::bench::allocations() - before;
#pragma once

#include <QtGlobal>

namespace dorv::bench {

quint64 allocations();

}  // namespace dorv::bench
