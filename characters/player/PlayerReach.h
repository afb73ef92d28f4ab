#pragma once
// What the player's files reach through the registered instances: the packet sender and the game clock.
#include "characters/player/PlayerPacketSender.h"
#include "foundation/timer/Timer.h"

namespace playerreach
{
inline IPlayerPacketSender* Sender()
{
    return IPlayerPacketSender::InstancePtr();
}

// Seconds of the game clock; 0 before a game clock is made.
inline float NowSeconds()
{
    CTimer* pkTimer = CTimer::InstancePtr();
    return pkTimer ? pkTimer->GetCurrentSecond() : 0.0f;
}
} // namespace playerreach
