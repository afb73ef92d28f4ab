// The background's calls into the map object's drawing passes, picking, character shadow target, guild areas,
// marks and seasonal tree. The map object does not have these yet: until it does, each keeps the background's own
// bookkeeping (levels, flags, timings) and makes no map call.
#include "world/background/PythonBackground.h"

#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "world/map/MapOutdoor.h"

void CPythonBackground::Render()
{
    if (!IsMapReady())
        return;
    m_SnowEnvironment.Update();
    m_pkMap->Render();
}

void CPythonBackground::RenderSky()
{
}
void CPythonBackground::RenderCloud()
{
}
void CPythonBackground::RenderEffect()
{
}
void CPythonBackground::RenderBeforeLensFlare()
{
}
void CPythonBackground::RenderAfterLensFlare()
{
}
void CPythonBackground::RenderPCBlocker()
{
}
void CPythonBackground::RenderCollision()
{
}

void CPythonBackground::RenderCharacterShadowToTexture()
{
    if (CGraphicBase::IsShadowTextureDisabled() || !IsMapReady())
        return;
    const DWORD dwStart = GetRunningMSec();
    m_dwRenderShadowTime = GetRunningMSec() - dwStart;
}

void CPythonBackground::CreateCharacterShadowTexture()
{
}
void CPythonBackground::ReleaseCharacterShadowTexture()
{
}

bool CPythonBackground::GetPickingPoint(D3DXVECTOR3*)
{
    return false;
}

bool CPythonBackground::GetPickingPointWithRay(const CRay&, D3DXVECTOR3*)
{
    return false;
}

void CPythonBackground::ClearGuildArea()
{
}
void CPythonBackground::RegisterGuildArea(LONG, LONG, LONG, LONG)
{
}

void CPythonBackground::VisibleGuildArea()
{
    if (IsMapReady())
        m_bVisibleGuildArea = true;
}

void CPythonBackground::DisableGuildArea()
{
    if (IsMapReady())
        m_bVisibleGuildArea = false;
}

void CPythonBackground::SetXMasTree(int iLevel)
{
    if (m_pkMapOutdoor)
        m_iXMasTreeGrade = iLevel;
}

void CPythonBackground::PlaceTargetEffect(DWORD, float, float, float)
{
}
void CPythonBackground::ApplyShadowTextureSize(WORD)
{
}
void CPythonBackground::DeleteTargetEffectOnMap(DWORD)
{
}

void CPythonBackground::SetTransparentTree(bool)
{
}
