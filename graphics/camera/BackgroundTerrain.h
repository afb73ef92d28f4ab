#pragma once
// What the cameras ask of the world map: the ground under a segment and the height at a point. The world map
// registers its implementation as the single instance; until it does, the ground is the flat plane z = 0.
#include "foundation/base/Singleton.h"
#include "graphics/base/Ray.h"

class IBackgroundTerrain : public TAbstractSingleton<IBackgroundTerrain>
{
public:
    ~IBackgroundTerrain() override = default;

    // The first point of the segment at or below the terrain surface; false when the segment does not meet it.
    virtual bool GetPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* pv3IntersectionPoint) = 0;
    // The ground height at a world position.
    virtual float GetHeight(float fx, float fy) = 0;
};

// Ask the registered terrain, or the flat plane z = 0 while none is registered.
bool GetTerrainPickingPointWithRay(const CRay& rRay, D3DXVECTOR3* pv3IntersectionPoint);
float GetTerrainHeight(float fx, float fy);
