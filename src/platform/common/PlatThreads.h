// Whether this build can start threads: a page built without shared memory
// cannot.
#pragma once

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool PlatThreadsAvailable = false;
#else
constexpr bool PlatThreadsAvailable = true;
#endif
