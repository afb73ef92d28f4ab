// The player's frame: input, push-back sync, compass, stamina, auto-attack and guild area; and its effects.
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerGroundItems.h"
#include "characters/player/PythonPlayer.h"
#include "effects/manager/EffectManager.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "world/math/GameUtil.h"

#include <cmath>
#include <cstdlib>

namespace
{
constexpr const char* c_szCompassEffect = "d:/quor work/effect/etc/compass/appear_middle.tse";

DWORD CurrentMillisecond()
{
    CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetCurrentMillisecond() : 0;
}

// Without a timer no time passes, so the stamina drain stands still.
float ElapsedSecond()
{
    CTimer* pTimer = CTimer::InstancePtr();
    return pTimer ? pTimer->GetElapsedSecond() : 0.0f;
}
} // namespace

// Runs one frame's steps in a fixed order. Input goes first, so the steps after it work from the
// state it leaves, and the compass and stamina steps return at once while their flags are off.
void CPythonPlayer::Update()
{
    __ProcessInput();
    CPythonPlayerEventHandler::GetSingleton().FlushSyncPositions();
    __Update_Compass();
    __Update_Stamina();
    __Update_AutoAttack();
    __Update_GuildArea();
}

void CPythonPlayer::__Update_Compass()
{
    if (!m_isCompassOn)
        return;
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;
    TPixelPosition kPPosMain;
    pkInstMain->GetPixelPosition(&kPPosMain);
    // Adds the distances along both axes instead of taking the straight line: 300 and 400 apart
    // count as 700, not 500. The 64-bit type keeps the difference of two far coordinates from
    // overflowing.
    const long long llDistance = std::llabs(static_cast<long long>(kPPosMain.y) - m_iCompassTargetY) +
                                 std::llabs(static_cast<long long>(kPPosMain.x) - m_iCompassTargetX);
    // Close to the target the compass switches itself off, and it stays off until
    // StartCompassEffect is called again.
    if (llDistance < COMPASS_HIDE_DISTANCE)
    {
        m_isCompassOn = 0;
        return;
    }
    // A signed difference stays right across the clock's wrap.
    if (static_cast<int32_t>(CurrentMillisecond() - m_dwCompassShownTime) > COMPASS_SHOW_INTERVAL)
        __ShowCompass();
}

void CPythonPlayer::__Update_Stamina()
{
    if (!m_isConsumingStamina)
        return;
    // The float keeps the fraction between frames. At 10 per second a frame of 0.02 s takes 0.2,
    // so 100 becomes 99.8 and the point shows 99; draining the whole-number point itself would
    // lose such small steps.
    m_fCurrentStamina -= m_fConsumeStaminaPerSec * ElapsedSecond();
    // Draining runs below 0 in normal play; a negative float (or one of 2^32 and more) has no unsigned value.
    constexpr float c_fMaxStamina = 4294967040.0f; // the largest float below 2^32
    // Written as a negated test so that NaN, which fails every comparison, also ends up as 0.
    if (!(m_fCurrentStamina > 0.0f))
        m_fCurrentStamina = 0.0f;
    else if (m_fCurrentStamina > c_fMaxStamina)
        m_fCurrentStamina = c_fMaxStamina;
    SetStatus(POINT_STAMINA, static_cast<long>(static_cast<DWORD>(m_fCurrentStamina)));
    if (GetGameWindow())
        __CallGameWindow("RefreshStamina", Py_BuildValue("()"));
}

void CPythonPlayer::__Update_GuildArea()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    IPlayerGuildArea* pGuildArea = IPlayerGuildArea::InstancePtr();
    if (!pkInstMain || !pGuildArea)
        return;
    TPixelPosition kPPosMain;
    pkInstMain->GetPixelPosition(&kPPosMain);
    // The cast goes through long first, because converting a negative float straight to an
    // unsigned type is undefined.
    const int iAreaID = static_cast<int>(pGuildArea->GetGuildAreaID(
        static_cast<ULONG>(static_cast<long>(kPPosMain.x)), static_cast<ULONG>(static_cast<long>(kPPosMain.y))));
    if (iAreaID == m_inGuildAreaID)
        return;
    // Stored even when there is no game window, so a change made then is not announced later.
    // Going straight from area 3 to area 5 makes one enter call with 5 and no exit call; the exit
    // call comes only with -1.
    m_inGuildAreaID = iAreaID;
    if (GetGameWindow())
        __CallGameWindow(iAreaID == -1 ? "BINARY_Guild_ExitGuildArea" : "BINARY_Guild_EnterGuildArea",
                         Py_BuildValue("(i)", iAreaID));
}

// A second call replaces the target and shows the effect at once, without waiting for the
// interval.
void CPythonPlayer::StartCompassEffect(int iTargetX, int iTargetY)
{
    m_iCompassTargetX = iTargetX;
    m_iCompassTargetY = iTargetY;
    m_isCompassOn = 1;
    __ShowCompass();
}

void CPythonPlayer::__ShowCompass()
{
    // The time is taken before the checks below, so a show that finds no character or effect
    // manager also waits a full interval before the next try.
    m_dwCompassShownTime = CurrentMillisecond();
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    CEffectManager* pEffectMgr = CEffectManager::InstancePtr();
    if (!pkInstMain || !pEffectMgr)
        return;
    TPixelPosition kPPosMain;
    pkInstMain->GetPixelPosition(&kPPosMain);
    // Turns the direction to the target into the effect's rotation about z: 0 degrees gives 540,
    // reduced to 180, and 90 gives 450, reduced to 90.
    const float fAngle = std::fmod(
        540.0f - GetDegreeFromPosition2(kPPosMain.x, kPPosMain.y, float(m_iCompassTargetX), float(m_iCompassTargetY)),
        360.0f);
    pEffectMgr->RegisterEffect(c_szCompassEffect);
    // The effect is placed with y negated relative to the pixel position, as in
    // __ShowPickedEffect.
    pEffectMgr->CreateEffectByName(c_szCompassEffect, D3DXVECTOR3(kPPosMain.x, -kPPosMain.y, kPPosMain.z),
                                   D3DXVECTOR3(0.0f, 0.0f, fAngle));
}

bool CPythonPlayer::RegisterEffect(DWORD dwEID, const char* c_szFileName, bool isCache)
{
    if (dwEID >= EFFECT_NUM || !c_szFileName)
        return false;
    CEffectManager* pEffectMgr = CEffectManager::InstancePtr();
    if (!pEffectMgr)
        return false;
    DWORD dwCRC = 0;
    pEffectMgr->RegisterEffectWithCRC(c_szFileName, &dwCRC, isCache);
    // This CRC is the key by which the effect is created later, so EFFECT_PICK has to be
    // registered before __ShowPickedEffect can use it.
    m_adwEffect[dwEID] = dwCRC;
    return true;
}

void CPythonPlayer::__ShowPickedEffect(const D3DXVECTOR3& c_rkPPosPickedGround)
{
    if (CEffectManager* pEffectMgr = CEffectManager::InstancePtr())
        pEffectMgr->CreateEffect(m_adwEffect[EFFECT_PICK],
                                 D3DXVECTOR3(c_rkPPosPickedGround.x, -c_rkPPosPickedGround.y, c_rkPPosPickedGround.z),
                                 D3DXVECTOR3(0.0f, 0.0f, 1.0f));
}
