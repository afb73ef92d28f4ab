#pragma once
// The forest that draws: every shown tree instance, pass by pass (branches, fronds, leaves, billboards), with the
// light, fog and camera in the vertex-shader registers the tree draws read.
#include "foundation/base/Singleton.h"
#include "graphics/base/GraphicBase.h"
#include "world/tree/SpeedTreeForest.h"

class CSpeedTreeForestDirectX8 : public CSpeedTreeForest,
                                 public CGraphicBase,
                                 public CSingleton<CSpeedTreeForestDirectX8>
{
public:
    enum ERenderFlag : ULONG
    {
        Wrapper_Branches = 1,
        Wrapper_Leaves = 2,
        Wrapper_Fronds = 4,
        Wrapper_Billboards = 8,
        Wrapper_All = 15,
    };

    CSpeedTreeForestDirectX8();
    ~CSpeedTreeForestDirectX8() override;

    bool SetLights(IDirect3DDevice8* pDevice);
    void SetCamera(const float* c_pfEye, const D3DXMATRIX& c_rView, const D3DXMATRIX& c_rProjection);
    // The camera of the engine: the current camera's eye with the engine's view and projection.
    void SetupCamera();
    void UploadWindMatrix(UINT uiLocation, const float* pMatrix) const override;
    void Render(ULONG ulRenderBitVector) override;

    DWORD GetBranchVertexFormat() const { return m_dwBranchVertexShader; }
    DWORD GetLeafVertexFormat() const { return m_dwLeafVertexShader; }

private:
    IDirect3DDevice8* m_pDevice = nullptr;
    DWORD m_dwBranchVertexShader = 0;
    DWORD m_dwLeafVertexShader = 0;
};
