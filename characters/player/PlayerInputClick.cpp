// What a press or a click of the smart button does with what lies under the cursor: ground items, characters, the
// ground or the screen; the pick-up and click requests, fishing, the attack key and the emotion request.
#include "actors/item/ItemData.h"
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerGroundItems.h"
#include "characters/player/PlayerPacketSender.h"
#include "characters/player/PlayerReach.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/timer/Timer.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraManager.h"
#include "world/background/PythonBackground.h"
#include "world/math/GameUtil.h"

#include <cmath>
#include <string>
#include <utility>

namespace
{
enum
{
    PICK_UP_INTERVAL = 500,      // ms of the running clock
    CLICK_ACTOR_INTERVAL = 1000, // ms of the running clock
    REEL_INTERVAL = 500,         // ms of the frame clock
    CLOSE_ITEM_REACH = 300,
    CLOSE_ITEM_REACH_MOUNTED = 500,
    ITEM_ANTIFLAG_DROP = 0x80,
    ITEM_ANTIFLAG_GIVE = 0x2000,
    WEAPON_ARROW = 6,
};

// Shared by every player of the process; the wrap-safe test lets a throttle that never fired pass.
struct SThrottle
{
    // Holds the first tick that passes again, and means nothing until isArmed is set.
    DWORD dwNext = 0;
    bool isArmed = false;

    // A pass sets the next deadline and a refused call leaves it alone, so steady calls still get
    // through once per interval. With an interval of 500, a pass at 1000 sets dwNext to 1500: 1499
    // gives -1 and is refused, 1500 gives 0 and passes. The signed difference holds across the
    // wrap too: a pass at 0xFFFFFF00 sets dwNext to 0xF4, and 0xFFFFFF80 is still refused.
    bool Pass(DWORD dwNow, DWORD dwInterval)
    {
        // Without isArmed, a fresh dwNext of 0 would refuse the first call whenever the clock
        // stood at 0x80000000 or above.
        if (isArmed && LONG(dwNow - dwNext) < 0)
            return false;
        dwNext = dwNow + dwInterval;
        isArmed = true;
        return true;
    }
};

// One throttle for each kind of request, so a pick-up does not hold back a click on a character.
// Each must keep to one clock: the first two are fed the running clock, the reel one the frame
// clock.
SThrottle s_kPickUpThrottle;
SThrottle s_kClickActorThrottle;
SThrottle s_kReelThrottle;

using playerreach::Sender;

// Falls back to the running clock while no timer exists.
DWORD FrameMillisecond()
{
    CTimer* pkTimer = CTimer::InstancePtr();
    return pkTimer ? pkTimer->GetCurrentMillisecond() : GetRunningMSec();
}

// A name goes into a chat command only when it is one word of visible bytes: a blank or a control byte would let
// it add words to the command.
bool IsSingleWordName(const char* c_szName)
{
    if (!c_szName || !*c_szName)
        return false;
    for (const char* p = c_szName; *p; ++p)
    {
        // Where char is signed, a byte of 0x80 or above would be negative and fail the blank test;
        // the cast lets names in a multi-byte code page through.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c <= 0x20 || c == 0x7f)
            return false;
    }
    return true;
}
} // namespace

// The throttles have file scope and outlive a player object. An empty value disarms them, so the
// next request of each kind passes at once.
void CPythonPlayer::ResetInputThrottles()
{
    s_kPickUpThrottle = {};
    s_kClickActorThrottle = {};
    s_kReelThrottle = {};
}

// ---- Common tests ---------------------------------------------------------------------------------------------------

bool CPythonPlayer::__CanAttack()
{
    if (IsEmotionRunning() || IsOpenPrivateShop() || IsObserverMode())
        return false;

    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return false;

    // On a restricted horse the riding skill must have a grade of 1 or a level of 11: grade 0 with
    // level 10 is refused, grade 0 with level 11 passes, and so does grade 1 at a low level.
    if (pkInstMain->IsMountingHorse() && pkInstMain->IsMountingRestrictedHorse())
    {
        const SSkillInstance& c_rkRiding = m_aSkill[SKILL_SLOT_RIDING];
        if (c_rkRiding.iGrade < 1 && c_rkRiding.iLevel < 11)
            return false;
    }
    return pkInstMain->CanAttack();
}

bool CPythonPlayer::__CanMove()
{
    if (IsEmotionRunning())
        return false;
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return false;
    // The motion of skill 137 counts as movable even while CanMove says no.
    return pkInstMain->CanMove() || pkInstMain->IsInSkill137Motion();
}

// Judges by the item in the arrow cell, which must be a weapon of the arrow subtype. A failure is
// reported to the scripts from here, so a caller should look its character pointers up again after
// false.
bool CPythonPlayer::__HasEnoughArrow()
{
    const DWORD dwArrow = GetItemIndex(TItemPos{INVENTORY, ARROW_EQUIPMENT_CELL});
    CItemData* pkItemData = nullptr;
    CItemManager* pkItems = CItemManager::InstancePtr();
    if (dwArrow && pkItems && pkItems->GetItemDataPointer(dwArrow, &pkItemData) && pkItemData &&
        pkItemData->GetType() == ITEM_TYPE_WEAPON && pkItemData->GetSubType() == WEAPON_ARROW)
        return true;

    __NotifyMainRefusal("OnCannotShotError", "EMPTY_ARROW");
    return false;
}

// Tests the arrows first, then the shooter's place, then the target's. An empty arrow cell gives
// two notices, OnCannotShotError from __HasEnoughArrow and OnCannotShot from here. Each refusal
// calls the scripts, which may delete characters, so neither reference may be used after false.
bool CPythonPlayer::__CanShot(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget)
{
    if (!__HasEnoughArrow())
    {
        __NotifyMainRefusal("OnCannotShot", "EMPTY_ARROW");
        return false;
    }
    if (rkInstMain.IsInSafeArea())
    {
        __NotifyMainRefusal("OnCannotShot", "IN_SAFE");
        return false;
    }
    if (rkInstTarget.IsInSafeArea())
    {
        __NotifyMainRefusal("OnCannotShot", "DEST_IN_SAFE");
        return false;
    }
    return true;
}

bool CPythonPlayer::__IsCloseEnough(CInstanceBase& rkInstMain, CInstanceBase& rkInstTarget)
{
    return rkInstMain.IsInAttackRange(rkInstTarget);
}

// The length takes in the height difference as well. A point exactly at the minimum distance
// counts as far; a nearer one is ignored by both the press and the click on the ground.
bool CPythonPlayer::__IsFarFromGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosGround)
{
    TPixelPosition kPPosMain;
    rkInstMain.GetPixelPosition(&kPPosMain);
    const D3DXVECTOR3 v3Diff = kPPosMain - c_rkPPosGround;
    return D3DXVec3Length(&v3Diff) >= m_fMinGroundClickDistance;
}

// ---- What lies under the cursor ------------------------------------------------------------------------------------

bool CPythonPlayer::__GetPickedItemID(DWORD* pdwItemID)
{
    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    return pkItems && pkItems->GetPickedItemID(pdwItemID);
}

bool CPythonPlayer::__GetPickedActorID(DWORD* pdwVID)
{
    CPythonCharacterManager* pkManager = CPythonCharacterManager::InstancePtr();
    return pkManager && pkManager->GetPickedVID(pdwVID);
}

bool CPythonPlayer::__GetPickedGroundPosition(D3DXVECTOR3* pv3Position)
{
    CPythonBackground* pkBackground = CSingleton<CPythonBackground>::InstancePtr();
    if (!pkBackground || !pkBackground->GetPickingPoint(pv3Position))
        return false;
    // The picking point has the opposite sign in y to the pixel positions that callers compare it
    // with and walk to: a picked y of -250 becomes 250.
    pv3Position->y = -pv3Position->y;
    return true;
}

bool CPythonPlayer::__IsKeyPressed(int iKey)
{
    IPlayerApplication* pkApp = IPlayerApplication::InstancePtr();
    return pkApp && pkApp->IsKeyPressed(iKey);
}

// ---- Smart button -------------------------------------------------------------------------------------------------

void CPythonPlayer::NEW_SetMouseSmartState(int eMBS, bool isAuto)
{
    // A release lets go of the button whatever keeps its click from acting: a button left held would press under the
    // pointer every frame until the next click.
    const bool wasHeld = m_isSmtMov != 0;
    // Must come after wasHeld is read, since the call clears m_isSmtMov, and before the early
    // returns below, so that none of them can leave the button held.
    const bool isItemRelease = eMBS == MBS_CLICK && __ReleaseSmartButton();

    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;

    if (IsOpenPrivateShop())
    {
        // Dropping the hold here keeps __ProcessInput from pressing again each frame behind the
        // open shop.
        m_isSmtMov = 0;
        m_dwIIDPressed = 0;
        // The release still ends the walk the held button drove: with the shop open nothing else would, and the
        // character would walk on with no button down.
        if (eMBS == MBS_CLICK && wasHeld)
            pkInstMain->StopWalkingAndNotify();
        return;
    }
    // A press is dropped here before it sets m_isSmtMov, so no hold begins during an emotion or a
    // stun; a release has already cleared the flag above.
    if (IsEmotionRunning() || pkInstMain->GetActorInstance().IsStun())
        return;

    if (eMBS == MBS_PRESS)
    {
        m_isSmtMov = 1;
        // Keeps the item's id, or 0 when the press fell on anything else; __OnHoldSmart and the
        // release both go by it.
        m_dwIIDPressed = __OnPressSmart(*pkInstMain, isAuto);
    }
    else if (eMBS == MBS_CLICK && !isItemRelease)
    {
        __OnClickSmart(*pkInstMain);
    }
}

// A click on an item ends as it began: the camera follows the walk to the item, so by the release the pointer may lie
// over the main character, a monster beside the item or the ground, whose click would drop the walk. Answers whether
// the release is such an item's; one whose item is gone is a plain release.
bool CPythonPlayer::__ReleaseSmartButton()
{
    m_isSmtMov = 0;
    // The exchange forgets the pressed item before the lookup, so the id cannot carry over to a
    // later release.
    return __IsPressedItemOnGround(std::exchange(m_dwIIDPressed, 0));
}

bool CPythonPlayer::__IsPressedItemOnGround(DWORD dwIID)
{
    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    D3DXVECTOR3 v3PPosItem;
    // The position is fetched just to learn whether the item still lies there; id 0 stands for no
    // item.
    return dwIID && pkItems && pkItems->GetGroundItemPosition(dwIID, &v3PPosItem);
}

// The held button presses again each frame on what lies under the pointer now; one pressed on an item keeps to that
// item while it lies there. An item the held pointer crosses is pressed for that frame only: the walk goes on to the
// ground after it. Once the item is gone (picked up, by another too), the hold goes on as one pressed on the ground.
void CPythonPlayer::__OnHoldSmart(CInstanceBase& rkInstMain)
{
    if (m_dwIIDPressed)
    {
        // The walk to the item runs on through the pending action. Pressing anew each frame would
        // reserve the item again and reset m_isItemWalkStarted, restarting the walk every time.
        if (__IsPressedItemOnGround(m_dwIIDPressed))
            return;
        m_dwIIDPressed = 0;
    }
    // Passes false so that holding the button over a monster does not make it the auto-attack
    // target.
    __OnPressSmart(rkInstMain, false);
}

// The first hit wins, in the order item, character, ground, screen. Just an item gives back an id
// for the hold to keep.
DWORD CPythonPlayer::__OnPressSmart(CInstanceBase& rkInstMain, bool isAuto)
{
    DWORD dwPickedItemID = 0;
    if (__GetPickedItemID(&dwPickedItemID))
    {
        __OnPressItem(rkInstMain, dwPickedItemID);
        return dwPickedItemID;
    }

    DWORD dwPickedActorID = 0;
    // The main character is passed over, so a press on one's own body reaches the ground behind
    // it.
    if (__GetPickedActorID(&dwPickedActorID) && dwPickedActorID != GetMainCharacterIndex())
    {
        __OnPressActor(rkInstMain, dwPickedActorID, isAuto);
        return 0;
    }

    D3DXVECTOR3 v3PickedGround;
    if (__GetPickedGroundPosition(&v3PickedGround))
    {
        __OnPressGround(rkInstMain, v3PickedGround);
        return 0;
    }

    __OnPressScreen(rkInstMain);
    return 0;
}

// Follows the order of the press, but does not pass over the main character: a release over one's
// own body goes to __OnClickActor and not to the ground.
void CPythonPlayer::__OnClickSmart(CInstanceBase& rkInstMain)
{
    DWORD dwPickedItemID = 0;
    // Leaves any walk or pending pick-up as the press set it.
    if (__GetPickedItemID(&dwPickedItemID))
        return;

    DWORD dwPickedActorID = 0;
    if (__GetPickedActorID(&dwPickedActorID))
    {
        __OnClickActor(rkInstMain, dwPickedActorID);
        return;
    }

    D3DXVECTOR3 v3PickedGround;
    if (__GetPickedGroundPosition(&v3PickedGround))
    {
        __OnClickGround(rkInstMain, v3PickedGround);
        return;
    }

    // With nothing under the pointer, the release ends the walk that __OnPressScreen keeps going
    // while the button is held.
    rkInstMain.StopWalkingAndNotify();
}

void CPythonPlayer::__OnPressScreen(CInstanceBase& rkInstMain)
{
    (void)rkInstMain;
    // A pending action left in place would be taken up again by __ProcessInput and pull the
    // character away from the new direction.
    __ClearReservedAction();
    NEW_MoveToMouseScreenDirection();
}

// ---- Ground items ---------------------------------------------------------------------------------------------------

void CPythonPlayer::__OnPressItem(CInstanceBase& rkInstMain, DWORD dwPickedItemID)
{
    if (dwPickedItemID == 0)
    {
        TracenWithLevel(1, "CPythonPlayer::__OnPressItem - ALREADY PICKED ITEM");
        return;
    }

    // Dropped before the lookup, so a press on an item that has just vanished still cancels the
    // earlier action and the auto-attack.
    __ClearReservedAction();
    ClearAutoAttackTarget();

    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    D3DXVECTOR3 v3PPosItem;
    if (!pkItems || !pkItems->GetGroundItemPosition(dwPickedItemID, &v3PPosItem))
        return;

    TPixelPosition kPPosMain;
    rkInstMain.GetPixelPosition(&kPPosMain);
    const D3DXVECTOR3 v3Diff = kPPosMain - v3PPosItem;
    // Beyond the reach the item is reserved, and __ReserveProcess_ClickItem walks there and sends
    // the request on arrival. At exactly the reach it is picked up from here. Unlike the distance
    // measured in that step, this one includes height.
    if (D3DXVec3Length(&v3Diff) > c_fItemPressReach)
    {
        __ReserveClickItem(dwPickedItemID);
        return;
    }

    rkInstMain.StopWalkingAndNotify();
    SendClickItemPacket(dwPickedItemID);
}

// The common end of a press in reach, a finished walk to a reserved item and PickCloseItem, so all
// of them share one throttle.
void CPythonPlayer::SendClickItemPacket(DWORD dwIID)
{
    if (IsObserverMode())
        return;
    // Taken before the ownership test, so a refused item uses up the interval too and a held key
    // cannot raise OnCannotPickItem more than once in 500 ms.
    if (!s_kPickUpThrottle.Pass(GetRunningMSec(), PICK_UP_INTERVAL))
        return;

    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    std::string strOwnerName;
    if (!pkItems || !pkItems->GetOwnership(dwIID, &strOwnerName))
        return;

    // An item with no owner, or with the player's own name on it, goes straight to the request;
    // the item table is needed just for someone else's.
    if (!strOwnerName.empty() && strOwnerName != m_stName)
    {
        CItemData* pkItemData = nullptr;
        CItemManager* pkItemTable = CItemManager::InstancePtr();
        if (!pkItemTable || !pkItemTable->GetItemDataPointer(pkItems->GetGroundItemVnum(dwIID), &pkItemData) ||
            !pkItemData)
        {
            Tracenf("CPythonPlayer::SendClickItemPacket(dwIID=%u) : Non-exist item.", dwIID);
            return;
        }
        // Another's item may be asked for when the owner is in the party and neither flag is set.
        // A party member's item with 0x80 set is refused just like a stranger's.
        if (!IsPartyMemberByName(strOwnerName.c_str()) || pkItemData->IsAntiFlag(ITEM_ANTIFLAG_DROP) ||
            pkItemData->IsAntiFlag(ITEM_ANTIFLAG_GIVE))
        {
            __CallGameWindow("OnCannotPickItem", PyTuple_New(0));
            return;
        }
    }

    if (IPlayerPacketSender* pkSender = Sender())
        pkSender->SendItemPickUpPacket(dwIID);
}

void CPythonPlayer::PickCloseItem()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    IPlayerGroundItems* pkItems = IPlayerGroundItems::InstancePtr();
    if (!pkInstMain || !pkItems)
        return;

    TPixelPosition kPPosMain;
    pkInstMain->GetPixelPosition(&kPPosMain);
    DWORD dwItemID = 0;
    const DWORD dwReach = pkInstMain->IsMountingHorse() ? CLOSE_ITEM_REACH_MOUNTED : CLOSE_ITEM_REACH;
    // The cast cuts the fraction off towards zero, so x = 1234.9 searches around 1234. The reach
    // is 300 on foot and 500 mounted.
    if (!pkItems->GetCloseItem(long(kPPosMain.x), long(kPPosMain.y), &dwItemID, dwReach))
        return;
    SendClickItemPacket(dwItemID);
}

// ---- Characters -----------------------------------------------------------------------------------------------------

// A skill waiting for its target keeps it when the same actor is clicked again, and a dash reserves the new one
// instead of turning to it.
bool CPythonPlayer::__KeepsPendingSkill(CInstanceBase& rkInstMain, DWORD dwPickedActorID)
{
    if (m_kPendingAction.eType != MODE_USE_SKILL)
        return false;
    if (dwPickedActorID == m_dwTargetVID)
        return true;
    if (!__CheckDashAffect(rkInstMain))
        return false;
    // The pending action stays MODE_USE_SKILL with its slot and range; just its target changes, so
    // __ProcessInput now heads for the new character.
    m_dwVIDReserved = dwPickedActorID;
    return true;
}

void CPythonPlayer::__OnPressActor(CInstanceBase& rkInstMain, DWORD dwPickedActorID, bool isAuto)
{
    // Has to come first: __ClearReservedAction below would throw the waiting skill away.
    if (__KeepsPendingSkill(rkInstMain, dwPickedActorID))
        return;

    __ChangeTargetToPickedInstance();
    __ClearReservedAction();

    // The target has already changed by now, so a player who cannot attack can still select a
    // character.
    if (!__CanAttack())
        return;

    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkInstVictim = pkManager ? pkManager->GetInstancePtr(dwPickedActorID) : nullptr;
    if (!pkInstVictim)
        return;

    const bool isAttackable = rkInstMain.CanAttackInstance(*pkInstVictim);
    // Set before the bow and reach tests, so a victim still too far away is kept as well;
    // __Update_AutoAttack reserves it again as long as it can be attacked.
    if (isAuto && isAttackable)
        m_dwAutoAttackTargetVID = dwPickedActorID;

    if (rkInstMain.IsBowMode() && isAttackable && !__CanShot(rkInstMain, *pkInstVictim))
        return;

    // A refusal callback may have let the scripts delete characters: look both up again.
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    pkInstVictim = pkManager->GetInstancePtr(dwPickedActorID);
    if (!pkInstMain || !pkInstVictim)
        return;

    // Applies to characters that cannot be attacked too: __ReserveProcess_ClickActor walks up to
    // them and sends the click request on arrival.
    if (!__IsCloseEnough(*pkInstMain, *pkInstVictim))
    {
        __ReserveClickActor(dwPickedActorID);
        return;
    }
    // In reach, the press does nothing to such a character; its click request is sent by
    // __OnClickActor on release.
    if (!isAttackable)
        return;

    CPythonPlayerEventHandler& rkHandler = CPythonPlayerEventHandler::GetSingleton();
    // The handler is made for this attacker and victim, so it is set after both were looked up
    // again and before the attack starts.
    pkInstMain->GetActorInstancePtr()->SetFlyEventHandler(
        &rkHandler.GetNormalBowAttackFlyEventHandler(pkInstMain, pkInstVictim));
    pkInstMain->InputAttackToInstance(*pkInstVictim);
}

// Starts no attack itself, as the press has done that. It reserves a character out of reach, or
// sends the click request to an NPC and stops the walk.
void CPythonPlayer::__OnClickActor(CInstanceBase& rkInstMain, DWORD dwPickedActorID)
{
    if (__KeepsPendingSkill(rkInstMain, dwPickedActorID))
        return;

    __ClearReservedAction();

    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkInstVictim = pkManager ? pkManager->GetInstancePtr(dwPickedActorID) : nullptr;
    if (!pkInstVictim)
        return;

    // Holds back just a victim that could be attacked; an NPC that cannot be is still clicked when
    // __CanAttack says no.
    if (rkInstMain.CanAttackInstance(*pkInstVictim) && !__CanAttack())
        return;

    if (!__IsCloseEnough(rkInstMain, *pkInstVictim))
    {
        __ReserveClickActor(dwPickedActorID);
        return;
    }

    if (pkInstVictim->IsNPC())
        __SendClickActorPacket(*pkInstVictim);

    // The click callback may have let the scripts delete the main character.
    if (CInstanceBase* pkInstMain = GetMainCharacterPtr())
        pkInstMain->StopWalkingAndNotify();
}

void CPythonPlayer::__SendClickActorPacket(CInstanceBase& rkInstVictim)
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    // Stands before the throttle, so a refused ore does not use up the interval for the next
    // click.
    if (pkInstMain && pkInstMain->IsHorseRiderRace() && pkInstMain->IsMountingHorse() &&
        rkInstVictim.IsCloseRangeTargetNumber()) // the ores
    {
        __CallGameWindow("OnCannotMining", PyTuple_New(0));
        return;
    }

    // After a request at 5000 the next one passes from 6000 on; those between are dropped without
    // a notice.
    if (!s_kClickActorThrottle.Pass(GetRunningMSec(), CLICK_ACTOR_INTERVAL))
        return;
    if (IPlayerPacketSender* pkSender = Sender())
        pkSender->SendOnClickPacket(rkInstVictim.GetVirtualID());
}

void CPythonPlayer::OpenCharacterMenu(DWORD dwVID)
{
    IAbstractCharacterManager* pkManager = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkInst = pkManager ? pkManager->GetInstancePtr(dwVID) : nullptr;
    if (!pkInst || (!pkInst->IsPC() && !pkInst->IsBuilding()))
        return;
    // The N format hands the string's reference over to the tuple, so it must not be released
    // here; O would add a second reference and leak the string.
    __CallGameWindow("SetPCTargetBoard", Py_BuildValue("(iN)", int(pkInst->GetVirtualID()),
                                                       Py_BuildCodePageString(pkInst->GetNameString())));
}

// ---- Ground -------------------------------------------------------------------------------------------------------

void CPythonPlayer::__OnPressGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosPickedGround)
{
    __ClearReservedAction();
    ClearAutoAttackTarget();

    // A reel that was let through takes up the whole press, and the character does not walk.
    if (__TryReelFishing())
        return;
    if (!__IsFarFromGround(rkInstMain, c_rkPPosPickedGround))
        return;
    // A refused move is kept for one retry: __ProcessInput counts 0.1 s down over the frames in
    // which the character is not acting, then moves once and clears the action.
    if (!rkInstMain.MoveToDestPixelPosition(c_rkPPosPickedGround))
        __ReserveClickGround(c_rkPPosPickedGround);
}

void CPythonPlayer::__OnClickGround(CInstanceBase& rkInstMain, const D3DXVECTOR3& c_rkPPosPickedGround)
{
    if (!__IsFarFromGround(rkInstMain, c_rkPPosPickedGround))
        return;
    // The effect belongs to the release because a held button repeats the press each frame and
    // would show it every time. A refused move shows none and is not reserved.
    if (rkInstMain.MoveToDestPixelPosition(c_rkPPosPickedGround))
        __ShowPickedEffect(c_rkPPosPickedGround);
}

// ---- Fishing ------------------------------------------------------------------------------------------------------

bool CPythonPlayer::__TryReelFishing()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain || !pkInstMain->IsFishing())
        return false;
    // A button held on the ground comes here each frame; the throttle thins that to one reel in
    // 500 ms.
    if (!s_kReelThrottle.Pass(FrameMillisecond(), REEL_INTERVAL))
        return false;
    if (IPlayerPacketSender* pkSender = Sender())
        pkSender->SendFishingPacket(0);
    return true;
}

// One key both casts and reels: while fishing it sends 0, otherwise the direction of the water.
// The reel throttle is not used here.
void CPythonPlayer::NEW_Fishing()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;

    IPlayerPacketSender* pkSender = Sender();
    if (pkInstMain->IsFishing())
    {
        if (pkSender)
            pkSender->SendFishingPacket(0);
        return;
    }
    if (!pkInstMain->CanFishing())
        return;

    float fRotation = 0.0f;
    if (pkInstMain->FindWaterDirection(&fRotation))
    {
        // The fraction of the direction is cut off: 123.7 is sent as 123.
        if (pkSender)
            pkSender->SendFishingPacket(int(fRotation));
        return;
    }
    __CallGameWindow("OnFishingWrongPlace", PyTuple_New(0));
}

// ---- Attack key -----------------------------------------------------------------------------------------------------

void CPythonPlayer::NEW_Attack()
{
    if (IsOpenPrivateShop() || !__CanAttack())
        return;
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    if (!pkInstMain)
        return;

    if (pkInstMain->IsBowMode())
    {
        CInstanceBase* pkInstTarget = __GetAliveTargetInstancePtr();
        if (!pkInstTarget)
        {
            // A live target already chosen comes first; the character under the cursor is taken
            // just when there is none.
            __ChangeTargetToPickedInstance();
            pkInstTarget = __GetAliveTargetInstancePtr();
        }
        if (!pkInstTarget)
        {
            __NotifyMainRefusal("OnCannotUseSkill", "NEED_TARGET");
            return;
        }
        const DWORD dwTargetVID = pkInstTarget->GetVirtualID();
        if (!__CanShot(*pkInstMain, *pkInstTarget))
            return;

        // Both are looked up again after __CanShot, as pointers taken before a call that can run
        // scripts are not to be relied on.
        pkInstMain = GetMainCharacterPtr();
        pkInstTarget = __GetAliveTargetInstancePtr();
        if (!pkInstMain || !pkInstTarget)
            return;
        if (!__IsCloseEnough(*pkInstMain, *pkInstTarget))
        {
            // The pending action walks into range and then attacks, so the key need not be pressed
            // again.
            __ReserveClickActor(dwTargetVID);
            return;
        }
        if (pkInstMain->CanAttackInstance(*pkInstTarget))
        {
            pkInstMain->LookAt(pkInstTarget);
            pkInstMain->InputAttackToInstance(*pkInstTarget);
        }
        return;
    }

    if (m_isDirKey)
    {
        float fDirRot = 0.0f;
        NEW_GetMultiKeyDirRotation(m_isLeft != 0, m_isRight != 0, m_isUp != 0, m_isDown != 0, &fDirRot);
        CCameraManager* pkCameras = CCameraManager::InstancePtr();
        // Turns the keys' direction by the camera's roll. fmod keeps the sign of its first
        // argument, so 360 is added to keep a negative sum from giving a negative angle. With 300
        // from ReflectDegree and 90 from the keys, 750 becomes 30. Without a camera the keys'
        // direction is used as it is.
        if (CCamera* pkCamera = pkCameras ? pkCameras->GetCurrentCamera() : nullptr)
            fDirRot = std::fmod(ReflectDegree(pkCamera->GetRoll()) + 360.0f + fDirRot, 360.0f);
        pkInstMain->InputAttackInDirection(fDirRot);
        return;
    }

    // Mounted with bare hands, the key does nothing unless a direction key is held, which was
    // dealt with above.
    if (pkInstMain->IsMountingHorse() && pkInstMain->IsHandMode())
        return;
    pkInstMain->InputAttack();
}

// ---- Emotion ------------------------------------------------------------------------------------------------------

void CPythonPlayer::ActEmotion(DWORD dwEmotionID)
{
    (void)dwEmotionID;
    CInstanceBase* pkInstTarget = __GetAliveTargetInstancePtr();
    if (!pkInstTarget)
    {
        __NotifyMainRefusal("OnCannotShotError", "NEED_TARGET");
        return;
    }

    const char* c_szName = pkInstTarget->GetNameString();
    // The name is sent as part of a chat command line, so one holding a blank could pass further
    // words to the command.
    if (!IsSingleWordName(c_szName))
    {
        TraceError("CPythonPlayer::ActEmotion - the target's name is not one word, no command is sent");
        return;
    }

    char szCommand[256];
    // snprintf cuts at 255 bytes and ends the string; "/kiss " takes 6 of them, which leaves 249
    // for the name.
    snprintf(szCommand, sizeof(szCommand), "/kiss %s", c_szName);
    if (IPlayerPacketSender* pkSender = Sender())
        pkSender->SendChatPacket(szCommand, 0);
}
