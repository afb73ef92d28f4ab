// The 255 skill slots, the skill -> slot map and the affect -> skill pairs.
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"

// Keeps the player's skills in a fixed array of slots, with a map from skill index to slot beside
// it. SetSkill fills both; SetSkillLevel goes from a skill through the map to its slot, while the
// getters start from the slot and answer 0 or false when it is out of range. Switching a skill on
// or off changes the slot first and then tells the game window. A second map leads from affects to
// skills, and clearing the skills leaves that one alone.
CPythonPlayer::SSkillInstance* CPythonPlayer::__GetSkillInstancePtr(DWORD dwSlotIndex)
{
    return dwSlotIndex < SKILL_MAX_NUM ? &m_aSkill[dwSlotIndex] : nullptr;
}

const CPythonPlayer::SSkillInstance* CPythonPlayer::GetSkillInstancePtr(DWORD dwSlotIndex) const
{
    return dwSlotIndex < SKILL_MAX_NUM ? &m_aSkill[dwSlotIndex] : nullptr;
}

void CPythonPlayer::SetSkill(DWORD dwSlotIndex, DWORD dwSkillIndex)
{
    SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
        return;
    pSkill->dwIndex = dwSkillIndex;
    // If a skill is set into a second slot, the map points to the latest one, while
    // FindSkillSlotIndexBySkillIndex still returns the lowest slot holding it.
    m_skillSlotDict[dwSkillIndex] = dwSlotIndex;
}

DWORD CPythonPlayer::GetSkillIndex(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->dwIndex : 0;
}

int CPythonPlayer::GetSkillGrade(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->iGrade : 0;
}

int CPythonPlayer::GetSkillLevel(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->iLevel : 0;
}

float CPythonPlayer::GetSkillCurrentEfficientPercentage(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->fcurEfficientPercentage : 0.0f;
}

float CPythonPlayer::GetSkillNextEfficientPercentage(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->fnextEfficientPercentage : 0.0f;
}

float CPythonPlayer::GetSkillCoolTime(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill ? pSkill->fCoolTime : 0.0f;
}

// Seconds since the last use. The value is not capped, so it keeps growing after the cool time is
// over.
float CPythonPlayer::GetSkillElapsedCoolTime(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
        return 0.0f;
    CTimer* pTimer = CTimer::InstancePtr();
    return (pTimer ? pTimer->GetCurrentSecond() : 0.0f) - pSkill->fLastUsedTime;
}

bool CPythonPlayer::IsSkillActive(DWORD dwSlotIndex)
{
    const SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    return pSkill && pSkill->bActive != 0;
}

// Answers from the map and leaves the output untouched when the skill has no entry.
bool CPythonPlayer::GetSkillSlotIndex(DWORD dwSkillIndex, DWORD* pdwSlotIndex)
{
    auto it = m_skillSlotDict.find(dwSkillIndex);
    if (it == m_skillSlotDict.end())
        return false;
    *pdwSlotIndex = it->second;
    return true;
}

// Scans the slots themselves and not the map, so it reports what m_aSkill holds at the moment,
// lowest slot first.
bool CPythonPlayer::FindSkillSlotIndexBySkillIndex(DWORD dwSkillIndex, DWORD* pdwSlotIndex)
{
    for (DWORD i = 0; i < SKILL_MAX_NUM; ++i)
    {
        if (m_aSkill[i].dwIndex == dwSkillIndex)
        {
            *pdwSlotIndex = i;
            return true;
        }
    }
    return false;
}

// Takes the level counted across all grades and stores it as grade plus level within the grade. A
// skill that SetSkill has not placed is ignored.
void CPythonPlayer::SetSkillLevel(DWORD dwSkillIndex, DWORD dwSkillGrade, DWORD dwSkillLevel)
{
    DWORD dwSlotIndex = 0;
    if (!GetSkillSlotIndex(dwSkillIndex, &dwSlotIndex))
        return;
    SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
        return;

    // Levels run on across the grades: 1-19, 20-29, 30-39, then 40.
    static constexpr int c_aiGradeBase[] = {0, 19, 29, 39};
    // The grade indexes the table above; a grade of 4 or more leaves the stored grade and level as
    // they were.
    if (dwSkillGrade < 4)
    {
        pSkill->iGrade = static_cast<int>(dwSkillGrade);
        // Grade 1 at level 25 is stored as 25 - 19 = 6, and grade 3 at level 40 as 40 - 39 = 1.
        pSkill->iLevel = static_cast<int>(dwSkillLevel) - c_aiGradeBase[dwSkillGrade];
    }

    // A level past 40 has no efficiency here: both values become 0 and the call is logged, though
    // grade and level above are already stored.
    if (dwSkillLevel > 40)
    {
        pSkill->fcurEfficientPercentage = 0.0f;
        pSkill->fnextEfficientPercentage = 0.0f;
        TraceError("CPythonPlayer::SetSkillLevel(SlotIndex=%d, SkillLevel=%d)", dwSlotIndex, dwSkillLevel);
        return;
    }
    // The power is a percentage and is kept as a ratio, so 50 becomes 0.5.
    pSkill->fcurEfficientPercentage = float(__GetSkillPower(dwSkillLevel)) / 100.0f;
    // At level 40 this asks for the power of level 41, so __GetSkillPower is called with one level
    // more than the check lets through.
    pSkill->fnextEfficientPercentage = float(__GetSkillPower(dwSkillLevel + 1)) / 100.0f;
}

void CPythonPlayer::SetSkillLevelOnly(DWORD dwSlotIndex, DWORD dwSkillLevel)
{
    SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
        return;
    // Grade -1 goes with a level stored as given, with no grade base taken off.
    pSkill->iGrade = -1;
    pSkill->iLevel = static_cast<int>(dwSkillLevel);
}

// Sets the mark before the window is called, so IsSkillActive already answers true for a script
// that asks.
void CPythonPlayer::ActivavteSkill(DWORD dwSlotIndex)
{
    SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
    {
        Tracef("CPythonPlayer::ActivavteSkill(dwSlotIndex=%d/%d) - OUT OF RANGE", dwSlotIndex, SKILL_MAX_NUM);
        return;
    }
    pSkill->bActive = 1;
    if (GetGameWindow())
        __CallGameWindow("ActivateSkillSlot", Py_BuildValue("(i)", static_cast<int>(dwSlotIndex)));
}

void CPythonPlayer::DeactivavteSkill(DWORD dwSlotIndex)
{
    SSkillInstance* pSkill = __GetSkillInstancePtr(dwSlotIndex);
    if (!pSkill)
    {
        Tracef("CPythonPlayer::DeactivavteSkill(dwSlotIndex=%d/%d) - OUT OF RANGE", dwSlotIndex, SKILL_MAX_NUM);
        return;
    }
    pSkill->bActive = 0;
    if (GetGameWindow())
        __CallGameWindow("DeactivateSkillSlot", Py_BuildValue("(i)", static_cast<int>(dwSlotIndex)));
}

// The flag matters for the map alone: the slots are emptied either way, while the entries of other
// than active skills survive unless bAll is set.
void CPythonPlayer::ClearSkills(bool bAll)
{
    for (auto it = m_skillSlotDict.begin(); it != m_skillSlotDict.end();)
    {
        SPlayerSkillProperties kProperties;
        // isActive means the skill's type here, not the bActive mark. A skill without a record
        // counts as not active and keeps its entry.
        const bool isActive = __GetSkillProperties(it->first, &kProperties) && kProperties.byType == 1;
        // erase returns the next entry, so the iterator is advanced in one branch only; advancing
        // it after an erase would skip an entry.
        if (bAll || isActive)
            it = m_skillSlotDict.erase(it);
        else
            ++it;
    }
    for (SSkillInstance& rkSkill : m_aSkill)
    {
        rkSkill = {};
        // Has to follow the reset, which would overwrite it. An emptied slot thus shows 5 percent
        // as its next efficiency.
        rkSkill.fnextEfficientPercentage = 0.05f;
    }
    if (GetGameWindow())
        __CallGameWindow("BINARY_CheckGameButton", Py_BuildValue("()"));
}

// Resets more than the map: shop, observer, stamina and mobile state go back to zero and the auto
// attack target is dropped. The skill slots themselves are not touched.
void CPythonPlayer::ClearSkillDict()
{
    m_skillSlotDict.clear();
    m_isOpenPrivateShop = 0;
    m_isObserverMode = 0;
    m_isConsumingStamina = 0;
    m_fCurrentStamina = 0.0f;
    m_fConsumeStaminaPerSec = 0.0f;
    m_dwMobileFlag = 0;
    ClearAutoAttackTarget();
}

// Finds the skill paired with an affect; an affect without a pair gives false, which is how
// __RefreshSkillSlotByAffect passes it over.
bool CPythonPlayer::AffectIndexToSkillIndex(DWORD dwAffectIndex, DWORD* pdwSkillIndex)
{
    auto it = m_kMap_dwAffectIndexToSkillIndex.find(dwAffectIndex);
    if (it == m_kMap_dwAffectIndexToSkillIndex.end())
        return false;
    *pdwSkillIndex = it->second;
    return true;
}
