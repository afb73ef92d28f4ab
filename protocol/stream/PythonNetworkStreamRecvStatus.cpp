// The status receivers: point changes, the skill level tables, the skill group, affects, and the effects the server
// names on actors by number or by file name.
#include "characters/AbstractCharacterManager.h"
#include "characters/AbstractPlayer.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/player/PythonPlayer.h"
#include "features/item/PythonItem.h"
#include "foundation/base/AbstractApplication.h"
#include "foundation/log/Debug.h"
#include "protocol/packet/TextField.h"
#include "protocol/packet/WireFields.h"
#include "protocol/stream/PythonNetworkStream.h"

#include <cstddef>
#include <string>
#include <vector>

namespace
{
// Whole packet lengths, header byte included. Each receiver compares its packet with one of these
// for exact equality before it reads a field, and that check keeps the fixed offsets inside the
// buffer. A size and the offsets that rely on it have to change together.
constexpr size_t c_pointChangeSize = 17;
constexpr size_t c_skillCount = 255;
constexpr size_t c_skillLevelSize = 1 + c_skillCount;
constexpr size_t c_skillRecordSize = 6;
// One header byte and 255 records of six bytes make 1531 bytes; the record of skill i starts at 1
// + 6 * i.
constexpr size_t c_skillLevelNewSize = 1 + c_skillCount * c_skillRecordSize;
constexpr size_t c_skillGroupSize = 2;
constexpr size_t c_addAffectSize = 22;
constexpr size_t c_removeAffectSize = 6;
constexpr size_t c_specialEffectSize = 6;
constexpr size_t c_effectFileNameSize = 128;
constexpr size_t c_specificEffectSize = 5 + c_effectFileNameSize;

// Point types.
constexpr DWORD c_dwPointLevel = 1;
constexpr DWORD c_dwPointGold = 11;
constexpr DWORD c_dwPointSt = 12;
constexpr DWORD c_dwPointDx = 15;
constexpr DWORD c_dwPointSkill = 27;
constexpr DWORD c_dwPointSubSkill = 28;
constexpr DWORD c_dwPointHorseSkill = 113;
constexpr DWORD c_dwPointMall = 128;
constexpr DWORD c_dwPointMallExpire = 129;

// The two skill slots the server fills from the skill table's ranges.
constexpr DWORD c_dwFirstRangeSlot = 7;
constexpr DWORD c_dwSecondRangeSlot = 8;

// The effect slot header 208 fills with its file.
constexpr UINT c_uSpecificEffectType = 282;

// One row of the table below: the effect type handed to the instance, and whether it goes through
// CreateSpecialEffect or AttachSpecialEffect.
struct SSpecialEffect
{
    UINT uType;
    bool isCreated; // stays where the actor stood instead of following it
};

// Special effect numbers 1 to 29; 25 to 29 name types the instance may not know, and it refuses those itself.
constexpr SSpecialEffect c_akSpecialEffects[] = {
    {13, false},  {14, false},  {15, false},  {16, false},  {17, false},  {18, false},  {19, false},  {20, false},
    {21, true},   {22, true},   {268, true},  {269, false}, {270, true},  {271, true},  {272, true},  {273, false},
    {274, false}, {275, false}, {276, false}, {277, false}, {278, false}, {279, false}, {280, false}, {281, false},
    {284, false}, {285, false}, {286, false}, {287, false}, {288, false},
};
// Numbers 1 to 4 also play the potion sound when they name the main character.
constexpr int c_iLastPotionEffect = 4;

// Also false while there is no character manager or no main instance, so until the main actor
// exists every VID counts as somebody else's.
bool IsMainInstanceVID(DWORD dwVID)
{
    IAbstractCharacterManager* pCharacterManager = IAbstractCharacterManager::InstancePtr();
    const CInstanceBase* pMain = pCharacterManager ? pCharacterManager->GetMainInstancePtr() : nullptr;
    return pMain && pMain->GetVirtualID() == dwVID;
}

} // namespace

// The point effect is shown for whichever actor the packet names, but the stored status, the
// refresh flags and the money message are for the main actor only. The new value goes into the
// status, while the amount of change serves only the money message.
bool CPythonNetworkStream::RecvPointChangePacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_pointChangeSize)
    {
        Tracen("Recv Point Change Packet Error");
        return false;
    }
    const DWORD dwVID = LoadLE32(&packet[4]);
    const DWORD dwType = packet[8];
    const LONG lAmount = LONG(LoadLE32(&packet[9]));
    const LONG lValue = LONG(LoadLE32(&packet[13]));

    // Has to come before the main-instance check, which returns early for other actors and would
    // leave them without the effect.
    if (CPythonCharacterManager* pCharacterManager = CPythonCharacterManager::InstancePtr())
        pCharacterManager->ShowPointEffect(dwType, dwVID);
    if (!IsMainInstanceVID(dwVID))
        return true;

    CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr();
    if (pPlayer)
        pPlayer->SetStatus(dwType, lValue);
    // Level and types 12 to 15 refresh the skill display along with the status. Gold, type 11,
    // lies just outside that range and ends in the last branch, which refreshes the status alone.
    if (dwType == c_dwPointLevel || (dwType >= c_dwPointSt && dwType <= c_dwPointDx))
    {
        __SetRefreshFlag(REFRESH_STATUS);
        __SetRefreshFlag(REFRESH_SKILL);
    }
    else if (dwType == c_dwPointSkill || dwType == c_dwPointSubSkill || dwType == c_dwPointHorseSkill)
        __SetRefreshFlag(REFRESH_SKILL);
    else
    {
        // A mall value of zero also clears the expiry that RecvAddAffectPacket stored under the
        // other status number.
        if (dwType == c_dwPointMall && lValue == 0 && pPlayer)
            pPlayer->SetStatus(c_dwPointMallExpire, 0);
        __SetRefreshFlag(REFRESH_STATUS);
    }
    // Spending gives a negative amount and stays silent; only a gain is announced, with the amount
    // gained and not the new total.
    if (dwType == c_dwPointGold && lAmount > 0)
        CallPhaseWindow(PHASE_WINDOW_GAME, "OnPickMoney", "(i)", int(lAmount));
    return true;
}

// Carries one level byte per skill, with skill i at offset 1 + i, so skill 254 is read from byte
// 255, the last of the 256. Levels are stored by slot, and a skill for which the player finds no
// slot is skipped.
bool CPythonNetworkStream::RecvSkillLevel()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_skillLevelSize)
    {
        Tracen("CPythonNetworkStream::RecvSkillLevel - RecvError");
        return false;
    }
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
    {
        for (DWORD i = 0; i < c_skillCount; ++i)
        {
            DWORD dwSlot = 0;
            if (pPlayer->GetSkillSlotIndex(i, &dwSlot))
                pPlayer->SetSkillLevelOnly(dwSlot, packet[1 + i]);
        }
    }
    __SetRefreshFlag(REFRESH_SKILL);
    __SetRefreshFlag(REFRESH_STATUS);
    Tracef(" >> RecvSkillLevel\n");
    return true;
}

// The wider form of RecvSkillLevel: it stores grade and level under the skill's own number instead
// of its slot, and it also refills slots 7 and 8. Only the first two bytes of each six-byte record
// are used.
bool CPythonNetworkStream::RecvSkillLevelNew()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_skillLevelNewSize)
    {
        Tracen("CPythonNetworkStream::RecvSkillLevelNew - RecvError");
        return false;
    }
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
    {
        // Both slots are emptied first because the loop only fills them for a skill with a level.
        // Without this, a range whose skills have all dropped to level 0 would keep its old skill
        // in the slot.
        pPlayer->SetSkill(c_dwFirstRangeSlot, 0);
        pPlayer->SetSkill(c_dwSecondRangeSlot, 0);
        // Runs upwards, so a later skill overwrites an earlier one: with levels on 112 and 114,
        // slot 7 ends up holding 114.
        for (DWORD i = 0; i < c_skillCount; ++i)
        {
            const BYTE* c_pRecord = &packet[1 + i * c_skillRecordSize];
            const BYTE byGrade = c_pRecord[0];
            const BYTE byLevel = c_pRecord[1];
            // The last skill of a range that has a level holds its slot.
            if (byLevel != 0 && i >= 112 && i <= 115)
                pPlayer->SetSkill(c_dwFirstRangeSlot, i);
            if (byLevel != 0 && i >= 116 && i <= 119)
                pPlayer->SetSkill(c_dwSecondRangeSlot, i);
            // Called for level 0 too, so a skill that lost its level is written back as such.
            pPlayer->SetSkillLevel(i, byGrade, byLevel);
        }
    }
    __SetRefreshFlag(REFRESH_SKILL);
    __SetRefreshFlag(REFRESH_STATUS);
    return true;
}

// Changes the group as SetSkillGroupFake does, but asks for the redraw through a refresh flag
// instead of calling the window at once.
bool CPythonNetworkStream::RecvChangeSkillGroupPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_skillGroupSize)
        return false;
    __ChangeSkillGroup(packet[1]);
    __SetRefreshFlag(REFRESH_CHARACTER);
    return true;
}

// Sets the group without a packet and calls the game window's RefreshCharacter directly.
void CPythonNetworkStream::SetSkillGroupFake(DWORD dwSkillGroup)
{
    __ChangeSkillGroup(dwSkillGroup);
    CallPhaseWindow(PHASE_WINDOW_GAME, "RefreshCharacter");
}

// Shared by the packet and the fake path. The group is stored even when there is no player; the
// player's skills are cleared after it, so ClearSkills runs with the new group already in place.
void CPythonNetworkStream::__ChangeSkillGroup(DWORD dwSkillGroup)
{
    m_dwMainActorSkillGroup = dwSkillGroup;
    if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
        pPlayer->ClearSkills(false);
}

// Passes type, point type, value and duration on to the game window. Bytes 10 to 13 and 18 to 21
// are not read.
bool CPythonNetworkStream::RecvAddAffectPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_addAffectSize)
        return false;
    const DWORD dwType = LoadLE32(&packet[1]);
    const BYTE byPointType = packet[5];
    const LONG lValue = LONG(LoadLE32(&packet[6]));
    const LONG lDuration = LONG(LoadLE32(&packet[14]));
    if (byPointType == c_dwPointMall)
    {
        const IAbstractApplication* pApplication = IAbstractApplication::InstancePtr();
        const DWORD dwNow = pApplication ? pApplication->GetGlobalTimeStamp() : 0;
        // The packet gives a duration, but the status holds an end time: at time 1000 a duration
        // of 600 is stored as 1600. The sum is made in unsigned arithmetic, where passing the top
        // wraps instead of being undefined. Without an application the clock counts as 0 and the
        // bare duration is stored.
        if (CPythonPlayer* pPlayer = CPythonPlayer::InstancePtr())
            pPlayer->SetStatus(c_dwPointMallExpire, LONG(dwNow + DWORD(lDuration)));
        __SetRefreshFlag(REFRESH_STATUS);
    }
    CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_NEW_AddAffect", "(iiii)", int(dwType), int(byPointType), int(lValue),
                    int(lDuration));
    return true;
}

// Names the affect by the same type and point type that RecvAddAffectPacket passes as its first
// two arguments.
bool CPythonNetworkStream::RecvRemoveAffectPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_removeAffectSize)
        return false;
    CallPhaseWindow(PHASE_WINDOW_GAME, "BINARY_NEW_RemoveAffect", "(ii)", int(LoadLE32(&packet[1])), int(packet[5]));
    return true;
}

bool CPythonNetworkStream::RecvSpecialEffectPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_specialEffectSize)
        return false;
    const int iNumber = packet[1];
    const DWORD dwVID = LoadLE32(&packet[2]);
    // The table is indexed with the number minus one, so 0 and anything above 29 must be stopped
    // here. The packet has been read whole by then, so the receiver logs the number and still
    // returns true.
    if (iNumber < 1 || size_t(iNumber) > std::size(c_akSpecialEffects))
    {
        TraceError("%d is not a special effect number. TPacketGCSpecialEffect", iNumber);
        return true;
    }
    // Number 1 takes the first row, type 13, and number 11 takes type 268, which is created and
    // not attached.
    const SSpecialEffect& c_rkEffect = c_akSpecialEffects[iNumber - 1];
    if (iNumber <= c_iLastPotionEffect)
    {
        IAbstractPlayer* pPlayer = IAbstractPlayer::InstancePtr();
        CPythonItem* pItem = CPythonItem::InstancePtr();
        // The sound depends on the VID alone and is played before the actor is looked up, so it
        // doesn't need a live instance.
        if (pPlayer && pItem && pPlayer->IsMainCharacterIndex(dwVID))
            pItem->PlayUsePotionSound();
    }
    if (CInstanceBase* pInstance = FindLiveCharacter(dwVID))
    {
        if (c_rkEffect.isCreated)
            pInstance->CreateSpecialEffect(c_rkEffect.uType);
        else
            pInstance->AttachSpecialEffect(c_rkEffect.uType);
    }
    return true;
}

// Plays an effect named by file instead of by number: the VID is at bytes 1 to 4 and the name
// fills the 128 bytes after it. If the actor isn't live, nothing is registered.
bool CPythonNetworkStream::RecvSpecificEffectPacket()
{
    std::vector<BYTE> packet;
    if (!__RecvPacketBytes(&packet) || packet.size() != c_specificEffectSize)
        return false;
    CInstanceBase* pInstance = FindLiveCharacter(LoadLE32(&packet[1]));
    if (!pInstance)
        return true;
    // Loaded through the pack manager, so the name reaches no file outside the client's folder.
    const std::string strFileName = ReadTextField({&packet[5], c_effectFileNameSize});
    // All these packets share the one slot, so the file has to be registered right before the
    // attach; in the reverse order the attach would use whatever the slot held earlier.
    CInstanceBase::RegisterEffect(c_uSpecificEffectType, "", strFileName.c_str(), false);
    pInstance->AttachSpecialEffect(c_uSpecificEffectType);
    return true;
}
