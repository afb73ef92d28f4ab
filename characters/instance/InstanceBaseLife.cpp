// Dying, stunning, reviving and stopping.
#include "characters/instance/InstanceBase.h"

// Carries out death, stun and revival and ends walking, mostly by handing each step to the graphic
// instance. Dying tests the spawn affect before the affects are cleared, since the test needs it
// still set. Stunning stops the walk first, so that the event handler can hear of the position and
// rotation at which the character halted.
void CInstanceBase::Die()
{
    AttachRiderToHorse();
    if (IsAffect(AFFECT_SPAWN))
        AttachEffect(EFFECT_SPAWN_DISAPPEAR);
    ClearAllAffects();
    OnUnselected();
    OnUntargeted();
    m_GraphicThingInstance.Die();
}

void CInstanceBase::Stun()
{
    StopWalkingAndNotify();
    m_GraphicThingInstance.WillBeDead();
    AttachEffect(EFFECT_STUN);
}

void CInstanceBase::Revive()
{
    m_isGoing = false;
    m_GraphicThingInstance.Revive();
    AttachRiderToSaddle();
}

void CInstanceBase::StopWalkingAndNotify()
{
    if (IsDeadOrPushing() || IsActing() || m_GraphicThingInstance.IsUsingSkill())
        return;
    EndWalkingIfNotWaiting();
    CActorInstance::IEventHandler::SEventState kState;
    kState.v3Position = GetPixelPositionRef();
    kState.fRot = GetRotation();
    if (CActorInstance::IEventHandler* pkHandler = GetEventHandler())
        pkHandler->OnMoveStop(kState);
}

void CInstanceBase::EndWalkingIfNotWaiting()
{
    if (!IsWaiting())
        EndWalking(0.15f);
}

void CInstanceBase::EndWalking(float fBlendingTime)
{
    m_isGoing = false;
    // A hit reaction in a character that is not walking plays on without being stopped; only the
    // going flag is cleared.
    if (!IsWalking() && IsInHitReaction())
        return;
    m_GraphicThingInstance.Stop(fBlendingTime);
    __DetachWalkEffects();
}

void CInstanceBase::EndWalkingWithoutBlend()
{
    EndWalking(0.0f);
}
