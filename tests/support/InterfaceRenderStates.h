#pragma once
// The states the game's interface draws its text and shapes under (the script graphics' interface state): identity
// view and world, the screen's orthographic projection, alpha blending, no filtering, no lighting.
#include "graphics/screen/Screen.h"
#include "graphics/state/StateManager.h"

namespace testsupport
{
inline void SetInterfaceRenderStates(float fWidth, float fHeight)
{
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    STATEMANAGER.SetTransform(D3DTS_VIEW, &identity);
    STATEMANAGER.SetTransform(D3DTS_WORLD, &identity);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_NONE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_NONE);
    STATEMANAGER.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
    STATEMANAGER.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    STATEMANAGER.SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    STATEMANAGER.SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    CScreen::SetDefaultTextureStageStates();
    CGraphicBase::SetOrtho2D(fWidth, fHeight, CGraphicBase::GetOrtho2DDepth());
    STATEMANAGER.SetRenderState(D3DRS_LIGHTING, FALSE);
}
} // namespace testsupport
