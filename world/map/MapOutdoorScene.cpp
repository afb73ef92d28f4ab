// What the world holds in view for the picture checks: the buildings of the areas, the trees, the water of the patches
// drawn and the sky above the horizon.
#include "graphics/base/GraphicBase.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/screen/Screen.h"
#include "world/area/Area.h"
#include "world/map/MapOutdoor.h"
#include "world/tree/SpeedTreeForestDirectX8.h"

#include <algorithm>
#include <cmath>

namespace
{
// How far ahead of the eye the horizon is taken: past the far plane, where the sky meets the ground.
constexpr float c_fHorizonDistance = 1000000.0f;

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
    float fx = 0.0f, fy = 0.0f;
    CScreen::ProjectPositionXY(c_rv3Eye.x + v3View.x / fLength * c_fHorizonDistance,
                               c_rv3Eye.y + v3View.y / fLength * c_fHorizonDistance, c_rv3Eye.z, &fx, &fy);
    const D3DVIEWPORT8& c_rViewport = CGraphicBase::GetViewport();
    SSceneThing kThing;
    kThing.strKind = "sky";
    kThing.strName = "sky";
    kThing.fLeft = float(c_rViewport.X);
    kThing.fTop = float(c_rViewport.Y);
    kThing.fRight = float(c_rViewport.X + c_rViewport.Width);
    kThing.fBottom = std::min(fy, float(c_rViewport.Y + c_rViewport.Height));
    kThing.fDepth = 1.0f;
    if (!(kThing.fBottom > kThing.fTop))
        return false;
    rThings.push_back(std::move(kThing));
    return true;
}
} // namespace

void CMapOutdoor::ListSceneThings(TSceneThings& rThings) const
{
    if (IsVisiblePart(PART_SKY))
        ListSky(rThings);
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
        D3DXVECTOR3 v3Min, v3Max;
        SSceneThing kThing;
        kThing.strKind = "water";
        kThing.strName = std::to_string(lPatch);
        if (pPatch && pPatch->GetWaterBox(&v3Min, &v3Max) && ProjectSceneBox(v3Min, v3Max, &kThing))
            rThings.push_back(std::move(kThing));
    }
}
