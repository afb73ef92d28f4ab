// Status points and the battle points computed from them.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"

#include <algorithm>
#include <limits>

namespace
{
using TWide = __int128;

// A value beyond either 32-bit limit becomes that limit instead of wrapping, so 3000000000 yields
// 2147483647.
long Saturate(TWide value)
{
    constexpr TWide c_lMin = std::numeric_limits<int32_t>::min();
    constexpr TWide c_lMax = std::numeric_limits<int32_t>::max();
    return static_cast<long>(std::clamp(value, c_lMin, c_lMax));
}

// A quotient that is 0 for a zero divisor: the status points come from the server.
TWide Divide(TWide numerator, TWide denominator)
{
    return denominator == 0 ? 0 : numerator / denominator;
}

// Names the points whose write makes SetStatus recompute. Besides inputs such as level and dx it
// lists computed points, so an attack or hit rate set from outside is at once replaced by the
// computed one.
bool IsBattleSource(DWORD dwType)
{
    switch (dwType)
    {
    case CPythonPlayer::POINT_LEVEL:
    case CPythonPlayer::POINT_ST:
    case CPythonPlayer::POINT_DX:
    case CPythonPlayer::POINT_IQ:
    case CPythonPlayer::POINT_EVADE_RATE:
    case CPythonPlayer::POINT_ATT_MIN:
    case CPythonPlayer::POINT_ATT_MAX:
    case CPythonPlayer::POINT_WEAPON_MIN:
    case CPythonPlayer::POINT_WEAPON_MAX:
    case CPythonPlayer::POINT_HIT_RATE:
        return true;
    default:
        return false;
    }
}
} // namespace

int CPythonPlayer::GetStatus(DWORD dwType)
{
    // The index is unsigned, so a negative number passed in turns into a huge one and fails this
    // test too.
    if (dwType >= POINT_MAX_NUM)
    {
        Tracef("CPythonPlayer::GetStatus - Get Status Type Error\n");
        return 0;
    }
    return static_cast<int>(m_alPoint[dwType]);
}

void CPythonPlayer::SetStatus(DWORD dwType, long lValue)
{
    if (dwType >= POINT_MAX_NUM)
    {
        Tracef("CPythonPlayer::SetStatus - Set Status Type Error\n");
        return;
    }
    if (dwType == POINT_LEVEL)
    {
        if (CInstanceBase* pkInstMain = GetMainCharacterPtr())
            pkInstMain->SetLevelText(static_cast<DWORD>(lValue));
    }
    // Keeps the low 32 bits: 4294967295 is stored as -1.
    m_alPoint[dwType] = static_cast<int32_t>(lValue);
    // The recompute must follow the store, because it reads its inputs back through GetStatus. It
    // writes m_alPoint directly, so it does not come back here.
    if (IsBattleSource(dwType))
        __UpdateBattleStatus();
}

void CPythonPlayer::SetWeaponPower(DWORD dwMinPower, DWORD dwMaxPower, DWORD dwMinMagicPower, DWORD dwMaxMagicPower,
                                   DWORD dwAddPower)
{
    m_dwWeaponMinPower = static_cast<int32_t>(dwMinPower);
    m_dwWeaponMaxPower = static_cast<int32_t>(dwMaxPower);
    m_dwWeaponMinMagicPower = static_cast<int32_t>(dwMinMagicPower);
    m_dwWeaponMaxMagicPower = static_cast<int32_t>(dwMaxMagicPower);
    m_dwWeaponAddPower = static_cast<int32_t>(dwAddPower);
    __UpdateBattleStatus();
}

// Wide arithmetic, saturated to 32 bits, and a zero divisor gives 0: the server's values are not trusted to stay
// small.
void CPythonPlayer::__UpdateBattleStatus()
{
    const TWide level = GetStatus(POINT_LEVEL);
    const TWide st = GetStatus(POINT_ST);
    const TWide dx = GetStatus(POINT_DX);
    const TWide iq = GetStatus(POINT_IQ);
    const bool isQUILLAR = __IsQUILLAR();

    m_alPoint[POINT_NONE] = 0;
    // With dx 25 this is 1650 / 120, truncated to 13. The divisor is 0 at dx -95.
    m_alPoint[POINT_EVADE_RATE] = Saturate(Divide(60 * dx + 150, dx + 95));

    // The cap of 90 keeps the hit rate at 100 or below. Level 30 and dx 30 give base 180 / 6 = 30,
    // then 240 * 100 / 300 = 80.
    const TWide base = isQUILLAR ? dx : (4 * dx + 2 * level) / 6;
    const long lHitRate = Saturate((std::min<TWide>(base, 90) + 210) * 100 / 300);
    m_alPoint[POINT_HIT_RATE] = lHitRate;

    const TWide add = m_dwWeaponAddPower;
    m_alPoint[POINT_WEAPON_MIN] = Saturate(m_dwWeaponMinPower + add);
    m_alPoint[POINT_WEAPON_MAX] = Saturate(m_dwWeaponMaxPower + add);
    m_alPoint[POINT_MIN_MAGIC_WEP] = Saturate(m_dwWeaponMinMagicPower + add);
    m_alPoint[POINT_MAX_MAGIC_WEP] = Saturate(m_dwWeaponMaxMagicPower + add);

    TWide jobstat = st;
    // Races 1 and 5 weight dx and races 3 and 7 weight iq. For the others jobstat stays st, and
    // jobbase comes to 2 * st.
    if (m_dwRace == 1 || m_dwRace == 5)
        jobstat = dx;
    else if (m_dwRace == 3 || m_dwRace == 7)
        jobstat = iq;
    const TWide jobbase = (4 * st + 2 * jobstat) / 3;
    // Example: jobbase 60, weapon 10, add 5, level 30 and hit rate 80 give power 90, scaled 72 and
    // attack 132. The other branch scales by dx without the cap of 90, so dx above 90 lifts it
    // past 100 percent.
    auto attack = [&](TWide weapon)
    {
        const TWide power = jobbase + 2 * (weapon + add);
        const TWide scaled = isQUILLAR ? power * (dx + 210) / 300 : power * lHitRate / 100;
        return Saturate(2 * level + scaled);
    };
    m_alPoint[POINT_ATT_MIN] = attack(m_dwWeaponMinPower);
    m_alPoint[POINT_ATT_MAX] = attack(m_dwWeaponMaxPower);
}
