// The point under a ray: object surfaces with height data found by the sphere tree, and a march over the terrain.
#include "graphics/culling/CullingManager.h"
#include "models/thing/GraphicThingInstance.h"
#include "world/map/MapOutdoor.h"
#include "world/map/MapPosition.h"
#include "world/terrain/Terrain.h"

#include <cfloat>
#include <cmath>

namespace
{
// Finds the world point under the picking ray from two sources: objects with height data and the
// terrain. This visitor is run by the culling manager over objects near the ray's start and keeps
// a hit in m_v3PickingPoint. The terrain is found by marching along the ray in steps that grow
// with the distance covered and the height above ground. GetPickingPoint runs both searches and
// returns whichever hit is nearer to the start.
struct FGetPickingPoint
{
    D3DXVECTOR3 m_v3Start;
    D3DXVECTOR3 m_v3Dir;
    D3DXVECTOR3 m_v3PickingPoint{0.0f, 0.0f, 0.0f};
    bool m_bPicked = false;

    FGetPickingPoint(const D3DXVECTOR3& c_rv3Start, const D3DXVECTOR3& c_rv3Dir)
        : m_v3Start(c_rv3Start), m_v3Dir(c_rv3Dir)
    {
    }
    void operator()(CGraphicObjectInstance* pInstance)
    {
        if (!pInstance || pInstance->GetType() != CGraphicThingInstance::Type() || !pInstance->IsObjectHeight())
            return;
        // Dungeon blocks answer the model type id without being models.
        const auto* c_pThing = dynamic_cast<const CGraphicThingInstance*>(pInstance);
        if (!c_pThing)
            return;
        float fx = 0.0f, fy = 0.0f;
        if (!c_pThing->PickHeightInstance(m_v3Start, m_v3Dir, &fx, &fy))
            return;
        float fHeight = -FLT_MAX;
        // The pick works in scene coordinates, where y is negative, while GetObjectHeight takes
        // the positive map y. The stored point keeps the scene y.
        if (!pInstance->GetObjectHeight(fx, -fy, &fHeight))
            return;
        m_v3PickingPoint = D3DXVECTOR3(fx, fy, fHeight);
        m_bPicked = true;
    }
};

// Left squared, since it serves just to compare two distances.
float SquaredDistance(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    const D3DXVECTOR3 d = a - b;
    return D3DXVec3LengthSq(&d);
}
} // namespace

// Walks the ray from *pfT until a sample is at or below the ground, the limit is reached or the
// ray ends. *pfT is a distance along the ray and keeps its value on return, so another call can
// carry on from there.
bool CMapOutdoor::GetPickingPointWithRayOnlyTerrain(float* pfT, const D3DXVECTOR3& c_rv3Start,
                                                    const D3DXVECTOR3& c_rv3End, float fStep, float fRayLength,
                                                    float fLimit, D3DXVECTOR3* pv3IntersectPt)
{
    // A ray of no length (or NaN) has no points to march over.
    if (!(*pfT < fRayLength) || !(fRayLength > 0.0f))
        return false;
    const D3DXVECTOR3 v3Delta = c_rv3End - c_rv3Start;
    while (*pfT < fLimit)
    {
        const D3DXVECTOR3 v3Point = c_rv3Start + v3Delta * (*pfT / fRayLength);
        float fFactor = 1.0f;
        BYTE bySlot = 0;
        CTerrain* pTerrain = nullptr;
        if (GetTerrainNumFromPosition(v3Point.x, v3Point.y, &bySlot) && GetTerrainPointer(bySlot, &pTerrain))
        {
            const float fGround = pTerrain->GetHeight(MapFloorToInt(v3Point.x), MapFloorToInt(std::fabs(v3Point.y)));
            // The result is the sample itself, not the exact crossing, so it can lie slightly
            // below the surface.
            if (v3Point.z <= fGround)
            {
                *pv3IntersectPt = v3Point;
                return true;
            }
            // The step grows by the height above ground in hundreds. At 1,500 units up with fStep
            // 5 the ray advances 75; below 100 units, or where no terrain is loaded, it advances
            // by fStep.
            fFactor = std::max(1.0f, (v3Point.z - fGround) * 0.01f);
        }
        *pfT += fFactor * fStep;
        if (!(*pfT < fRayLength))
            return false;
    }
    return false;
}

// Three marches share t: steps of 5 up to 5,000 units, 10 up to 10,000 and 100 up to 100,000, fine
// near the start and coarse far away. For a ray of 3,000 units the first march passes the end, and
// the other two return at once.
bool CMapOutdoor::GetPickingPointWithRay(const CRay& c_rRay, D3DXVECTOR3* pv3IntersectPt)
{
    const float fLength = c_rRay.GetLength();
    float t = 0.0f;
    const D3DXVECTOR3& c_rv3Start = c_rRay.GetStartPoint();
    const D3DXVECTOR3& c_rv3End = c_rRay.GetEndPoint();
    return GetPickingPointWithRayOnlyTerrain(&t, c_rv3Start, c_rv3End, 5.0f, fLength, 5000.0f, pv3IntersectPt) ||
           GetPickingPointWithRayOnlyTerrain(&t, c_rv3Start, c_rv3End, 10.0f, fLength, 10000.0f, pv3IntersectPt) ||
           GetPickingPointWithRayOnlyTerrain(&t, c_rv3Start, c_rv3End, 100.0f, fLength, 100000.0f, pv3IntersectPt);
}

// In a dungeon just the terrain is tested. At equal distance the terrain wins, and with no hit the
// output is left untouched.
bool CMapOutdoor::GetPickingPoint(D3DXVECTOR3* pv3IntersectPt)
{
    const CRay& c_rRay = GetRay();
    const D3DXVECTOR3& c_rv3Start = c_rRay.GetStartPoint();

    FGetPickingPoint kPick(c_rv3Start, c_rRay.GetDirection());
    if (!m_bDungeon && CCullingManager::InstancePtr())
        CCullingManager::Instance().ForInRange2d(c_rv3Start, &kPick);

    D3DXVECTOR3 v3Terrain(0.0f, 0.0f, 0.0f);
    const bool bTerrain = GetPickingPointWithRay(c_rRay, &v3Terrain);

    if (kPick.m_bPicked && bTerrain)
    {
        *pv3IntersectPt = SquaredDistance(kPick.m_v3PickingPoint, c_rv3Start) < SquaredDistance(v3Terrain, c_rv3Start)
                              ? kPick.m_v3PickingPoint
                              : v3Terrain;
        return true;
    }
    if (kPick.m_bPicked)
    {
        *pv3IntersectPt = kPick.m_v3PickingPoint;
        return true;
    }
    if (bTerrain)
    {
        *pv3IntersectPt = v3Terrain;
        return true;
    }
    return false;
}
