#pragma once
// What the server has said about one actor, kept whether or not the actor is drawn: its looks, its speeds and the
// last move it was given, along which its position goes on as time passes. And the two records the update and move
// receivers hand over.
#include "characters/instance/AffectFlagContainer.h"
#include "platform/Types.h"

#include <string>

struct SNetworkActorData
{
    std::string m_stName;
    CAffectFlagContainer m_kAffectFlags;

    BYTE m_bType = 0;
    DWORD m_dwVID = 0;
    DWORD m_dwStateFlags = 0;
    DWORD m_dwEmpireID = 0;
    DWORD m_dwRace = 0;
    DWORD m_dwMovSpd = 0;
    DWORD m_dwAtkSpd = 0;
    float m_fRot = 0.0f;

    // Pixel coordinates: where the actor is now, and the move under way.
    LONG m_lCurX = 0;
    LONG m_lCurY = 0;
    LONG m_lSrcX = 0;
    LONG m_lSrcY = 0;
    LONG m_lDstX = 0;
    LONG m_lDstY = 0;

    DWORD m_dwServerSrcTime = 0; // the server's stamp of the move
    DWORD m_dwClientSrcTime = 0; // the running clock when the move arrived
    DWORD m_dwDuration = 0;      // 0: no move under way

    DWORD m_dwArmor = 0;
    DWORD m_dwWeapon = 0;
    DWORD m_dwHair = 0;
    DWORD m_dwAcce = 0;

    DWORD m_dwOwnerVID = 0;
    short m_sAlignment = 0;
    BYTE m_byPKMode = 0;
    DWORD m_dwMountVnum = 0; // 0: not mounted
    DWORD m_dwGuildID = 0;
    DWORD m_dwLevel = 0;

    // Current, source and destination become the point.
    void SetPosition(LONG lx, LONG ly);
    // The current position along the move, by the running clock (or the given reading of it).
    void AdvancePosition();
    void AdvancePosition(DWORD dwNow)
    {
        const DWORD dwElapsed = GetElapsedMoveTime(dwNow);
        if (dwElapsed < m_dwDuration)
            __Interpolate(float(dwElapsed) / float(m_dwDuration));
        else
        {
            m_lCurX = m_lDstX;
            m_lCurY = m_lDstY;
        }
    }
    void StartMoveTo(DWORD dwServerTime, LONG lDstX, LONG lDstY, DWORD dwDuration);

    // Milliseconds since the move arrived, on the wrapping 32-bit clock.
    DWORD GetElapsedMoveTime(DWORD dwNow) const { return dwNow - m_dwClientSrcTime; }

private:
    void __Interpolate(float t);
};

struct SNetworkUpdateActorData
{
    DWORD m_dwVID = 0;
    DWORD m_dwGuildID = 0;
    DWORD m_dwArmor = 0;
    DWORD m_dwWeapon = 0;
    DWORD m_dwHair = 0;
    DWORD m_dwAcce = 0;
    DWORD m_dwMovSpd = 0;
    DWORD m_dwAtkSpd = 0;
    short m_sAlignment = 0;
    BYTE m_byPKMode = 0;
    DWORD m_dwExtra = 0; // the word the packet carries after the PK mode; not read here
    DWORD m_dwStateFlags = 0;
    CAffectFlagContainer m_kAffectFlags;
};

struct SNetworkMoveActorData
{
    DWORD m_dwVID = 0;
    DWORD m_dwTime = 0; // server time of the move
    LONG m_lPosX = 0;
    LONG m_lPosY = 0;
    float m_fRot = 0.0f;
    DWORD m_dwFunc = 0;
    DWORD m_dwArg = 0;
    DWORD m_dwDuration = 0;
};

namespace networkactor
{
// The point at t (0 to 1) of the way from source to destination, in 32-bit floats as the server's clients compute
// it; the float result is truncated and saturated into the 32-bit range, which rounding can leave near its ends.
LONG Interpolate(LONG lSrc, LONG lDst, float t);
} // namespace networkactor
