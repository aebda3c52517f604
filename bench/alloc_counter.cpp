// The program's operator new, counting on threads that ask for it. Kept in a file of
// its own so no caller sees new and free meet.
#include "bench/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local bool gCounting = false;
thread_local long long gAllocations = 0;
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting) ++gAllocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return ::operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace bench {

CountAllocations::CountAllocations() : start_(gAllocations), was_(gCounting) {
  gCounting = true;
}
CountAllocations::~CountAllocations() {
  gCounting = was_;
}
long long CountAllocations::count() const {
  return gAllocations - start_;
}

}  // namespace bench
