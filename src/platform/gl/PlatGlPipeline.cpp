// The OpenGL back-end's shader program, buffers and fixed drawing state.
#include "gl/PlatGlState.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The shaders in the language both desktop GL 2.1 (GLSL 1.20) and OpenGL ES
// 2.0 (GLSL ES 1.00, WebGL) take; only the first lines differ.
const char* const DesktopHeader = "#version 120\n";
// GLSL ES fragment shaders must have a default float precision; highp is asked for only where the
// fragment stage offers it, and mediump otherwise.
const char* const EsHeader = "#version 100\n"
                             "#ifdef GL_FRAGMENT_PRECISION_HIGH\n"
                             "precision highp float;\n"
                             "#else\n"
                             "precision mediump float;\n"
                             "#endif\n";

// Maps logical pixels to clip space with uScale = (2/width, 2/height) from UpdateProjection. For a
// width of 320, x 0 gives -1, 160 gives 0 and 320 gives 1. y is flipped so that logical row 0, the
// top, lands at +1.
const char* const VertexSource = R"(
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

// vSilhouette 0 keeps the texel's colour and 1 (byte 255, normalised) takes the vertex colour.
// Alpha is always texel alpha times vertex alpha, so a silhouette keeps the sprite's shape.
const char* const FragmentSource = R"(
uniform sampler2D uTexture;
varying vec2 vUv;
varying vec4 vColor;
varying float vSilhouette;
void main() {
    vec4 t = texture2D(uTexture, vUv);
    gl_FragColor = vec4(mix(t.rgb, vColor.rgb, vSilhouette), t.a * vColor.a);
}
)";

// Whether the context is OpenGL ES ("OpenGL ES 2.0 ...", WebGL's too).
bool ContextIsEs() {
    // A null version string counts as desktop GL.
    const GLubyte* version = Glf.GetString(GL_VERSION);
    return version && std::strstr(reinterpret_cast<const char*>(version), "OpenGL ES") != nullptr;
}

// Compiled shader of the given kind, 0 on failure.
GLuint CompileShader(GLenum kind, const char* source) {
    GLuint shader = Glf.CreateShader(kind);
    // The header follows Gl.es, so ContextIsEs must already have run, as GlMakePipeline does.
    const char* parts[2] = {Gl.es ? EsHeader : DesktopHeader, source};
    Glf.ShaderSource(shader, 2, parts, nullptr);
    Glf.CompileShader(shader);
    GLint ok = 0;
    Glf.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        Glf.DeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links the sprite program into Gl.program; false on failure.
bool LinkProgram() {
    // Both stages are compiled before either result is checked. On failure the one that did
    // compile is deleted, so nothing is left made.
    GLuint vs = CompileShader(GL_VERTEX_SHADER, VertexSource);
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FragmentSource);
    if (!vs || !fs) {
        if (vs) Glf.DeleteShader(vs);
        if (fs) Glf.DeleteShader(fs);
        return false;
    }
    Gl.program = Glf.CreateProgram();
    Glf.AttachShader(Gl.program, vs);
    Glf.AttachShader(Gl.program, fs);
    // These locations must match the attribute indices MakeBuffers gives to VertexAttribPointer.
    // They take effect only because they are bound before linking.
    Glf.BindAttribLocation(Gl.program, 0, "aPos");
    Glf.BindAttribLocation(Gl.program, 1, "aUv");
    Glf.BindAttribLocation(Gl.program, 2, "aColor");
    Glf.BindAttribLocation(Gl.program, 3, "aSilhouette");
    Glf.LinkProgram(Gl.program);
    // Deleting attached shaders only marks them; the program keeps them until it is itself
    // deleted.
    Glf.DeleteShader(vs);
    Glf.DeleteShader(fs);
    GLint ok = 0;
    Glf.GetProgramiv(Gl.program, GL_LINK_STATUS, &ok);
    if (!ok) {
        Glf.DeleteProgram(Gl.program);
        Gl.program = 0;
        return false;
    }
    // The program stays in use for the life of the context. uTexture reads texture unit 0, the
    // only unit that is bound, and uScale's location is kept for UpdateProjection.
    Glf.UseProgram(Gl.program);
    Glf.Uniform1i(Glf.GetUniformLocation(Gl.program, "uTexture"), 0);
    Gl.scaleLocation = Glf.GetUniformLocation(Gl.program, "uScale");
    return true;
}

// Makes the index buffer of every possible batch and the streamed vertex
// buffer, and describes the vertex layout.
void MakeBuffers() {
    // Quad q uses vertices 4q to 4q+3 as triangles (0,1,2) and (0,2,3); for q = 1 that is
    // 4,5,6,4,6,7. With 8192 quads the highest index, 32767, fits in 16 bits.
    std::vector<uint16_t> indices(size_t(GlBatchQuads) * 6);
    for (int q = 0; q < GlBatchQuads; ++q) {
        const uint16_t b = static_cast<uint16_t>(q * 4);
        const uint16_t quad[6] = {b, uint16_t(b + 1), uint16_t(b + 2),
                                  b, uint16_t(b + 2), uint16_t(b + 3)};
        std::copy(quad, quad + 6, indices.begin() + q * 6);
    }
    Glf.GenBuffers(1, &Gl.indexBuffer);
    Glf.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, Gl.indexBuffer);
    Glf.BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint16_t)),
                   indices.data(), GL_STATIC_DRAW);
    Glf.GenBuffers(1, &Gl.vertexBuffer);
    Glf.BindBuffer(GL_ARRAY_BUFFER, Gl.vertexBuffer);
    // Allocated at full batch size with no data; Flush replaces the store with each batch's own
    // size before every draw.
    Glf.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(GlBatchQuads * 4 * sizeof(GlVertex)), nullptr,
                   GL_STREAM_DRAW);
    const GLsizei stride = sizeof(GlVertex);
    Glf.EnableVertexAttribArray(0);
    Glf.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GlVertex, x)));
    Glf.EnableVertexAttribArray(1);
    Glf.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<const void*>(offsetof(GlVertex, u)));
    Glf.EnableVertexAttribArray(2);
    // Normalised, so colour bytes become 0 to 1 and the silhouette byte 255 becomes 1.0.
    Glf.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(GlVertex, r)));
    Glf.EnableVertexAttribArray(3);
    Glf.VertexAttribPointer(3, 1, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<const void*>(offsetof(GlVertex, silhouette)));
}

} // namespace

bool GlMakePipeline() {
    // The order matters: entry points first, then the ES check that needs GetString, then the
    // program whose shader headers depend on Gl.es.
    if (!GlLoadFunctions()) return false;
    Gl.es = ContextIsEs();
    if (!LinkProgram()) return false;
    MakeBuffers();
    // Face culling is never enabled, so mirrored quads always show.
    Glf.Disable(GL_CULL_FACE);
    Glf.Disable(GL_DEPTH_TEST);
    Glf.Enable(GL_BLEND);
    Gl.blending = true;
    Glf.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The framebuffer's alpha stays 1 so that grabs come out opaque.
    Glf.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    // Byte alignment lets rows of any width, including 3-byte RGB rows, go up and come back
    // without padding.
    Glf.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    Glf.PixelStorei(GL_PACK_ALIGNMENT, 1);
    // Later texture sizes are checked against this limit before a texture is made.
    Glf.GetIntegerv(GL_MAX_TEXTURE_SIZE, &Gl.maxTextureSize);
    const uint8_t white[4] = {255, 255, 255, 255};
    // The white texel is nearest-filtered, so every pixel drawn from it is exactly the vertex
    // colour.
    Glf.GenTextures(1, &Gl.white);
    Glf.BindTexture(GL_TEXTURE_2D, Gl.white);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Glf.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    Glf.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    return true;
}

// The context must be current, as ReleaseContext ensures. Each object is deleted only if it was
// made.
void GlDeletePipeline() {
    if (Gl.program) Glf.DeleteProgram(Gl.program);
    if (Gl.vertexBuffer) Glf.DeleteBuffers(1, &Gl.vertexBuffer);
    if (Gl.indexBuffer) Glf.DeleteBuffers(1, &Gl.indexBuffer);
    if (Gl.white) Glf.DeleteTextures(1, &Gl.white);
    // Zeroing the ids lets a second call, or a new pipeline, start from empty state.
    Gl.white = 0;
    Gl.program = 0;
    Gl.vertexBuffer = 0;
    Gl.indexBuffer = 0;
}
