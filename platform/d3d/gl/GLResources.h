#pragma once
// The OpenGL side of the headless resources: textures uploaded level by level when their memory changed, buffers
// uploaded in the range written since the last draw as their locks allow, and images (render targets, depth surfaces)
// whose pixels live on the OpenGL side and are read back into the surface's memory when it is locked or copied.
#include "platform/d3d/gl/GLContext.h"
#include "platform/d3d/headless/HeadlessResources.h"

#include <epoxy/gl.h>

#include <memory>
#include <optional>
#include <vector>

namespace platform::d3d::gl
{
struct SGLTextureObject
{
    explicit SGLTextureObject(std::shared_ptr<CGLContext> c);
    ~SGLTextureObject();
    std::shared_ptr<CGLContext> context;
    GLuint name = 0;
};

// A render target, depth surface or level of a render-target texture.
struct SGLImage final : SBackendData
{
    SGLImage(std::shared_ptr<CGLContext> c, const D3DSURFACE_DESC& desc);
    SGLImage(std::shared_ptr<CGLContext> c, std::shared_ptr<SGLTextureObject> texture, GLuint level);
    ~SGLImage() override;
    void Fetch(CHeadlessSurface& surface) override;
    // The framebuffer drawing into this image (with the depth image, when given).
    GLuint Framebuffer(const SGLImage* pDepth) const;

    std::shared_ptr<CGLContext> context;
    uint64_t id;
    GLuint renderbuffer = 0;
    std::shared_ptr<SGLTextureObject> texture;
    GLuint level = 0;
    // A depth image's stencil value where every pixel holds the same one (a new image's undefined contents count as
    // 0): a depth-only clear then clears the stencil to it as well, which the software rasteriser does as a plain
    // fill instead of a masked pass over every pixel.
    std::optional<uint8_t> uniformStencil = uint8_t(0);
};

struct SGLTexture final : SBackendData
{
    SGLTexture(std::shared_ptr<CGLContext> c, CHeadlessTexture& texture);
    // Brings every level whose memory changed to the OpenGL texture.
    void Update(CHeadlessTexture& texture);
    // Binds the object and sets its level count and swizzle.
    void SetUp(CHeadlessTexture& texture);

    std::shared_ptr<SGLTextureObject> object;
    std::vector<uint64_t> uploaded;
    bool bRenderTarget = false;
};

struct SGLBuffer final : SBackendData
{
    SGLBuffer(std::shared_ptr<CGLContext> c, GLenum target, CHeadlessBufferMemory& memory);
    ~SGLBuffer() override;
    // Uploads what was written since the last draw as the locks allowed (a discard gives fresh storage, a
    // no-overwrite write goes in without waiting for earlier draws); the buffer stays bound to target.
    void Update(GLenum target, CHeadlessBufferMemory& memory);

    std::shared_ptr<CGLContext> context;
    GLuint name = 0;
    GLenum usage;
};

// The image of a surface, made when first drawn into.
SGLImage* ImageOf(const std::shared_ptr<CGLContext>& context, CHeadlessSurface& surface);
SGLTexture* TextureOf(const std::shared_ptr<CGLContext>& context, CHeadlessTexture& texture);
SGLBuffer* BufferOf(const std::shared_ptr<CGLContext>& context, GLenum target, CHeadlessBufferMemory& memory);
} // namespace platform::d3d::gl
