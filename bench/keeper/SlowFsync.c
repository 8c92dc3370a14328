/* An LD_PRELOAD helper for the benchmarks and the tests of a slow disk: fsync and fdatasync take
 * TENAX_SLOW_FSYNC_MS longer (200 ms unless set), as on a laptop's busy disk, a network home
 * folder or a USB stick; a delay of a minute stands for a disk that does not answer. With
 * TENAX_SLOW_FSYNC_DIR set, only files and folders under that folder are slowed (the rest of the
 * process, font caches and all, goes at its own pace).
 *
 *   LD_PRELOAD=build/bench/keeper/libtenax_slow_fsync.so build/bench/keeper/bench_keeper \
 *     --benchmark_filter=Stall
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int Slowed(int fd) {
  const char* dir = getenv("TENAX_SLOW_FSYNC_DIR");
  if (!dir || !*dir) return 1;
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 1;
  path[n] = '\0';
  return strncmp(path, dir, strlen(dir)) == 0;
}

static void Slow(int fd) {
  const char* v = getenv("TENAX_SLOW_FSYNC_MS");
  const long ms = v ? atol(v) : 200;
  if (ms <= 0 || !Slowed(fd)) return;
  struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

int fsync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  Slow(fd);
  return real(fd);
}

int fdatasync(int fd) {
  static int (*real)(int);
  if (!real) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
  Slow(fd);
  return real(fd);
}
