#pragma once
// The local player as the lower layers and the protocol see it; the local player implements it. The item slots
// join with the item records they carry.
#include "characters/ItemData.h"
#include "foundation/base/Singleton.h"
#include "platform/Types.h"

class CInstanceBase;

class IAbstractPlayer : public TAbstractSingleton<IAbstractPlayer>
{
public:
    ~IAbstractPlayer() override = default;

    // The VID of the character the user plays, 0 when none.
    virtual DWORD GetMainCharacterIndex() = 0;
    virtual void SetMainCharacterIndex(DWORD dwVID) = 0;
    virtual bool IsMainCharacterIndex(DWORD dwVID) = 0;
    virtual int GetStatus(DWORD dwPointType) = 0;
    virtual const char* GetName() = 0;
    virtual void SetRace(DWORD dwRace) = 0;
    virtual void StartStaminaConsume(DWORD dwConsumePerSec, DWORD dwCurrentStamina) = 0;
    virtual void StopStaminaConsume(DWORD dwCurrentStamina) = 0;
    virtual bool IsPartyMemberByVID(DWORD dwVID) = 0;
    virtual bool PartyMemberVIDToPID(DWORD dwVID, DWORD* pdwPID) = 0;
    virtual bool IsSamePartyMember(DWORD dwVID1, DWORD dwVID2) = 0;
    virtual void SetItemData(TItemPos itemPos, const TItemData& c_rkItemInst) = 0;
    virtual void SetItemCount(TItemPos itemPos, BYTE byCount) = 0;
    // Socket 0-2.
    virtual void SetItemTesraSocket(TItemPos itemPos, DWORD dwSocketIndex, DWORD dwValue) = 0;
    // Attribute 0-14.
    virtual void SetItemAttribute(TItemPos itemPos, DWORD dwAttrIndex, BYTE byType, short sValue) = 0;
    // 0 for an empty or invalid position.
    virtual DWORD GetItemIndex(TItemPos itemPos) = 0;
    virtual DWORD GetItemFlags(TItemPos itemPos) = 0;
    virtual DWORD GetItemCount(TItemPos itemPos) = 0;
    virtual bool IsEquipItem(TItemPos itemPos) = 0;
    virtual void SetQuickSlot(DWORD dwQuickSlot, DWORD dwSlotType, DWORD dwPosition) = 0;
    virtual void DelQuickSlot(DWORD dwQuickSlot) = 0;
    virtual void MoveQuickSlot(DWORD dwSource, DWORD dwTarget) = 0;
    virtual void SetWeaponPower(DWORD dwMinPower, DWORD dwMaxPower, DWORD dwMinMagicPower, DWORD dwMaxMagicPower,
                                DWORD dwAddPower) = 0;
    virtual void SetTarget(DWORD dwVID, BOOL bForceChange = TRUE) = 0;
    virtual void NotifyCharacterUpdate(DWORD dwVID) = 0;
    virtual void NotifyDeletingCharacterInstance(DWORD dwVID) = 0;
    virtual void NotifyCharacterDead(DWORD dwVID) = 0;
    virtual void NotifyChangePKMode() = 0;
    virtual void SetObserverMode(bool isEnable) = 0;
    virtual void SetMobileFlag(BOOL bFlag) = 0;
    virtual void SetComboSkillFlag(BOOL bFlag) = 0;
    virtual void StartEmotionProcess() = 0;
    virtual void EndEmotionProcess() = 0;
    virtual CInstanceBase* GetMainCharacterPtr() = 0;

    // The player's skill slots, for the skill requirement checks; the local player answers them, the defaults know
    // no skills.
    virtual bool FindSkillSlotIndexBySkillIndex(DWORD dwSkillIndex, DWORD* pdwSlotIndex)
    {
        (void)dwSkillIndex;
        (void)pdwSlotIndex;
        return false;
    }
    virtual int GetSkillGrade(DWORD dwSlotIndex)
    {
        (void)dwSlotIndex;
        return 0;
    }
    virtual int GetSkillLevel(DWORD dwSlotIndex)
    {
        (void)dwSlotIndex;
        return 0;
    }
};
