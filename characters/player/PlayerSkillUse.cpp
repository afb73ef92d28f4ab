// Using a skill: the checks in their order, the SP and HP tests, targeting, range, direction, the extra targets of
// area skills, the motion, the packets and the start of the cool time.
#include "actors/background/Background.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractChat.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerReach.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "platform/CodePage.h"

#include <string>
#include <string_view>
#include <vector>

namespace
{
enum
{
    HUGE_RACE_REACH = 200,
    // How far ahead a skill with autoSearchTarget looks for a victim when no target is chosen.
    AUTO_SEARCH_RANGE = 2000,
    CHAT_TYPE_INFO = 1,
};

// Code page 949 is the Korean one.
constexpr UINT c_uLogCodePage = 949;

// Notes written here in UTF-8 and logged in code page 949, as the log files have always had them.
std::string LogText(std::string_view svUTF8)
{
    std::string strText;
    // If the conversion fails, the UTF-8 bytes are logged as they are, so the note is not lost.
    if (!platform::UTF8ToMultiByte(c_uLogCodePage, svUTF8, strText))
        strText.assign(svUTF8);
    return strText;
}

// The note says there is no target, so the skill is used on the player. It is converted once, on
// first use, and the reference stays valid afterwards.
const std::string& NoTargetForSelfText()
{
    static const std::string s_strText = LogText(" [ALERT] 타겟이 없어서 플레이어에게 사용합니다\n");
    return s_strText;
}

// The note says that a skill meant for allies was aimed at an enemy and has been turned back to
// the player.
const std::string& AllianceOnEnemyText()
{
    static const std::string s_strText =
        LogText(" [ALERT] 동료에게 사용하는 기술임에도 적에게 타겟팅 되어있어서 자신에게로 재설정\n");
    return s_strText;
}

// Used as a format string: its %d takes the skill index. The text says the direction has to be set
// from the screen.
const std::string& ScreenDirectionFormat()
{
    static const std::string s_strText = LogText("CPythonPlayer::__UseSkill(%d) - 화면 기준 방향 설정을 해야함");
    return s_strText;
}

using playerreach::Sender;

// May return null, so callers test it before they ask for a value.
IPlayerSkillTable* SkillTable()
{
    return IPlayerSkillTable::InstancePtr();
}

using playerreach::NowSeconds;

// The distance the skill range is measured against: a huge body is reached 200 units earlier.
float SkillDistance(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget)
{
    float fDistance = rkInstMain.GetDistanceTo(&rkInstTarget);
    // A huge target 350 units away counts as 150 and is within a range of 170. The result can fall
    // below zero, which still counts as in range.
    if (rkInstTarget.GetActorInstance().IsHugeRace())
        fDistance -= float(HUGE_RACE_REACH);
    return fDistance;
}
} // namespace

// ---- Checks -------------------------------------------------------------------------------------------------------

bool CPythonPlayer::__HasItem(DWORD dwItemVnum)
{
    // Both the normal and the DS inventory are searched, and one match in either is enough.
    for (const TItemData& c_rkItem : m_aInventoryItem)
        if (c_rkItem.vnum == dwItemVnum)
            return true;
    for (const TItemData& c_rkItem : m_aDSInventoryItem)
        if (c_rkItem.vnum == dwItemVnum)
            return true;
    return false;
}

// True means the skill still has to wait, so callers refuse on true.
bool CPythonPlayer::__CheckRestSkillCoolTime(DWORD dwSkillSlotIndex)
{
    return IsSkillCoolTime(dwSkillSlotIndex);
}

// True means too little HP. Skills that do not use HP are never short here.
bool CPythonPlayer::__CheckShortLife(const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkillData)
{
    if (!c_rkSkillData.useHP)
        return false;
    IPlayerSkillTable* pkTable = SkillTable();
    const int iNeed = pkTable ? pkTable->GetNeedSP(c_rkSkillInst.dwIndex, c_rkSkillInst.fcurEfficientPercentage) : 0;
    // A need equal to the current HP passes: 200 needed with 200 left is enough.
    return DWORD(iNeed) > DWORD(GetStatus(POINT_HP));
}

bool CPythonPlayer::__CheckShortMana(const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkillData)
{
    // The summon skill is exempt and leaves before its cost is looked up.
    if (c_rkSkillInst.dwIndex == SKILL_INDEX_SUMMON)
        return false;

    IPlayerSkillTable* pkTable = SkillTable();
    const int iNeed = pkTable ? pkTable->GetNeedSP(c_rkSkillInst.dwIndex, c_rkSkillInst.fcurEfficientPercentage) : 0;
    const int iSP = GetStatus(POINT_SP);

    // A cost of 0 is taken for broken data unless the skill is a toggle. A missing skill table
    // also yields 0, so it ends here too and the use is refused.
    if (!c_rkSkillData.isToggle && iNeed == 0)
    {
        if (IAbstractChat* pkChat = IAbstractChat::InstancePtr())
            pkChat->AppendChat(CHAT_TYPE_INFO, "!!! Find strange game data. Please reinstall tesra2.");
        return true;
    }
    // Such a skill runs with whatever SP is left, so a single point is enough.
    if (c_rkSkillData.canUseIfNotEnough)
        return iSP <= 0;
    // A need of -1 means there is no cost to test.
    if (iNeed == -1)
        return false;
    return iNeed > iSP;
}

// Runs the checks in a fixed order and reports the first reason that applies, so the order decides
// which message the player sees. It works from the slot alone; target and range come later, in
// __ChooseSkillTarget.
bool CPythonPlayer::__CheckSkillUsable(DWORD dwSlotIndex)
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || dwSlotIndex >= SKILL_MAX_NUM)
        return false;
    const SSkillInstance& c_rkSkillInst = m_aSkill[dwSlotIndex];
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(c_rkSkillInst.dwIndex, &kSkill))
        return false;

    const char* c_szReason = nullptr;
    // Riding and safe area come first, so a rider hears about the horse before bottles, weapon or
    // cool time are looked at.
    if (pkInstMain->IsMountingHorse() && !kSkill.isHorse)
        c_szReason = "NOT_HORSE_SKILL";
    else if (kSkill.isHorse && !pkInstMain->IsMountingHorse())
        c_szReason = "HAVE_TO_RIDE";
    else if (kSkill.isAttack && pkInstMain->IsInSafeArea())
        c_szReason = "IN_SAFE";
    if (c_szReason)
    {
        __NotifyMainRefusal("OnCannotUseSkill", c_szReason);
        return false;
    }

    // A skill that cannot be used by hand is refused without a message.
    if (!kSkill.canUse)
        return false;

    IPlayerSkillTable* pkTable = SkillTable();
    // A missing skill table ends in the weapon refusal, because without it no weapon can be
    // confirmed.
    if (kSkill.needEmptyBottle && !__HasItem(ITEM_VNUM_EMPTY_BOTTLE))
        c_szReason = "NEED_EMPTY_BOTTLE";
    else if (kSkill.needPoisonBottle && !__HasItem(ITEM_VNUM_POISON_BOTTLE))
        c_szReason = "NEED_POISON_BOTTLE";
    else if (pkInstMain->IsFishingMode())
        c_szReason = "REMOVE_FISHING_ROD";
    else if (m_sysIsLevelLimit && c_rkSkillInst.iLevel <= 0)
        c_szReason = "NOT_YET_LEARN";
    else if (!pkTable || !pkTable->CanUseWeaponType(c_rkSkillInst.dwIndex, pkInstMain->GetWeaponType()))
        c_szReason = "NOT_MATCHABLE_WEAPON";
    if (c_szReason)
    {
        __NotifyMainRefusal("OnCannotUseSkill", c_szReason);
        return false;
    }

    // Horse skills skip the arrow test even if they are marked as needing a bow. No reason is
    // reported from this line.
    if (!kSkill.isHorse && kSkill.needBow && !__HasEnoughArrow())
        return false;

    // A charge keeps going into the next skill: only the cool time holds it back.
    if (CInstanceBase* pkInstStill = GetMainCharacterPtr(); pkInstStill && __CheckDashAffect(*pkInstStill))
    {
        // The charge's own cool time is already running from __UseChargeSkill, so testing it here
        // would block the use that finishes the charge.
        if (kSkill.isCharge)
            return true;
        if (__CheckRestSkillCoolTime(dwSlotIndex))
        {
            __NotifyMainRefusal("OnCannotUseSkill", "WAIT_COOLTIME");
            return false;
        }
        // While the charge affect lasts, the HP and SP tests below are passed over.
        return true;
    }

    // One reason is reported at most: cool time before HP, HP before SP.
    if (__CheckRestSkillCoolTime(dwSlotIndex))
        c_szReason = "WAIT_COOLTIME";
    else if (__CheckShortLife(c_rkSkillInst, kSkill))
        c_szReason = "NOT_ENOUGH_HP";
    else if (__CheckShortMana(c_rkSkillInst, kSkill))
        c_szReason = "NOT_ENOUGH_SP";
    if (c_szReason)
    {
        __NotifyMainRefusal("OnCannotUseSkill", c_szReason);
        return false;
    }
    return true;
}

// Tests the character and not the skill: observers never use skills, and a rider needs enough
// riding skill before the instance itself is asked.
bool CPythonPlayer::__CanUseSkill()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || IsObserverMode())
        return false;
    if (pkInstMain->IsMountingHorse())
    {
        const SSkillInstance& c_rkRiding = m_aSkill[SKILL_SLOT_RIDING];
        // Grade 1 is enough, and so is level 20 within grade 0; grade 0 at level 19 is refused.
        if (c_rkRiding.iGrade < 1 && c_rkRiding.iLevel < 20)
            return false;
    }
    return pkInstMain->CanUseSkill();
}

// ---- Use ----------------------------------------------------------------------------------------------------------

bool CPythonPlayer::__UseSpecialSkill(DWORD dwSkillSlotIndex)
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return false;

    // The slot is not checked here; __UseSkill tests the range before it calls this. True means
    // the skill was dealt with, even if by a refusal, and false sends it down the normal path.
    switch (m_aSkill[dwSkillSlotIndex].dwIndex)
    {
    case SKILL_INDEX_FISHING:
        if (pkInstMain->IsFishingMode())
            NEW_Fishing();
        else
            __NotifyMainRefusal("OnCannotUseSkill", "EQUIP_FISHING_ROD");
        return true;

    case SKILL_INDEX_COMBO:
    {
        DWORD dwComboSlot = 0;
        if (!GetSkillSlotIndex(SKILL_INDEX_COMBO, &dwComboSlot))
            return false;
        if (GetSkillLevel(dwComboSlot) > 0)
        {
            // Only asks the server; the combo type itself is switched in SetComboSkillFlag.
            if (IPlayerPacketSender* pkSender = Sender())
                pkSender->SendUseSkillPacket(SKILL_INDEX_COMBO, 0);
        }
        else
        {
            __NotifyMainRefusal("OnCannotUseSkill", "NOT_YET_LEARN");
        }
        return true;
    }

    default:
        return false;
    }
}

DWORD CPythonPlayer::__GetSkillRange(DWORD dwSkillIndex, const SPlayerSkillProperties& c_rkSkillData)
{
    (void)dwSkillIndex;
    // Bow distance points widen every skill's reach by a cell each; a negative value only narrows it.
    const int64_t iRange = int64_t(GetStatus(POINT_BOW_DISTANCE)) * 100 + int64_t(c_rkSkillData.dwTargetRange);
    // A table range of 170 with 3 bow distance points gives 3 * 100 + 170 = 470. The sum is made
    // in 64 bits and held between 0 and the largest signed 32-bit value, so an extreme status
    // cannot wrap.
    return iRange <= 0 ? 0 : DWORD(std::min<int64_t>(iRange, 0x7fffffff));
}

// True lets the use go on now. False means it stopped here, either reserved until the player is
// near enough or refused.
bool CPythonPlayer::__ProcessSkillRange(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget, DWORD dwSkillIndex,
                                        DWORD dwSkillSlotIndex)
{
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(dwSkillIndex, &kSkill))
        return false;
    const DWORD dwRange = __GetSkillRange(dwSkillIndex, kSkill);
    // Range 0 means no limit, and it skips the blocked ground test as well.
    if (dwRange == 0)
        return true;

    // Standing exactly at the range is still too far: 170 against 170 reserves the use.
    if (SkillDistance(rkInstMain, rkInstTarget) >= float(dwRange))
    {
        // The charge has to start before the reservation is made. __UseChargeSkill does nothing
        // once this slot is reserved, so in the other order it would never start.
        if (kSkill.isCharge)
            __UseChargeSkill(dwSkillSlotIndex);
        __ReserveUseSkill(rkInstTarget.GetVirtualID(), dwSkillSlotIndex, dwRange);
        return false;
    }

    IBackground* pkBackground = IBackground::InstancePtr();
    const TPixelPosition& c_rkPPosTarget = rkInstTarget.GetPixelPositionRef();
    // Tested once the target is within range: one standing on blocked ground is refused and not
    // reserved.
    if (pkBackground && pkBackground->IsAttributeBlock(int(c_rkPPosTarget.x), int(c_rkPPosTarget.y)))
    {
        __NotifyMainRefusal("OnCannotUseSkill", "CANNOT_APPROACH");
        return false;
    }
    return true;
}

// The affect checked here lets __CheckSkillUsable pass a charge that is already running.
bool CPythonPlayer::__CheckDashAffect(CInstanceBase& rkInstMain)
{
    return rkInstMain.IsAffect(AFFECT_CHARGE);
}

bool CPythonPlayer::__UseChargeSkill(DWORD dwSkillSlotIndex)
{
    // A charge starts at once and runs towards the target; the reserved use finishes it. Once reserved, the
    // retries do not start it again.
    if (m_kPendingAction.eType == MODE_USE_SKILL && m_dwSkillSlotIndexReserved == dwSkillSlotIndex)
        return false;
    // Sent with target 0, since the target is not reached yet. This also starts the cool time of
    // the slot.
    __SendUseSkillPacket(dwSkillSlotIndex, 0);
    return true;
}

// A skill that needs a corpse sees dead targets only, and other skills see living ones, so a
// target of the wrong kind counts as none.
CInstanceBase* CPythonPlayer::__GetSkillTargetInstancePtr(const SPlayerSkillProperties& c_rkSkillData)
{
    return c_rkSkillData.needCorpse ? __GetDeadTargetInstancePtr() : __GetAliveTargetInstancePtr();
}

// Takes one use from the checks through target, direction and motion to the packet. False covers
// refusals, a reserved use and switching off a toggle, so it does not always mean that something
// failed.
bool CPythonPlayer::__UseSkill(DWORD dwSlotIndex)
{
    // With a private shop open the click counts as handled, and nothing is sent.
    if (IsOpenPrivateShop())
        return true;
    if (!__CanUseSkill())
        return false;
    // Must come before __UseSpecialSkill, which indexes m_aSkill without a check of its own.
    if (dwSlotIndex >= SKILL_MAX_NUM)
    {
        Tracenf("CPythonPlayer::__UseSkill(dwSlotIndex=%u) It's not available skill slot number", dwSlotIndex);
        return false;
    }
    if (__UseSpecialSkill(dwSlotIndex))
        return true;

    const SSkillInstance& c_rkSkillInst = m_aSkill[dwSlotIndex];
    const DWORD dwSkillIndex = c_rkSkillInst.dwIndex;
    SPlayerSkillProperties kSkill;
    if (!__GetSkillProperties(dwSkillIndex, &kSkill))
    {
        Tracenf("CPythonPlayer::__UseSkill(dwSlotIndex=%u) There is no skill data", dwSlotIndex);
        return false;
    }

    // Switching off comes before the usability checks, so missing SP or a running cool time cannot
    // keep a toggle on.
    if (kSkill.isToggle && c_rkSkillInst.bActive)
    {
        if (IPlayerPacketSender* pkSender = Sender())
            pkSender->SendUseSkillPacket(dwSkillIndex, 0);
        return false;
    }

    if (!__CheckSkillUsable(dwSlotIndex))
        return false;

    // The checks may have called the scripts: the main character is looked up again from here on.
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
    {
        Tracenf("CPythonPlayer::__UseSkill(dwSlotIndex=%u) There is no main player", dwSlotIndex);
        return false;
    }
    // A skill still in progress blocks the next one, and nothing is reserved for later.
    if (pkInstMain->IsUsingSkill())
        return false;

    // Targeting.
    CInstanceBase* pkInstTarget = nullptr;
    // Skills with none of these marks go on without a target, and their packet carries VID 0.
    if (kSkill.needTarget || kSkill.canChangeDirection || kSkill.autoSearchTarget)
    {
        if (!__ChooseSkillTarget(*pkInstMain, dwSlotIndex, kSkill, &pkInstTarget))
            return false;
        // Targeting may have called the scripts too.
        pkInstMain = GetMainCharacterPtr();
        if (!pkInstMain)
            return false;
    }

    // Direction.
    if (kSkill.canChangeDirection)
        __TurnToSkillDirection(*pkInstMain, pkInstTarget, dwSkillIndex);

    // Extra targets of area skills.
    __SendAreaSkillTargets(*pkInstMain, pkInstTarget, c_rkSkillInst, kSkill);

    // Drops the pending action now that the skill is going ahead, so a reservation for it is not
    // carried out a second time.
    __ClearReservedAction();

    // A skill without a motion goes straight to the packet.
    if (!kSkill.dwNoMotion)
    {
        IPlayerSkillTable* pkTable = SkillTable();
        const WORD wMotionIndex = pkTable ? pkTable->GetSkillMotionIndex(dwSkillIndex, c_rkSkillInst.iGrade) : 0;
        const DWORD dwLoopCount =
            pkTable ? pkTable->GetMotionLoopCount(dwSkillIndex, c_rkSkillInst.fcurEfficientPercentage) : 0;
        // The motion has to start before the use is sent: if the instance refuses it, neither the
        // use packet nor the cool time follows.
        if (!pkInstMain->NEW_UseSkill(dwSkillIndex, wMotionIndex, dwLoopCount, kSkill.isMoving))
        {
            Tracenf("CPythonPlayer::__UseSkill(%u) - pkInstMain->NEW_UseSkill - ERROR", dwSkillIndex);
            return false;
        }
    }

    __SendUseSkillPacket(dwSlotIndex, pkInstTarget ? pkInstTarget->GetVirtualID() : 0);
    return true;
}

// Finds the target, checks it against the skill's rules and turns the character to it. On false
// the reason has been reported or the use has been reserved, and the output is not written.
bool CPythonPlayer::__ChooseSkillTarget(CInstanceBase& rkInstMain, DWORD dwSlotIndex,
                                        const SPlayerSkillProperties& c_rkSkill, CInstanceBase** ppkInstTarget)
{
    const DWORD dwSkillIndex = m_aSkill[dwSlotIndex].dwIndex;
    CInstanceBase* pkInstTarget = __GetSkillTargetInstancePtr(c_rkSkill);
    if (!pkInstTarget)
    {
        // With no fitting target chosen, the one under the cursor becomes the target and is tested
        // once more for dead or alive.
        __ChangeTargetToPickedInstance();
        pkInstTarget = __GetSkillTargetInstancePtr(c_rkSkill);
    }

    if (!pkInstTarget)
    {
        if (c_rkSkill.autoSearchTarget)
        {
            CInstanceBase* pkInstVictim = nullptr;
            if (!rkInstMain.FindNearestVictimInFront(float(AUTO_SEARCH_RANGE), &pkInstVictim) || !pkInstVictim)
            {
                __NotifyMainRefusal("OnCannotUseSkill", "NEED_TARGET");
                return false;
            }
            // The found victim becomes the real target before the range is tested, so it stays
            // selected even if the use is reserved or refused.
            SetTarget(pkInstVictim->GetVirtualID(), TRUE);
            if (!__ProcessSkillRange(rkInstMain, *pkInstVictim, dwSkillIndex, dwSlotIndex))
                return false;
            pkInstTarget = pkInstVictim;
        }
        else if (c_rkSkill.canUseForMe)
        {
            // A skill that may be used on oneself falls back to the player. It returns at once, so
            // the alliance and range checks below do not apply.
            rkInstMain.SetFlyTargetInstance(rkInstMain);
            Tracen(NoTargetForSelfText().c_str());
            *ppkInstTarget = &rkInstMain;
            return true;
        }
        else
        {
            __NotifyMainRefusal("OnCannotUseSkill", c_rkSkill.needCorpse ? "ONLY_FOR_CORPSE" : "NEED_TARGET");
            return false;
        }
    }

    // Splits the rules: skills for allies accept other players who cannot be attacked, or the
    // caster if allowed, while the rest need a target that can be attacked.
    if (c_rkSkill.onlyForAlliance)
    {
        if (pkInstTarget == &rkInstMain)
        {
            if (!c_rkSkill.canUseForMe)
            {
                __NotifyMainRefusal("OnCannotUseSkill", "CANNOT_USE_SELF");
                return false;
            }
        }
        else if (rkInstMain.CanAttackInstance(*pkInstTarget) || !pkInstTarget->IsPC())
        {
            if (!c_rkSkill.canUseForMe)
            {
                __NotifyMainRefusal("OnCannotUseSkill", "ONLY_FOR_ALLIANCE");
                return false;
            }
            // An enemy or a non-player is swapped for the caster when the skill allows self use,
            // so a heal clicked with an enemy selected still works.
            pkInstTarget = &rkInstMain;
            Tracen(AllianceOnEnemyText().c_str());
        }
        else
        {
            const DWORD dwRange = __GetSkillRange(dwSkillIndex, c_rkSkill);
            // Allies are measured by plain distance, without the reduction for huge bodies and
            // without the blocked ground test of __ProcessSkillRange.
            if (dwRange > 0 && rkInstMain.GetDistanceTo(pkInstTarget) >= float(dwRange))
            {
                __ReserveUseSkill(pkInstTarget->GetVirtualID(), dwSlotIndex, dwRange);
                return false;
            }
        }
    }
    else
    {
        // The target's own place counts here; the caster's safe area was already tested in
        // __CheckSkillUsable.
        if (pkInstTarget->IsInSafeArea())
        {
            __NotifyMainRefusal("OnCannotUseSkill", "CANNOT_ATTACK_ENEMY_IN_SAFE_AREA");
            return false;
        }
        if (!rkInstMain.CanAttackInstance(*pkInstTarget))
        {
            __NotifyMainRefusal("OnCannotUseSkill", "CANNOT_ATTACK");
            return false;
        }
        if (!__ProcessSkillRange(rkInstMain, *pkInstTarget, dwSkillIndex, dwSlotIndex))
            return false;
    }

    // Becomes the first fly target; __SendAreaSkillTargets adds its further ones to it afterwards.
    rkInstMain.SetFlyTargetInstance(*pkInstTarget);
    // The character cannot look at itself, so a self target leaves its direction alone.
    if (pkInstTarget != &rkInstMain)
    {
        if (rkInstMain.IsFlyTargetObject())
            rkInstMain.LookAtFlyTarget();
        else
            rkInstMain.LookAt(pkInstTarget);
    }
    *ppkInstTarget = pkInstTarget;
    return true;
}

// Takes the first direction available: the target, then the picked actor, then the picked point on
// the ground. A self target gives no direction and falls through to the picks.
void CPythonPlayer::__TurnToSkillDirection(CInstanceBase& rkInstMain, CInstanceBase* pkInstTarget, DWORD dwSkillIndex)
{
    if (pkInstTarget && pkInstTarget != &rkInstMain)
    {
        rkInstMain.LookAt(pkInstTarget);
        return;
    }

    DWORD dwPickedVID = 0;
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    if (__GetPickedActorID(&dwPickedVID) && pkManager)
        if (CInstanceBase* pkInstPicked = pkManager->GetInstancePtr(dwPickedVID))
        {
            rkInstMain.LookAt(pkInstPicked);
            return;
        }

    D3DXVECTOR3 v3PickedGround;
    if (__GetPickedGroundPosition(&v3PickedGround))
    {
        rkInstMain.LookAtPosition(v3PickedGround);
        return;
    }
    // With nothing picked the character keeps its facing, and the use still goes on.
    Tracenf(ScreenDirectionFormat().c_str(), int(dwSkillIndex));
}

// Spreads a skill over its target count. With a count of 5 and two other victims found, the target
// and those two make 3, and the remaining 2 projectiles get points beyond the target.
void CPythonPlayer::__SendAreaSkillTargets(CInstanceBase& rkInstMain, CInstanceBase* pkInstTarget,
                                           const SSkillInstance& c_rkSkillInst, const SPlayerSkillProperties& c_rkSkill)
{
    IPlayerSkillTable* pkTable = SkillTable();
    // Without a main target there is nothing to spread from, so no packets go out.
    if (!pkTable || !pkInstTarget)
        return;
    const DWORD dwTargetCount = pkTable->GetTargetCount(c_rkSkillInst.dwIndex, c_rkSkillInst.fcurEfficientPercentage);
    if (dwTargetCount == 0)
        return;

    IPlayerPacketSender* pkSender = Sender();
    DWORD dwSent = 1; // the target itself
    std::vector<CInstanceBase*> kVct_pkInstFound;
    const float fRange = float(__GetSkillRange(c_rkSkillInst.dwIndex, c_rkSkill));
    // The fan wins if both marks are set. With neither, the list stays empty and all the extra
    // projectiles fly past the target.
    if (c_rkSkill.fanRange)
        rkInstMain.FindVictimsInFront(fRange, &kVct_pkInstFound);
    else if (c_rkSkill.circleRange)
        rkInstMain.FindVictimsInRange(fRange, &kVct_pkInstFound);

    for (CInstanceBase* pkInstFound : kVct_pkInstFound)
    {
        if (dwSent >= dwTargetCount)
            break;
        // The main target is already counted, so taking it again would use up a place. The dead
        // are passed over without counting.
        if (!pkInstFound || pkInstFound == pkInstTarget || pkInstFound->IsDead())
            continue;
        rkInstMain.AddFlyTargetInstance(*pkInstFound);
        if (pkSender)
            pkSender->SendSkillFlyTargetingPacket(pkInstFound->GetVirtualID(),
                                                  pkInstFound->GetActorInstancePtr()->GetFlyTargetPosition());
        ++dwSent;
    }

    // The projectiles left over fly past the target, a little to either side.
    for (; dwSent < dwTargetCount; ++dwSent)
    {
        TPixelPosition kPPosDst;
        rkInstMain.GetRandomPointBeyond(*pkInstTarget, &kPPosDst);
        rkInstMain.AddFlyTargetPosition(kPPosDst);
        // VID 0 goes with a bare point instead of a victim. The middle coordinate changes sign
        // between the pixel position and the vector that is sent.
        if (pkSender)
            pkSender->SendSkillFlyTargetingPacket(0, D3DXVECTOR3(kPPosDst.x, -kPPosDst.y, kPPosDst.z));
    }
}

// Sends the use and starts the cool time together. The cool time starts even when there is no
// packet sender.
void CPythonPlayer::__SendUseSkillPacket(DWORD dwSkillSlotIndex, DWORD dwTargetVID)
{
    if (dwSkillSlotIndex >= SKILL_MAX_NUM)
        return;
    if (IPlayerPacketSender* pkSender = Sender())
        pkSender->SendUseSkillPacket(m_aSkill[dwSkillSlotIndex].dwIndex, dwTargetVID);
    __SendUseSkill(dwSkillSlotIndex);
}

void CPythonPlayer::__SendUseSkill(DWORD dwSkillSlotIndex)
{
    SPlayerSkillProperties kSkill;
    // Checks the slot for __RunCoolTime, which indexes the array without testing it. A skill
    // without a record gets no cool time.
    if (dwSkillSlotIndex >= SKILL_MAX_NUM || !__GetSkillProperties(m_aSkill[dwSkillSlotIndex].dwIndex, &kSkill))
    {
        TraceError("CPythonPlayer::__SendUseSkill(dwSkillSlotIndex=%u) - NOT CHECK", dwSkillSlotIndex);
        return;
    }
    __RunCoolTime(dwSkillSlotIndex);
}

void CPythonPlayer::__RunCoolTime(DWORD dwSkillSlotIndex)
{
    SSkillInstance& rkSkillInst = m_aSkill[dwSkillSlotIndex];
    // Without a table the cool time is 0, so the skill is free again at once.
    IPlayerSkillTable* pkTable = SkillTable();
    const DWORD dwCoolTime =
        pkTable ? pkTable->GetSkillCoolTime(rkSkillInst.dwIndex, rkSkillInst.fcurEfficientPercentage) : 0;
    // IsSkillCoolTime measures from this moment, so it is set again at each use.
    rkSkillInst.fLastUsedTime = NowSeconds();

    // Casting speed 100 keeps the table's time; slower casting lengthens it, faster shortens it. In 64 bits: the
    // server's value may be anything.
    const int64_t iCastingSpeed = GetStatus(POINT_CASTING_SPEED);
    int64_t iFactor = 100;
    if (iCastingSpeed < 100)
        iFactor = 200 - iCastingSpeed;
    else if (iCastingSpeed > 100)
        iFactor = 10000 / iCastingSpeed;
    // For a skill of 10 seconds, casting speed 80 gives factor 200 - 80 = 120 and 12 seconds;
    // speed 150 gives 10000 / 150 = 66 in whole numbers and 6.6 seconds.
    rkSkillInst.fCoolTime = float(double(iFactor) * double(dwCoolTime) / 100.0);

    // Called last, so scripts that read the slot back find the new start and cool time.
    __CallGameWindow("RunUseSkillEvent", Py_BuildValue("(if)", int(dwSkillSlotIndex), rkSkillInst.fCoolTime));
}
