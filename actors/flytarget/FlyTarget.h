#pragma once
// What a projectile flies at: a fixed point, or an object that can be aimed at (every actor is one). An object keeps
// the set of targets that point at it, so that when it goes away they fall back to its last known position.
#include "platform/Types.h"
#include "platform/d3d/D3DX8Math.h"

#include <set>

class CFlyTarget;

class IFlyTargetableObject
{
public:
    IFlyTargetableObject() = default;
    // Targets still pointing here keep the last position they read.
    virtual ~IFlyTargetableObject() { ClearFlyTargets(); }
    IFlyTargetableObject(const IFlyTargetableObject&) = delete;
    IFlyTargetableObject& operator=(const IFlyTargetableObject&) = delete;

    // The aiming point.
    virtual D3DXVECTOR3 GetFlyTargetPosition() = 0;
    // A projectile that tells its target hit this object.
    virtual void OnShootDamage() = 0;

    // Every target pointing here turns into a position target; the set empties.
    void ClearFlyTargets();
    size_t GetFlyTargetCount() const { return m_FlyTargetSet.size(); }

private:
    friend class CFlyTarget;
    std::set<CFlyTarget*> m_FlyTargetSet;
};

class CFlyTarget
{
public:
    enum EType
    {
        TYPE_NONE,
        TYPE_OBJECT,
        TYPE_POSITION,
    };

    CFlyTarget() = default;
    explicit CFlyTarget(const D3DXVECTOR3& c_rv3Position);
    // A null object makes no target.
    explicit CFlyTarget(IFlyTargetableObject* pFlyTarget);
    // Moves copy too: a target moved by a container joins the set at its new address and leaves it at the old.
    CFlyTarget(const CFlyTarget& c_rOther);
    virtual ~CFlyTarget();
    CFlyTarget& operator=(const CFlyTarget& c_rOther);

    void Clear();
    // The object is going away (it empties its set itself): aim at where it was last seen.
    void NotifyTargetClear();

    // An object target first reads the object's aiming point again.
    const D3DXVECTOR3& GetFlyTargetPosition();
    IFlyTargetableObject* GetFlyTarget() const { return m_pFlyTarget; }
    EType GetType() const { return m_eType; }
    bool IsObject() const { return m_eType == TYPE_OBJECT; }
    bool IsPosition() const { return m_eType == TYPE_POSITION; }
    bool IsValidTarget() const { return m_eType != TYPE_NONE; }

private:
    void __Join();
    void __Leave();

    D3DXVECTOR3 m_v3FlyTargetPosition{0.0f, 0.0f, 0.0f};
    IFlyTargetableObject* m_pFlyTarget = nullptr;
    EType m_eType = TYPE_NONE;
};
