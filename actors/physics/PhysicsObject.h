#pragma once
// An actor's knock-back: how far a hit slides it (friction-damped, cut short where the ground is blocked), played
// with a server's position correction as a smooth glide in x and y. Height is never moved here.
#include "actors/physics/EaseOutInterpolation.h"
#include "platform/d3d/D3DX8Math.h"

class CActorInstance;

class CPhysicsObject
{
public:
    static constexpr float c_fMass = 1.0f;
    static constexpr float c_fFriction = 0.3f;
    // Velocities below this count as stopped.
    static constexpr float c_fVelocityCutoff = 0.001f;
    static constexpr int c_iMaxPushSteps = 100;
    static constexpr float c_fPushDuration = 2.0f;

    CPhysicsObject() = default;
    virtual ~CPhysicsObject() = default;

    // Resting; the owner stays.
    void Initialize();
    void SetActorInstance(CActorInstance* pInstance) { m_pActorInstance = pInstance; }
    void SetDirection(const D3DXVECTOR3& c_rv3Direction) { m_v3Direction = c_rv3Direction; }

    // Slides along the direction from the start until friction stops it, then glides there; nothing when the slide
    // runs into blocked ground.
    void Push(const D3DXVECTOR3& c_rv3Start, float fForce);
    void SetPushTarget(const D3DXVECTOR3& c_rv3Offset, float fDuration);
    const D3DXVECTOR3& GetPushOffset() const { return m_v3LastPosition; }

    void Update(float fElapsedTime);
    // The glide's change in the last update.
    float GetStepX() const { return m_xPushingPosition.GetChange(); }
    float GetStepY() const { return m_yPushingPosition.GetChange(); }
    bool IsMoving() const;

    const D3DXVECTOR3& GetVelocity() const { return m_v3Velocity; }
    const D3DXVECTOR3& GetDirection() const { return m_v3Direction; }
    const CEaseOutInterpolation& GetXChannel() const { return m_xPushingPosition; }
    const CEaseOutInterpolation& GetYChannel() const { return m_yPushingPosition; }

protected:
    // One step of the slide: friction against the direction; an axis that stops or turns back stays stopped.
    void __AccumulationVelocity(D3DXVECTOR3& rv3Offset);

    float m_fMass = c_fMass;
    float m_fFriction = c_fFriction;
    D3DXVECTOR3 m_v3Direction{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Acceleration{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3LastPosition{0.0f, 0.0f, 0.0f};
    CEaseOutInterpolation m_xPushingPosition;
    CEaseOutInterpolation m_yPushingPosition;
    CActorInstance* m_pActorInstance = nullptr;
};
