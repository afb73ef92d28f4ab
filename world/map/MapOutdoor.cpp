#include "world/map/MapOutdoor.h"

#include "world/terrain/TerrainImpl.h"

CMapOutdoor::CMapOutdoor()
{
    CMapOutdoor::Initialize();
}

CMapOutdoor::~CMapOutdoor()
{
    CMapOutdoor::Destroy();
    // The terrains must not keep pointing at a set that is gone.
    if (CTerrainImpl::GetTextureSet() == &m_TextureSet)
        CTerrainImpl::SetTextureSet(nullptr);
}

void CMapOutdoor::Clear()
{
    CMapOutdoor::Destroy();
    CMapOutdoor::Initialize();
}

bool CMapOutdoor::Initialize()
{
    m_wTerrainCountX = m_wTerrainCountY = 0;
    m_lViewRadius = 0;
    m_fHeightScale = 0.0f;
    m_dwBaseX = m_dwBaseY = 0;
    m_envDataName.clear();
    m_bSettingTerrainVisible = false;
    CMapBase::Clear();
    return true;
}

bool CMapOutdoor::Destroy()
{
    ClearMonsterAreaInfo();
    m_kPool_kMonsterAreaInfo.Destroy();
    return true;
}

// Sector loading, the update around the viewer and drawing join with the terrain objects.
bool CMapOutdoor::Load(float, float, float)
{
    return false;
}

bool CMapOutdoor::Update(float, float, float)
{
    return false;
}

void CMapOutdoor::UpdateAroundAmbience(float, float, float)
{
}

float CMapOutdoor::GetHeight(float, float)
{
    return 0.0f;
}

void CMapOutdoor::ApplySpeedTreeEnvironment()
{
}

void CMapOutdoor::ApplyLight(DWORD, const D3DLIGHT8&)
{
}

void CMapOutdoor::OnRender()
{
}

void CMapOutdoor::ResetEnvironmentDataPtr()
{
}

void CMapOutdoor::SetEnvironmentDataPtr()
{
}

bool CMapOutdoor::SetTerrainCount(WORD wTerrCountX, WORD wTerrCountY)
{
    if (wTerrCountX == 0 || wTerrCountX > 256 || wTerrCountY == 0 || wTerrCountY > 256)
        return false;
    m_wTerrainCountX = wTerrCountX;
    m_wTerrainCountY = wTerrCountY;
    return true;
}

void CMapOutdoor::GetTerrainCount(WORD* pwTerrCountX, WORD* pwTerrCountY) const
{
    *pwTerrCountX = m_wTerrainCountX;
    *pwTerrCountY = m_wTerrainCountY;
}

void CMapOutdoor::SetBaseXY(DWORD dwBaseX, DWORD dwBaseY)
{
    m_dwBaseX = dwBaseX;
    m_dwBaseY = dwBaseY;
}

void CMapOutdoor::GetBaseXY(DWORD* pdwBaseX, DWORD* pdwBaseY) const
{
    *pdwBaseX = m_dwBaseX;
    *pdwBaseY = m_dwBaseY;
}

void CMapOutdoor::ClearMonsterAreaInfo()
{
    for (CMonsterAreaInfo* pMonsterAreaInfo : m_MonsterAreaInfoPtrVector)
    {
        pMonsterAreaInfo->Clear();
        m_kPool_kMonsterAreaInfo.Free(pMonsterAreaInfo);
    }
    m_MonsterAreaInfoPtrVector.clear();
}

CMonsterAreaInfo* CMapOutdoorAccessor::AddMonsterAreaInfo(int iOriginX, int iOriginY, int iSizeX, int iSizeY)
{
    CMonsterAreaInfo* pMonsterAreaInfo = m_rMapOutdoor.m_kPool_kMonsterAreaInfo.Alloc();
    pMonsterAreaInfo->Clear();
    pMonsterAreaInfo->SetOrigin(iOriginX, iOriginY);
    pMonsterAreaInfo->SetSize(iSizeX, iSizeY);
    m_rMapOutdoor.m_MonsterAreaInfoPtrVector.push_back(pMonsterAreaInfo);
    return pMonsterAreaInfo;
}
