#pragma once
// The peak resident memory of the benchmark's process, for the figures that bound memory.
#include <cstdio>

// The peak resident memory of this process so far, in KiB; -1 where the system does not say.
inline long PeakKiB() {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  char line[256];
  long kib = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) break;
  std::fclose(f);
  return kib;
}
