/*
 * Draws textured, blended quads with one shader program into a colour and depth framebuffer of its
 * own, on a context it shares with the backend. The drawing methods first run Begin, which sets
 * the program, vertex layout and fixed state they rely on, then stream vertices and draw. These
 * OpenGL calls go past the binding tracker in the context's Objects(), so the tracker is told to
 * forget what it knew whenever bindings were changed here for drawing. Textures stay alive until
 * the object is destroyed, and callers name them by their index.
 */
#include "platform/d3d/gl/GLYardstick.h"

#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/gl/GLObjects.h"

#include <epoxy/gl.h>

namespace platform::d3d::gl
{
namespace
{
// Positions are pixels with centres at whole numbers, hence the added 0.5: with a width of 640, x
// = -0.5 becomes -1 and x = 639.5 becomes 1. There is no vertical flip, so y = 0 lands in the
// framebuffer's first row.
const char* const c_vertex = R"(#version 330 core
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform vec2 u_size;
out vec4 v_color;
out vec2 v_uv;
void main() {
    gl_Position = vec4(2.0 * (a_position + 0.5) / u_size - 1.0, 0.5, 1.0);
    v_color = a_color;
    v_uv = a_uv;
}
)";
// An untextured quad multiplies its colour by white, so one program serves both cases. The sampler
// uniform is left at its initial value 0, which is the texture unit Begin makes active.
const char* const c_fragment = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform float u_textured;
out vec4 o_color;
void main() {
    o_color = v_color * (u_textured > 0.0 ? texture(u_texture, v_uv) : vec4(1.0));
}
)";

// One vertex of 20 bytes: position at 0, colour at 8, texture coordinates at 12. Begin describes
// this layout to OpenGL, so a change here needs the attribute pointers there and the attribute
// locations in the shader to follow.
struct SVertex
{
    float x, y;
    DWORD color;
    float u, v;
};

GLuint Shader(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

class CBareGLImpl final : public CBareGL
{
public:
    CBareGLImpl(std::shared_ptr<CGLContext> context, UINT width, UINT height)
        : m_context(std::move(context)), m_width(width), m_height(height)
    {
        m_program = glCreateProgram();
        const GLuint vertex = Shader(GL_VERTEX_SHADER, c_vertex), fragment = Shader(GL_FRAGMENT_SHADER, c_fragment);
        glAttachShader(m_program, vertex);
        glAttachShader(m_program, fragment);
        glLinkProgram(m_program);
        // A shader attached to a program is only marked for deletion here; it goes when the
        // program does, so the destructor need not know about it.
        glDeleteShader(vertex);
        glDeleteShader(fragment);
        // Uniform locations exist only once the program is linked, so they are asked for after
        // glLinkProgram.
        m_size = glGetUniformLocation(m_program, "u_size");
        m_textured = glGetUniformLocation(m_program, "u_textured");
        glGenVertexArrays(1, &m_vertexArray);
        glGenBuffers(1, &m_buffer);
        glGenRenderbuffers(1, &m_color);
        glBindRenderbuffer(GL_RENDERBUFFER, m_color);
        // The colour image has no alpha channel. Blending uses the source alpha alone, so none is
        // needed.
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, GLsizei(width), GLsizei(height));
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
        glGenRenderbuffers(1, &m_depth);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
        // The framebuffer bound above is still bound, so this completes it. Quads are drawn
        // without a depth test; the depth image is there for ClearAndPresent to clear.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
        glGenBuffers(1, &m_indices);
        glGenSamplers(1, &m_sampler);
        // A bound sampler overrides the filters of the texture itself, so the textures are created
        // without setting theirs.
        glSamplerParameteri(m_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glSamplerParameteri(m_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }

    // Frees the OpenGL objects while m_context still holds the context. Deleting a bound vertex
    // array leaves none bound, so the backend's own is bound again once the tracker has forgotten
    // the old bindings.
    ~CBareGLImpl() override
    {
        glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
        glDeleteSamplers(1, &m_sampler);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteRenderbuffers(1, &m_color);
        glDeleteRenderbuffers(1, &m_depth);
        glDeleteBuffers(1, &m_indices);
        glDeleteBuffers(1, &m_buffer);
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteProgram(m_program);
        // The backend's devices track the bindings they set; start them afresh.
        m_context->Objects().Forget();
        glBindVertexArray(m_context->Objects().vertexArray);
    }

    UINT AddTexture(UINT width, UINT height, const DWORD* pArgb) override
    {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        // A DWORD 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, which is
        // what GL_BGRA with unsigned bytes reads.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE, pArgb);
        // Declaring level 0 the last one makes the texture complete with its single level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        m_textures.push_back(texture);
        return UINT(m_textures.size() - 1);
    }

    // Sets up what the draws depend on, without assuming anything about what the backend left
    // behind. It must run before vertices are uploaded, because it binds the vertex array and the
    // buffer the uploads go to.
    void Begin()
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
        glUseProgram(m_program);
        glUniform2f(m_size, float(m_width), float(m_height));
        glBindVertexArray(m_vertexArray);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        // An attribute pointer remembers the array buffer bound at this moment, so m_buffer has to
        // be bound before.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex), nullptr);
        // The GL_BGRA size reorders the colour's bytes and normalising maps them to 0..1:
        // 0xff0000ff arrives in the shader as (0, 0, 1, 1), opaque blue.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SVertex),
                              reinterpret_cast<const void*>(offsetof(SVertex, color)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(SVertex),
                              reinterpret_cast<const void*>(offsetof(SVertex, u)));
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, m_sampler);
        glDisable(GL_DEPTH_TEST);
        // Without culling, a quad is drawn whichever way its corners wind.
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glBlendEquation(GL_FUNC_ADD);
        m_context->Objects().Forget();
    }

    void DrawQuads(const std::vector<SQuad>& quads) override
    {
        Begin();
        for (const SQuad& q : quads)
        {
            // Strip order: the two upper corners, then the two lower ones, so the triangles share
            // a diagonal. The texture coordinates always span the whole texture.
            const SVertex v[4] = {{q.x0, q.y0, q.color, 0, 0},
                                  {q.x1, q.y0, q.color, 1, 0},
                                  {q.x0, q.y1, q.color, 0, 1},
                                  {q.x1, q.y1, q.color, 1, 1}};
            // Giving the buffer new storage for each quad lets the driver keep the old storage for
            // draws still under way instead of waiting for them.
            glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STREAM_DRAW);
            // NO_TEXTURE is the largest UINT, so it fails this test like any index AddTexture
            // never returned, and the quad is drawn in its plain colour.
            const bool bTextured = q.texture < m_textures.size();
            if (bTextured)
                glBindTexture(GL_TEXTURE_2D, m_textures[q.texture]);
            glUniform1f(m_textured, bTextured ? 1.0f : 0.0f);
            if (q.bBlend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
    }

    void DrawQuadBatch(const std::vector<SQuad>& quads, UINT texture) override
    {
        Begin();
        // Clearing keeps the capacity, so later batches of similar size allocate nothing.
        m_vertices.clear();
        for (const SQuad& q : quads)
            m_vertices.insert(m_vertices.end(), {{q.x0, q.y0, q.color, q.u0, q.v0},
                                                 {q.x0, q.y1, q.color, q.u0, q.v1},
                                                 {q.x1, q.y0, q.color, q.u1, q.v0},
                                                 {q.x1, q.y1, q.color, q.u1, q.v1}});
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(SVertex)), m_vertices.data(),
                     GL_STREAM_DRAW);
        // The element buffer binding belongs to the vertex array, so it is made after Begin has
        // bound that.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices);
        // The index pattern does not depend on the quads, so the buffer is only rebuilt when a
        // batch needs more than it holds. After a batch of 100 quads it has 600 indices, and a
        // batch of 40 uses the first 240.
        if (m_indexCount < quads.size() * 6)
        {
            std::vector<GLuint> indices;
            // Four vertices and six indices per quad: the second quad starts at v = 4 and gives 4,
            // 5, 6 and 6, 5, 7.
            for (GLuint v = 0; v < quads.size() * 4; v += 4)
                indices.insert(indices.end(), {v, v + 1, v + 2, v + 2, v + 1, v + 3});
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLuint)), indices.data(),
                         GL_STATIC_DRAW);
            m_indexCount = indices.size();
        }
        const bool bTextured = texture < m_textures.size();
        if (bTextured)
            glBindTexture(GL_TEXTURE_2D, m_textures[texture]);
        glUniform1f(m_textured, bTextured ? 1.0f : 0.0f);
        glEnable(GL_BLEND);
        glDrawElements(GL_TRIANGLES, GLsizei(quads.size() * 6), GL_UNSIGNED_INT, nullptr);
    }

    void ClearAndPresent() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glViewport(0, 0, GLsizei(m_width), GLsizei(m_height));
        // glClear leaves depth alone while depth writes are off, and Begin does not set the depth
        // mask, so it is turned on here.
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        m_context->Present(m_framebuffer, m_width, m_height);
        m_context->Objects().Forget();
    }

    void UploadTexture(UINT width, UINT height, bool bDxt1, const void* pBits, size_t bytes) override
    {
        Begin();
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        // For DXT1, bytes must match the block count, 8 bytes for each 4x4 block: a 256x256
        // texture takes 64 * 64 * 8 = 32768.
        if (bDxt1)
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, GLsizei(width), GLsizei(height),
                                   0, GLsizei(bytes), pBits);
        else
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                         pBits);
        // A quad one pixel in size that samples the new texture, so a driver that puts off an
        // upload until first use has to carry it out.
        const SVertex v[4] = {
            {0, 0, 0xffffffff, 0, 0}, {1, 0, 0xffffffff, 1, 0}, {0, 1, 0xffffffff, 0, 1}, {1, 1, 0xffffffff, 1, 1}};
        glBufferData(GL_ARRAY_BUFFER, sizeof(v), v, GL_STREAM_DRAW);
        glUniform1f(m_textured, 1.0f);
        glDisable(GL_BLEND);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        // OpenGL keeps the storage until the draw using it is done, so the name can be deleted at
        // once.
        glDeleteTextures(1, &texture);
    }

private:
    std::shared_ptr<CGLContext> m_context;
    UINT m_width, m_height;
    GLuint m_program = 0, m_vertexArray = 0, m_buffer = 0, m_indices = 0, m_color = 0, m_depth = 0, m_framebuffer = 0,
           m_sampler = 0;
    // The number of indices m_indices holds, six for each quad, not the number of quads.
    size_t m_indexCount = 0;
    std::vector<SVertex> m_vertices;
    // -1 is the location glUniform calls silently ignore.
    GLint m_size = -1, m_textured = -1;
    std::vector<GLuint> m_textures;
};
} // namespace

std::unique_ptr<CBareGL> CBareGL::Create(UINT width, UINT height)
{
    auto context = AcquireContext(EGLTarget::Offscreen);
    if (!context)
        return nullptr;
    return std::make_unique<CBareGLImpl>(std::move(context), width, height);
}

// Blocks the calling thread. It acts on whichever context is current on that thread.
void FinishRendering()
{
    glFinish();
}
} // namespace platform::d3d::gl
