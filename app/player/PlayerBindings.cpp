#include "app/player/PlayerBindings.h"

#include "app/application/PythonApplication.h"
#include "features/skill/PythonSkill.h"
#include "foundation/locale/LocaleService.h"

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
    CPythonBackground* pBackground = CPythonBackground::InstancePtr();
    return pBackground && pBackground->IsMapReady();
}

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
    r.dwNoMotion = static_cast<DWORD>(pData->noMotion);
    return true;
}

bool CPlayerSkillTableBinding::CanUseWeaponType(DWORD dwSkillIndex, DWORD dwWeaponSubType)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) && pData->CanUseWeaponType(dwWeaponSubType);
}

int CPlayerSkillTableBinding::GetNeedSP(DWORD dwSkillIndex, float fRatio)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) ? pData->GetNeedSP(fRatio) : 0;
}

DWORD CPlayerSkillTableBinding::GetTargetCount(DWORD dwSkillIndex, float fRatio)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) ? pData->GetTargetCount(fRatio) : 0;
}

DWORD CPlayerSkillTableBinding::GetMotionLoopCount(DWORD dwSkillIndex, float fRatio)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) ? pData->GetMotionLoopCount(fRatio) : 0;
}

DWORD CPlayerSkillTableBinding::GetSkillCoolTime(DWORD dwSkillIndex, float fRatio)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) ? pData->GetSkillCoolTime(fRatio) : 0;
}

WORD CPlayerSkillTableBinding::GetSkillMotionIndex(DWORD dwSkillIndex, int iGrade)
{
    CPythonSkill::SSkillData* pData = nullptr;
    return m_rSkill.GetSkillData(dwSkillIndex, &pData) ? pData->GetSkillMotionIndex(iGrade) : 0;
}
