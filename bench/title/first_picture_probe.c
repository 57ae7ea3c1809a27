// Loaded into the game program by bench_title (LD_PRELOAD) to time its start: at the end of the program's
// first frame (its first buffer swap, or a glFlush should one come before it) it waits until that picture
// is drawn, writes the process's CPU time so far (nanoseconds, as text) to the descriptor named in
// KALDO_PROBE_FD and ends the process at once.
// The game itself is unchanged.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void PictureDrawn(void) {
  void (*finish)(void) = (void (*)(void))dlsym(RTLD_NEXT, "glFinish");
  if (finish) finish();
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  const char* fd = getenv("KALDO_PROBE_FD");
  if (fd) {
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld\n", (long long)cpu.tv_sec * 1000000000LL + cpu.tv_nsec);
    if (write(atoi(fd), line, (size_t)n) != n) _exit(3);
  }
  _exit(0);
}

void glFlush(void) { PictureDrawn(); }

void SDL_GL_SwapWindow(void* window) {
  (void)window;
  PictureDrawn();
}
