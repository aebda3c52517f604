// The program's operator new, counting on threads that ask for it. Kept in a file of
// its own so no caller sees new and free meet.
//
// With BENCH_ALLOC_SITES=FILE set, each counted allocation's call stack is kept too,
// and at exit FILE gets the stacks, most frequent first, as module+offset lines that
// addr2line -Cfi -e MODULE turns into places in the source.
#include "bench/alloc_counter.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
thread_local bool gCounting = false;
thread_local long long gAllocations = 0;

constexpr int kDepth = 14;
constexpr int kSites = 4096;
struct Site {
  void* frames[kDepth];
  int depth;
  long long count;
};
Site* gSites = nullptr;  // a fixed table, made once: recording must not allocate
thread_local bool gInside = false;

bool tracing() {
  static const bool on = std::getenv("BENCH_ALLOC_SITES") != nullptr;
  return on;
}

__attribute__((noinline)) void record() {
  if (gInside) return;
  gInside = true;
  if (!gSites) gSites = static_cast<Site*>(std::calloc(kSites, sizeof(Site)));
  void* frames[kDepth + 1];
  const int depth = backtrace(frames, kDepth + 1) - 1;
  if (depth > 0) {
    unsigned long h = 1469598103u;
    for (int i = 0; i < depth; ++i)
      h = (h ^ reinterpret_cast<unsigned long>(frames[i + 1])) * 1099511628211u;
    for (int probe = 0; probe < kSites; ++probe) {
      Site& s = gSites[(h + static_cast<unsigned long>(probe)) % kSites];
      if (s.count == 0) {
        std::memcpy(s.frames, frames + 1, sizeof(void*) * static_cast<size_t>(depth));
        s.depth = depth;
      } else if (s.depth != depth || std::memcmp(s.frames, frames + 1,
                                                 sizeof(void*) * static_cast<size_t>(depth)) != 0) {
        continue;
      }
      ++s.count;
      break;
    }
  }
  gInside = false;
}

struct Report {
  ~Report() {
    const char* path = std::getenv("BENCH_ALLOC_SITES");
    if (!path || !gSites) return;
    gInside = true;
    std::sort(gSites, gSites + kSites,
              [](const Site& a, const Site& b) { return a.count > b.count; });
    FILE* f = std::fopen(path, "w");
    if (!f) return;
    for (int i = 0; i < kSites && gSites[i].count > 0; ++i) {
      std::fprintf(f, "== %lld\n", gSites[i].count);
      for (int d = 0; d < gSites[i].depth; ++d) {
        Dl_info info{};
        void* at = gSites[i].frames[d];
        if (dladdr(at, &info) && info.dli_fname) {
          std::fprintf(f, "%s 0x%lx\n", info.dli_fname,
                       reinterpret_cast<unsigned long>(at) -
                           reinterpret_cast<unsigned long>(info.dli_fbase) - 1);
        }
      }
    }
    std::fclose(f);
  }
} gReport;
}  // namespace

void* operator new(std::size_t n) {
  if (gCounting) {
    ++gAllocations;
    if (tracing()) record();
  }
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
