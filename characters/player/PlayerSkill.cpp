// Choosing a skill: the skill slots' active marks that follow the affects, cool time, the skill window's and quick
// slots' clicks, guild skills and the combo switch.
#include "characters/AbstractGuild.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerReach.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"

#include <algorithm>

namespace
{
using playerreach::NowSeconds;
} // namespace

// Tells the game window, then marks the matching toggle skill. Without a window just the script
// call is dropped; the mark is still updated.
void CPythonPlayer::SetAffect(UINT uAffect)
{
    if (GetGameWindow())
        __CallGameWindow("SetAffect", Py_BuildValue("(i)", int(uAffect)));
    __RefreshSkillSlotByAffect(uAffect, true);
}

void CPythonPlayer::ResetAffect(UINT uAffect)
{
    if (GetGameWindow())
        __CallGameWindow("ResetAffect", Py_BuildValue("(i)", int(uAffect)));
    __RefreshSkillSlotByAffect(uAffect, false);
}

// Follows affect to skill to slot, and stops quietly where a link is missing. Skills that are not
// toggles are never marked from here, since for them an affect does not mean the skill is switched
// on.
void CPythonPlayer::__RefreshSkillSlotByAffect(UINT uAffect, bool isActive)
{
    DWORD dwSkillIndex = 0;
    if (!AffectIndexToSkillIndex(uAffect, &dwSkillIndex))
        return;
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(dwSkillIndex, &kSkill) || !kSkill.isToggle)
        return;
    DWORD dwSlotIndex = 0;
    if (!GetSkillSlotIndex(dwSkillIndex, &dwSlotIndex))
        return;
    if (isActive)
        ActivavteSkill(dwSlotIndex);
    else
        DeactivavteSkill(dwSlotIndex);
}

// Reaches the window alone; the bActive marks of the skill slots stay as they are.
void CPythonPlayer::ClearAffects()
{
    if (GetGameWindow())
        __CallGameWindow("ClearAffects", PyTuple_New(0));
}

bool CPythonPlayer::IsSkillCoolTime(DWORD dwSlotIndex)
{
    // With m_sysIsCoolTime off, no skill has to wait.
    if (!m_sysIsCoolTime || dwSlotIndex >= SKILL_MAX_NUM)
        return false;
    const SSkillInstance& c_rkSkill = m_aSkill[dwSlotIndex];
    // A skill used at second 100 with a cool time of 12 still waits at 111 and is free at 112,
    // because the comparison is strict.
    return NowSeconds() - c_rkSkill.fLastUsedTime < c_rkSkill.fCoolTime;
}

bool CPythonPlayer::ClickSkillSlot(DWORD dwSlotIndex)
{
    if (dwSlotIndex >= SKILL_MAX_NUM)
        return false;
    SPlayerSkillProperties kSkill;
    const DWORD dwSkillIndex = m_aSkill[dwSlotIndex].dwIndex;
    if (!__GetSkillProperties(dwSkillIndex, &kSkill))
        return false;

    // Guild skills branch off before the canUse test, since UseGuildSkill runs its own checks.
    if (kSkill.byType == SKILL_TYPE_GUILD)
        return UseGuildSkill(dwSlotIndex);

    if (!kSkill.canUse)
        return false;

    // Standing skills are used or switched off at the click and never become the current skill of
    // the right button.
    if (kSkill.isStanding)
    {
        // bActive stays set here; it falls when the affect ends and ResetAffect reaches
        // DeactivavteSkill.
        if (kSkill.isToggle && m_aSkill[dwSlotIndex].bActive)
        {
            // Switching a toggle off only tells the server; no motion, no cool time.
            CInstanceBase* pkInstMain = GetMainCharacterPtr();
            if (pkInstMain && !pkInstMain->IsUsingSkill())
                if (IPlayerPacketSender* pkSender = IPlayerPacketSender::InstancePtr())
                    pkSender->SendUseSkillPacket(dwSkillIndex, 0);
            return false;
        }
        return __UseSkill(dwSlotIndex);
    }

    // A click on the skill that is already current uses it. The index is signed and a negative
    // value matches no slot, so it is tested before the cast.
    if (m_dwcurSkillSlotIndex >= 0 && DWORD(m_dwcurSkillSlotIndex) == dwSlotIndex)
        return __UseSkill(dwSlotIndex);

    // While the right button is set to skills, the first click just selects: true is returned
    // though nothing has been used yet.
    if (__IsRightButtonSkillMode())
    {
        m_dwcurSkillSlotIndex = int(dwSlotIndex);
        __CallGameWindow("ChangeCurrentSkill", Py_BuildValue("(i)", int(dwSlotIndex)));
        return true;
    }
    return __UseSkill(dwSlotIndex);
}

void CPythonPlayer::ChangeCurrentSkillNumberOnly(DWORD dwSlotIndex)
{
    if (dwSlotIndex >= SKILL_MAX_NUM)
        return;
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(m_aSkill[dwSlotIndex].dwIndex, &kSkill) || !kSkill.canUse)
        return;

    // In this mode the choice is stored without using the skill, even if it is already the current
    // one, unlike ClickSkillSlot.
    if (__IsRightButtonSkillMode())
    {
        m_dwcurSkillSlotIndex = int(dwSlotIndex);
        __CallGameWindow("ChangeCurrentSkill", Py_BuildValue("(i)", int(dwSlotIndex)));
        return;
    }

    // Outside that mode the call turns into a normal click, but it needs a target first, even for
    // a skill that could do without one.
    if (__GetTargetActorPtr())
        ClickSkillSlot(dwSlotIndex);
    else
        __NotifyMainRefusal("OnCannotUseSkill", "NEED_TARGET");
}

bool CPythonPlayer::__IsRightButtonSkillMode()
{
    return m_aeMBFButton[MBT_RIGHT] == MBF_SKILL;
}

bool CPythonPlayer::UseGuildSkill(DWORD dwSkillSlotIndex)
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || !pkInstMain->CanUseSkill())
        return false;

    // The slot indexes m_aSkill below, so this test has to stay ahead of that read.
    if (dwSkillSlotIndex >= SKILL_MAX_NUM)
    {
        Tracenf("CPythonPlayer::UseGuildSkill(dwSkillSlotIndex=%u) It's not available skill slot number",
                dwSkillSlotIndex);
        return false;
    }

    const DWORD dwSkillIndex = m_aSkill[dwSkillSlotIndex].dwIndex;
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(dwSkillIndex, &kSkill))
        return false;

    if (IsSkillCoolTime(dwSkillSlotIndex))
    {
        __NotifyMainRefusal("OnCannotUseSkill", "WAIT_COOLTIME");
        return false;
    }

    // Such a skill needs a registered guild object that reports an enemy guild; a missing object
    // counts as no war.
    if (kSkill.onlyForGuildWar)
    {
        IAbstractGuild* pkGuild = IAbstractGuild::InstancePtr();
        if (!pkGuild || !pkGuild->HasEnemyGuild())
        {
            __NotifyMainRefusal("OnCannotUseSkill", "ONLY_FOR_GUILD_WAR");
            return false;
        }
    }

    IPlayerSkillTable* pkTable = IPlayerSkillTable::InstancePtr();
    // The motion is asked for with grade -1, and without a skill table motion 0 is used.
    const WORD wMotionIndex = pkTable ? pkTable->GetSkillMotionIndex(dwSkillIndex, -1) : 0;
    // A motion that fails to start is logged and does not stop the packet or the cool time.
    if (!pkInstMain->NEW_UseSkill(dwSkillIndex, wMotionIndex, 1, false))
        Tracenf("CPythonPlayer::UseGuildSkill(%u) - pkInstMain->NEW_UseSkill - ERROR", dwSkillIndex);

    if (IPlayerPacketSender* pkSender = IPlayerPacketSender::InstancePtr())
        pkSender->SendGuildUseSkillPacket(dwSkillIndex, 0);
    // Despite its name this sends no packet; it starts the slot's cool time.
    __SendUseSkill(dwSkillSlotIndex);
    return true;
}

// Switches the combo on the main character and marks its slot to match. Both are skipped when the
// skill has no slot, no level or no main character.
void CPythonPlayer::SetComboSkillFlag(BOOL bFlag)
{
    DWORD dwSlotIndex = 0;
    if (!GetSkillSlotIndex(SKILL_INDEX_COMBO, &dwSlotIndex))
    {
        Tracenf("CPythonPlayer::SetComboSkillFlag(killIndex=%d) - Can't Find Slot Index\n", int(SKILL_INDEX_COMBO));
        return;
    }

    const int iLevel = GetSkillLevel(dwSlotIndex);
    if (iLevel <= 0)
    {
        Tracenf("CPythonPlayer::SetComboSkillFlag(skillIndex=%d, skillLevel=%d) - Invalid Combo Skill Level\n",
                int(SKILL_INDEX_COMBO), iLevel);
        return;
    }

    // The combo type follows the level up to 2: level 1 gives type 1, levels 2 and 5 both give 2.
    // The check above keeps it from being 0, which means off.
    const UINT uComboType = UINT(std::min(iLevel, 2));
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;

    if (bFlag)
    {
        pkInstMain->SetComboType(uComboType);
        ActivavteSkill(dwSlotIndex);
    }
    else
    {
        pkInstMain->SetComboType(0);
        DeactivavteSkill(dwSlotIndex);
    }
}
