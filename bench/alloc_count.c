// Counts the heap allocations the main thread makes, for comparing builds that cannot
// count their own (an older one): preload it and read the count written at exit.
//
//   LD_PRELOAD=build/bench/liballoc_count.so ALLOC_COUNT_OUT=n.txt bonecrux --headless ...
//
// Two runs that differ only in their frame budget give the allocations per frame of
// the frames between the two budgets.
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t n, size_t size);
extern void* __libc_realloc(void* p, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static pthread_t mainThread;
static int started;
static unsigned long long count;

static void note(void) {
  if (started && pthread_equal(pthread_self(), mainThread)) ++count;
}

void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  note();
  return __libc_realloc(p, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  note();
  *out = __libc_memalign(alignment, size);
  return *out ? 0 : ENOMEM;
}
void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}

__attribute__((constructor)) static void begin(void) {
  mainThread = pthread_self();
  started = 1;
}

__attribute__((destructor)) static void end(void) {
  const char* path = getenv("ALLOC_COUNT_OUT");
  started = 0;
  if (!path) return;
  FILE* f = fopen(path, "w");
  if (!f) return;
  fprintf(f, "%llu\n", count);
  fclose(f);
}
