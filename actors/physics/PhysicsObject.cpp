/*
 * Works out a hit's slide in one go and then plays the result over time. Push runs the slide in
 * steps that know no elapsed time, which yields one offset; SetPushTarget gives its x and y to two
 * glides, and Update moves those on. The direction must be set before each Push, as the slide uses
 * it up.
 */
#include "actors/physics/PhysicsObject.h"

#include "actors/objects/ObjectManager.h"
#include "world/map/PhysicsWorld.h"

#include <cmath>

namespace
{
bool IsStopped(const D3DXVECTOR3& c_rv3Velocity)
{
    return std::fabs(c_rv3Velocity.x) < CPhysicsObject::c_fVelocityCutoff &&
           std::fabs(c_rv3Velocity.y) < CPhysicsObject::c_fVelocityCutoff &&
           std::fabs(c_rv3Velocity.z) < CPhysicsObject::c_fVelocityCutoff;
}
} // namespace

void CPhysicsObject::Initialize()
{
    m_fMass = c_fMass;
    m_fFriction = c_fFriction;
    m_v3Direction = m_v3Acceleration = m_v3Velocity = m_v3LastPosition = {0.0f, 0.0f, 0.0f};
    m_xPushingPosition = CEaseOutInterpolation();
    m_yPushingPosition = CEaseOutInterpolation();
}

void CPhysicsObject::__AccumulationVelocity(D3DXVECTOR3& rv3Offset)
{
    // A hit's push has no height, so z always lets friction act.
    const bool bFriction = std::fabs(m_v3Velocity.x) < c_fVelocityCutoff ||
                           std::fabs(m_v3Velocity.y) < c_fVelocityCutoff ||
                           std::fabs(m_v3Velocity.z) < c_fVelocityCutoff;
    // The mass cancels out in the next line, so a step takes 0.3 times the direction off the
    // velocity; mass only scales the starting speed in Push.
    const float fForce = bFriction ? -m_fFriction * m_fMass : 0.0f;
    m_v3Acceleration = m_v3Direction * (fForce / m_fMass);
    m_v3Velocity += m_v3Acceleration;

    float* afVelocity[3] = {&m_v3Velocity.x, &m_v3Velocity.y, &m_v3Velocity.z};
    float* afDirection[3] = {&m_v3Direction.x, &m_v3Direction.y, &m_v3Direction.z};
    for (int i = 0; i < 3; ++i)
    {
        // The product turns negative once friction has reversed an axis: direction -1 with
        // velocity 0.2 gives -0.2. Clearing the direction as well keeps later steps from driving
        // that axis backwards.
        if (*afDirection[i] * *afVelocity[i] < c_fVelocityCutoff)
        {
            *afVelocity[i] = 0.0f;
            *afDirection[i] = 0.0f;
        }
    }
    rv3Offset += m_v3Velocity;
}

void CPhysicsObject::Push(const D3DXVECTOR3& c_rv3Start, float fForce)
{
    m_v3Acceleration = m_v3Velocity = m_v3Direction * (fForce / m_fMass);

    D3DXVECTOR3 v3Offset(0.0f, 0.0f, 0.0f);
    // With a unit direction and force 3 the steps add 2.7, 2.4 and so on down to 0.3, about 13.5
    // in all. A force above about 30 runs into the step limit.
    for (int i = 0; i < c_iMaxPushSteps; ++i)
    {
        __AccumulationVelocity(v3Offset);
        IPhysicsWorld* pWorld = IPhysicsWorld::GetPhysicsWorld();
        if (pWorld && pWorld->isPhysicalCollision(c_rv3Start + v3Offset))
        {
            // Blocked ground drops the whole push, not just the rest of it, and also ends a glide
            // still running from before.
            Initialize();
            return;
        }
        if (IsStopped(m_v3Velocity))
            break;
    }
    // The step limit ends a strong slide where it is, as friction ends a weaker one: a velocity left over kept the
    // actor pushing for good (it could not walk, and later hits synced it a whole push offset away).
    m_v3Velocity = m_v3Direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);

    // The glide is set before the manager is called, so that the manager can still stop it.
    SetPushTarget(v3Offset, c_fPushDuration);
    if (!m_pActorInstance)
        return;
    if (IObjectManager* pObjectManager = IObjectManager::GetObjectManager())
        pObjectManager->AdjustCollisionWithOtherObjects(m_pActorInstance);
}

void CPhysicsObject::SetPushTarget(const D3DXVECTOR3& c_rv3Offset, float fDuration)
{
    // A new target replaces a running glide and starts from 0, as the glide is an offset and not a
    // place.
    m_v3LastPosition = c_rv3Offset;
    m_xPushingPosition.Start(0.0f, c_rv3Offset.x, fDuration);
    m_yPushingPosition.Start(0.0f, c_rv3Offset.y, fDuration);
}

void CPhysicsObject::Update(float fElapsedTime)
{
    if (m_xPushingPosition.IsRunning())
        m_xPushingPosition.Update(fElapsedTime);
    if (m_yPushingPosition.IsRunning())
        m_yPushingPosition.Update(fElapsedTime);
}

bool CPhysicsObject::IsMoving() const
{
    return m_v3Velocity.x != 0.0f || m_v3Velocity.y != 0.0f || m_v3Velocity.z != 0.0f ||
           m_xPushingPosition.IsRunning() || m_yPushingPosition.IsRunning();
}
