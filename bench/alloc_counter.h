// Heap allocations made through operator new on the calling thread, for benchmarks that
// count what a frame allocates. Linking alloc_counter.cpp replaces the program's
// operator new.
#pragma once

namespace bench {

/// Counts this thread's allocations while alive; nests.
class CountAllocations {
 public:
  CountAllocations();
  ~CountAllocations();
  CountAllocations(const CountAllocations&) = delete;
  CountAllocations& operator=(const CountAllocations&) = delete;
  /// Allocations counted since this one began.
  long long count() const;

 private:
  long long start_;
  bool was_;
};

}  // namespace bench
