/*
 * Holds a counted reference to a Direct3D texture: a shared one lives until its last holder lets
 * go. DestroyDeviceObjects drops just the reference, while Destroy also resets the size and the
 * empty flag.
 */
#include "graphics/texture/GraphicTexture.h"

#include "graphics/state/StateManager.h"

void CGraphicTexture::SetTextureStage(int iStage) const
{
    STATEMANAGER.SetTexture(DWORD(iStage), m_lpd3dTexture.Get());
}

void CGraphicTexture::ShareTexture(const CGraphicTexture& c_rOther)
{
    m_lpd3dTexture = c_rOther.m_lpd3dTexture;
    m_width = c_rOther.m_width;
    m_height = c_rOther.m_height;
    m_bEmpty = false;
}

void CGraphicTexture::DestroyDeviceObjects()
{
    m_lpd3dTexture = nullptr;
}

void CGraphicTexture::Initialize()
{
    m_lpd3dTexture = nullptr;
    m_width = 0;
    m_height = 0;
    m_bEmpty = true;
}

void CGraphicTexture::Destroy()
{
    DestroyDeviceObjects();
    Initialize();
}
