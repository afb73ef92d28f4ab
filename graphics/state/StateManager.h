#pragma once
// Every state of the device goes through here. A copy of what was last sent lets a setter skip the device when the
// value is unchanged. Transforms always update the copy but reach the device only inside BeginScene/EndScene;
// BeginScene sends the world, projection and view transforms.
#include "foundation/base/Singleton.h"
#include "platform/d3d/ComPtr.h"
#include "platform/d3d/D3D8.h"
#include "platform/d3d/D3DX8Math.h"

#include <array>

class CStateManager : public CSingleton<CStateManager>
{
public:
    static constexpr DWORD STATEMANAGER_MAX_RENDERSTATES = 256;
    static constexpr DWORD STATEMANAGER_MAX_STAGES = 8;
    static constexpr DWORD STATEMANAGER_MAX_TEXTURESTATES = 128;
    static constexpr DWORD STATEMANAGER_MAX_TRANSFORMSTATES = 300;
    static constexpr DWORD STATEMANAGER_MAX_VCONSTANTS = 96;
    static constexpr DWORD STATEMANAGER_MAX_PCONSTANTS = 8;
    static constexpr DWORD STATEMANAGER_MAX_STREAMS = 16;
    static constexpr DWORD STATEMANAGER_MAX_LIGHTS = 8;
    // A value no real setting equals, so the next setting reaches the device.
    static constexpr DWORD STATEMANAGER_INVALID = 0x7fffffff;

    explicit CStateManager(IDirect3DDevice8* lpDevice);
    ~CStateManager() override = default;

    void SetDevice(IDirect3DDevice8* lpDevice);
    void SetDefaultState();
    // For the owner after a device reset: the reset put every device state back to the device's own default, the
    // maximum anisotropy that SetDevice sent included.
    void SetDefaultStateAfterReset();

    bool BeginScene();
    HRESULT EndScene();

    void SetRenderState(D3DRENDERSTATETYPE eType, DWORD dwValue);
    DWORD GetRenderState(D3DRENDERSTATETYPE eType) const;
    void SaveRenderState(D3DRENDERSTATETYPE eType, DWORD dwValue);
    void RestoreRenderState(D3DRENDERSTATETYPE eType);

    void SetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType, DWORD dwValue);
    DWORD GetTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType) const;
    void SaveTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType, DWORD dwValue);
    void RestoreTextureStageState(DWORD dwStage, D3DTEXTURESTAGESTATETYPE eType);
    // Minification and magnification from the device's best (anisotropic when it has it), linear mip filtering.
    void SetDefaultTextureFilter(DWORD dwStage);

    void SetTexture(DWORD dwStage, IDirect3DBaseTexture8* pTexture);

    void SetVertexShader(DWORD dwShader);
    DWORD GetVertexShader() const { return m_CurrentState.m_dwVertexShader; }
    void SaveVertexShader(DWORD dwShader);
    void RestoreVertexShader();
    void SetPixelShader(DWORD dwShader);

    void SetTransform(D3DTRANSFORMSTATETYPE eType, const D3DMATRIX* pMatrix);
    void GetTransform(D3DTRANSFORMSTATETYPE eType, D3DMATRIX* pMatrix) const;
    void SaveTransform(D3DTRANSFORMSTATETYPE eType, const D3DMATRIX* pMatrix);
    void RestoreTransform(D3DTRANSFORMSTATETYPE eType);

    void SetMaterial(const D3DMATERIAL8* pMaterial);
    void GetMaterial(D3DMATERIAL8* pMaterial) const;
    void SetLight(DWORD dwIndex, const D3DLIGHT8* pLight);
    void GetLight(DWORD dwIndex, D3DLIGHT8* pLight) const;

    void SetVertexShaderConstant(DWORD dwRegister, const void* pConstantData, DWORD dwConstantCount);
    void SetPixelShaderConstant(DWORD dwRegister, const void* pConstantData, DWORD dwConstantCount);

    void SetStreamSource(UINT uStreamIndex, IDirect3DVertexBuffer8* pStreamData, UINT uStride);
    void SetIndices(IDirect3DIndexBuffer8* pIndexData, UINT uBaseVertexIndex);

    HRESULT DrawPrimitive(D3DPRIMITIVETYPE ePrimitiveType, UINT uStartVertex, UINT uPrimitiveCount);
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE ePrimitiveType, UINT uMinIndex, UINT uNumVertices, UINT uStartIndex,
                                 UINT uPrimitiveCount);
    // The device keeps no stream 0 after an UP draw (and no index buffer after the indexed one); the copy follows.
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE ePrimitiveType, UINT uPrimitiveCount, const void* pVertexStreamZeroData,
                            UINT uVertexStreamZeroStride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE ePrimitiveType, UINT uMinVertexIndex, UINT uNumVertexIndices,
                                   UINT uPrimitiveCount, const void* pIndexData, D3DFORMAT eIndexDataFormat,
                                   const void* pVertexStreamZeroData, UINT uVertexStreamZeroStride);

    IDirect3DDevice8* GetDevice() const { return m_lpD3DDev.Get(); }
    bool IsInScene() const { return m_bScene; }

private:
    void __SendMaxAnisotropy();

    using Constant = std::array<float, 4>;
    struct SStreamSource
    {
        IDirect3DVertexBuffer8* pStreamData = nullptr;
        UINT uStride = 0;
    };
    struct SStateManagerState
    {
        std::array<DWORD, STATEMANAGER_MAX_RENDERSTATES> m_RenderStates;
        std::array<std::array<DWORD, STATEMANAGER_MAX_TEXTURESTATES>, STATEMANAGER_MAX_STAGES> m_TextureStates;
        // Identity only: the device holds the references of what is bound.
        std::array<IDirect3DBaseTexture8*, STATEMANAGER_MAX_STAGES> m_Textures;
        DWORD m_dwPixelShader;
        DWORD m_dwVertexShader;
        std::array<Constant, STATEMANAGER_MAX_VCONSTANTS> m_VertexShaderConstants;
        std::array<Constant, STATEMANAGER_MAX_PCONSTANTS> m_PixelShaderConstants;
        std::array<D3DXMATRIX, STATEMANAGER_MAX_TRANSFORMSTATES> m_Matrices;
        D3DMATERIAL8 m_D3DMaterial;
        std::array<SStreamSource, STATEMANAGER_MAX_STREAMS> m_StreamData;
        IDirect3DIndexBuffer8* m_IndexData;
        UINT m_uBaseVertexIndex;

        void Invalidate();
    };

    void ClearUpStreams();

    ComPtr<IDirect3DDevice8> m_lpD3DDev;
    SStateManagerState m_CurrentState{};
    SStateManagerState m_CopyState{};
    bool m_bScene = false;
    DWORD m_dwDefaultMinFilter = D3DTEXF_LINEAR;
    // The device's maximum anisotropy for every stage, at most 4; sent at SetDevice and again after each reset.
    DWORD m_dwMaxAnisotropy = 0;
    DWORD m_dwDefaultMagFilter = D3DTEXF_LINEAR;

    static inline std::array<D3DLIGHT8, STATEMANAGER_MAX_LIGHTS> ms_Lights{};
};

#define STATEMANAGER (CStateManager::Instance())
