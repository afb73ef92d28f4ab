// The actors' push against static objects, and the instance operations of the background's collision check.
#include "actors/actor/ActorInstance.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"

// Acts for player characters alone, and stops at the first object the actor touches.
void CPythonCharacterManager::AdjustCollisionWithOtherObjects(CActorInstance* pActor)
{
    if (!pActor || !pActor->IsPC())
        return;
    CCallScope kScope(*this);
    for (auto& [dwVID, pInstance] : m_kAliveInstMap)
    {
        if (!pInstance)
            continue;
        CActorInstance* pOther = pInstance->GetActorInstancePtr();
        // Players, NPCs and enemies are passed over, as is the actor itself, so only instances of
        // the remaining kinds can block.
        if (!pOther || pOther == pActor || pOther->IsPC() || pOther->IsNPC() || pOther->IsEnemy())
            continue;
        if (!pActor->TestPhysicsCollisionWithActor(*pOther))
            continue;
        // The push gives way to a blend to where the actor already stands.
        const D3DXVECTOR3 v3Position = pActor->GetPosition();
        pActor->BlendPositionTo(v3Position, 1.0f);
        // One hit is enough: the blend target is the actor's own position and does not depend on
        // which object was touched.
        return;
    }
}

// Like the forwarding methods below, it uses pInstance without a test, so the caller must pass a
// valid instance.
void CPythonCharacterManager::GetPixelPosition(CInstanceBase* pInstance, TPixelPosition* pPixelPosition)
{
    pInstance->GetPixelPosition(pPixelPosition);
}

CGraphicObjectInstance* CPythonCharacterManager::GetActorInstancePtr(CInstanceBase* pInstance)
{
    return pInstance->GetActorInstancePtr();
}

// A null object counts as no collision and gives false; TestActorCollision does the same.
bool CPythonCharacterManager::AvoidActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject)
{
    return c_pObject && pInstance->AvoidActorCollision(*c_pObject);
}

bool CPythonCharacterManager::TestActorCollision(CInstanceBase* pInstance, const CGraphicObjectInstance* c_pObject)
{
    return c_pObject && pInstance->TestActorCollision(*c_pObject);
}

void CPythonCharacterManager::ResetMovement(CInstanceBase* pInstance)
{
    pInstance->ResetMovement();
}

// The reference comes from the instance, so it must not be kept beyond the instance's life.
const TPixelPosition& CPythonCharacterManager::GetDestinationPixelPositionRef(CInstanceBase* pInstance)
{
    return pInstance->GetDestinationPixelPositionRef();
}

// The instance's result is dropped: the caller does not learn that a dead or acting character
// refused to move.
void CPythonCharacterManager::MoveToDestPixelPosition(CInstanceBase* pInstance, const TPixelPosition& c_rDestination)
{
    pInstance->MoveToDestPixelPosition(c_rDestination);
}
