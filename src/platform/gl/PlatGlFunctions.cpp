// Loading the OpenGL entry points through SDL.
#include "gl/PlatGlFunctions.h"

GlFunctionTable Glf;

// Every required entry is looked up by its name with "gl" in front, and `all` stays false once any
// lookup returns null, though the lookups go on; optional entries never change the result.
bool GlLoadFunctions() {
    bool all = true;
#define VREM_GL_LOAD(ret, name, params)                                                            \
    Glf.name = reinterpret_cast<ret(APIENTRY*) params>(SDL_GL_GetProcAddress("gl" #name));         \
    all = all && Glf.name != nullptr;
    VREM_GL_FUNCTIONS(VREM_GL_LOAD)
#undef VREM_GL_LOAD
#define VREM_GL_LOAD_OPTIONAL(ret, name, params)                                                   \
    Glf.name = reinterpret_cast<ret(APIENTRY*) params>(SDL_GL_GetProcAddress("gl" #name));
    VREM_GL_OPTIONAL_FUNCTIONS(VREM_GL_LOAD_OPTIONAL)
#undef VREM_GL_LOAD_OPTIONAL
    return all;
}
