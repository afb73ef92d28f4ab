#pragma once
// The root of every class that draws: the one device and everything shared about it, held in statics that
// CGraphicDevice::Create fills and CGraphicDevice::Destroy clears. Angles are in degrees; matrices are D3DX
// (row vectors, translation in the fourth row).
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"
#include "platform/d3d/D3DX8.h"

#include <array>
#include <vector>

// The vertex of immediate drawing, image instances and text: position, diffuse ARGB, one texture coordinate.
struct SPDTVertex
{
    D3DXVECTOR3 position;
    DWORD diffuse;
    D3DXVECTOR2 texCoord;
};
static_assert(sizeof(SPDTVertex) == 24);
constexpr DWORD c_dwPDTVertexFVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Each channel x 255, truncated, low 8 bits (no clamping: values outside 0..1 wrap).
DWORD PackARGBColor(float r, float g, float b, float a);
void CopyVectorWithNegatedY(const D3DXVECTOR3* pv3Source, D3DXVECTOR3* pv3Destination);

BOOL ConfirmDevice(const D3DCAPS8& rkCaps, UINT uBehavior, D3DFORMAT eFormat);

class CGraphicBase
{
public:
    // The shared index buffers of SetDefaultIndexBuffer.
    enum
    {
        DEFAULT_IB_LINE,
        DEFAULT_IB_LINE_TRI,
        DEFAULT_IB_LINE_RECT,
        DEFAULT_IB_LINE_CUBE,
        DEFAULT_IB_FILL_TRI,
        DEFAULT_IB_FILL_RECT,
        DEFAULT_IB_FILL_CUBE,
        DEFAULT_IB_NUM,
    };
    static constexpr UINT PDT_VERTEX_BUFFER_NUM = 100;
    // Vertices one small batch can hold: its buffer has room for 16.
    static constexpr UINT PDT_VERTEX_NUM = 16;

    virtual ~CGraphicBase() = default;

    static IDirect3DDevice8* GetD3DDevice() { return ms_lpd3dDevice.Get(); }
    static IDirect3D8* GetD3D() { return ms_lpd3d.Get(); }
    static const D3DPRESENT_PARAMETERS& GetPresentParameters() { return ms_d3dPresentParameter; }
    static const D3DCAPS8& GetDeviceCaps() { return ms_d3dCaps; }
    static const D3DVIEWPORT8& GetViewport() { return ms_Viewport; }
    static DWORD GetBehaviorFlags() { return ms_dwD3DBehavior; }
    static UINT GetAdapterNumber() { return ms_iD3DAdapterInfo; }
    static ID3DXMesh* GetSphereMesh() { return ms_lpSphereMesh.Get(); }
    static ID3DXMesh* GetCylinderMesh() { return ms_lpCylinderMesh.Get(); }
    static ID3DXMatrixStack* GetMatrixStack() { return ms_lpd3dMatStack.Get(); }
    // Fixed-function declarations: position, normal, one (or two) texture coordinates; 0 when not made.
    static DWORD GetPNTVertexShader() { return ms_dwPNTVertexShader; }
    static DWORD GetPNT2VertexShader() { return ms_dwPNT2VertexShader; }

    static void GetScreenSize(UINT* puWidth, UINT* puHeight);
    static DWORD GetRenderedFaceCount() { return ms_dwFaceCount; }
    static void ResetRenderedFaceCount() { ms_dwFaceCount = 0; }
    static void AddRenderedFaceCount(DWORD dwFaces) { ms_dwFaceCount += dwFaces; }

    static const D3DXMATRIX& GetIdentityMatrix() { return ms_matIdentity; }
    static const D3DXMATRIX* GetViewMatrix() { return &ms_matView; }
    static const D3DXMATRIX& GetProjectionMatrix() { return ms_matProj; }
    static const D3DXMATRIX& GetInverseViewMatrix() { return ms_matInverseView; }
    static const D3DXMATRIX& GetWorldMatrix() { return ms_matWorld; }
    static float GetFieldOfView() { return ms_fFieldOfView; }
    static float GetAspect() { return ms_fAspect; }
    static float GetNearDistance() { return ms_fNearDistance; }
    static float GetFarDistance() { return ms_fFarDistance; }

    static DWORD GetAvailableTextureMemory();
    static bool IsLowTextureMemory() { return ms_isLowTextureMemory; }
    // Texture creation halves textures on a weak adapter.
    static bool IsWeakAdapter() { return ms_isWeakAdapter; }
    // The map neither creates nor draws the character shadow texture (also: cannot render to textures).
    static bool IsShadowTextureDisabled() { return ms_isShadowTextureDisabled; }
    // Lines and outlines draw nothing.
    static bool IsLineDrawingOff() { return ms_isLineDrawingOff; }
    // The device samples DXT1, DXT3 and DXT5.
    static bool IsBlockCompressionSupported() { return ms_isBlockCompressionSupported; }
    static bool IsSoftwareTiling() { return ms_isSoftwareTiling; }
    static void SetSoftwareTiling(bool isEnable) { ms_isSoftwareTiling = isEnable; }
    static bool IsTLVertexClipping();
    static bool IsHardwareVertexShader();
    static DWORD GetMaxTextureWidth() { return ms_dwMaxTextureWidth; }
    static DWORD GetMaxTextureHeight() { return ms_dwMaxTextureHeight; }

    static void SetPerspective(float fFieldOfView, float fAspect, float fNearDistance, float fFarDistance);
    static void SetOrtho2D(float fWidth, float fHeight, float fDepth);
    // The depth range of the 2D projection; a projected depth times it places a text drawn over the world.
    static float GetOrtho2DDepth() { return ms_fOrtho2DDepth; }
    static void SetOrtho3D(float fWidth, float fHeight, float fNearDistance, float fFarDistance);
    static void ApplyProjectionMatrix();
    static void ApplyViewMatrix();
    static void ApplyMatrices();

    static void SetEyeCamera(float xEye, float yEye, float zEye, float xCenter, float yCenter, float zCenter, float xUp,
                             float yUp, float zUp);
    static void SetAroundCamera(float fDistance, float fPitch, float fRoll, float fTargetHeight);
    static void SetPositionCamera(float fx, float fy, float fz, float fDistance, float fPitch, float fRoll);
    static void SetCameraShake(float fDurationSeconds, int iAmplitude);
    static void InitScreenEffect();

    static void PushMatrix();
    static void PopMatrix();
    static void Rotate(float fDegree, float fx, float fy, float fz);
    static void Translate(float fx, float fy, float fz);

    static void SetDefaultIndexBuffer(UINT uNumber);
    static bool SetPDTStream(const SPDTVertex* pVertices, UINT uVertexCount);

protected:
    // Sends up to 15 vertices to stream 0 through the next of the rotating small buffers.
    static bool __SetPDTStream(const SPDTVertex* pVertices, UINT uVertexCount);

    static inline ComPtr<IDirect3D8> ms_lpd3d;
    static inline ComPtr<IDirect3DDevice8> ms_lpd3dDevice;
    static inline HWND ms_hWnd = nullptr;
    static inline UINT ms_iD3DAdapterInfo = 0;
    static inline UINT ms_iD3DDevInfo = 0;
    static inline UINT ms_iD3DModeInfo = 0;
    // The size given to CGraphicDevice::Create; a later back-buffer resize keeps it.
    static inline INT ms_iWidth = 0;
    static inline float ms_fOrtho2DDepth = 1000.0f;
    static inline INT ms_iHeight = 0;
    static inline D3DPRESENT_PARAMETERS ms_d3dPresentParameter{};
    static inline DWORD ms_dwD3DBehavior = 0;
    static inline D3DCAPS8 ms_d3dCaps{};
    static inline D3DVIEWPORT8 ms_Viewport{};
    static inline ComPtr<ID3DXMatrixStack> ms_lpd3dMatStack;
    static inline DWORD ms_dwPNTVertexShader = 0;
    static inline DWORD ms_dwPNT2VertexShader = 0;
    static inline ComPtr<ID3DXMesh> ms_lpSphereMesh;
    static inline ComPtr<ID3DXMesh> ms_lpCylinderMesh;
    static inline std::vector<ComPtr<IDirect3DVertexBuffer8>> ms_alpd3dPDTVB;
    static inline UINT ms_dwNextPDTVB = 0;
    static inline std::array<ComPtr<IDirect3DIndexBuffer8>, DEFAULT_IB_NUM> ms_alpd3dDefIB;

    static inline D3DXMATRIX ms_matIdentity{};
    static inline D3DXMATRIX ms_matView{};
    static inline D3DXMATRIX ms_matProj{};
    static inline D3DXMATRIX ms_matInverseView{};
    static inline D3DXMATRIX ms_matWorld{};

    static inline float ms_fFieldOfView = 0.0f;
    static inline float ms_fAspect = 0.0f;
    static inline float ms_fNearDistance = 0.0f;
    static inline float ms_fFarDistance = 0.0f;

    static inline bool ms_isLowTextureMemory = false;
    static inline bool ms_isWeakAdapter = false;
    static inline bool ms_isShadowTextureDisabled = false;
    static inline bool ms_isLineDrawingOff = false;
    static inline bool ms_isBlockCompressionSupported = true;
    static inline bool ms_isSoftwareTiling = false;
    static inline DWORD ms_dwMaxTextureWidth = 0;
    static inline DWORD ms_dwMaxTextureHeight = 0;

    static inline DWORD ms_dwFaceCount = 0;
    static inline DWORD ms_dwShakeEndTime = 0;
    static inline int ms_iShakeAmplitude = 0;
    // The device is asked for its texture memory at most every 5 s.
    static inline bool ms_isTextureMemoryQueried = false;
    static inline DWORD ms_dwNextTextureMemoryQueryTime = 0;
    static inline DWORD ms_dwAvailableTextureMemory = 0;

    friend BOOL ConfirmDevice(const D3DCAPS8& rkCaps, UINT uBehavior, D3DFORMAT eFormat);
};
