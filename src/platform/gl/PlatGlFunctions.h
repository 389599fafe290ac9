// The OpenGL entry points the back-end uses, loaded through SDL from the
// context's own driver once a context is current; platform only. Windows'
// OpenGL exports only version 1.1 itself, so every function is looked up
// the same way on every system.
#pragma once
#include <SDL.h>
#include <SDL_opengl.h>

// Each entry: return type, name without "gl", parameter list.
#define VREM_GL_FUNCTIONS(X)                                                                       \
    X(void, AttachShader, (GLuint, GLuint))                                                        \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar*))                                   \
    X(void, BindBuffer, (GLenum, GLuint))                                                          \
    X(void, BindTexture, (GLenum, GLuint))                                                         \
    X(void, BlendFunc, (GLenum, GLenum))                                                           \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                 \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                            \
    X(void, Clear, (GLbitfield))                                                                   \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                               \
    X(void, CompileShader, (GLuint))                                                               \
    X(void, CopyTexSubImage2D, (GLenum, GLint, GLint, GLint, GLint, GLint, GLsizei, GLsizei))      \
    X(GLuint, CreateProgram, ())                                                                   \
    X(GLuint, CreateShader, (GLenum))                                                              \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                               \
    X(void, DeleteProgram, (GLuint))                                                               \
    X(void, DeleteShader, (GLuint))                                                                \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                              \
    X(void, Disable, (GLenum))                                                                     \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                  \
    X(void, Enable, (GLenum))                                                                      \
    X(void, EnableVertexAttribArray, (GLuint))                                                     \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                        \
    X(void, GenTextures, (GLsizei, GLuint*))                                                       \
    X(void, GetIntegerv, (GLenum, GLint*))                                                         \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                 \
    X(const GLubyte*, GetString, (GLenum))                                                         \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                          \
    X(void, LinkProgram, (GLuint))                                                                 \
    X(void, PixelStorei, (GLenum, GLint))                                                          \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                             \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                   \
    X(void, TexImage2D,                                                                            \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))                \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                \
    X(void, TexSubImage2D,                                                                         \
      (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))                \
    X(void, Uniform1i, (GLint, GLint))                                                             \
    X(void, Uniform2f, (GLint, GLfloat, GLfloat))                                                  \
    X(void, UseProgram, (GLuint))                                                                  \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))         \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))

// Those OpenGL ES (and so WebGL) lacks; null there.
#define VREM_GL_OPTIONAL_FUNCTIONS(X) X(void, GetTexImage, (GLenum, GLint, GLenum, GLenum, void*))

// One function pointer per entry of both lists, each starting null, so an entry never loaded or
// not found by the driver compares equal to nullptr; PlatBackendReadPresented relies on this to
// skip reading back when GetTexImage is absent.
struct GlFunctionTable {
// Each (return type, name, parameters) triple becomes a member such as `void (APIENTRY*
// Clear)(GLbitfield) = nullptr;`, called as Glf.Clear(mask). APIENTRY gives the calling convention
// the driver's functions use on Windows. GlLoadFunctions casts each looked-up address to the type
// built from the same triple, so member and loader agree as long as both expand the same lists.
#define VREM_GL_MEMBER(ret, name, params) ret(APIENTRY* name) params = nullptr;
    // An entry added to either list gets both a member here and a lookup in GlLoadFunctions. The
    // list it goes into decides whether its absence makes loading fail.
    VREM_GL_FUNCTIONS(VREM_GL_MEMBER)
    VREM_GL_OPTIONAL_FUNCTIONS(VREM_GL_MEMBER)
#undef VREM_GL_MEMBER
};

// The table of the current context; filled by GlLoadFunctions.
extern GlFunctionTable Glf;

// Looks every entry point up for the current context; false when one that
// is not optional is missing (the back-end then draws nothing).
bool GlLoadFunctions();
