#pragma once
// What a launching actor and its projectiles report to whoever shot (the local player's bow attack). Every
// operation does nothing unless a handler overrides it.
#include "platform/Types.h"

class IFlyEventHandler
{
public:
    IFlyEventHandler() = default;
    virtual ~IFlyEventHandler() = default;

    // The actor started a motion that holds a fly, warp or effect-to-target event.
    virtual void OnSetFlyTarget() {}
    // A fly event fired.
    virtual void OnShoot(DWORD /*dwSkillIndex*/) {}
    // Two reports nothing sends; they keep the later ones in their places.
    virtual void OnNoTarget() {}
    virtual void OnNoArrow() {}
    virtual void OnRangeExhausted() {}
    virtual void OnHitBackground() {}
    virtual void OnHitOtherActor(DWORD /*dwSkillIndex*/, DWORD /*dwVID*/) {}
    virtual void OnHitTarget(DWORD /*dwSkillIndex*/) {}
};
