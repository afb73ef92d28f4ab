/*
 * Answers calls made through IAbstractPlayer without a real player behind them. Only GetStatus
 * reads state, from a map that tests fill; the other getters return fixed zero, false, empty or
 * null values, and the setters drop their arguments. A test that needs one more real answer
 * derives from the class and overrides that method, as CPartyPlayer does for party membership.
 */
#pragma once
// The local player as the game layers see it, with status points a test sets; everything else does nothing.
#include "characters/AbstractPlayer.h"

#include <map>

namespace testsupport
{
class CFakePlayer : public IAbstractPlayer
{
public:
    // Keyed by point type. Tests write it directly; no method here changes it.
    std::map<DWORD, int> status;

    int GetStatus(DWORD dwPointType) override
    {
        // A lookup with find adds no entry for an unset point, which reads as 0 just like one set
        // to 0.
        auto it = status.find(dwPointType);
        return it == status.end() ? 0 : it->second;
    }
    DWORD GetMainCharacterIndex() override { return 0; }
    void SetMainCharacterIndex(DWORD) override {}
    bool IsMainCharacterIndex(DWORD) override { return false; }
    const char* GetName() override { return ""; }
    void SetRace(DWORD) override {}
    void StartStaminaConsume(DWORD, DWORD) override {}
    void StopStaminaConsume(DWORD) override {}
    bool IsPartyMemberByVID(DWORD) override { return false; }
    // The output pointer is left unwritten, so the caller's variable keeps its old value.
    bool PartyMemberVIDToPID(DWORD, DWORD*) override { return false; }
    bool IsSamePartyMember(DWORD, DWORD) override { return false; }
    void SetItemData(TItemPos, const TItemData&) override {}
    void SetItemCount(TItemPos, BYTE) override {}
    void SetItemTesraSocket(TItemPos, DWORD, DWORD) override {}
    void SetItemAttribute(TItemPos, DWORD, BYTE, short) override {}
    DWORD GetItemIndex(TItemPos) override { return 0; }
    DWORD GetItemFlags(TItemPos) override { return 0; }
    DWORD GetItemCount(TItemPos) override { return 0; }
    bool IsEquipItem(TItemPos) override { return false; }
    void SetQuickSlot(DWORD, DWORD, DWORD) override {}
    void DelQuickSlot(DWORD) override {}
    void MoveQuickSlot(DWORD, DWORD) override {}
    void SetWeaponPower(DWORD, DWORD, DWORD, DWORD, DWORD) override {}
    void SetTarget(DWORD, BOOL) override {}
    void NotifyCharacterUpdate(DWORD) override {}
    void NotifyDeletingCharacterInstance(DWORD) override {}
    void NotifyCharacterDead(DWORD) override {}
    void NotifyChangePKMode() override {}
    void SetObserverMode(bool) override {}
    void SetMobileFlag(BOOL) override {}
    void SetComboSkillFlag(BOOL) override {}
    void StartEmotionProcess() override {}
    void EndEmotionProcess() override {}
    CInstanceBase* GetMainCharacterPtr() override { return nullptr; }
};
} // namespace testsupport
