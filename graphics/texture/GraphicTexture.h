#pragma once
// A Direct3D texture with the size of the picture it holds (which the texture itself may exceed).
#include "graphics/base/GraphicBase.h"

class CGraphicTexture : public CGraphicBase
{
public:
    CGraphicTexture() = default;
    ~CGraphicTexture() override = default;

    virtual bool IsEmpty() const { return m_bEmpty; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    IDirect3DTexture8* GetD3DTexture() const { return m_lpd3dTexture.Get(); }
    void SetTextureStage(int iStage) const;

    // Shares the other's Direct3D texture (one reference of its own) and takes its size.
    void ShareTexture(const CGraphicTexture& c_rOther);
    // Releases the Direct3D texture; size and empty flag stay.
    void DestroyDeviceObjects();

protected:
    void Initialize();
    void Destroy();

    bool m_bEmpty = true;
    int m_width = 0;
    int m_height = 0;
    ComPtr<IDirect3DTexture8> m_lpd3dTexture;
};
