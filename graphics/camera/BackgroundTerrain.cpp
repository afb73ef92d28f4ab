/*
 * Answers height and picking queries from the registered terrain, or solves them against flat
 * ground.
 */
#include "graphics/camera/BackgroundTerrain.h"

bool GetTerrainPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* pv3IntersectionPoint)
{
    if (IBackgroundTerrain* pTerrain = IBackgroundTerrain::InstancePtr())
        return pTerrain->GetPickingPointWithRay(rRay, pv3IntersectionPoint);

    const D3DXVECTOR3& v3Start = rRay.GetStartPoint();
    const D3DXVECTOR3& v3End = rRay.GetEndPoint();
    // A start on or under the ground is already the first point met.
    if (v3Start.z <= 0.0f)
    {
        *pv3IntersectionPoint = v3Start;
        return true;
    }
    if (v3End.z > 0.0f)
        return false;
    // The divisor is above 0, since the start is above the plane and the end is not. From z = 30
    // to z = -10, t is 30 / 40 = 0.75.
    const float t = v3Start.z / (v3Start.z - v3End.z);
    *pv3IntersectionPoint = v3Start + (v3End - v3Start) * t;
    pv3IntersectionPoint->z = 0.0f;
    return true;
}

float GetTerrainHeight(float fx, float fy)
{
    if (IBackgroundTerrain* pTerrain = IBackgroundTerrain::InstancePtr())
        return pTerrain->GetHeight(fx, fy);
    return 0.0f;
}
