/*
 * Turns fixed-function Direct3D 8 draws, clears and presents into OpenGL 3.3 calls. OnDraw settles
 * the vertex format and binds the target; DrawWithStates then condenses the states into a program
 * key, binds vertices, uniforms, raster state and textures, and issues the draw. What the driver
 * was last told (framebuffer, program, uniforms, raster state, vertex layout, viewport) is
 * remembered in the context's CGLObjects, so unchanged state is not sent again. Code that changes
 * such state directly must also update or drop that memory, as OnClear and OnPresent do. Draws may
 * also leave a tag in the stencil, for which a blended draw can run a second time.
 */
#include "platform/d3d/gl/GLDevice.h"

#include "platform/d3d/D3DX8Math.h"
#include "platform/d3d/D3DX8Mesh.h"
#include "platform/d3d/gl/GLLog.h"
#include "platform/d3d/gl/GLObjects.h"
#include "platform/d3d/gl/GLResources.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace platform::d3d::gl
{
namespace
{
// Float render states are stored as the bits of the float, so they are copied and not converted:
// 0x3F800000 gives 1.0. NaN and infinity become 0, which keeps them out of the uniforms and of the
// point size clamp.
float StateFloat(DWORD bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return std::isfinite(f) ? f : 0.0f;
}

// The colour is packed as 0xAARRGGBB and comes out in the order red, green, blue, alpha.
// 0x80FF0000 gives 1, 0, 0 and about 0.502.
void ColorToFloats(D3DCOLOR c, float* out)
{
    out[0] = float((c >> 16) & 0xff) / 255.0f;
    out[1] = float((c >> 8) & 0xff) / 255.0f;
    out[2] = float(c & 0xff) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

void CopyColor(const D3DCOLORVALUE& c, float* out)
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
}

// Triangle lists take the default branch, together with any value outside the enumeration.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    case D3DPT_TRIANGLEFAN:
        return GL_TRIANGLE_FAN;
    default:
        return GL_TRIANGLES;
    }
}

// bSource matters only for the two "both" factors and for the fallback. An unknown factor is
// logged and becomes ONE for the source and ZERO for the destination, which together draw
// opaquely.
GLenum BlendFactor(DWORD blend, bool bSource)
{
    switch (blend)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    // The "both" factors set the source and the destination at once.
    case D3DBLEND_BOTHSRCALPHA:
        return bSource ? GL_SRC_ALPHA : GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_BOTHINVSRCALPHA:
        return bSource ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
    default:
        LogOnce("blend factor " + std::to_string(blend));
        return bSource ? GL_ONE : GL_ZERO;
    }
}

// Addition has a case of its own so that only truly unknown values are logged; those add as well.
GLenum BlendOperation(DWORD op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    case D3DBLENDOP_ADD:
        return GL_FUNC_ADD;
    default:
        LogOnce("blend operation " + std::to_string(op));
        return GL_FUNC_ADD;
    }
}

// An unknown function is logged and passes everything, so the geometry shows instead of vanishing.
GLenum CompareFunction(DWORD func)
{
    switch (func)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    case D3DCMP_ALWAYS:
        return GL_ALWAYS;
    default:
        LogOnce("compare function " + std::to_string(func));
        return GL_ALWAYS;
    }
}

// The names cross over between the two interfaces: OpenGL's plain INCR and DECR stop at 255 and 0,
// which is Direct3D's SAT form, while Direct3D's plain form wraps round. KEEP and unknown values
// share the default.
GLenum StencilOperation(DWORD op)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// Everything the fixed raster stages take from the render states, set as one block when it changes.
struct SRasterState
{
    // ApplyRasterState starts from a zeroed block and stores it as raw bytes, so the members must
    // stay trivially copyable. Parameters of a stage that is switched off stay 0.
    GLboolean blend;
    GLenum sourceBlend, destinationBlend, blendOperation;
    GLboolean depthTest, depthWrite;
    GLenum depthFunction;
    GLboolean cull;
    GLenum cullFace;
    GLenum polygonMode;
    GLboolean colorMask[4];
    GLboolean stencil;
    // The fields from here to stencilPass are compared as one run of bytes, ending where depthBias
    // begins. A stencil field placed outside this run would need a comparison of its own.
    GLenum stencilFunction;
    GLint stencilReference;
    GLuint stencilMask, stencilWriteMask;
    GLenum stencilFail, stencilDepthFail, stencilPass;
    // In steps of D3DRS_ZBIAS, 0 to 16.
    float depthBias;
    // In pixels, held between 1 and 64.
    float pointSize;
};

// Each set has two bits, starting at bit 16, so set 1 uses bits 18 and 19. The codes do not follow
// the number of floats: 0 means two floats, 1 three, 2 four and 3 one. A format that says nothing
// about a set therefore gets two.
UINT TexCoordComponents(DWORD fvf, UINT set)
{
    switch ((fvf >> (16 + 2 * set)) & 3)
    {
    case D3DFVF_TEXTUREFORMAT1:
        return 1;
    case D3DFVF_TEXTUREFORMAT3:
        return 3;
    case D3DFVF_TEXTUREFORMAT4:
        return 4;
    default:
        return 2;
    }
}

// Bytes of the position of a vertex format; 0 for a format without a position the pipeline can take.
UINT PositionSize(DWORD fvf)
{
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ)
        return 12;
    if (position == D3DFVF_XYZRHW)
        return 16;
    // The codes of the blended positions lie 2 apart, and each step adds one 4-byte weight after
    // the 12 bytes of x, y, z. XYZB3 gives (4 / 2 + 1) = 3 weights, hence 24 bytes.
    if (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5)
        return 12 + 4 * ((position - D3DFVF_XYZB1) / 2 + 1);
    return 0;
}

// The vertex format a fixed-function declaration stands for: one stream 0 whose registers come in a vertex format's
// order with its types. 0 for any other declaration (several streams, skips, blend weights, other types).
DWORD FormatOfDeclaration(const std::vector<DWORD>& declaration)
{
    // In a stream-data token this bit marks bytes to be skipped, not a register to be loaded. A
    // vertex format cannot express such a gap.
    constexpr DWORD c_skip = 1u << 28;
    DWORD fvf = 0, textureSets = 0;
    // The lowest register the next token may load. Raising it past each register seen forces
    // ascending order and refuses a register given twice.
    DWORD next = D3DVSDE_POSITION;
    bool bStream = false;
    for (const DWORD token : declaration)
    {
        const DWORD type = token >> D3DVSD_TOKENTYPESHIFT;
        if (type == D3DVSD_TOKEN_NOP)
            continue;
        if (type == D3DVSD_TOKEN_STREAM)
        {
            // Only a single stream selection is accepted, and it must name stream 0.
            if (bStream || (token & 0xffff) != 0)
                return 0;
            bStream = true;
            continue;
        }
        // Data before any stream selection is refused, as is every other kind of token. That
        // includes the end token, so the list has to come without it.
        if (type != D3DVSD_TOKEN_STREAMDATA || !bStream || (token & c_skip))
            return 0;
        const DWORD reg = token & 0x1f, data = (token >> D3DVSD_DATATYPESHIFT) & 0xf;
        // fvf is still 0 until the position has been read, so the second test demands that the
        // position comes first.
        if (reg < next || (reg != D3DVSDE_POSITION && !fvf))
            return 0;
        next = reg + 1;
        switch (reg)
        {
        case D3DVSDE_POSITION:
            if (data != D3DVSDT_FLOAT3)
                return 0;
            fvf |= D3DFVF_XYZ;
            break;
        case D3DVSDE_NORMAL:
            if (data != D3DVSDT_FLOAT3)
                return 0;
            fvf |= D3DFVF_NORMAL;
            break;
        case D3DVSDE_PSIZE:
            if (data != D3DVSDT_FLOAT1)
                return 0;
            fvf |= D3DFVF_PSIZE;
            break;
        case D3DVSDE_DIFFUSE:
        case D3DVSDE_SPECULAR:
            if (data != D3DVSDT_D3DCOLOR)
                return 0;
            fvf |= reg == D3DVSDE_DIFFUSE ? D3DFVF_DIFFUSE : D3DFVF_SPECULAR;
            break;
        default:
            // Texture coordinates: one set after another from set 0, one to four floats each.
            if (reg != D3DVSDE_TEXCOORD0 + textureSets || textureSets == 8 || data > D3DVSDT_FLOAT4)
                return 0;
            // Indexed by the data type, whose values 0 to 3 stand for one to four floats. A FLOAT3
            // in set 1 puts D3DFVF_TEXTUREFORMAT3 at bit 18, where TexCoordComponents reads it
            // back as 3.
            static constexpr DWORD c_formats[4] = {D3DFVF_TEXTUREFORMAT1, D3DFVF_TEXTUREFORMAT2, D3DFVF_TEXTUREFORMAT3,
                                                   D3DFVF_TEXTUREFORMAT4};
            fvf |= c_formats[data] << (16 + 2 * textureSets);
            ++textureSets;
            break;
        }
    }
    // Without a position fvf is still 0, and so is the result, even for an empty declaration.
    // Position, diffuse colour and one set of two floats give 0x002 | 0x040 | 0x100 = 0x142.
    return fvf ? fvf | (textureSets << D3DFVF_TEXCOUNT_SHIFT) : 0;
}
} // namespace

CGLDevice::CGLDevice(std::shared_ptr<CGLContext> context, IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type,
                     HWND hFocusWindow, DWORD behaviorFlags, const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps)
    : CHeadlessDevice(pD3D, adapter, type, hFocusWindow, behaviorFlags, pp, caps), m_context(std::move(context))
{
}

void CGLDevice::OnTextureCreated(CHeadlessTexture& texture)
{
    // Render-target textures get their storage now, so their levels can be set as targets before any draw.
    if (texture.Level(0)->Desc().Usage & D3DUSAGE_RENDERTARGET)
        TextureOf(m_context, texture);
}

void CGLDevice::OnReset()
{
    // Reads the size from m_pp, which must already hold the new parameters when this runs.
    m_context->Resize(m_pp.BackBufferWidth, m_pp.BackBufferHeight);
    // A reset puts the identity ramp back.
    m_gammaPass.reset();
}

void CGLDevice::SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp)
{
    // The base class has to store the ramp first, because both the identity test and the pass
    // below read m_gammaRamp.
    CHeadlessDevice::SetGammaRamp(Flags, pRamp);
    if (IsIdentityRamp(m_gammaRamp))
    {
        // Without a pass OnPresent hands over the back buffer itself, which spares a copy through
        // the ramp.
        m_gammaPass.reset();
        return;
    }
    if (!m_gammaPass)
        m_gammaPass = std::make_unique<CGLGammaPass>();
    m_gammaPass->SetRamp(m_gammaRamp);
}

// Binds the framebuffer that joins the current colour and depth surfaces. False means the pair has
// no framebuffer; callers then leave out their drawing. A render target must be set, while the
// depth surface may be missing.
bool CGLDevice::BindTarget()
{
    SGLImage* pColor = ImageOf(m_context, *m_renderTarget.Get());
    SGLImage* pDepth = m_depthStencil ? ImageOf(m_context, *m_depthStencil.Get()) : nullptr;
    const GLuint framebuffer = pColor->Framebuffer(pDepth);
    if (!framebuffer)
        return false;
    CGLObjects& objects = m_context->Objects();
    // The comparison trusts the remembered name. Whoever binds another drawing framebuffer must
    // correct or forget it, or the next draw lands in the wrong picture.
    if (objects.boundFramebuffer != framebuffer)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        objects.boundFramebuffer = framebuffer;
    }
    return true;
}

void CGLDevice::OnClear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR color, float z, DWORD stencil)
{
    if (!BindTarget())
        return;
    // A new picture in the back buffer: no draw has reached its pixels yet.
    if (m_bDrawTags && m_depthStencil && (flags & D3DCLEAR_TARGET) && IsDrawingToBackBuffer())
    {
        flags |= D3DCLEAR_STENCIL;
        // This replaces a stencil value given in the same call, and from here on the call counts
        // as a stencil clear, even if only the colour was asked for.
        stencil = c_byUntagged;
    }
    float rgba[4];
    ColorToFloats(color, rgba);
    glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
    // A depth that is not a number clears to the far end, 1.0.
    glClearDepth(std::clamp(std::isfinite(z) ? z : 1.0f, 0.0f, 1.0f));
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET)
        bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER)
        bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL)
        bits |= GL_STENCIL_BUFFER_BIT;
    if (m_depthStencil && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)))
    {
        SGLImage* pDepth = ImageOf(m_context, *m_depthStencil.Get());
        const D3DSURFACE_DESC& c_rDesc = m_depthStencil->Desc();
        // One rectangle alone must cover the surface. Several that cover it only together count as
        // a partial clear, which at worst forgets a uniform value that still holds.
        const bool isWhole = std::any_of(areas.begin(), areas.end(),
                                         [&](const RECT& r) {
                                             return r.left <= 0 && r.top <= 0 && r.right >= LONG(c_rDesc.Width) &&
                                                    r.bottom >= LONG(c_rDesc.Height);
                                         });
        if (flags & D3DCLEAR_STENCIL)
        {
            // uniformStencil holds a value only while the whole stencil is known to contain it.
            // With 0 everywhere, clearing a part to 0 keeps that knowledge and clearing a part to
            // 5 ends it.
            if (isWhole)
                pDepth->uniformStencil = uint8_t(stencil & 0xff);
            else if (pDepth->uniformStencil != uint8_t(stencil & 0xff))
                pDepth->uniformStencil.reset();
        }
        else if (pDepth->uniformStencil)
        {
            // The stencil keeps its value either way; clearing it too spares the masked depth-only clear.
            stencil = *pDepth->uniformStencil;
            bits |= GL_STENCIL_BUFFER_BIT;
        }
    }
    glClearStencil(GLint(stencil & 0xff));
    // glClear obeys the write masks, so a mask left over from the last draw would keep parts of
    // the old picture, depth or stencil.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xff);
    glEnable(GL_SCISSOR_TEST);
    for (const RECT& r : areas)
    {
        // A negative size would make glScissor fail and leave the previous rectangle in force, and
        // glClear would then wipe that area again.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        // Rows are stored top first, so a rectangle's top is its row in the framebuffer.
        glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
        glClear(bits);
    }
    glDisable(GL_SCISSOR_TEST);
    // The masks set above no longer match the remembered raster state. An empty memory makes the
    // next ApplyRasterState send all of it.
    m_context->Objects().lastRaster.clear();
}

void CGLDevice::OnPresent(const RECT* pSourceRect, const RECT* pDestRect)
{
    SGLImage* pImage = ImageOf(m_context, *m_backBuffers.front().Get());
    const RECT rcWhole{0, 0, LONG(m_pp.BackBufferWidth), LONG(m_pp.BackBufferHeight)};
    // One rectangle is enough to present a part; the missing one then stands for the whole back
    // buffer. With only a destination of 400x300, the entire picture is scaled into that area.
    // With neither, both pointers stay null and the context shows the frame in its ordinary way.
    const bool isPart = pSourceRect || pDestRect;
    const RECT rcSource = pSourceRect ? *pSourceRect : rcWhole;
    const RECT rcDest = pDestRect ? *pDestRect : rcWhole;
    GLuint framebuffer = pImage->Framebuffer(nullptr);
    // The ramp reaches the screen as a display's would, in full screen only; the back buffer keeps its colours.
    if (m_gammaPass && !m_pp.Windowed)
        framebuffer = m_gammaPass->Apply(framebuffer, m_pp.BackBufferWidth, m_pp.BackBufferHeight);
    m_context->Present(framebuffer, m_pp.BackBufferWidth, m_pp.BackBufferHeight, isPart ? &rcSource : nullptr,
                       isPart ? &rcDest : nullptr);
    // Presenting binds framebuffers and changes masks without going through the remembered state,
    // so that memory cannot be relied on for the next frame.
    m_context->Objects().Forget();
}

// Collects the states that select a program, while plain values such as colours and distances go
// into the uniform block. Fields that do not apply keep the zero of a fresh key, so draws that
// differ only in ignored states share one program.
bool CGLDevice::BuildKey(DWORD fvf, SProgramKey& key) const
{
    key = SProgramKey{};
    const auto& rs = m_renderStates;
    // Such vertices are already in screen space. Lighting, normals, vertex fog, generated
    // coordinates and texture matrices are therefore left out of the key below.
    key.rhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    key.normal = (fvf & D3DFVF_NORMAL) && !key.rhw;
    key.diffuse = (fvf & D3DFVF_DIFFUSE) != 0;
    key.specular = (fvf & D3DFVF_SPECULAR) != 0;
    // The format's count field can hold up to 15, but the key has room for eight sets.
    key.texSets = uint8_t(std::min<DWORD>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8));
    for (int i = 0; i < key.texSets; ++i)
        key.texSize[i] = uint8_t(TexCoordComponents(fvf, UINT(i)));
    key.lighting = !key.rhw && rs[D3DRS_LIGHTING];
    if (key.lighting)
    {
        // With colour vertex on, a material colour may come from the vertex, when the vertex has that colour.
        auto source = [&](D3DRENDERSTATETYPE state)
        {
            // 0 takes the colour from the material, 1 from the vertex's diffuse colour, 2 from its
            // specular colour. A state naming a colour the vertex lacks falls back to 0.
            if (!rs[D3DRS_COLORVERTEX])
                return uint8_t(0);
            if (rs[state] == D3DMCS_COLOR1 && key.diffuse)
                return uint8_t(1);
            if (rs[state] == D3DMCS_COLOR2 && key.specular)
                return uint8_t(2);
            return uint8_t(0);
        };
        key.diffuseSource = source(D3DRS_DIFFUSEMATERIALSOURCE);
        key.ambientSource = source(D3DRS_AMBIENTMATERIALSOURCE);
        key.specularSource = source(D3DRS_SPECULARMATERIALSOURCE);
        key.emissiveSource = source(D3DRS_EMISSIVEMATERIALSOURCE);
        key.localViewer = rs[D3DRS_LOCALVIEWER] != 0;
        key.normalize = rs[D3DRS_NORMALIZENORMALS] != 0;
    }
    key.specularEnable = rs[D3DRS_SPECULARENABLE] != 0;
    if (rs[D3DRS_FOGENABLE])
    {
        // Table fog wins over vertex fog. With neither mode set, the fog factor comes from the
        // specular alpha, provided the vertex or lighting supplies a specular colour; otherwise
        // there is no fog. The additions need the FOG_ values in Direct3D's order EXP, EXP2,
        // LINEAR: a linear table mode gives FOG_TABLE_EXP + 2.
        const DWORD table = rs[D3DRS_FOGTABLEMODE], vertex = rs[D3DRS_FOGVERTEXMODE];
        if (table >= D3DFOG_EXP && table <= D3DFOG_LINEAR)
            key.fog = uint8_t(FOG_TABLE_EXP + table - D3DFOG_EXP);
        else if (!key.rhw && vertex >= D3DFOG_EXP && vertex <= D3DFOG_LINEAR)
            key.fog = uint8_t(FOG_VERTEX_EXP + vertex - D3DFOG_EXP);
        else if (key.specular || key.lighting)
            key.fog = FOG_SPECULAR_ALPHA;
        key.rangeFog = key.fog >= FOG_VERTEX_EXP && key.fog <= FOG_VERTEX_LINEAR && rs[D3DRS_RANGEFOGENABLE];
    }
    key.flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    // The clamp keeps an enabled test between 1 (never) and 8 (always), so 0 is left to mean that
    // there is no test.
    if (rs[D3DRS_ALPHATESTENABLE])
        key.alphaFunc = uint8_t(std::clamp<DWORD>(rs[D3DRS_ALPHAFUNC], D3DCMP_NEVER, D3DCMP_ALWAYS));

    for (int i = 0; i < MAX_STAGES; ++i)
    {
        const auto& ss = m_stageStates[size_t(i)];
        const DWORD colorOp = ss[D3DTSS_COLOROP];
        // The first disabled stage ends the chain, and later stages are ignored whatever they
        // hold. An operation of 0 or one beyond LERP ends it as well.
        if (colorOp <= D3DTOP_DISABLE || colorOp > D3DTOP_LERP)
            break;
        if (colorOp == D3DTOP_BUMPENVMAP || colorOp == D3DTOP_BUMPENVMAPLUMINANCE || colorOp == D3DTOP_PREMODULATE)
            LogOnce("texture operation " + std::to_string(colorOp));
        SStageKey& st = key.stages[size_t(i)];
        st.colorOp = uint8_t(colorOp);
        // The six bits kept are the argument's source and its complement and alpha-replicate
        // flags.
        st.colorArg[0] = uint8_t(ss[D3DTSS_COLORARG0] & 0x3f);
        st.colorArg[1] = uint8_t(ss[D3DTSS_COLORARG1] & 0x3f);
        st.colorArg[2] = uint8_t(ss[D3DTSS_COLORARG2] & 0x3f);
        const DWORD alphaOp = ss[D3DTSS_ALPHAOP];
        // An alpha operation out of range only turns off the alpha part; unlike the colour
        // operation it does not end the chain.
        st.alphaOp = uint8_t(alphaOp > D3DTOP_LERP ? D3DTOP_DISABLE : std::max<DWORD>(alphaOp, D3DTOP_DISABLE));
        st.alphaArg[0] = uint8_t(ss[D3DTSS_ALPHAARG0] & 0x3f);
        st.alphaArg[1] = uint8_t(ss[D3DTSS_ALPHAARG1] & 0x3f);
        st.alphaArg[2] = uint8_t(ss[D3DTSS_ALPHAARG2] & 0x3f);
        DropUnusedArguments(st);
        st.resultToTemp = (ss[D3DTSS_RESULTARG] & D3DTA_SELECTMASK) == D3DTA_TEMP;
        // Cube and volume textures count as no texture. BindTextures relies on this when it casts
        // the pointer to CHeadlessTexture.
        st.hasTexture = m_textures[size_t(i)] && m_textures[size_t(i)]->GetType() == D3DRTYPE_TEXTURE;
        if (st.hasTexture)
        {
            // The low word picks the coordinate set and the high word the generation mode.
            // 0x00020001 means set 1 with mode 2, the position in camera space. The set is capped
            // at 8, one past the last set a key can describe.
            const DWORD index = ss[D3DTSS_TEXCOORDINDEX];
            st.texCoordSet = uint8_t(std::min<DWORD>(index & 0xffff, 8));
            if (!key.rhw)
            {
                st.texGen = uint8_t((index >> 16) <= 3 ? index >> 16 : 0);
                const DWORD flags = ss[D3DTSS_TEXTURETRANSFORMFLAGS];
                // The low byte counts the coordinates and the projection flag lies above it, so
                // 0x103 means three coordinates divided by the last. Counts above 4 switch the
                // matrix off, and projection needs at least two coordinates.
                st.transformCount = uint8_t((flags & 0xff) <= 4 ? flags & 0xff : 0);
                st.projected = st.transformCount > 1 && (flags & D3DTTFF_PROJECTED);
            }
        }
        key.stageCount = uint8_t(i + 1);
    }
    return true;
}

// Fills the block from the current states and sends it only when its bytes differ from the last
// upload. Starting from zero matters for that: fields a draw does not use compare equal instead of
// holding leftovers.
void CGLDevice::UploadUniforms(const SProgramKey& key)
{
    SUniformBlock u{};
    const auto& rs = m_renderStates;
    D3DXMATRIX world(m_transforms[D3DTS_WORLD]), view(m_transforms[D3DTS_VIEW]),
        projection(m_transforms[D3DTS_PROJECTION]);
    D3DXMATRIX worldView, worldViewProjection;
    // Direct3D multiplies row vectors from the left, so the matrices are joined in the order
    // world, view, projection.
    D3DXMatrixMultiply(&worldView, &world, &view);
    D3DXMatrixMultiply(&worldViewProjection, &worldView, &projection);
    std::memcpy(u.worldView, &worldView, sizeof(u.worldView));
    std::memcpy(u.worldViewProjection, &worldViewProjection, sizeof(u.worldViewProjection));
    if (key.normal)
    {
        D3DXMATRIX inverse, normal;
        // Normals need the transposed inverse to stay perpendicular under uneven scaling: a world
        // stretched by 2 along x scales a normal's x by 0.5. A matrix without an inverse, such as
        // one that flattens the model, falls back to the identity.
        if (!D3DXMatrixInverse(&inverse, nullptr, &worldView))
            D3DXMatrixIdentity(&inverse);
        D3DXMatrixTranspose(&normal, &inverse);
        std::memcpy(u.normalMatrix, &normal, sizeof(u.normalMatrix));
    }
    for (int i = 0; i < key.stageCount; ++i)
        if (key.stages[size_t(i)].transformCount)
            std::memcpy(u.textureMatrix[i], &m_transforms[D3DTS_TEXTURE0 + i], sizeof(u.textureMatrix[i]));
    u.viewport[0] = float(m_viewport.X);
    u.viewport[1] = float(m_viewport.Y);
    u.viewport[2] = float(std::max<DWORD>(m_viewport.Width, 1));
    u.viewport[3] = float(std::max<DWORD>(m_viewport.Height, 1));
    CopyColor(m_material.Diffuse, u.materialDiffuse);
    CopyColor(m_material.Ambient, u.materialAmbient);
    CopyColor(m_material.Specular, u.materialSpecular);
    CopyColor(m_material.Emissive, u.materialEmissive);
    ColorToFloats(rs[D3DRS_AMBIENT], u.globalAmbient);
    u.misc[0] = std::isfinite(m_material.Power) ? m_material.Power : 0.0f;
    u.misc[1] = StateFloat(rs[D3DRS_FOGSTART]);
    u.misc[2] = StateFloat(rs[D3DRS_FOGEND]);
    u.misc[3] = StateFloat(rs[D3DRS_FOGDENSITY]);
    ColorToFloats(rs[D3DRS_FOGCOLOR], u.fogColor);
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], u.textureFactor);
    // Stays on the scale of 0 to 255, unlike the colours, which are divided by 255.
    u.misc2[0] = float(rs[D3DRS_ALPHAREF] & 0xff);
    // Table fog reads the eye depth under a perspective projection, the depth value under an affine one.
    const bool bAffine =
        projection._14 == 0.0f && projection._24 == 0.0f && projection._34 == 0.0f && projection._44 == 1.0f;
    // 1 selects the eye depth and 0 the depth value. An ordinary perspective matrix has _34 = 1
    // and _44 = 0, so it is not affine and gives 1. Pre-transformed vertices get 1 regardless of
    // the projection.
    u.misc2[2] = key.rhw || !bAffine ? 1.0f : 0.0f;
    if (key.lighting)
    {
        int count = 0;
        for (const auto& [index, entry] : m_lights)
        {
            // Enabled lights fill the slots in the order of m_lights. Those beyond MAX_LIGHTS are
            // left out without a message.
            if (!entry.bEnabled || count == MAX_LIGHTS)
                continue;
            const D3DLIGHT8& l = entry.light;
            SLightBlock& b = u.lights[count++];
            CopyColor(l.Diffuse, b.diffuse);
            CopyColor(l.Specular, b.specular);
            CopyColor(l.Ambient, b.ambient);
            D3DXVECTOR3 position(l.Position.x, l.Position.y, l.Position.z),
                direction(l.Direction.x, l.Direction.y, l.Direction.z);
            // Lights are given in world space and moved into view space here, to match the
            // worldView matrix applied to the vertices. The direction takes only the rotation and
            // scale, hence the normalisation after it.
            D3DXVec3TransformCoord(&position, &position, &view);
            D3DXVec3TransformNormal(&direction, &direction, &view);
            D3DXVec3Normalize(&direction, &direction);
            b.position[0] = position.x;
            b.position[1] = position.y;
            b.position[2] = position.z;
            // The light's type travels in the fourth component: 1 point, 2 spot, 3 directional.
            // Any other type is treated as a point light.
            b.position[3] = float(l.Type >= D3DLIGHT_POINT && l.Type <= D3DLIGHT_DIRECTIONAL ? l.Type : D3DLIGHT_POINT);
            b.direction[0] = direction.x;
            b.direction[1] = direction.y;
            b.direction[2] = direction.z;
            b.attenuation[0] = l.Attenuation0;
            b.attenuation[1] = l.Attenuation1;
            b.attenuation[2] = l.Attenuation2;
            b.attenuation[3] = l.Range;
            b.spot[0] = l.Falloff;
            // Theta and Phi are full cone angles in radians, so the cosine is that of the half
            // angle. A Phi of 60 degrees gives cos 30, about 0.866, which can be compared directly
            // with a dot product.
            b.spot[1] = std::cos(l.Theta / 2.0f);
            b.spot[2] = std::cos(l.Phi / 2.0f);
        }
        u.misc2[1] = float(count);
    }
    auto& last = m_context->Objects().lastUniforms;
    glBindBuffer(GL_UNIFORM_BUFFER, m_context->Objects().uniforms);
    // lastUniforms must mirror the buffer's contents exactly. Writing to the buffer without
    // updating it would leave a later draw with the wrong values.
    if (last.size() != sizeof(u) || std::memcmp(last.data(), &u, sizeof(u)) != 0)
    {
        last.assign(reinterpret_cast<const BYTE*>(&u), reinterpret_cast<const BYTE*>(&u) + sizeof(u));
        glBufferData(GL_UNIFORM_BUFFER, sizeof(u), &u, GL_STREAM_DRAW);
    }
}

// Translates the render states into one block, compares it with the block sent last and passes on
// the differences. Returns whether the stencil test is on, so the caller knows that the stencil
// may no longer be uniform.
bool CGLDevice::ApplyRasterState()
{
    const auto& rs = m_renderStates;
    SRasterState s{};
    s.blend = rs[D3DRS_ALPHABLENDENABLE] ? GL_TRUE : GL_FALSE;
    if (s.blend)
    {
        s.sourceBlend = BlendFactor(rs[D3DRS_SRCBLEND], true);
        s.destinationBlend = BlendFactor(rs[D3DRS_DESTBLEND], false);
        // A "both" factor in the source state decides both sides and overrides D3DRS_DESTBLEND.
        if (rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHSRCALPHA || rs[D3DRS_SRCBLEND] == D3DBLEND_BOTHINVSRCALPHA)
            s.destinationBlend = BlendFactor(rs[D3DRS_SRCBLEND], false);
        s.blendOperation = BlendOperation(rs[D3DRS_BLENDOP]);
    }
    // With the test off OpenGL writes no depth either, so depthWrite needs no value in that case.
    s.depthTest = m_depthStencil && rs[D3DRS_ZENABLE] != D3DZB_FALSE ? GL_TRUE : GL_FALSE;
    if (s.depthTest)
    {
        s.depthFunction = CompareFunction(rs[D3DRS_ZFUNC]);
        s.depthWrite = rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE;
    }
    // Clockwise triangles on Direct3D's screen are counter-clockwise ones in the framebuffer (see D3DClipToGL), so
    // they stay OpenGL's front faces.
    s.cull = rs[D3DRS_CULLMODE] == D3DCULL_CW || rs[D3DRS_CULLMODE] == D3DCULL_CCW;
    s.cullFace = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_FRONT : GL_BACK;
    s.polygonMode = rs[D3DRS_FILLMODE] == D3DFILL_POINT       ? GL_POINT
                    : rs[D3DRS_FILLMODE] == D3DFILL_WIREFRAME ? GL_LINE
                                                              : GL_FILL;
    const DWORD mask = rs[D3DRS_COLORWRITEENABLE];
    s.colorMask[0] = mask & D3DCOLORWRITEENABLE_RED ? GL_TRUE : GL_FALSE;
    s.colorMask[1] = mask & D3DCOLORWRITEENABLE_GREEN ? GL_TRUE : GL_FALSE;
    s.colorMask[2] = mask & D3DCOLORWRITEENABLE_BLUE ? GL_TRUE : GL_FALSE;
    s.colorMask[3] = mask & D3DCOLORWRITEENABLE_ALPHA ? GL_TRUE : GL_FALSE;
    s.stencil = m_depthStencil && rs[D3DRS_STENCILENABLE] ? GL_TRUE : GL_FALSE;
    if (s.stencil)
    {
        s.stencilFunction = CompareFunction(rs[D3DRS_STENCILFUNC]);
        s.stencilReference = GLint(rs[D3DRS_STENCILREF] & 0xff);
        s.stencilMask = rs[D3DRS_STENCILMASK] & 0xff;
        s.stencilWriteMask = rs[D3DRS_STENCILWRITEMASK] & 0xff;
        s.stencilFail = StencilOperation(rs[D3DRS_STENCILFAIL]);
        s.stencilDepthFail = StencilOperation(rs[D3DRS_STENCILZFAIL]);
        s.stencilPass = StencilOperation(rs[D3DRS_STENCILPASS]);
    }
    else if (TagsDraw())
    {
        // Reached only when the client does not use the stencil itself. Each pixel that passes the
        // depth test receives the draw's tag, whatever value was there before.
        s.stencil = GL_TRUE;
        s.stencilFunction = GL_ALWAYS;
        s.stencilReference = m_byDrawTag;
        s.stencilMask = 0xff;
        s.stencilWriteMask = 0xff;
        s.stencilFail = GL_KEEP;
        s.stencilDepthFail = GL_KEEP;
        s.stencilPass = GL_REPLACE;
    }
    s.depthBias = float(std::min<DWORD>(rs[D3DRS_ZBIAS], 16));
    s.pointSize = std::clamp(StateFloat(rs[D3DRS_POINTSIZE]), 1.0f, 64.0f);

    // Only the parts that changed reach the driver: a software rasteriser derives its state again on each change.
    auto& last = m_context->Objects().lastRaster;
    // The memory is empty at the start of a context's use and after OnClear. Then nothing is known
    // of the driver's state and every part is sent.
    const bool bAll = last.size() != sizeof(s);
    SRasterState p{};
    if (!bAll)
        std::memcpy(&p, last.data(), sizeof(p));
    last.assign(reinterpret_cast<const BYTE*>(&s), reinterpret_cast<const BYTE*>(&s) + sizeof(s));
    auto changed = [&](auto SRasterState::*member) { return bAll || !(p.*member == s.*member); };
    auto toggle = [](GLenum capability, GLboolean bOn)
    {
        if (bOn)
            glEnable(capability);
        else
            glDisable(capability);
    };
    if (changed(&SRasterState::blend))
        toggle(GL_BLEND, s.blend);
    // The factors are compared only while blending is on. If it was off before, the old block
    // holds zeros there that say nothing about the driver's factors, so they are sent again.
    // Depth, culling and stencil parameters follow the same rule.
    if (s.blend && (bAll || !p.blend || p.sourceBlend != s.sourceBlend || p.destinationBlend != s.destinationBlend))
        glBlendFunc(s.sourceBlend, s.destinationBlend);
    if (s.blend && (bAll || !p.blend || p.blendOperation != s.blendOperation))
        glBlendEquation(s.blendOperation);
    if (changed(&SRasterState::depthTest))
        toggle(GL_DEPTH_TEST, s.depthTest);
    if (s.depthTest && (bAll || !p.depthTest || p.depthFunction != s.depthFunction))
        glDepthFunc(s.depthFunction);
    if (s.depthTest && (bAll || !p.depthTest || p.depthWrite != s.depthWrite))
        glDepthMask(s.depthWrite);
    if (changed(&SRasterState::cull))
        toggle(GL_CULL_FACE, s.cull);
    if (s.cull && (bAll || !p.cull || p.cullFace != s.cullFace))
        glCullFace(s.cullFace);
    if (changed(&SRasterState::polygonMode))
        glPolygonMode(GL_FRONT_AND_BACK, s.polygonMode);
    if (bAll || std::memcmp(p.colorMask, s.colorMask, sizeof(s.colorMask)) != 0)
        glColorMask(s.colorMask[0], s.colorMask[1], s.colorMask[2], s.colorMask[3]);
    if (changed(&SRasterState::stencil))
        toggle(GL_STENCIL_TEST, s.stencil);
    if (s.stencil &&
        (bAll || std::memcmp(&p.stencilFunction, &s.stencilFunction,
                             offsetof(SRasterState, depthBias) - offsetof(SRasterState, stencilFunction)) != 0))
    {
        glStencilFunc(s.stencilFunction, s.stencilReference, s.stencilMask);
        glStencilMask(s.stencilWriteMask);
        glStencilOp(s.stencilFail, s.stencilDepthFail, s.stencilPass);
    }
    if (changed(&SRasterState::depthBias))
    {
        // A larger bias draws nearer.
        toggle(GL_POLYGON_OFFSET_FILL, s.depthBias > 0.0f);
        toggle(GL_POLYGON_OFFSET_LINE, s.depthBias > 0.0f);
        // The slope factor is 0, so the shift is the same at any angle. A bias of 4 moves the
        // depth by -4 of the smallest steps the depth buffer can tell apart.
        glPolygonOffset(0.0f, -s.depthBias);
    }
    if (changed(&SRasterState::pointSize))
        glPointSize(s.pointSize);
    return s.stencil;
}

void CGLDevice::BindTextures(const SProgramKey& key)
{
    CGLObjects& objects = m_context->Objects();
    for (int i = 0; i < key.stageCount; ++i)
    {
        if (!key.stages[size_t(i)].hasTexture)
            continue;
        // The unit has to be selected before TextureOf runs, so that its texture work lands on the
        // unit of this stage.
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        TextureOf(m_context, *static_cast<CHeadlessTexture*>(m_textures[size_t(i)].Get()));
        const auto& ss = m_stageStates[size_t(i)];
        // The values are positional, so this order has to agree with the one CGLObjects::Sampler
        // reads.
        const SSamplerKey sampler{{ss[D3DTSS_ADDRESSU], ss[D3DTSS_ADDRESSV], ss[D3DTSS_MAGFILTER], ss[D3DTSS_MINFILTER],
                                   ss[D3DTSS_MIPFILTER], ss[D3DTSS_MAXMIPLEVEL], ss[D3DTSS_MAXANISOTROPY],
                                   ss[D3DTSS_MIPMAPLODBIAS], ss[D3DTSS_BORDERCOLOR]}};
        // A sampler object overrides the texture's own filter and address settings, so one texture
        // can be used by two stages with different settings.
        glBindSampler(GLuint(i), objects.Sampler(sampler, m_context->bAnisotropy, m_context->bMirrorOnce));
    }
}

namespace
{
// The largest index of `count` indices.
uint32_t MaxIndex(const BYTE* p, UINT count, bool b32)
{
    // Reads through memcpy because the index data need not be aligned. With no indices the result
    // is 0.
    uint32_t max = 0;
    for (UINT i = 0; i < count; ++i)
    {
        uint32_t index;
        if (b32)
        {
            std::memcpy(&index, p + size_t(i) * 4, 4);
        }
        else
        {
            uint16_t small;
            std::memcpy(&small, p + size_t(i) * 2, 2);
            index = small;
        }
        max = std::max(max, index);
    }
    return max;
}
} // namespace

// Checks that the draw stays within its vertex data, then binds the buffers and describes the
// vertex layout. False means that the draw must be skipped; nothing has been bound at that point.
bool CGLDevice::BindVertices(const SDrawRequest& request, DWORD fvf, UINT vertexSize)
{
    CGLObjects& objects = m_context->Objects();
    const size_t available = request.pVertexBuffer ? request.pVertexBuffer->Bytes().size() : request.vertexBytes;
    // The last vertex the draw reads must lie inside the data.
    uint64_t lastVertex;
    if (request.bIndexed)
    {
        const BYTE* pIndices = request.pIndices;
        const size_t indexSize = request.b32BitIndices ? 4 : 2;
        // startIndex applies to an index buffer only. Indices passed by pointer are read from
        // their first element.
        if (request.pIndexBuffer)
            pIndices = request.pIndexBuffer->Bytes().data() + size_t(request.startIndex) * indexSize;
        lastVertex = uint64_t(request.baseVertex) + MaxIndex(pIndices, request.elementCount, request.b32BitIndices);
    }
    else
    {
        // elementCount must be at least 1, which OnDraw ensures; 0 would make the subtraction wrap
        // round.
        lastVertex = uint64_t(request.startVertex) + request.elementCount - 1;
    }
    // The last vertex needs only its own bytes, not a full stride. With a stride of 32, 20 bytes
    // per vertex and last vertex 3, 3 * 32 + 20 = 116 bytes are enough. The 64-bit product cannot
    // wrap as a 32-bit one could.
    if (lastVertex * request.stride + vertexSize > available)
    {
        LogOnce("a draw that reads vertices past the end of its data (skipped)");
        return false;
    }

    // The element buffer binding is part of the vertex array, so the array has to be bound before
    // the index buffer.
    glBindVertexArray(objects.vertexArray);
    GLuint buffer = objects.streamVertices;
    if (request.pVertexBuffer)
    {
        buffer = BufferOf(m_context, GL_ARRAY_BUFFER, request.pVertexBuffer->Memory())->name;
    }
    else
    {
        glBindBuffer(GL_ARRAY_BUFFER, objects.streamVertices);
        // Giving the buffer new storage for each draw lets the driver finish earlier draws from
        // the old storage without a wait.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(request.vertexBytes), request.pVertices, GL_STREAM_DRAW);
    }
    if (request.bIndexed)
    {
        if (request.pIndexBuffer)
        {
            BufferOf(m_context, GL_ELEMENT_ARRAY_BUFFER, request.pIndexBuffer->Memory());
        }
        else
        {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, objects.streamIndices);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                         GLsizeiptr(size_t(request.elementCount) * (request.b32BitIndices ? 4 : 2)), request.pIndices,
                         GL_STREAM_DRAW);
        }
    }

    // The vertex array keeps its pointers from draw to draw. They stay valid while buffer, format
    // and stride are the same, even if the contents change. The start and base vertex are passed
    // with the draw call and so play no part here.
    const CGLObjects::SVertexLayout layout{buffer, fvf, request.stride};
    if (objects.vertexLayout == layout)
        return true;
    objects.vertexLayout = layout;
    uint32_t enabled = 0;
    const GLsizei stride = GLsizei(request.stride);
    // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at this moment, so the
    // vertex buffer must be bound before the first attribute is described.
    auto attribute = [&](GLuint location, GLint size, GLenum type, GLboolean normalized, size_t offset)
    {
        glVertexAttribPointer(location, size, type, normalized, stride, reinterpret_cast<const void*>(offset));
        enabled |= 1u << location;
    };
    const UINT positionSize = PositionSize(fvf);
    const bool bRhw = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    // Location 0 is the position, 1 the normal, 2 the diffuse and 3 the specular colour, and 5
    // onwards the texture coordinates; the programs must use the same numbers. A transformed
    // position brings its fourth component along.
    attribute(0, bRhw ? 4 : 3, GL_FLOAT, GL_FALSE, 0);
    if ((fvf & D3DFVF_POSITION_MASK) > D3DFVF_XYZRHW)
        LogOnce("vertex blending (the blend weights are ignored)");
    // Starts behind any blend weights, which PositionSize counts. From here the offset follows the
    // fixed order of a vertex format: XYZ with a normal and one texture set puts them at 0, 12 and
    // 24.
    size_t offset = positionSize;
    if (fvf & D3DFVF_NORMAL)
    {
        // The normal of a transformed vertex is not used, but its 12 bytes still have to be
        // stepped over.
        if (!bRhw)
            attribute(1, 3, GL_FLOAT, GL_FALSE, offset);
        offset += 12;
    }
    if (fvf & D3DFVF_PSIZE)
        offset += 4;
    // Vertex colours are B, G, R, A bytes in memory.
    if (fvf & D3DFVF_DIFFUSE)
    {
        attribute(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR)
    {
        attribute(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, offset);
        offset += 4;
    }
    const UINT sets = std::min<UINT>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8);
    for (UINT i = 0; i < sets; ++i)
    {
        const UINT components = TexCoordComponents(fvf, i);
        attribute(5 + i, GLint(components), GL_FLOAT, GL_FALSE, offset);
        offset += 4 * components;
    }
    // Only attributes that differ from the last layout are switched. From 0x23 (0, 1 and 5) to
    // 0x25 (0, 2 and 5) the difference is 0x06: 1 goes off and 2 goes on.
    const uint32_t changed = enabled ^ objects.enabledAttributes;
    for (GLuint i = 0; i < 16; ++i)
    {
        if (changed & (1u << i))
        {
            if (enabled & (1u << i))
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    }
    objects.enabledAttributes = enabled;
    return true;
}

void CGLDevice::OnDraw(const SDrawRequest& request)
{
    if (request.elementCount == 0 || request.stride == 0)
        return;
    DWORD fvf = m_vertexShader;
    // A set lowest bit marks a shader handle; a plain vertex format leaves it clear.
    if (fvf & 1)
    {
        // A declaration without a shader program is a vertex format spelt out register by register.
        const auto declaration = m_vertexShaders.find(fvf);
        // A handle that is unknown or has a program of its own yields 0 and the draw is skipped.
        // Otherwise the declaration is translated and the draw goes on as if the format had been
        // set directly.
        fvf = declaration != m_vertexShaders.end() && !m_vertexShaderPrograms.count(m_vertexShader)
                  ? FormatOfDeclaration(declaration->second)
                  : 0;
        if (!fvf)
        {
            LogOnce("vertex shader programs and declarations beyond a vertex format (draws skipped)");
            return;
        }
    }
    // This and the following unsupported states are logged, but the draw still goes ahead without
    // them.
    if (m_pixelShader)
        LogOnce("pixel shaders (the fixed-function stages draw instead)");
    if (m_renderStates[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE)
        LogOnce("D3DRS_VERTEXBLEND");
    if (m_renderStates[D3DRS_CLIPPLANEENABLE])
        LogOnce("D3DRS_CLIPPLANEENABLE");
    if (m_renderStates[D3DRS_POINTSPRITEENABLE] || m_renderStates[D3DRS_POINTSCALEENABLE])
        LogOnce("D3DRS_POINTSPRITEENABLE and D3DRS_POINTSCALEENABLE");
    const UINT vertexSize = PositionSize(fvf) ? D3DXGetFVFVertexSize(fvf) : 0;
    if (vertexSize == 0)
    {
        LogOnce("a vertex format without a position (draws skipped)");
        return;
    }
    if (!BindTarget())
        return;
    // The visible draw comes first. If it was skipped, there is nothing to tag either.
    if (!DrawWithStates(request, fvf, vertexSize) || !TagsBlendedDraw())
        return;
    // The tag of a blended draw goes where it is mostly opaque: the same draw again, writing only the stencil where
    // its alpha passes a test of its own (a see-through window over the whole screen claims none of it).
    const std::array<DWORD, D3DRS_MAX> saved = m_renderStates;
    auto& rs = m_renderStates;
    rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    rs[D3DRS_COLORWRITEENABLE] = 0;
    rs[D3DRS_ZWRITEENABLE] = FALSE;
    // The first pass has already written this draw's own depth. The repeated pixels are exactly
    // equal to it, so LESS would reject them all and leave no tag.
    if (saved[D3DRS_ZWRITEENABLE] && saved[D3DRS_ZFUNC] == D3DCMP_LESS)
        rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    // A draw that already discards low alpha keeps its own threshold if that is the higher one, so
    // a pixel its test removed gets no tag. Other alpha functions have no lower limit to carry
    // over and count as 0.
    const bool bOwnTest = saved[D3DRS_ALPHATESTENABLE] &&
                          (saved[D3DRS_ALPHAFUNC] == D3DCMP_GREATER || saved[D3DRS_ALPHAFUNC] == D3DCMP_GREATEREQUAL);
    rs[D3DRS_ALPHATESTENABLE] = TRUE;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
    rs[D3DRS_ALPHAREF] = std::max<DWORD>(bOwnTest ? saved[D3DRS_ALPHAREF] & 0xff : 0, c_dwTagAlpha);
    // The flag and the altered states hold for this one call only. Both are put back below,
    // whatever the call returns.
    m_bTagPass = true;
    DrawWithStates(request, fvf, vertexSize);
    m_bTagPass = false;
    m_renderStates = saved;
}

// Makes one pass with the states as they are now. False means nothing was drawn, because there is
// no program for the key or the vertices reach past their data. The target must already be bound.
bool CGLDevice::DrawWithStates(const SDrawRequest& request, DWORD fvf, UINT vertexSize)
{
    SProgramKey key;
    BuildKey(fvf, key);
    const GLuint program = m_context->Objects().programs.Get(key);
    if (!program)
        return false;
    if (!BindVertices(request, fvf, vertexSize))
        return false;
    CGLObjects& objects = m_context->Objects();
    if (objects.usedProgram != program)
    {
        glUseProgram(program);
        objects.usedProgram = program;
    }
    UploadUniforms(key);
    // With the stencil test on, the draw may write different values to different pixels, so
    // OnClear must no longer assume one value for the whole surface.
    if (ApplyRasterState())
        ImageOf(m_context, *m_depthStencil.Get())->uniformStencil.reset();
    BindTextures(key);
    // Depth limits are held to 0 to 1; one that is not a number becomes 0.
    auto depth = [](float z) { return std::isfinite(z) ? std::clamp(z, 0.0f, 1.0f) : 0.0f; };
    const std::array<float, 6> viewport = {float(m_viewport.X),      float(m_viewport.Y),    float(m_viewport.Width),
                                           float(m_viewport.Height), depth(m_viewport.MinZ), depth(m_viewport.MaxZ)};
    if (objects.viewport != viewport)
    {
        // Y is passed on unturned: the framebuffer stores its top row first, so Direct3D's top
        // edge is already OpenGL's lower one.
        glViewport(GLint(m_viewport.X), GLint(m_viewport.Y), GLsizei(m_viewport.Width), GLsizei(m_viewport.Height));
        glDepthRange(viewport[4], viewport[5]);
        objects.viewport = viewport;
    }

    const GLenum mode = PrimitiveMode(request.type);
    if (!request.bIndexed)
    {
        glDrawArrays(mode, GLint(request.startVertex), GLsizei(request.elementCount));
        return true;
    }
    const size_t indexSize = request.b32BitIndices ? 4 : 2;
    const GLenum type = request.b32BitIndices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // With a buffer bound the pointer argument is a byte offset: start index 6 with 16-bit indices
    // gives 12. Indices copied into the stream buffer begin at 0.
    const size_t first = request.pIndexBuffer ? size_t(request.startIndex) * indexSize : 0;
    // The driver adds the base vertex to each index, so a change of base needs no new vertex
    // layout.
    glDrawElementsBaseVertex(mode, GLsizei(request.elementCount), type, reinterpret_cast<const void*>(first),
                             GLint(request.baseVertex));
    return true;
}
} // namespace platform::d3d::gl
