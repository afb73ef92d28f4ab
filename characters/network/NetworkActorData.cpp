/*
 * Works out where an actor stands along the last move the server gave it: StartMoveTo records the
 * ends and the clock, and AdvancePosition turns elapsed time into a share for Interpolate.
 */
#include "characters/network/NetworkActorData.h"
#include "foundation/base/Saturate.h"
#include "foundation/timer/Timer.h"

#include <cstdint>

LONG networkactor::Interpolate(LONG lSrc, LONG lDst, float t)
{
    const float fSrc = float(lSrc);
    // From 200 to 100 at 0.25 this gives 175.
    return SaturateCast<int32_t>(double((float(lDst) - fSrc) * t + fSrc));
}

void SNetworkActorData::SetPosition(LONG lx, LONG ly)
{
    m_lCurX = m_lSrcX = m_lDstX = lx;
    m_lCurY = m_lSrcY = m_lDstY = ly;
}

void SNetworkActorData::AdvancePosition()
{
    AdvancePosition(GetRunningMSec());
}

void SNetworkActorData::__Interpolate(float t)
{
    m_lCurX = networkactor::Interpolate(m_lSrcX, m_lDstX, t);
    m_lCurY = networkactor::Interpolate(m_lSrcY, m_lDstY, t);
}

void SNetworkActorData::StartMoveTo(DWORD dwServerTime, LONG lDstX, LONG lDstY, DWORD dwDuration)
{
    // Starts from the current point, which is only as fresh as the last AdvancePosition.
    m_lSrcX = m_lCurX;
    m_lSrcY = m_lCurY;
    m_lDstX = lDstX;
    m_lDstY = lDstY;
    m_dwDuration = dwDuration;
    m_dwServerSrcTime = dwServerTime;
    m_dwClientSrcTime = GetRunningMSec();
}
