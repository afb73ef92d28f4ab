// The server's corrections of an actor's position: a glide to the corrected point when the ground on the way is free,
// and a fall and stand-up when the correction jumps far.
#include "actors/actor/ActorInstance.h"
#include "world/map/PhysicsWorld.h"

#include <cmath>

namespace
{
constexpr int c_iSyncSteps = 100;
constexpr float c_fSyncBlendTime = 1.0f;
// A correction that throws the actor this far (whole units) or farther knocks it down.
constexpr float c_fKnockDownDistance = 151.0f;
} // namespace

void CActorInstance::SyncPixelPosition(long lx, long ly)
{
    if (m_isPushImmune)
        return;

    const D3DXVECTOR3 v3Target(float(lx), -float(ly), m_v3Pos.z);
    const D3DXVECTOR3 v3Step = (v3Target - m_v3Pos) * (1.0f / float(c_iSyncSteps));
    IPhysicsWorld* pWorld = IPhysicsWorld::GetPhysicsWorld();
    if (!pWorld)
        return;
    // From where the actor stands up to the last step before the target.
    for (int i = 0; i < c_iSyncSteps; ++i)
    {
        if (pWorld->isPhysicalCollision(m_v3Pos + v3Step * float(i)))
        {
            m_PhysicsObject.Initialize();
            return;
        }
    }

    BlendPositionTo(v3Target, c_fSyncBlendTime);
    if (IsUsingSkill())
        return;
    // Compared as a float: a hostile far point must not overflow a conversion to int.
    const float fDistance = std::hypot(v3Target.x - m_v3Pos.x, v3Target.y - m_v3Pos.y);
    if (fDistance >= c_fKnockDownDistance)
    {
        InterceptOnceMotion(MOTION_DAMAGE_FLYING, 0.1f, 0, 1.0f);
        PushOnceMotion(MOTION_STAND_UP, 0.1f, 1.0f);
    }
}
