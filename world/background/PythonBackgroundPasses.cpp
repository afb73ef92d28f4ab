// The background's calls into the map object's drawing passes, picking, character shadow target, guild areas,
// marks and seasonal tree.
#include "world/background/PythonBackground.h"

#include "foundation/timer/Timer.h"
#include "graphics/base/GraphicBase.h"
#include "graphics/state/StateManager.h"
#include "world/map/MapOutdoor.h"

#include <algorithm>

void CPythonBackground::Render()
{
    if (!IsMapReady())
        return;
    // Snow gets one update per call, and only while a map is ready, so calling Render twice in a
    // frame would update it twice.
    m_SnowEnvironment.Update();
    m_pkMap->Render();
    if (m_bVisibleGuildArea)
        m_pkMapOutdoor->RenderGuildArea();
}

void CPythonBackground::RenderSky()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderSky();
}

void CPythonBackground::RenderCloud()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderCloud();
}

void CPythonBackground::RenderEffect()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderEffect();
}

void CPythonBackground::RenderBeforeLensFlare()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderBeforeLensFlare();
}

void CPythonBackground::RenderAfterLensFlare()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderAfterLensFlare();
}

void CPythonBackground::RenderPCBlocker()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderPCBlocker();
}

void CPythonBackground::RenderCollision()
{
    if (IsMapReady())
        m_pkMapOutdoor->RenderCollision();
}

// An early return leaves the time of the last measured pass in m_dwRenderShadowTime. A level
// outside the range is still measured, and comes out close to zero.
void CPythonBackground::RenderCharacterShadowToTexture()
{
    if (CGraphicBase::IsShadowTextureDisabled() || !IsMapReady())
        return;

    const DWORD dwStart = GetRunningMSec();
    if (m_eShadowLevel >= SHADOW_GROUND_AND_SOLO && m_eShadowLevel <= SHADOW_ALL_MAX)
    {
        // Drawing characters can change the world transform, so it is read first and put back at
        // the end. Without a state manager matWorld stays unfilled, and the second test keeps it
        // from being used.
        CStateManager* pStateManager = CStateManager::InstancePtr();
        D3DXMATRIX matWorld;
        if (pStateManager)
            pStateManager->GetTransform(D3DTS_WORLD, &matWorld);
        if (m_pkMapOutdoor->BeginRenderCharacterShadowToTexture())
        {
            if (IBackgroundCharacterManager* pCharacters = IBackgroundCharacterManager::InstancePtr())
            {
                // The lowest level of the range draws only the main instance; the higher ones, up
                // to SHADOW_ALL_MAX, draw all instances.
                if (m_eShadowLevel == SHADOW_GROUND_AND_SOLO)
                    pCharacters->RenderShadowMainInstance();
                else
                    pCharacters->RenderShadowAllInstances();
            }
        }
        m_pkMapOutdoor->EndRenderCharacterShadowToTexture();
        if (pStateManager)
            pStateManager->SetTransform(D3DTS_WORLD, &matWorld);
    }
    // Unsigned subtraction stays right when the millisecond counter wraps: a start of 0xFFFFFFF0
    // and an end of 0x10 give 32.
    m_dwRenderShadowTime = GetRunningMSec() - dwStart;
}

// Needs only a map object, not a ready map as the drawing passes do.
void CPythonBackground::CreateCharacterShadowTexture()
{
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->CreateCharacterShadowTexture();
}

void CPythonBackground::ReleaseCharacterShadowTexture()
{
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->ReleaseCharacterShadowTexture();
}

// Without a map object the point is not written, so test the result before reading it.
bool CPythonBackground::GetPickingPoint(D3DXVECTOR3* v3IntersectionPoint)
{
    if (!m_pkMapOutdoor)
        return false;
    return m_pkMapOutdoor->GetPickingPoint(v3IntersectionPoint);
}

bool CPythonBackground::GetPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* v3IntersectionPoint)
{
    if (!m_pkMapOutdoor)
        return false;
    return m_pkMapOutdoor->GetPickingPointWithRay(rRay, v3IntersectionPoint);
}

void CPythonBackground::ClearGuildArea()
{
    if (IsMapReady())
        m_pkMapOutdoor->ClearGuildArea();
}

void CPythonBackground::RegisterGuildArea(LONG lStartX, LONG lStartY, LONG lEndX, LONG lEndY)
{
    if (IsMapReady())
        m_pkMapOutdoor->RegisterGuildArea(lStartX, lStartY, lEndX, lEndY);
}

// The flag that Render reads changes together with the map's own state; a call while no map is
// ready is dropped, not remembered.
void CPythonBackground::VisibleGuildArea()
{
    if (!IsMapReady())
        return;
    m_pkMapOutdoor->ShowGuildArea();
    m_bVisibleGuildArea = true;
}

void CPythonBackground::DisableGuildArea()
{
    if (!IsMapReady())
        return;
    m_pkMapOutdoor->HideGuildArea();
    m_bVisibleGuildArea = false;
}

void CPythonBackground::SetXMasTree(int iLevel)
{
    if (!m_pkMapOutdoor)
        return;
    // Stored before the map name is compared, so GetXMasTreeLevel also reports the level on maps
    // that show no tree.
    m_iXMasTreeGrade = iLevel;
    if (m_strMapName != c_szXMasTreeMapName || iLevel == 0)
    {
        m_pkMapOutdoor->DeleteXMasTree();
        return;
    }
    // Levels count from 1, rows from 0: level 1 takes row 0, a level past the table takes the last
    // row, a negative one row 0.
    const int iRow = std::clamp(iLevel - 1, 0, int(c_akXMasTreeRows.size()) - 1);
    const SXMasTreeRow& c_rkRow = c_akXMasTreeRows[size_t(iRow)];
    m_pkMapOutdoor->SetXMasTree(c_fXMasTreeX, c_fXMasTreeY, c_fXMasTreeZ, c_rkRow.c_szTreeFileName,
                                c_rkRow.c_szEffectFileName);
}

void CPythonBackground::PlaceTargetEffect(DWORD dwID, float fx, float fy, float fz)
{
    if (m_pkMapOutdoor)
        m_pkMapOutdoor->CreateTargetEffect(dwID, fx, fy, fz, c_szTargetEffectFileName);
}

// Unlike PlaceTargetEffect, this and DeleteTargetEffectOnMap do not test the pointer: the caller
// must have an outdoor map.
void CPythonBackground::ApplyShadowTextureSize(WORD wSize)
{
    m_pkMapOutdoor->SetShadowTextureSize(wSize);
}

void CPythonBackground::DeleteTargetEffectOnMap(DWORD dwID)
{
    m_pkMapOutdoor->DeleteTargetEffect(dwID);
}
