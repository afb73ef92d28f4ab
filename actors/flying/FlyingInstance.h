#pragma once
// One projectile in flight: it moves under its velocity, acceleration and gravity, may home on its target, tests
// hits against its target, other actors and the background, pierces, explodes with its bomb effect and carries
// its attached effects and their trails. Taken from a process-wide pool by the flying manager.
#include "actors/flytarget/FlyTarget.h"
#include "graphics/screen/SceneThings.h"
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <set>
#include <vector>

class CFlyingData;
class CFlyTrace;
class CMapManager;
class IActorInstance;
class IFlyEventHandler;

class CFlyingInstance
{
public:
    struct TAttachEffectInstance
    {
        int iAttachIndex;
        DWORD dwEffectInstanceIndex;
        CFlyTrace* pFlyTrace; // owned (pooled), or null
    };

    static CFlyingInstance* New();
    // Clears the instance and gives it back.
    static void Delete(CFlyingInstance* pInstance);
    // Shutdown: deletes every instance the pool ever made.
    static void DestroySystem();
    static size_t GetPoolCapacity();

    CFlyingInstance();
    virtual ~CFlyingInstance();
    CFlyingInstance(const CFlyingInstance&) = delete;
    CFlyingInstance& operator=(const CFlyingInstance&) = delete;

    // Launches from the start point towards the target.
    void Create(const CFlyingData* c_pData, const D3DXVECTOR3& c_rv3StartPosition, const CFlyTarget& c_rTarget,
                bool isNeedNotify);
    // False when the flight is over. The world map, when given, makes the terrain a background hit.
    bool Update(CMapManager* pWorldMap = nullptr);
    void Render();
    // For the picture checks: the trails Render should draw now, one thing of kind "effect" named "trail <id>" each
    // (graphics/screen/SceneThings.h), the box of each of its strips after it ("strips <left> <top> <right>
    // <bottom>..."). From the points the flight fed them, placed with the scene's view.
    void ListSceneThings(TSceneThings& rThings) const;
    // Ends the flight, with the bomb effect when asked.
    void EndFlight(bool bBomb);
    void Destroy();

    void SetID(DWORD dwID) { m_dwID = dwID; }
    DWORD GetID() const { return m_dwID; }
    void SetEventHandler(IFlyEventHandler* pHandler) { m_pHandler = pHandler; }
    // The launching actor: its own projectile never hits it.
    void SetOwner(IActorInstance* pOwner) { m_pOwner = pOwner; }
    void SetSkillIndex(DWORD dwSkillIndex) { m_dwSkillIndex = dwSkillIndex; }
    IFlyEventHandler* GetEventHandler() const { return m_pHandler; }
    IActorInstance* GetOwner() const { return m_pOwner; }
    DWORD GetSkillIndex() const { return m_dwSkillIndex; }

    bool IsAlive() const { return m_bAlive; }
    const D3DXVECTOR3& GetPosition() const { return m_v3Position; }
    const D3DXVECTOR3& GetVelocity() const { return m_v3Velocity; }
    const D3DXQUATERNION& GetRotation() const { return m_qRot; }
    float GetRemainRange() const { return m_fRemainRange; }
    int GetPierceLeft() const { return m_iPierceCount; }
    const CFlyTarget& GetFlyTarget() const { return m_FlyTarget; }
    const std::vector<TAttachEffectInstance>& GetAttachedEffects() const { return m_vecAttachEffectInstance; }

private:
    void __Bomb();
    // True while the projectile flies on.
    bool __Pierce();
    void __SetTargetDirection(const D3DXVECTOR3& c_rv3TargetPosition);
    void __UpdateAttachedEffects(float fElapsed);
    // The other actor the moving sphere meets, or null.
    IActorInstance* __FindActorHit(const D3DXVECTOR3& c_rv3LastPosition, float fRadius) const;
    bool __IsBackgroundHit(CMapManager* pWorldMap, const D3DXVECTOR3& c_rv3LastPosition, float fRadius) const;

    DWORD m_dwID = 0;
    const CFlyingData* m_pData = nullptr;
    D3DXQUATERNION m_qRot{0.0f, 0.0f, 0.0f, 1.0f};
    float m_fStartTime = 0.0f;
    bool m_bAlive = false;
    bool m_bTargetNotify = false;
    int m_iPierceCount = 0;
    DWORD m_dwSkillIndex = 0;
    D3DXVECTOR3 m_v3Position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3LocalVelocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_v3Accel{0.0f, 0.0f, 0.0f};
    float m_fRemainRange = 0.0f;
    CFlyTarget m_FlyTarget;
    D3DXQUATERNION m_qAttachRot{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<TAttachEffectInstance> m_vecAttachEffectInstance;
    IFlyEventHandler* m_pHandler = nullptr;
    IActorInstance* m_pOwner = nullptr;
    bool m_bTargetHitted = false;
    std::set<IActorInstance*> m_HittedObjectSet;
};
