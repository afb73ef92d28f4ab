/*
 * Adapters through which the local player's code reaches the application, the window manager, the
 * map background, the locale service and the skill table. CPlayerApplicationBinding forwards to
 * the application it was given or to services and singletons looked up at the time of the call.
 * CPlayerSkillTableBinding fetches the skill's record anew for each question, so no record is kept
 * between calls. Questions about a single value go through AskSkill, which supplies the answer for
 * an unknown skill, while GetSkillProperties copies a whole set of values at once.
 */
#include "app/player/PlayerBindings.h"

#include "app/application/PythonApplication.h"
#include "features/skill/PythonSkill.h"
#include "foundation/locale/LocaleService.h"

namespace
{
// The skill's record handed to the question, or the fallback answer for a skill the table lacks.
template <typename T, typename F>
T AskSkill(CPythonSkill& rSkill, DWORD dwSkillIndex, T fallback, F fnAsk)
{
    // fnAsk runs only after a successful lookup, which is why it can take the record by reference.
    // Callers spell out T, so a plain 0 can serve as the fallback for a DWORD or a WORD.
    CPythonSkill::SSkillData* pData = nullptr;
    return rSkill.GetSkillData(dwSkillIndex, &pData) ? T(fnAsk(*pData)) : fallback;
}
} // namespace

bool CPlayerApplicationBinding::IsQUILLAR()
{
    return LocaleService_IsQUILLAR();
}

int CPlayerApplicationBinding::GetSkillPower(unsigned int uLevel)
{
    return LocaleService_GetSkillPower(uLevel);
}

void CPlayerApplicationBinding::GetCenterPosition(D3DXVECTOR3* pv3Position)
{
    m_rApp.GetCenterPosition(pv3Position);
}

void CPlayerApplicationBinding::GetMousePosition(long* plx, long* ply)
{
    // The window manager fills int32_t references while this interface hands out long, which is
    // wider on some platforms; the locals bridge the two types.
    int32_t lx = 0;
    int32_t ly = 0;
    UI::CWindowManager::Instance().GetMousePosition(lx, ly);
    *plx = lx;
    *ply = ly;
}

long CPlayerApplicationBinding::GetScreenWidth()
{
    return UI::CWindowManager::Instance().GetScreenWidth();
}

long CPlayerApplicationBinding::GetScreenHeight()
{
    return UI::CWindowManager::Instance().GetScreenHeight();
}

int CPlayerApplicationBinding::GetCursorMode()
{
    return m_rApp.GetCursorMode();
}

void CPlayerApplicationBinding::SetCursorNum(int iCursorNum)
{
    m_rApp.SetCursorNum(iCursorNum);
}

void CPlayerApplicationBinding::SetCursorVisible(bool bFlag, bool bLiarCursorOn)
{
    m_rApp.SetCursorVisible(bFlag, bLiarCursorOn);
}

bool CPlayerApplicationBinding::IsMapReady()
{
    // The background may not exist yet; that counts as a map that is not ready.
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    return pBackground && pBackground->IsMapReady();
}

bool CPlayerApplicationBinding::IsKeyPressed(int iKey)
{
    return m_rApp.IsPressed(iKey);
}

// Copies the record's answers into a plain structure, so the player's code needs no access to the
// record itself. For an unknown skill it returns false and leaves *pProperties untouched, so the
// caller must check the result before reading. A property added to the structure needs its own
// line here.
bool CPlayerSkillTableBinding::GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties)
{
    CPythonSkill::SSkillData* pData = nullptr;
    if (!m_rSkill.GetSkillData(dwSkillIndex, &pData))
        return false;
    SPlayerSkillProperties& r = *pProperties;
    r.byType = pData->type;
    r.isToggle = pData->IsToggleSkill();
    r.isStanding = pData->IsStandingSkill();
    r.isHorse = pData->IsHorseSkill();
    r.isAttack = pData->IsAttackSkill();
    r.canUse = pData->CanUseSkill();
    r.needEmptyBottle = pData->IsNeedEmptyBottle();
    r.needPoisonBottle = pData->IsNeedPoisonBottle();
    r.needBow = pData->IsNeedBow();
    r.isCharge = pData->IsChargeSkill();
    r.useHP = pData->IsUseHPSkill();
    r.canUseIfNotEnough = pData->CanUseIfNotEnough();
    r.needTarget = pData->IsNeedTarget();
    r.canChangeDirection = pData->CanChangeDirection();
    r.autoSearchTarget = pData->IsAutoSearchTarget();
    r.needCorpse = pData->IsNeedCorpse();
    r.onlyForAlliance = pData->IsOnlyForAlliance();
    r.canUseForMe = pData->CanUseForMe();
    r.fanRange = pData->IsFanRange();
    r.circleRange = pData->IsCircleRange();
    r.isMoving = pData->IsMovingSkill();
    r.onlyForGuildWar = pData->IsOnlyForGuildWar();
    r.dwTargetRange = pData->GetTargetRange();
    // Carried over as a number, unlike the yes-or-no properties above.
    r.dwNoMotion = static_cast<DWORD>(pData->noMotion);
    return true;
}

// An unknown skill accepts no weapon.
bool CPlayerSkillTableBinding::CanUseWeaponType(DWORD dwSkillIndex, DWORD dwWeaponSubType)
{
    return AskSkill<bool>(m_rSkill, dwSkillIndex, false,
                          [&](CPythonSkill::SSkillData& r) { return r.CanUseWeaponType(dwWeaponSubType); });
}

// An unknown skill costs 0, the same as a free one; where the difference matters, the result of
// GetSkillProperties tells them apart.
int CPlayerSkillTableBinding::GetNeedSP(DWORD dwSkillIndex, float fRatio)
{
    return AskSkill<int>(m_rSkill, dwSkillIndex, 0, [&](CPythonSkill::SSkillData& r) { return r.GetNeedSP(fRatio); });
}

DWORD CPlayerSkillTableBinding::GetTargetCount(DWORD dwSkillIndex, float fRatio)
{
    return AskSkill<DWORD>(m_rSkill, dwSkillIndex, 0,
                           [&](CPythonSkill::SSkillData& r) { return r.GetTargetCount(fRatio); });
}

DWORD CPlayerSkillTableBinding::GetMotionLoopCount(DWORD dwSkillIndex, float fRatio)
{
    return AskSkill<DWORD>(m_rSkill, dwSkillIndex, 0,
                           [&](CPythonSkill::SSkillData& r) { return r.GetMotionLoopCount(fRatio); });
}

// An unknown skill reports 0, that is, no waiting time.
DWORD CPlayerSkillTableBinding::GetSkillCoolTime(DWORD dwSkillIndex, float fRatio)
{
    return AskSkill<DWORD>(m_rSkill, dwSkillIndex, 0,
                           [&](CPythonSkill::SSkillData& r) { return r.GetSkillCoolTime(fRatio); });
}

// AskSkill converts the answer to WORD, so the index handed out lies between 0 and 65535; an
// unknown skill gives 0.
WORD CPlayerSkillTableBinding::GetSkillMotionIndex(DWORD dwSkillIndex, int iGrade)
{
    return AskSkill<WORD>(m_rSkill, dwSkillIndex, 0,
                          [&](CPythonSkill::SSkillData& r) { return r.GetSkillMotionIndex(iGrade); });
}
