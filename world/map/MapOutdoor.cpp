/*
 * Builds, resets and tears down the outdoor map's state, and keeps its small settings such as
 * terrain counts, base position and part flags. Initialize only drops pointers and sets defaults,
 * so Destroy has to run first wherever terrains or areas may be held. Clear does the two in that
 * order, while the constructor calls Initialize without Destroy because no terrain or area has
 * been made yet. Destroy releases terrains, areas and monster records before it tears down their
 * pools.
 */
#include "world/map/MapOutdoor.h"

#include "graphics/image/GraphicImage.h"
#include "graphics/resource/ResourceManager.h"
#include "graphics/state/StateManager.h"
#include "world/area/Area.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

namespace
{
void LoadImageInstance(CGraphicImageInstance& rInstance, const char* c_szFileName)
{
    if (!CResourceManager::InstancePtr())
        return;
    CResource* pResource = CResourceManager::Instance().GetResourcePointer(c_szFileName);
    // The type check is what makes the static_cast valid; a missing resource or one of another
    // kind leaves the instance as it was.
    if (pResource && pResource->IsType(CGraphicImage::Type()))
        rInstance.SetImagePointer(static_cast<CGraphicImage*>(pResource));
}
} // namespace

CMapOutdoor::CMapOutdoor()
{
    D3DXMatrixIdentity(&m_matWorldForCommonUse);
    D3DXMatrixIdentity(&m_matViewInverse);
    D3DXMatrixIdentity(&m_matDynamicShadow);
    LoadImageInstance(m_FogTextureInstance, c_szFogTextureFileName);
    GetWhiteTexture();
    GetPCBlockerAlphaTexture();
    CMapOutdoor::Initialize();
    CreateSoftwareTransformBuffers();
}

CMapOutdoor::~CMapOutdoor()
{
    CMapOutdoor::Destroy();
    DestroySoftwareTransformBuffers();
    // The terrains must not keep pointing at a set that is gone.
    if (CTerrainImpl::GetTextureSet() == &m_TextureSet)
        CTerrainImpl::SetTextureSet(nullptr);
}

void CMapOutdoor::Clear()
{
    ReleaseWaterTexture();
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
    m_pTerrain.fill(nullptr);
    m_pArea.fill(nullptr);
    m_TerrainVector.clear();
    m_AreaVector.clear();
    m_TerrainDeleteVector.clear();
    m_AreaDeleteVector.clear();
    m_sCenterCoordX = m_sCenterCoordY = -1;
    m_sOldCenterCoordX = m_sOldCenterCoordY = -1;
    m_iCenterOriginX = m_iCenterOriginY = 0;
    m_iViewerPatchX = m_iViewerPatchY = -1;
    m_iLastViewerPatchX = m_iLastViewerPatchY = -1;
    m_bDungeon = m_bEnablePortal = false;
    m_bDrawShadow = m_bDrawChrShadow = false;
    m_strEnvironmentFileName.clear();
    ClearHeightCache();
    // All 32 bits are set, so each part starts visible until SetVisiblePart hides it.
    m_dwVisiblePartFlags = 0xFFFFFFFF;
    m_fWaterDepthRange = 400.0f;
    InitializeDecorationsAndPasses();
    // Also wipes the name, type, parent name, environment pointer and ready flag, so a map has to
    // be named after a Clear, as LoadMap does.
    CMapBase::Clear();
    return true;
}

bool CMapOutdoor::Destroy()
{
    m_bDungeon = m_bEnablePortal = false;
    DestroyDecorationsAndPasses();
    ReleaseAllTerrains();
    ReleaseAllAreas();
    DestroyPatchIndexBuffers();
    DestroyQuadTree();
    // The map is the pools' only user: every pooled terrain and area is deleted with it.
    CTerrain::DestroySystem();
    CArea::DestroySystem();
    // The records must return to their pool before the pool is destroyed on the next line.
    ClearMonsterAreaInfo();
    m_kPool_kMonsterAreaInfo.Destroy();
    m_FogTextureInstance.Destroy();
    // The forest is reached through its singleton, which may be absent, hence the null check.
    if (CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr())
        pForest->Clear();
    return true;
}

void CMapOutdoor::ApplyLight(DWORD dwVersion, const D3DLIGHT8& c_rkLight)
{
    m_dwLightVersion = dwVersion;
    if (CStateManager::InstancePtr())
        STATEMANAGER.SetLight(0, &c_rkLight);
}

bool CMapOutdoor::SetTerrainCount(WORD wTerrCountX, WORD wTerrCountY)
{
    // Each count must be 1 to 256; a 0 or 257 in either is refused and leaves both earlier counts
    // in place.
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

bool CMapOutdoor::IsVisiblePart(int ePart) const
{
    // The range is tested before the shift, as shifting a 32-bit value by 32 or more is undefined.
    // Part 3 tests mask 8.
    return ePart >= 0 && ePart < 32 && (m_dwVisiblePartFlags & (1u << ePart)) != 0;
}

void CMapOutdoor::SetVisiblePart(int ePart, bool isVisible)
{
    if (ePart < 0 || ePart >= 32)
        return;
    // Hiding part 3 when all parts are visible turns 0xFFFFFFFF into 0xFFFFFFF7.
    if (isVisible)
        m_dwVisiblePartFlags |= 1u << ePart;
    else
        m_dwVisiblePartFlags &= ~(1u << ePart);
}

bool CMapOutdoor::GetTerrainPointer(BYTE byTerrainNum, CTerrain** ppTerrain) const
{
    *ppTerrain = byTerrainNum < m_pTerrain.size() ? m_pTerrain[byTerrainNum] : nullptr;
    // The output is written in both cases, as null for an index past the array or an empty slot.
    return *ppTerrain != nullptr;
}

void CMapOutdoor::ClearMonsterAreaInfo()
{
    for (CMonsterAreaInfo* pMonsterAreaInfo : m_MonsterAreaInfoPtrVector)
    {
        pMonsterAreaInfo->Clear();
        m_kPool_kMonsterAreaInfo.Free(pMonsterAreaInfo);
    }
    // The freed records belong to the pool again; keeping their pointers would free them twice on
    // the next call.
    m_MonsterAreaInfoPtrVector.clear();
}

CMonsterAreaInfo* CMapOutdoorAccessor::AddMonsterAreaInfo(int iOriginX, int iOriginY, int iSizeX, int iSizeY)
{
    CMonsterAreaInfo* pMonsterAreaInfo = m_rMapOutdoor.m_kPool_kMonsterAreaInfo.Alloc();
    // Cleared so that no values from an earlier use remain.
    pMonsterAreaInfo->Clear();
    pMonsterAreaInfo->SetOrigin(iOriginX, iOriginY);
    pMonsterAreaInfo->SetSize(iSizeX, iSizeY);
    m_rMapOutdoor.m_MonsterAreaInfoPtrVector.push_back(pMonsterAreaInfo);
    // The pool owns the record; the pointer holds until ClearMonsterAreaInfo, which Destroy also
    // calls, gives it back.
    return pMonsterAreaInfo;
}
