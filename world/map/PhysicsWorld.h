#pragma once
// The world actors test their ground against. One per process: the object being built registers itself, and
// unregisters when it goes (unless another took its place).
#include "platform/d3d/D3DX8Math.h"

class IPhysicsWorld
{
public:
    IPhysicsWorld();
    virtual ~IPhysicsWorld();
    IPhysicsWorld(const IPhysicsWorld&) = delete;
    IPhysicsWorld& operator=(const IPhysicsWorld&) = delete;

    // Whether the ground at a scene position is blocked.
    virtual bool isPhysicalCollision(const D3DXVECTOR3& c_rv3Position) = 0;

    // Null while there is no world.
    static IPhysicsWorld* GetPhysicsWorld() { return ms_pPhysicsWorld; }

private:
    static inline IPhysicsWorld* ms_pPhysicsWorld = nullptr;
};
