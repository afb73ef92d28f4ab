#include "world/map/PhysicsWorld.h"

IPhysicsWorld::IPhysicsWorld()
{
    ms_pPhysicsWorld = this;
}

IPhysicsWorld::~IPhysicsWorld()
{
    if (ms_pPhysicsWorld == this)
        ms_pPhysicsWorld = nullptr;
}
