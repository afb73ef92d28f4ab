// Stand-in bodies of the skill steps the state calls, until the skill code replaces this file.
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"

void CPythonPlayer::SetComboSkillFlag(BOOL bFlag)
{
    (void)bFlag;
}

bool CPythonPlayer::ClickSkillSlot(DWORD dwSlotIndex)
{
    (void)dwSlotIndex;
    return false;
}

bool CPythonPlayer::__UseSkill(DWORD dwSlotIndex)
{
    (void)dwSlotIndex;
    return false;
}

bool CPythonPlayer::IsSkillCoolTime(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = GetSkillInstancePtr(dwSlotIndex);
    CTimer* pTimer = CTimer::InstancePtr();
    if (!m_sysIsCoolTime || !pSkill || !pTimer)
        return false;
    return pTimer->GetCurrentSecond() - pSkill->fLastUsedTime < pSkill->fCoolTime;
}

void CPythonPlayer::SetAffect(UINT uAffect)
{
    if (GetGameWindow())
        __CallGameWindow("SetAffect", Py_BuildValue("(i)", static_cast<int>(uAffect)));
    DWORD dwSkillIndex = 0;
    DWORD dwSlotIndex = 0;
    SPlayerSkillProperties kSkill;
    if (AffectIndexToSkillIndex(uAffect, &dwSkillIndex) && __GetSkillProperties(dwSkillIndex, &kSkill) &&
        kSkill.isToggle && GetSkillSlotIndex(dwSkillIndex, &dwSlotIndex))
        ActivavteSkill(dwSlotIndex);
}

void CPythonPlayer::ResetAffect(UINT uAffect)
{
    if (GetGameWindow())
        __CallGameWindow("ResetAffect", Py_BuildValue("(i)", static_cast<int>(uAffect)));
    DWORD dwSkillIndex = 0;
    DWORD dwSlotIndex = 0;
    SPlayerSkillProperties kSkill;
    if (AffectIndexToSkillIndex(uAffect, &dwSkillIndex) && __GetSkillProperties(dwSkillIndex, &kSkill) &&
        kSkill.isToggle && GetSkillSlotIndex(dwSkillIndex, &dwSlotIndex))
        DeactivavteSkill(dwSlotIndex);
}

void CPythonPlayer::ClearAffects()
{
    if (GetGameWindow())
        __CallGameWindow("ClearAffects", Py_BuildValue("()"));
}
