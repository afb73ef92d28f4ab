#pragma once
// Game events near the player: the screen-waving motion events of actors shake the camera when they fire within
// their affecting range of the centre (the player's position, given every frame).
#include "foundation/base/Singleton.h"
#include "graphics/screen/Screen.h"

class CActorInstance;
namespace NMotionEvent
{
struct SMotionEventDataScreenWaving;
}

class CGameEventManager : public CSingleton<CGameEventManager>, public CScreen
{
public:
    CGameEventManager() = default;
    ~CGameEventManager() override = default;

    // Callers give y in the opposite sense of the actors' world y: (x, -y, z) is stored.
    void SetCenterPosition(float fx, float fy, float fz);
    const D3DXVECTOR3& GetCenterPosition() const { return m_v3CenterPosition; }

    void ProcessEventScreenWaving(CActorInstance* pActorInstance,
                                  const NMotionEvent::SMotionEventDataScreenWaving* c_pData);
    // The actor's position instead of the actor.
    void ProcessEventScreenWaving(const D3DXVECTOR3& c_rv3Position,
                                  const NMotionEvent::SMotionEventDataScreenWaving* c_pData);

private:
    D3DXVECTOR3 m_v3CenterPosition{0.0f, 0.0f, 0.0f};
};
