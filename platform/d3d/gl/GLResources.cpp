/*
 * Gives Direct3D surfaces, textures and buffers held in system memory their OpenGL counterparts.
 * ImageOf, TextureOf and BufferOf create the object on first use and hang it on the resource's
 * backend pointer, which owns it; textures and buffers are also brought up to date at each
 * request. Textures compare a generation number per level, while buffers upload only the range
 * written since the last time. Render-target textures are the exception: their pixels live in
 * OpenGL and are never uploaded by Update. FormatOf drives uploads and readback alike.
 */
#include "platform/d3d/gl/GLResources.h"

#include "platform/d3d/D3DFormat.h"
#include "platform/d3d/D3DXPixels.h"
#include "platform/d3d/gl/GLLog.h"
#include "platform/d3d/gl/GLObjects.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace platform::d3d::gl
{
namespace
{
// How a surface format's memory reaches OpenGL. Formats without an entry are decoded to A8R8G8B8 first.
struct SFormat
{
    GLenum internal = 0;
    GLenum format = 0;
    GLenum type = 0;
    bool bCompressed = false;
    // For each channel the shader reads, the stored component that supplies it.
    std::array<GLint, 4> swizzle = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    // 0 means the memory is not described per pixel: it is either compressed or has to be decoded
    // first.
    UINT bytesPerPixel = 0;
};

SFormat FormatOf(D3DFORMAT format)
{
    SFormat f;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        // On a little-endian machine the bytes of this format lie in the order blue, green, red,
        // alpha, hence GL_BGRA.
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, f.swizzle, 4};
    case D3DFMT_X8R8G8B8:
        // The internal format has no alpha, so sampling returns 1 whatever the unused byte holds.
        return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE, false, f.swizzle, 4};
    case D3DFMT_R8G8B8:
        return {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, false, f.swizzle, 3};
    case D3DFMT_R5G6B5:
        return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false, f.swizzle, 2};
    case D3DFMT_X1R5G5B5:
        return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, f.swizzle, 2};
    case D3DFMT_A1R5G5B5:
        return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false, f.swizzle, 2};
    case D3DFMT_A4R4G4B4:
        return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, f.swizzle, 2};
    case D3DFMT_X4R4G4B4:
        return {GL_RGB4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false, f.swizzle, 2};
    case D3DFMT_R3G3B2:
        return {GL_R3_G3_B2, GL_RGB, GL_UNSIGNED_BYTE_3_3_2, false, f.swizzle, 1};
    case D3DFMT_A8:
        // Stored in the red channel and swizzled so that the shader sees (0, 0, 0, alpha).
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}, 1};
    case D3DFMT_L8:
        return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false, {GL_RED, GL_RED, GL_RED, GL_ONE}, 1};
    case D3DFMT_A8L8:
        return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE, false, {GL_RED, GL_RED, GL_RED, GL_GREEN}, 2};
    case D3DFMT_DXT1:
        return {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, f.swizzle, 0};
    // DXT2 differs from DXT3, and DXT4 from DXT5, only in whether the colours are premultiplied;
    // the block layout is the same.
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0, true, f.swizzle, 0};
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, f.swizzle, 0};
    default:
        return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, f.swizzle, 0};
    }
}

// The renderbuffer format of a render target or depth surface.
GLenum RenderbufferFormat(D3DFORMAT format)
{
    // All depth formats share one format with 24 bits of depth and 8 of stencil, whatever
    // precision was asked for.
    if (IsDepthFormat(format))
        return GL_DEPTH24_STENCIL8;
    switch (format)
    {
    case D3DFMT_A8R8G8B8:
        return GL_RGBA8;
    case D3DFMT_R5G6B5:
        return GL_RGB565;
    case D3DFMT_A1R5G5B5:
        return GL_RGB5_A1;
    case D3DFMT_A4R4G4B4:
        return GL_RGBA4;
    default:
        return GL_RGB8;
    }
}

uint64_t NextImageId()
{
    // Starts at 1 because Framebuffer passes 0 for no depth surface. Unlike OpenGL names, these
    // ids are not handed out again after an image dies.
    static std::atomic<uint64_t> s_next{1};
    return s_next++;
}

void UploadLevel(const SFormat& f, D3DFORMAT format, CHeadlessSurface& surface, GLint level)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    if (f.bCompressed)
    {
        glCompressedTexImage2D(GL_TEXTURE_2D, level, f.internal, GLsizei(desc.Width), GLsizei(desc.Height), 0,
                               GLsizei(surface.Size()), surface.Bits());
        return;
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (f.bytesPerPixel)
    {
        // The row length counts pixels, not bytes: an R5G6B5 surface 5 pixels wide with a pitch of
        // 12 gives 6, which skips the padding at the end of each row.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(surface.Pitch() / f.bytesPerPixel));
        glTexImage2D(GL_TEXTURE_2D, level, GLint(f.internal), GLsizei(desc.Width), GLsizei(desc.Height), 0, f.format,
                     f.type, surface.Bits());
        // Put back to 0 because the decoded path below supplies tightly packed rows.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        return;
    }
    SArgbImage image;
    if (!DecodeSurface(surface.Bits(), surface.Pitch(), format, desc.Width, desc.Height, &image))
    {
        // An undecodable format still gets storage of the right size, so the texture stays usable.
        LogOnce("texture format " + std::to_string(DWORD(format)) + " (drawn white)");
        image.Resize(desc.Width, desc.Height);
        std::fill(image.pixels.begin(), image.pixels.end(), 0xffffffffu);
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, GLsizei(desc.Width), GLsizei(desc.Height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, image.pixels.data());
}
} // namespace

SGLTextureObject::SGLTextureObject(std::shared_ptr<CGLContext> c) : context(std::move(c))
{
    glGenTextures(1, &name);
}

SGLTextureObject::~SGLTextureObject()
{
    if (!HasDriverEnded())
        glDeleteTextures(1, &name);
}

SGLImage::SGLImage(std::shared_ptr<CGLContext> c, const D3DSURFACE_DESC& desc)
    : context(std::move(c)), id(NextImageId())
{
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, RenderbufferFormat(desc.Format), GLsizei(desc.Width), GLsizei(desc.Height));
}

SGLImage::SGLImage(std::shared_ptr<CGLContext> c, std::shared_ptr<SGLTextureObject> t, GLuint l)
    : context(std::move(c)), id(NextImageId()), texture(std::move(t)), level(l)
{
}

SGLImage::~SGLImage()
{
    if (HasDriverEnded())
        return;
    // Done while the renderbuffer still exists, so that the object cache can drop what it holds
    // for this image before the name is freed.
    context->Objects().ForgetImage(id);
    if (renderbuffer)
        glDeleteRenderbuffers(1, &renderbuffer);
}

GLuint SGLImage::Framebuffer(const SGLImage* pDepth) const
{
    // The same call serves both kinds of image: a level of a texture or a renderbuffer of its own.
    return context->Objects().Framebuffer(id, texture ? texture->name : renderbuffer, level, texture != nullptr,
                                          pDepth ? pDepth->id : 0, pDepth ? pDepth->renderbuffer : 0);
}

void SGLImage::Fetch(CHeadlessSurface& surface)
{
    const D3DSURFACE_DESC& desc = surface.Desc();
    if (IsDepthFormat(desc.Format))
    {
        // The surface's memory keeps its old contents in this case, as it does when no framebuffer
        // can be had below.
        LogOnce("reading a depth surface");
        return;
    }
    const GLuint framebuffer = Framebuffer(nullptr);
    if (!framebuffer)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const SFormat f = FormatOf(desc.Format);
    // Where OpenGL can write the surface's own layout, the pixels go straight into its memory;
    // otherwise they are read as A8R8G8B8 and encoded afterwards.
    if (f.bytesPerPixel && !f.bCompressed && f.swizzle[0] == GL_RED)
    {
        glPixelStorei(GL_PACK_ROW_LENGTH, GLint(surface.Pitch() / f.bytesPerPixel));
        glReadPixels(0, 0, GLsizei(desc.Width), GLsizei(desc.Height), f.format, f.type, surface.Bits());
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        return;
    }
    SArgbImage image;
    image.Resize(desc.Width, desc.Height);
    glReadPixels(0, 0, GLsizei(desc.Width), GLsizei(desc.Height), GL_BGRA, GL_UNSIGNED_BYTE, image.pixels.data());
    EncodeSurface(image, desc.Format, surface.Bits(), surface.Pitch());
}

SGLTexture::SGLTexture(std::shared_ptr<CGLContext> c, CHeadlessTexture& texture)
    : object(std::make_shared<SGLTextureObject>(c)), uploaded(texture.GetLevelCount(), UINT64_MAX)
{
    const CHeadlessSurface* pTop = texture.Level(0);
    const D3DSURFACE_DESC& desc = pTop->Desc();
    const SFormat f = FormatOf(desc.Format);
    bRenderTarget = desc.Usage & D3DUSAGE_RENDERTARGET;
    // Also leaves the texture bound, which the allocations below depend on.
    SetUp(texture);
    if (!bRenderTarget)
        return;
    // A render-target texture's pixels live here; its levels draw into it.
    for (UINT i = 0; i < texture.GetLevelCount(); ++i)
    {
        CHeadlessSurface* pLevel = texture.Level(i);
        // Compressed formats cannot be drawn into, so such a target gets plain RGBA8 storage.
        const GLenum internal = f.bCompressed ? GL_RGBA8 : f.internal;
        glTexImage2D(GL_TEXTURE_2D, GLint(i), GLint(internal), GLsizei(pLevel->Desc().Width),
                     GLsizei(pLevel->Desc().Height), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        // Each level shares ownership of the texture object, so the texture's name lasts as long
        // as any level's image.
        pLevel->backend = std::make_unique<SGLImage>(c, object, i);
    }
}

void SGLTexture::SetUp(CHeadlessTexture& texture)
{
    glBindTexture(GL_TEXTURE_2D, object->name);
    // Without this limit OpenGL expects the full mipmap chain, and a texture with fewer levels
    // would be incomplete under mipmap filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(texture.GetLevelCount()) - 1);
    const SFormat f = FormatOf(texture.Level(0)->Desc().Format);
    if (f.bytesPerPixel)
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, f.swizzle.data());
}

void SGLTexture::Update(CHeadlessTexture& texture)
{
    // Bound before the early return, so the texture is bound when TextureOf returns, render target
    // or not.
    glBindTexture(GL_TEXTURE_2D, object->name);
    if (bRenderTarget)
        return;
    const D3DFORMAT format = texture.Level(0)->Desc().Format;
    const SFormat f = FormatOf(format);
    for (UINT i = 0; i < texture.GetLevelCount(); ++i)
        if (uploaded[i] != UINT64_MAX && uploaded[i] != texture.Level(i)->Generation())
        {
            // Changed after it was uploaded (a font page taking new glyphs): earlier draws of the frame may still
            // sample the old pixels, and writing over them would wait for those draws. Fresh storage takes every
            // level; the old one goes when its draws are done.
            object = std::make_shared<SGLTextureObject>(object->context);
            // Sampling parameters belong to the texture object, so the new one needs them again.
            SetUp(texture);
            // UINT64_MAX marks a level as not uploaded. If only level 0 of three changed, all
            // three are sent again, since the new object has none of them.
            std::fill(uploaded.begin(), uploaded.end(), UINT64_MAX);
            break;
        }
    for (UINT i = 0; i < texture.GetLevelCount(); ++i)
    {
        CHeadlessSurface* pLevel = texture.Level(i);
        if (uploaded[i] == pLevel->Generation())
            continue;
        UploadLevel(f, format, *pLevel, GLint(i));
        uploaded[i] = pLevel->Generation();
    }
}

SGLBuffer::SGLBuffer(std::shared_ptr<CGLContext> c, GLenum target, CHeadlessBufferMemory& memory)
    : context(std::move(c)), usage(memory.IsDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW)
{
    glGenBuffers(1, &name);
    glBindBuffer(target, name);
    glBufferData(target, GLsizeiptr(memory.Bytes().size()), memory.Bytes().data(), usage);
    // Everything has just been uploaded, so the recorded writes are dropped; otherwise the next
    // Update would send them a second time.
    memory.TakeDirty();
}

SGLBuffer::~SGLBuffer()
{
    if (HasDriverEnded())
        return;
    // The name may come back for another buffer, which the vertex array does not point to.
    context->Objects().ForgetBuffer(name);
    glDeleteBuffers(1, &name);
}

void SGLBuffer::Update(GLenum target, CHeadlessBufferMemory& memory)
{
    // Binding comes first, so the buffer is bound even when there is nothing to upload.
    glBindBuffer(target, name);
    const CHeadlessBufferMemory::SWrites writes = memory.TakeDirty();
    const std::vector<BYTE>& bytes = memory.Bytes();
    if (writes.Empty() || writes.end > bytes.size())
        return;
    // The range is half open: begin 64 and end 96 upload 32 bytes at offset 64.
    const auto offset = GLintptr(writes.begin);
    const auto size = GLsizeiptr(writes.end - writes.begin);
    const BYTE* pData = bytes.data() + writes.begin;
    if (writes.bDiscard)
    {
        // Fresh storage: the draws already given keep reading the old one, so neither waits for the other. A discard
        // leaves the rest of the buffer undefined; only what was written since is uploaded.
        glBufferData(target, GLsizeiptr(bytes.size()), nullptr, usage);
        glBufferSubData(target, offset, size, pData);
        return;
    }
    if (writes.bNoOverwrite)
    {
        // The writer promised that no pending draw reads these bytes: no need to wait for the draws to finish.
        if (void* pMapped = glMapBufferRange(
                target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_UNSYNCHRONIZED_BIT | GL_MAP_INVALIDATE_RANGE_BIT))
        {
            std::memcpy(pMapped, pData, size_t(size));
            // Unmapping returns false when the contents were lost; then, as after a failed
            // mapping, the plain upload below does the work.
            if (glUnmapBuffer(target))
                return;
        }
    }
    glBufferSubData(target, offset, size, pData);
}

SGLImage* ImageOf(const std::shared_ptr<CGLContext>& context, CHeadlessSurface& surface)
{
    // Levels of a render-target texture already got their image from SGLTexture's constructor, so
    // drawing to them reaches the texture itself.
    if (!surface.backend)
        surface.backend = std::make_unique<SGLImage>(context, surface.Desc());
    return static_cast<SGLImage*>(surface.backend.get());
}

SGLTexture* TextureOf(const std::shared_ptr<CGLContext>& context, CHeadlessTexture& texture)
{
    if (!texture.backend)
        texture.backend = std::make_unique<SGLTexture>(context, texture);
    auto* pTexture = static_cast<SGLTexture*>(texture.backend.get());
    // Needed for a new texture too, because the constructor allocates storage only for render
    // targets and uploads nothing.
    pTexture->Update(texture);
    return pTexture;
}

SGLBuffer* BufferOf(const std::shared_ptr<CGLContext>& context, GLenum target, CHeadlessBufferMemory& memory)
{
    if (!memory.backend)
    {
        // The constructor binds the buffer and uploads all of its contents, so a new one needs no
        // Update.
        memory.backend = std::make_unique<SGLBuffer>(context, target, memory);
        return static_cast<SGLBuffer*>(memory.backend.get());
    }
    auto* pBuffer = static_cast<SGLBuffer*>(memory.backend.get());
    pBuffer->Update(target, memory);
    return pBuffer;
}
} // namespace platform::d3d::gl
