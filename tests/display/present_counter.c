/* Preloaded into an SDL program (LD_PRELOAD), counts its presents from
   outside: after each one, the file named by VREM_PRESENT_COUNT holds the
   count and the monotonic time of that present in nanoseconds. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static void Counted(void) {
    static int fd = -2;
    static long long count = 0;
    if (fd == -2) {
        const char* path = getenv("VREM_PRESENT_COUNT");
        fd = path ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    }
    if (fd < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[48];
    /* Fixed width, so each write replaces the last one whole. */
    const int n = snprintf(line, sizeof line, "%20lld %20lld\n", ++count,
                           (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (pwrite(fd, line, (size_t)n, 0) != n) return;
}

void SDL_GL_SwapWindow(void* window) {
    static void (*real)(void*) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (real) real(window);
    Counted();
}

void SDL_RenderPresent(void* renderer) {
    static void (*real)(void*) = NULL;
    if (!real) *(void**)&real = dlsym(RTLD_NEXT, "SDL_RenderPresent");
    if (real) real(renderer);
    Counted();
}
