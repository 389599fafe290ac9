// The OpenGL back-end's shader program, buffers and fixed drawing state.
#include "gl/PlatGlState.h"

#include <algorithm>
#include <cstddef>

namespace {

const char* const VertexSource = R"(#version 120
attribute vec2 aPos;
attribute vec2 aUv;
attribute vec4 aColor;
attribute float aSilhouette;
uniform vec2 uScale;
varying vec2 vUv;
varying vec4 vColor;
varying float vSilhouette;
void main() {
    gl_Position = vec4(aPos.x * uScale.x - 1.0, 1.0 - aPos.y * uScale.y, 0.0, 1.0);
    vUv = aUv;
    vColor = aColor;
    vSilhouette = aSilhouette;
}
)";

const char* const FragmentSource = R"(#version 120
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying float vSilhouette;
void main() {
    vec4 t = texture2D(uTexture, vUv);
    gl_FragColor = vec4(mix(t.rgb, vColor.rgb, vSilhouette), t.a * vColor.a);
}
)";

// Compiled shader of the given kind, 0 on failure.
GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the sprite program into Gl.program; false on failure.
bool LinkProgram() {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, VertexSource);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FragmentSource);
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        if (fs) glDeleteShader(fs);
        return false;
    }
    Gl.program = glCreateProgram();
    glAttachShader(Gl.program, vs);
    glAttachShader(Gl.program, fs);
    glBindAttribLocation(Gl.program, 0, "aPos");
    glBindAttribLocation(Gl.program, 1, "aUv");
    glBindAttribLocation(Gl.program, 2, "aColor");
    glBindAttribLocation(Gl.program, 3, "aSilhouette");
    glLinkProgram(Gl.program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(Gl.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        glDeleteProgram(Gl.program);
        Gl.program = 0;
        return false;
    }
    glUseProgram(Gl.program);
    glUniform1i(glGetUniformLocation(Gl.program, "uTexture"), 0);
    Gl.scaleLocation = glGetUniformLocation(Gl.program, "uScale");
    return true;
}

// Makes the index buffer of every possible batch and the streamed vertex
// buffer, and describes the vertex layout.
void MakeBuffers() {
    std::vector<uint16_t> indices(size_t(GlBatchQuads) * 6);
    for (int q = 0; q < GlBatchQuads; ++q) {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                  b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    glGenBuffers(1, &Gl.indexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Gl.indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &Gl.vertexBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, Gl.vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(GlBatchQuads * 4 * sizeof(GlVertex)), nullptr,
                 GL_STREAM_DRAW);
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GlVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offsetof(GlVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(GlVertex, r)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<const void*>(offsetof(GlVertex, silhouette)));
}

} // namespace

bool GlMakePipeline() {
    if (!LinkProgram()) return false;
    MakeBuffers();
    // Face culling is never enabled, so mirrored quads always show.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The framebuffer's alpha stays 1 so that grabs come out opaque.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &Gl.maxTextureSize);
    return true;
}

void GlDeletePipeline() {
    if (Gl.program) glDeleteProgram(Gl.program);
    if (Gl.vertexBuffer) glDeleteBuffers(1, &Gl.vertexBuffer);
    if (Gl.indexBuffer) glDeleteBuffers(1, &Gl.indexBuffer);
    Gl.program = 0;
    Gl.vertexBuffer = 0;
    Gl.indexBuffer = 0;
}
