// What the world holds in view for the picture checks: the buildings of the areas, the trees, the water of the patches
// drawn and the sky above the horizon.
#include "graphics/camera/CameraManager.h"
#include "graphics/screen/SceneThings.h"
#include "world/area/Area.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
#include "world/map/MapPosition.h"
#include "world/terrain/Terrain.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
// How far ahead of the eye the horizon is taken: past the far plane, where the sky meets the ground.
constexpr float c_fHorizonDistance = 1000000.0f;
// The ground between the eye and the water is looked at this often (world units), this many times at most.
constexpr float c_fGroundStep = 100.0f;
constexpr int c_iMostGroundSteps = 256;
// Along a ray through a pixel the ground is looked at every c_fGroundStep, or this share of the way from the eye where
// that is longer (a far pixel covers that much ground), then the crossing found to a unit by halving.
constexpr float c_fFogStepShare = 0.01f;
constexpr int c_iFogHalvings = 8;

// The sky from the top of the viewport down to the horizon straight ahead; false when the horizon is above the view.
bool ListSky(TSceneThings& rThings)
{
    CCameraManager* pCameras = CCameraManager::InstancePtr();
    const CCamera* pCamera = pCameras ? pCameras->GetCurrentCamera() : nullptr;
    if (!pCamera)
        return false;
    const D3DXVECTOR3& c_rv3Eye = pCamera->GetEye();
    const D3DXVECTOR3 v3View = pCamera->GetTarget() - c_rv3Eye;
    const float fLength = std::sqrt(v3View.x * v3View.x + v3View.y * v3View.y);
    if (fLength <= 0.0f)
        return false;
    const D3DXVECTOR3 v3Horizon =
        ProjectScenePoint(D3DXVECTOR3(c_rv3Eye.x + v3View.x / fLength * c_fHorizonDistance,
                                      c_rv3Eye.y + v3View.y / fLength * c_fHorizonDistance, c_rv3Eye.z));
    // The screen's width across, from its top down to the horizon: the box round two points beyond its sides, cut to
    // the screen.
    constexpr float c_fBeyond = 1.0e9f;
    const std::array<D3DXVECTOR3, 2> c_av3Corners = {D3DXVECTOR3(-c_fBeyond, -c_fBeyond, 1.0f),
                                                     D3DXVECTOR3(c_fBeyond, v3Horizon.y, 1.0f)};
    SSceneThing kThing;
    kThing.strKind = "sky";
    kThing.strName = "sky";
    if (!BoxScreenPoints(c_av3Corners, &kThing))
        return false;
    rThings.push_back(std::move(kThing));
    return true;
}

// Whether the ground rises between the eye and a point: a lake behind a shore's bank is out of sight.
bool IsBehindGround(const CMapOutdoor& c_rMap, const D3DXVECTOR3& c_rv3Eye, const D3DXVECTOR3& c_rv3Point)
{
    const D3DXVECTOR3 v3Way = c_rv3Point - c_rv3Eye;
    const float fLength = std::sqrt(v3Way.x * v3Way.x + v3Way.y * v3Way.y);
    const int iSteps = std::clamp(int(fLength / c_fGroundStep), 1, c_iMostGroundSteps);
    // The last step is the point's own cell, whose ground lies below its water.
    for (int i = 1; i < iSteps; ++i)
    {
        const D3DXVECTOR3 v3At = c_rv3Eye + v3Way * (float(i) / float(iSteps));
        if (c_rMap.GetTerrainHeight(v3At.x, v3At.y) > v3At.z)
            return true;
    }
    return false;
}
} // namespace

void CMapOutdoor::ListSceneThings(TSceneThings& rThings) const
{
    if (IsVisiblePart(PART_SKY))
        ListSky(rThings);
    if (mc_pEnvironmentData)
        m_LensFlare.ListSceneThings(D3DXVECTOR3(mc_pEnvironmentData->DirLights[ENV_DIRLIGHT_BACKGROUND].Direction),
                                    rThings);
    if (IsVisiblePart(PART_OBJECT))
        for (const CArea* pArea : m_pArea)
            if (pArea)
                pArea->ListSceneThings(rThings);
    if (IsVisiblePart(PART_TREE))
        if (CSpeedTreeForestDirectX8* pForest = CSpeedTreeForestDirectX8::InstancePtr())
            pForest->ListSceneThings(rThings);
    if (!IsVisiblePart(PART_WATER))
        return;
    for (const auto& [fDistance, lPatch] : m_PatchVector)
    {
        if (lPatch < 0 || size_t(lPatch) >= m_PatchProxies.size() || !m_PatchProxies[size_t(lPatch)].isUsed())
            continue;
        const CTerrainPatch* pPatch = m_PatchProxies[size_t(lPatch)].GetTerrainPatchPtr();
        if (!pPatch)
            continue;
        // The box of the deep cells in sight, not of the patch's water: the water of a lake's far end and of its
        // shores would put the ground between them in the box, and a bank may hide it all.
        SSceneThing kThing;
        bool bInView = false;
        const CCamera* pCamera =
            CCameraManager::InstancePtr() ? CCameraManager::Instance().GetCurrentCamera() : nullptr;
        for (const D3DXVECTOR3& c_rv3Cell : pPatch->GetDeepWaterCells())
        {
            const D3DXVECTOR3 v3Max(c_rv3Cell.x + float(CTerrainPatch::CELL_SIZE),
                                    c_rv3Cell.y + float(CTerrainPatch::CELL_SIZE), c_rv3Cell.z);
            SSceneThing kCell;
            if (!ProjectSceneBox(c_rv3Cell, v3Max, &kCell) ||
                (pCamera && IsBehindGround(*this, pCamera->GetEye(), (c_rv3Cell + v3Max) * 0.5f)))
                continue;
            if (!bInView)
                kThing = kCell;
            kThing.fLeft = std::min(kThing.fLeft, kCell.fLeft);
            kThing.fTop = std::min(kThing.fTop, kCell.fTop);
            kThing.fRight = std::max(kThing.fRight, kCell.fRight);
            kThing.fBottom = std::max(kThing.fBottom, kCell.fBottom);
            kThing.fDepth = std::min(kThing.fDepth, kCell.fDepth);
            bInView = true;
        }
        kThing.strKind = "water";
        kThing.strName = std::to_string(lPatch);
        if (bInView)
            rThings.push_back(std::move(kThing));
    }
}

SSceneFog CMapOutdoor::GetSceneFog() const
{
    SSceneFog kFog;
    if (!mc_pEnvironmentData)
        return kFog;
    kFog.bEnable = mc_pEnvironmentData->bFogEnable != 0;
    kFog.bDensity = mc_pEnvironmentData->bDensityFog != 0;
    kFog.dwColour = GetFogColor() & 0x00FFFFFFu;
    GetFogDistances(&kFog.fStart, &kFog.fEnd);
    kFog.fDensity = c_fEnvironmentFogDensity;
    return kFog;
}

bool CMapOutdoor::FindSceneGround(const SSceneView& c_rView, const D3DXMATRIX& c_rmatInverse, float fx, float fy,
                                  D3DXVECTOR3* pv3At) const
{
    // The loaded terrain's height under a point of the world; false where none is loaded (past the map's edge).
    const auto groundAt = [this](const D3DXVECTOR3& c_rv3At, float* pfHeight)
    {
        BYTE bySlot = 0;
        CTerrain* pTerrain = nullptr;
        if (!(c_rv3At.x >= 0.0f && c_rv3At.y <= 0.0f) || !GetTerrainNumFromPosition(c_rv3At.x, c_rv3At.y, &bySlot) ||
            !GetTerrainPointer(bySlot, &pTerrain))
            return false;
        *pfHeight = pTerrain->GetHeight(MapFloorToInt(c_rv3At.x), MapFloorToInt(std::fabs(c_rv3At.y)));
        return true;
    };
    const float fu = 2.0f * fx / c_rView.fWidth - 1.0f, fv = 1.0f - 2.0f * fy / c_rView.fHeight;
    D3DXVECTOR3 v3Near(fu, fv, 0.0f), v3Far(fu, fv, 1.0f);
    D3DXVec3TransformCoord(&v3Near, &v3Near, &c_rmatInverse);
    D3DXVec3TransformCoord(&v3Far, &v3Far, &c_rmatInverse);
    const D3DXVECTOR3 v3Way = v3Far - v3Near;
    const float fLength = D3DXVec3Length(&v3Way);
    if (!std::isfinite(fLength) || fLength <= 0.0f)
        return false;
    const auto at = [&](float fGone) { return v3Near + v3Way * (fGone / fLength); };
    const auto below = [&](float fGone, bool* pbBelow)
    {
        const D3DXVECTOR3 v3At = at(fGone);
        float fHeight = 0.0f;
        if (!groundAt(v3At, &fHeight))
            return false;
        *pbBelow = v3At.z <= fHeight;
        return true;
    };
    float fAbove = 0.0f;
    for (float fGone = 0.0f;;)
    {
        bool bBelow = false;
        if (!below(fGone, &bBelow))
            return false;
        if (bBelow)
        {
            float fBelow = fGone;
            for (int i = 0; i < c_iFogHalvings && fGone > 0.0f; ++i)
            {
                const float fMiddle = (fAbove + fBelow) * 0.5f;
                if (below(fMiddle, &bBelow) && bBelow)
                    fBelow = fMiddle;
                else
                    fAbove = fMiddle;
            }
            *pv3At = at(fBelow);
            return true;
        }
        if (fGone >= fLength)
            return false;
        fAbove = fGone;
        fGone = std::min(fLength, fGone + std::max(c_fGroundStep, c_fFogStepShare * (c_rView.fNear + fGone)));
    }
}

void CMapOutdoor::ListSceneFogGround(const SSceneView& c_rView, float fFrom,
                                     std::vector<SSceneFogSample>* pSamples) const
{
    D3DXMATRIX matInverse;
    if (!IsVisiblePart(PART_TERRAIN) || !(c_rView.fWidth >= 1.0f && c_rView.fHeight >= 1.0f) ||
        !D3DXMatrixInverse(&matInverse, nullptr, &c_rView.matViewProjection))
        return;
    // Up each column from its foot: the ground seen higher on the screen lies farther off, and above the first pixel
    // that shows none (the ground's edge against the sky) a column shows none.
    const int iWidth = int(c_rView.fWidth), iHeight = int(c_rView.fHeight);
    for (int x = c_iFogSampleColumns / 2; x < iWidth; x += c_iFogSampleColumns)
        for (int y = iHeight - 1 - c_iFogSampleRows / 2; y >= 0; y -= c_iFogSampleRows)
        {
            D3DXVECTOR3 v3At;
            if (!FindSceneGround(c_rView, matInverse, float(x) + 0.5f, float(y) + 0.5f, &v3At))
                break;
            const D3DXVECTOR3 v3Eye = v3At - c_rView.v3Eye;
            if (const float fDistance = D3DXVec3Length(&v3Eye); fDistance >= fFrom)
                pSamples->push_back({x, y, fDistance});
        }
}

void CMapOutdoor::ListSceneGroundPlaces(const SSceneView& c_rView, std::vector<SSceneGroundPlace>* pPlaces) const
{
    D3DXMATRIX matInverse;
    if (!IsVisiblePart(PART_TERRAIN) || !(c_rView.fWidth >= 1.0f && c_rView.fHeight >= 1.0f) ||
        !D3DXMatrixInverse(&matInverse, nullptr, &c_rView.matViewProjection))
        return;
    // Every block's middle; the ground is not always seen up a column from its foot (a hill's crest hides a hollow).
    const int iWidth = int(c_rView.fWidth), iHeight = int(c_rView.fHeight);
    for (int y = c_iGroundPlaceStep / 2; y < iHeight; y += c_iGroundPlaceStep)
        for (int x = c_iGroundPlaceStep / 2; x < iWidth; x += c_iGroundPlaceStep)
            if (D3DXVECTOR3 v3At; FindSceneGround(c_rView, matInverse, float(x) + 0.5f, float(y) + 0.5f, &v3At))
                pPlaces->push_back({x, y, v3At});
}
