#pragma once
// A physics world whose ground is blocked from one x on; it keeps the x of every point it is asked about.
#include "world/map/PhysicsWorld.h"

#include <vector>

namespace actortest
{
struct Ground : IPhysicsWorld
{
    bool isPhysicalCollision(const D3DXVECTOR3& c_rv3Position) override
    {
        asked.push_back(c_rv3Position.x);
        return c_rv3Position.x >= fBlockedFrom;
    }
    float fBlockedFrom = 1e9f;
    std::vector<float> asked;
};
} // namespace actortest
