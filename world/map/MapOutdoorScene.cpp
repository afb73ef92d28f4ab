// What the world holds in view for the picture checks: the buildings of the areas, the trees, the water of the patches
// drawn and the sky above the horizon.
#include "graphics/camera/CameraManager.h"
#include "graphics/screen/SceneThings.h"
#include "world/area/Area.h"
#include "world/environment/EnvironmentData.h"
#include "world/map/MapOutdoor.h"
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
