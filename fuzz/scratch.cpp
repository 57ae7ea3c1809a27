/*
 * Writes fuzz inputs to per-process temporary files for readers that take a path, and stops the
 * run with a message when a reader breaks a promise.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "fuzz/targets.h"

std::string FuzzScratchFile(const char* name, const uint8_t* data, size_t size) {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. The process id in the name keeps parallel fuzzing
  // processes apart.
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kaldo-fuzz-" + std::to_string(getpid()) + "-" + name;
  FILE* fp = std::fopen(path.c_str(), "wb");
  if (!fp) FuzzFault("cannot write the scratch file");
  // An empty input skips the write and leaves an empty file.
  if (size && std::fwrite(data, 1, size, fp) != size) FuzzFault("cannot write the scratch file");
  std::fclose(fp);
  return path;
}

void FuzzFault(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}
