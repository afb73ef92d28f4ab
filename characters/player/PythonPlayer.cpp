/*
 * Manages the player's general state: the reset, the main character, the target notices, the
 * stamina drain and the shop, emotion, observer and mobile flags. The main character is kept as an
 * index and looked up in the character manager when needed, so code using it has to cope with
 * null. Where the game window has to hear of a change, the state is updated first and the window's
 * Python method is called after it, if a window is set. Questions about the locale go to the
 * application interface, with the locale service as the fallback.
 */
#include "characters/player/PythonPlayer.h"

#include "characters/AbstractCharacterManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/player/PlayerApplication.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "foundation/locale/LocaleService.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonString.h"
#include "foundation/python/PythonUtils.h"

namespace
{
// The battle hook of the character instances asks the one player.
bool IsPlayerObserverMode()
{
    // The player may not exist when an instance asks; the answer is then false.
    CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr();
    return pPlayer && pPlayer->IsObserverMode();
}
} // namespace

CPythonPlayer::CPythonPlayer()
{
    // Affect -> skill whose slot mark follows it (two affects lead to skill 19).
    m_kMap_dwAffectIndexToSkillIndex = {{14, 3},  {15, 4},  {16, 19},  {17, 49}, {18, 34},  {19, 63},
                                        {20, 64}, {21, 65}, {22, 94},  {23, 95}, {24, 110}, {25, 79},
                                        {26, 78}, {29, 96}, {30, 111}, {32, 66}, {33, 19}};
    // The hook is a plain function without an object, which is why it finds the player through
    // InstancePtr.
    CInstanceBase::SetObserverModeQuery(IsPlayerObserverMode);
    Clear();
}

CPythonPlayer::~CPythonPlayer()
{
    // Withdraws the hook together with the player, so character instances do not keep a query
    // about a player that is gone.
    CInstanceBase::SetObserverModeQuery(nullptr);
}

void CPythonPlayer::Clear()
{
    __ClearAll();
}

// Brings the player back to its starting state; the constructor and Clear both come through here.
void CPythonPlayer::__ClearAll()
{
    m_aInventoryItem.fill({});
    m_aDSInventoryItem.fill({});
    m_aQuickSlot.fill({});
    // Filled directly, not through SetStatus, so nothing is recomputed. The hit rate reads 0 until
    // the next battle recompute, although the formula gives 70 for a level and dx of 0.
    m_alPoint.fill(0);
    m_iQuickPageIndex = 0;
    ClearSkills(true);

    m_stName.clear();
    m_dwMainCharacterIndex = 0;
    m_dwRace = 0;
    m_dwWeaponMinPower = 0;
    m_dwWeaponMaxPower = 0;
    m_dwWeaponMinMagicPower = 0;
    m_dwWeaponMaxMagicPower = 0;
    m_dwWeaponAddPower = 0;

    m_kPendingAction = {};
    m_dwVIDReserved = 0;
    m_dwIIDReserved = 0;
    m_dwSkillSlotIndexReserved = 0;
    m_dwSkillRangeReserved = 0;
    m_kPPosReserved = {0.0f, 0.0f, 0.0f};
    m_isItemWalkStarted = false;
    m_dwIIDPressed = 0;
    m_dwcurSkillSlotIndex = -1;
    // The value -1 means outside any guild area. Starting from it, __Update_GuildArea makes no
    // exit call for a player who is outside.
    m_inGuildAreaID = -1;

    m_isUp = m_isDown = m_isLeft = m_isRight = 0;
    m_isAtkKey = m_isDirKey = m_isSmtMov = m_isDirMov = 0;
    m_aisSkillButtonDrag = {};
    m_isCmrRot = 1;
    m_fCmrRotSpd = 20.0f;

    m_isEmotionRunning = 0;
    // Reset as a plain field, without going through SetTarget.
    m_dwTargetVID = 0;
    m_dwTargetEndTime = 0;

    m_PartyMemberMap.clear();
    m_ChallengeInstanceSet.clear();
    m_RevengeInstanceSet.clear();
    // The shop, observer, stamina and mobile states and the auto-attack target go with the skill dictionary.
    ClearSkillDict();
}

void CPythonPlayer::SetGameWindow(PyObject* poHandler)
{
    m_ppyGameWindow.Set(poHandler);
}

// The caller builds the arguments, and the callers here test GetGameWindow first, so no tuple is
// made when there is no window to receive it.
void CPythonPlayer::__CallGameWindow(const char* c_szMethod, PyObject* poArgs)
{
    PyCallMethod(m_ppyGameWindow.Get(), c_szMethod, poArgs);
}

void CPythonPlayer::__NotifyMainRefusal(const char* c_szMethod, const char* c_szReason)
{
    if (!GetGameWindow())
        return;
    // The N format hands the string's reference over to the tuple, so it must not be released
    // here; the O format would add a reference and leak the string.
    __CallGameWindow(c_szMethod, Py_BuildValue("(iN)", static_cast<int>(GetMainCharacterIndex()),
                                               Py_BuildCodePageString(c_szReason)));
}

void CPythonPlayer::ClearPendingAction()
{
    // Only the type is reset and the other fields keep their old values, so the type has to be
    // checked before they are used.
    m_kPendingAction.eType = MODE_NONE;
}

void CPythonPlayer::ClearAutoAttackTarget()
{
    m_dwAutoAttackTargetVID = 0;
}

DWORD CPythonPlayer::GetMainCharacterIndex()
{
    return m_dwMainCharacterIndex;
}

// The event handler is attached only if the instance can already be found. An index set before
// that is stored, but the handler is not attached until this is called again.
void CPythonPlayer::SetMainCharacterIndex(DWORD dwIndex)
{
    m_dwMainCharacterIndex = dwIndex;
    if (CInstanceBase* pkInstMain = GetMainCharacterPtr())
        pkInstMain->SetEventHandler(&CPythonPlayerEventHandler::GetSingleton());
}

bool CPythonPlayer::IsMainCharacterIndex(DWORD dwIndex)
{
    return m_dwMainCharacterIndex == dwIndex;
}

// Keeps no pointer between calls and looks the instance up each time. The result is null without a
// character manager, so callers must test it.
CInstanceBase* CPythonPlayer::GetMainCharacterPtr()
{
    IAbstractCharacterManager* pChrMgr = IAbstractCharacterManager::InstancePtr();
    return pChrMgr ? pChrMgr->GetInstancePtr(m_dwMainCharacterIndex) : nullptr;
}

// Without a main character the application's centre position is used, and without an application
// the origin, so the caller gets a position in those cases too. The pointer itself must not be
// null.
void CPythonPlayer::GetMainCharacterPosition(D3DXVECTOR3* pv3Position)
{
    if (CInstanceBase* pkInstMain = GetMainCharacterPtr())
    {
        pkInstMain->GetPixelPosition(pv3Position);
        return;
    }
    *pv3Position = {0.0f, 0.0f, 0.0f};
    if (IPlayerApplication* pApp = IPlayerApplication::InstancePtr())
        pApp->GetCenterPosition(pv3Position);
}

const char* CPythonPlayer::GetName()
{
    return m_stName.c_str();
}

void CPythonPlayer::SetName(const char* c_szName)
{
    // A null name becomes an empty one, since assigning a null pointer to a std::string is
    // undefined.
    m_stName = c_szName ? c_szName : "";
}

// The race selects the weighted status in __UpdateBattleStatus and takes effect at its next run.
void CPythonPlayer::SetRace(DWORD dwRace)
{
    m_dwRace = dwRace;
}

// Sets the starting value and rate from which __Update_Stamina drains each frame. The point gets
// the exact number, while the float is exact only up to 2^24: 16777217 becomes 16777216.
void CPythonPlayer::StartStaminaConsume(DWORD dwConsumePerSec, DWORD dwCurrentStamina)
{
    m_isConsumingStamina = 1;
    m_fConsumeStaminaPerSec = float(dwConsumePerSec);
    m_fCurrentStamina = float(dwCurrentStamina);
    SetStatus(POINT_STAMINA, static_cast<long>(dwCurrentStamina));
}

// The given value replaces the one drained locally, so a difference built up over the frames ends
// here.
void CPythonPlayer::StopStaminaConsume(DWORD dwCurrentStamina)
{
    m_isConsumingStamina = 0;
    m_fConsumeStaminaPerSec = 0.0f;
    m_fCurrentStamina = float(dwCurrentStamina);
    SetStatus(POINT_STAMINA, static_cast<long>(dwCurrentStamina));
}

void CPythonPlayer::NotifyCharacterUpdate(DWORD dwVID)
{
    // Updates of characters other than the current target do not concern the target board.
    if (dwVID != m_dwTargetVID)
        return;
    IAbstractCharacterManager* pChrMgr = IAbstractCharacterManager::InstancePtr();
    CInstanceBase* pkInst = pChrMgr ? pChrMgr->GetInstancePtr(dwVID) : nullptr;
    if (pkInst && pkInst->CanPickInstance())
    {
        if (GetGameWindow())
            __CallGameWindow("RefreshTargetBoardByVID", Py_BuildValue("(i)", static_cast<int>(dwVID)));
        return;
    }
    // The target still has the VID but can no longer be found or picked, so it is dropped before
    // the board is told to close.
    SetTarget(0, TRUE);
    if (GetGameWindow())
        __CallGameWindow("CloseTargetBoard", Py_BuildValue("()"));
}

// Drops the target when its character is being deleted, so that m_dwTargetVID does not go on
// naming it. The window is not called from here.
void CPythonPlayer::NotifyDeletingCharacterInstance(DWORD dwVID)
{
    if (dwVID == m_dwTargetVID)
        SetTarget(0, TRUE);
}

// After the main character's death the index stays 0 until SetMainCharacterIndex sets a new one.
void CPythonPlayer::NotifyCharacterDead(DWORD dwVID)
{
    if (dwVID == m_dwMainCharacterIndex)
        m_dwMainCharacterIndex = 0;
}

void CPythonPlayer::NotifyChangePKMode()
{
    if (GetGameWindow())
        __CallGameWindow("OnChangePKMode", Py_BuildValue("()"));
}

// Clears the auto-attack target, while the main character index is left to NotifyCharacterDead.
void CPythonPlayer::NotifyDeadMainCharacter()
{
    ClearAutoAttackTarget();
}

void CPythonPlayer::SetObserverMode(bool isEnable)
{
    m_isObserverMode = isEnable ? 1 : 0;
}

bool CPythonPlayer::IsObserverMode() const
{
    return m_isObserverMode != 0;
}

// Any nonzero flag is stored as 1, and the window is refreshed even if the value did not change.
void CPythonPlayer::SetMobileFlag(BOOL bFlag)
{
    m_dwMobileFlag = bFlag ? 1 : 0;
    if (GetGameWindow())
        __CallGameWindow("RefreshMobile", Py_BuildValue("()"));
}

bool CPythonPlayer::HasMobilePhoneNumber() const
{
    return m_dwMobileFlag != 0;
}

// Drops the pending action and the auto-attack target before the emotion is marked as running.
// EndEmotionProcess does not bring them back.
void CPythonPlayer::StartEmotionProcess()
{
    ClearPendingAction();
    ClearAutoAttackTarget();
    m_isEmotionRunning = 1;
}

void CPythonPlayer::EndEmotionProcess()
{
    m_isEmotionRunning = 0;
}

void CPythonPlayer::OpenPrivateShop()
{
    m_isOpenPrivateShop = 1;
}

void CPythonPlayer::ClosePrivateShop()
{
    m_isOpenPrivateShop = 0;
}

bool CPythonPlayer::IsOpenPrivateShop() const
{
    return m_isOpenPrivateShop != 0;
}

// Returns the state after the switch: a call while it is 0 returns 1.
BOOL CPythonPlayer::ToggleCoolTime()
{
    m_sysIsCoolTime = m_sysIsCoolTime ? 0 : 1;
    return m_sysIsCoolTime;
}

BOOL CPythonPlayer::ToggleLevelLimit()
{
    m_sysIsLevelLimit = m_sysIsLevelLimit ? 0 : 1;
    return m_sysIsLevelLimit;
}

void CPythonPlayer::SetPlayTime(DWORD dwPlayTime)
{
    m_dwPlayTime = dwPlayTime;
}

DWORD CPythonPlayer::GetPlayTime() const
{
    return m_dwPlayTime;
}

// The result is also 0 when there is no main character, so 0 alone does not prove that one exists.
BYTE CPythonPlayer::GetPKMode()
{
    CInstanceBase* pkInstMain = GetMainCharacterPtr();
    return pkInstMain ? pkInstMain->GetPKMode() : 0;
}

// An unknown type is ignored without notice. The test for negative values is needed because the
// type is a signed int.
void CPythonPlayer::SetAutoPotionInfo(int type, const SAutoPotionInfo& c_rkInfo)
{
    if (type >= 0 && type < AUTO_POTION_TYPE_NUM)
        m_kAutoPotionInfo[type] = c_rkInfo;
}

// For a known type the reference leads to the player's own record, so writing through it changes
// the stored settings.
CPythonPlayer::SAutoPotionInfo& CPythonPlayer::GetAutoPotionInfo(int type)
{
    // An unknown type reads and writes a scratch record, so the caller never indexes out of range.
    static SAutoPotionInfo s_kScratch;
    if (type < 0 || type >= AUTO_POTION_TYPE_NUM)
    {
        // Reset on each such call, so values one caller wrote into the scratch record do not reach
        // the next.
        s_kScratch = {};
        return s_kScratch;
    }
    return m_kAutoPotionInfo[type];
}

void CPythonPlayer::SetAcceInfo(BYTE bActivated, int iValue)
{
    m_bAcceActivated = bActivated;
    m_iAcceValue = iValue;
}

void CPythonPlayer::GetAcceInfo(BYTE* pbActivated, int* piValue) const
{
    *pbActivated = m_bAcceActivated;
    *piValue = m_iAcceValue;
}

// False means either that there is no skill table or that its lookup failed. Without a table the
// output record is left untouched, so read it only after true.
bool CPythonPlayer::__GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties)
{
    IPlayerSkillTable* pSkillTable = IPlayerSkillTable::InstancePtr();
    return pSkillTable && pSkillTable->GetSkillProperties(dwSkillIndex, pProperties);
}

// The application's answer takes precedence over the locale service. It decides which hit rate and
// attack formulas __UpdateBattleStatus uses.
bool CPythonPlayer::__IsQUILLAR()
{
    IPlayerApplication* pApp = IPlayerApplication::InstancePtr();
    return pApp ? pApp->IsQUILLAR() : LocaleService_IsQUILLAR();
}

int CPythonPlayer::__GetSkillPower(unsigned int uLevel)
{
    IPlayerApplication* pApp = IPlayerApplication::InstancePtr();
    return pApp ? pApp->GetSkillPower(uLevel) : LocaleService_GetSkillPower(uLevel);
}

// Releases the four directions together with the walking flag; the attack key and mouse movement
// flags stay as they are.
void CPythonPlayer::ClearDirectionKeys()
{
    m_isUp = m_isDown = m_isLeft = m_isRight = 0;
    // Keyboard walking ends with its keys even while one is still down: left on, each frame would end the walk again,
    // a stop to the server every frame and a walk the mouse starts ended at the next.
    m_isDirKey = 0;
}
