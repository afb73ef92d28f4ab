#pragma once
// Instance operations the manager calls that the movement, battle and effect work of the instance bring: each is
// called when the class has it, and does nothing (answers false) until then. Once they all exist these become plain
// calls.
#include "characters/instance/InstanceBase.h"

namespace characterops
{
// Collision against the other instances and blocking map attributes, before the transform.
template <typename TInstance>
bool CheckAdvancing(TInstance& rInstance)
{
    if constexpr (requires { rInstance.CheckAdvancing(); })
        return rInstance.CheckAdvancing();
    else
        return false;
}

template <typename TInstance>
void ResetMovement(TInstance& rInstance)
{
    if constexpr (requires { rInstance.ResetMovement(); })
        rInstance.ResetMovement();
}

template <typename TInstance>
bool MoveToDestPixelPosition(TInstance& rInstance, const TPixelPosition& c_rDestination)
{
    if constexpr (requires { rInstance.MoveToDestPixelPosition(c_rDestination); })
        return rInstance.MoveToDestPixelPosition(c_rDestination);
    else
        return false;
}

template <typename TInstance>
void AttachSpecialEffect(TInstance& rInstance, UINT eEffectType)
{
    if constexpr (requires { rInstance.AttachSpecialEffect(eEffectType); })
        rInstance.AttachSpecialEffect(eEffectType);
    else
        rInstance.AttachEffect(eEffectType);
}

template <typename TInstance = CInstanceBase>
void InsertPVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    if constexpr (requires { TInstance::InsertPVPKey(dwVIDSrc, dwVIDDst); })
        TInstance::InsertPVPKey(dwVIDSrc, dwVIDDst);
}

template <typename TInstance = CInstanceBase>
void RemovePVPKey(DWORD dwVIDSrc, DWORD dwVIDDst)
{
    if constexpr (requires { TInstance::RemovePVPKey(dwVIDSrc, dwVIDDst); })
        TInstance::RemovePVPKey(dwVIDSrc, dwVIDDst);
}

} // namespace characterops
