#pragma once
// The headless device: keeps every state the engine sets, draws nothing, and records every call with the vertex
// data of each draw. Its back buffer is lockable memory that Clear fills.
#include "platform/d3d/D3DDepthVisibility.h"
#include "platform/d3d/D3DDrawTags.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "platform/d3d/headless/HeadlessResources.h"

#include <array>
#include <map>
#include <set>

namespace platform::d3d
{
// Checks presentation parameters against the adapter and fills in the defaults (windowed format and size, back
// buffer count), as creation and Reset do.
HRESULT ValidatePresentation(const SHeadlessAdapter& adapter, const D3DCAPS8& caps, D3DPRESENT_PARAMETERS* pp);

// One draw that passed the checks, as a drawing backend needs it.
struct SDrawRequest
{
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    UINT primitiveCount = 0;
    // Vertices, or indices for an indexed draw, that the primitives read.
    UINT elementCount = 0;
    UINT stride = 0;
    // The vertices: a buffer, or the caller's memory from vertex 0 on (the UP draws) with its readable size.
    CHeadlessVertexBuffer* pVertexBuffer = nullptr;
    const BYTE* pVertices = nullptr;
    size_t vertexBytes = 0;
    UINT startVertex = 0;
    // Indexed draws: a buffer or the caller's memory, from startIndex on; indices count from baseVertex.
    bool bIndexed = false;
    bool b32BitIndices = false;
    CHeadlessIndexBuffer* pIndexBuffer = nullptr;
    const BYTE* pIndices = nullptr;
    UINT startIndex = 0;
    UINT baseVertex = 0;
};

class CHeadlessDevice : public TRefCounted<IDirect3DDevice8>
{
public:
    CHeadlessDevice(IDirect3D8* pD3D, UINT adapter, D3DDEVTYPE type, HWND hFocusWindow, DWORD behaviorFlags,
                    const D3DPRESENT_PARAMETERS& pp, const D3DCAPS8& caps);

    HRESULT TestCooperativeLevel() override;
    UINT GetAvailableTextureMem() override;
    HRESULT GetDirect3D(IDirect3D8** ppD3D8) override;
    HRESULT GetDeviceCaps(D3DCAPS8* pCaps) override;
    HRESULT GetDisplayMode(D3DDISPLAYMODE* pMode) override;
    HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
    HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
    HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                    const void* pDirtyRegion) override;
    HRESULT GetBackBuffer(UINT BackBuffer, D3DBACKBUFFER_TYPE Type, IDirect3DSurface8** ppBackBuffer) override;
    void SetGammaRamp(DWORD Flags, const D3DGAMMARAMP* pRamp) override;
    void GetGammaRamp(D3DGAMMARAMP* pRamp) override;

    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                          IDirect3DTexture8** ppTexture) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer8** ppVertexBuffer) override;
    HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                              IDirect3DIndexBuffer8** ppIndexBuffer) override;
    HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                               BOOL Lockable, IDirect3DSurface8** ppSurface) override;
    HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                      IDirect3DSurface8** ppSurface) override;
    HRESULT CreateImageSurface(UINT Width, UINT Height, D3DFORMAT Format, IDirect3DSurface8** ppSurface) override;
    HRESULT CopyRects(IDirect3DSurface8* pSourceSurface, const RECT* pSourceRectsArray, UINT cRects,
                      IDirect3DSurface8* pDestinationSurface, const POINT* pDestPointsArray) override;
    HRESULT UpdateTexture(IDirect3DBaseTexture8* pSourceTexture, IDirect3DBaseTexture8* pDestinationTexture) override;
    HRESULT SetRenderTarget(IDirect3DSurface8* pRenderTarget, IDirect3DSurface8* pNewZStencil) override;
    HRESULT GetRenderTarget(IDirect3DSurface8** ppRenderTarget) override;
    HRESULT GetDepthStencilSurface(IDirect3DSurface8** ppZStencilSurface) override;

    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;

    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
    HRESULT SetViewport(const D3DVIEWPORT8* pViewport) override;
    HRESULT GetViewport(D3DVIEWPORT8* pViewport) override;
    HRESULT SetMaterial(const D3DMATERIAL8* pMaterial) override;
    HRESULT GetMaterial(D3DMATERIAL8* pMaterial) override;
    HRESULT SetLight(DWORD Index, const D3DLIGHT8* pLight) override;
    HRESULT GetLight(DWORD Index, D3DLIGHT8* pLight) override;
    HRESULT LightEnable(DWORD Index, BOOL Enable) override;
    HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture8* pTexture) override;
    HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture8** ppTexture) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
    HRESULT ValidateDevice(DWORD* pNumPasses) override;

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT MinIndex, UINT NumVertices, UINT StartIndex,
                                 UINT PrimitiveCount) override;
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                            UINT VertexStreamZeroStride) override;
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertexIndices,
                                   UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;

    HRESULT CreateVertexShader(const DWORD* pDeclaration, const DWORD* pFunction, DWORD* pHandle, DWORD Usage) override;
    HRESULT SetVertexShader(DWORD Handle) override;
    HRESULT GetVertexShader(DWORD* pHandle) override;
    HRESULT DeleteVertexShader(DWORD Handle) override;
    HRESULT SetVertexShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
    HRESULT GetVertexShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;
    HRESULT CreatePixelShader(const DWORD* pFunction, DWORD* pHandle) override;
    HRESULT SetPixelShader(DWORD Handle) override;
    HRESULT GetPixelShader(DWORD* pHandle) override;
    HRESULT DeletePixelShader(DWORD Handle) override;
    HRESULT SetPixelShaderConstant(DWORD Register, const void* pConstantData, DWORD ConstantCount) override;
    HRESULT GetPixelShaderConstant(DWORD Register, void* pConstantData, DWORD ConstantCount) override;

    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8* pStreamData, UINT Stride) override;
    HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer8** ppStreamData, UINT* pStride) override;
    HRESULT SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT BaseVertexIndex) override;
    HRESULT GetIndices(IDirect3DIndexBuffer8** ppIndexData, UINT* pBaseVertexIndex) override;

    // Not Direct3D 8 calls (platform/d3d/D3DDepthVisibility.h): without depth of its own the device answers at once,
    // every point visible.
    HRESULT QueryDepthVisibility(std::span<const SDepthSample> samples);
    bool ReadDepthVisibility(std::vector<BYTE>* pVisible, bool bWait);
    // Not Direct3D 8 calls either (platform/d3d/D3DDrawTags.h): only a drawing backend keeps tags.
    bool EnableDrawTags(bool bOn);
    void SetDrawTag(BYTE byTag);
    bool ReadDrawTags(std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight);

protected:
    ~CHeadlessDevice() override;

    // What a drawing backend adds to the checked calls. Clear gets the rectangles already inside the viewport; by
    // default it fills the surfaces' memory.
    virtual void OnDraw(const SDrawRequest& request) {}
    virtual void OnClear(const std::vector<RECT>& areas, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    // A part (source rectangle of the back buffer, destination rectangle of the window) or, both null, the whole.
    virtual void OnPresent(const RECT*, const RECT*) {}
    virtual void OnTextureCreated(CHeadlessTexture& texture) {}
    virtual void OnReset() {}
    // Starts answering the samples; by default answers at once, every sample visible (AnswerDepthVisibility).
    virtual void OnQueryDepthVisibility(std::span<const SDepthSample> samples);
    // Takes in an answer under way once it is there (with bWait, waiting for it).
    virtual void OnFinishDepthVisibility(bool bWait) {}
    // Every sample visible, as the latest answer.
    void AnswerDepthVisibility(size_t count);
    // Whether the backend keeps draw tags, and reads the back buffer's.
    virtual bool KeepsDrawTags() const { return false; }
    virtual bool OnReadDrawTags(std::vector<BYTE>* pTags, UINT* puWidth, UINT* puHeight) { return false; }

    static constexpr DWORD c_transforms = 512;
    static constexpr DWORD c_vertexShaderConstants = 256;
    static constexpr DWORD c_pixelShaderConstants = 8;
    static constexpr DWORD c_streams = 16;

    struct SStream
    {
        ComPtr<IDirect3DVertexBuffer8> vb;
        UINT stride = 0;
    };
    struct SLight
    {
        D3DLIGHT8 light{};
        BOOL bEnabled = FALSE;
    };
    using Constant = std::array<float, 4>;

    // Every state to its default, nothing bound, new back buffers and depth buffer (creation and Reset).
    void ResetState();
    void SetDefaultRenderStates();
    bool IsInScene() const { return m_bInScene; }
    // Copies `count` vertices of `stride` bytes from `first` of the bytes into the call, false when out of range.
    static bool CopyVertices(SD3DCall& call, const std::vector<BYTE>& bytes, uint64_t first, uint64_t count,
                             UINT stride);

    ComPtr<IDirect3D8> m_d3d;
    UINT m_adapter;
    D3DDEVTYPE m_type;
    HWND m_hFocusWindow;
    DWORD m_behaviorFlags;
    D3DPRESENT_PARAMETERS m_pp;
    D3DCAPS8 m_caps;
    DeviceLinkPtr m_link;

    std::vector<ComPtr<CHeadlessSurface>> m_backBuffers;
    ComPtr<CHeadlessSurface> m_renderTarget;
    ComPtr<CHeadlessSurface> m_depthStencil;

    std::array<DWORD, D3DRS_MAX> m_renderStates{};
    std::array<std::array<DWORD, D3DTSS_MAX>, D3DTSS_MAXSTAGES> m_stageStates{};
    std::array<ComPtr<IDirect3DBaseTexture8>, D3DTSS_MAXSTAGES> m_textures;
    std::array<D3DMATRIX, c_transforms> m_transforms{};
    D3DVIEWPORT8 m_viewport{};
    D3DMATERIAL8 m_material{};
    std::map<DWORD, SLight> m_lights;
    DWORD m_vertexShader = 0;
    DWORD m_pixelShader = 0;
    std::array<Constant, c_vertexShaderConstants> m_vertexConstants{};
    std::array<Constant, c_pixelShaderConstants> m_pixelConstants{};
    std::array<SStream, c_streams> m_streams;
    ComPtr<IDirect3DIndexBuffer8> m_indices;
    UINT m_baseVertexIndex = 0;
    bool m_bInScene = false;
    D3DGAMMARAMP m_gammaRamp{};

    std::map<DWORD, std::vector<DWORD>> m_vertexShaders;
    // Vertex shaders created with a program, not only a declaration.
    std::set<DWORD> m_vertexShaderPrograms;
    std::set<DWORD> m_pixelShaders;
    DWORD m_nextShaderHandle = 0x101;
    // The latest answer to a depth visibility question, once there is one.
    std::vector<BYTE> m_depthVisible;
    bool m_bDepthAnswered = false;
    // Draw tags: whether the draws write them, and the one they write.
    bool m_bDrawTags = false;
    BYTE m_byDrawTag = 0;
};
} // namespace platform::d3d
