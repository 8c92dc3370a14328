/* An LD_PRELOAD helper for the benchmarks: fsync and fdatasync take TENAX_SLOW_FSYNC_MS longer
 * (200 ms unless set), as on a laptop's busy disk, a network home folder or a USB stick.
 *
 *   LD_PRELOAD=build/bench/keeper/libtenax_slow_fsync.so build/bench/keeper/bench_keeper \
 *     --benchmark_filter=Stall
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <time.h>

static void Slow(void) {
  const char* v = getenv("TENAX_SLOW_FSYNC_MS");
  const long ms = v ? atol(v) : 200;
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (ms > 0 && nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  Slow();
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  Slow();
  return real(fd);
}
