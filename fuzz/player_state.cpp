// The local player's packet-facing setters driven by bytes between frames: items at any position, counts, sockets
// and attributes, status points and weapon power, skills and their levels, quick slots, party records, stamina,
// the compass and Clear. Invalid positions, types and indices must read empty and change nothing.
#include "actors/item/ItemManager.h"
#include "actors/item/ItemTable.h"
#include "characters/player/PlayerEventHandler.h"
#include "characters/player/PlayerSkillTable.h"
#include "characters/player/PythonPlayer.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/Check.h"
#include "fuzz/support/QuietStderr.h"
#include "platform/Clock.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tests/characters/RecordingPlayerSender.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>

namespace
{
// Skills 1-4: active, support, guild, a toggle; everything else unknown.
class CSkillTable : public IPlayerSkillTable
{
public:
    // An index outside 1 to 4 returns false before *pProperties is touched, so a caller can't
    // count on cleared properties after a failure.
    bool GetSkillProperties(DWORD dwSkillIndex, SPlayerSkillProperties* pProperties) override
    {
        if (dwSkillIndex < 1 || dwSkillIndex > 4)
            return false;
        *pProperties = {};
        // Indices 1 to 3 become their own type, while 4 falls back to type 1 and differs from
        // skill 1 only by its toggle flag.
        pProperties->byType = BYTE(dwSkillIndex < 4 ? dwSkillIndex : 1);
        pProperties->isToggle = dwSkillIndex == 4;
        return true;
    }
    bool CanUseWeaponType(DWORD, DWORD) override { return true; }
    int GetNeedSP(DWORD, float) override { return 1; }
    DWORD GetTargetCount(DWORD, float) override { return 0; }
    DWORD GetMotionLoopCount(DWORD, float) override { return 1; }
    DWORD GetSkillCoolTime(DWORD, float) override { return 1; }
    WORD GetSkillMotionIndex(DWORD, int) override { return 0; }
};

// Members are built in the order written and destroyed in reverse, so the player comes up last,
// when the clock value, timer, items, characters, sender and skill table already exist, and goes
// first. The constructor body runs after all of them.
struct SPlayerStateWorld
{
    SPlayerStateWorld()
    {
        // Time is whatever dwNow holds, so it moves only when a step adds to it. The lambda keeps
        // this pointer, so the world must stay at one address for as long as the time source is in
        // use.
        platform::SetTimeSource([this] { return dwNow; });
        for (DWORD dwVnum : {11u, 12u, 27995u})
        {
            SItemTable table{};
            table.dwVnum = dwVnum;
            // Of the three known items only 11 is a weapon; 12 and 27995 are registered as armor.
            table.bType = BYTE(dwVnum == 11 ? ITEM_TYPE_WEAPON : ITEM_TYPE_ARMOR);
            items.MakeItemData(dwVnum)->SetItemTableData(&table);
        }
    }

    DWORD dwNow = 0;
    CTimer timer;
    CItemManager items;
    chartest::CFakeCharacterManager characters;
    testsupport::CRecordingPlayerSender sender;
    CSkillTable skills;
    CPythonPlayer player;
};

using fuzzsupport::Check;

// The braces fix the order of the two draws: first the window byte, then the cell word. Neither is
// limited, so unknown windows and cells past the end come up too.
TItemPos ReadItemPosition(FuzzedDataProvider& rData)
{
    return {rData.ConsumeIntegral<BYTE>(), rData.ConsumeIntegral<WORD>()};
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for all later ones, so the player and the event handler
    // singleton are emptied before each run. The clock carries on from where the last input left
    // it.
    static SPlayerStateWorld world;
    CPythonPlayer& rPlayer = world.player;
    rPlayer.Clear();
    CPythonPlayerEventHandler::GetSingleton().Reset();
    FuzzedDataProvider kData(data, size);
    // At most 512 steps per input. A step that begins with a few bytes left still finishes: once
    // the data is used up, each draw returns the lowest value of its range, which is 0 for
    // unsigned types.
    for (int iStep = 0; iStep < 512 && kData.remaining_bytes() > 0; ++iStep)
    {
        switch (kData.ConsumeIntegralInRange<int>(0, 15))
        {
        case 0:
        {
            const TItemPos kPos = ReadItemPosition(kData);
            TItemData kItem;
            const BYTE byKind = kData.ConsumeIntegral<BYTE>();
            // The kind byte favours useful items: 0 to 63 gives 11, 64 to 127 gives 27995, 128 to
            // 159 gives the empty vnum 0, and the rest draws a free number. A kind of 70, for
            // example, gives 27995.
            kItem.vnum = byKind < 64 ? 11 : byKind < 128 ? 27995 : byKind < 160 ? 0 : kData.ConsumeIntegral<DWORD>();
            kItem.count = kData.ConsumeIntegral<BYTE>();
            kItem.alSockets[0] = kData.ConsumeIntegral<LONG>();
            rPlayer.SetItemData(kPos, kItem);
            break;
        }
        case 1:
            rPlayer.SetItemCount(ReadItemPosition(kData), kData.ConsumeIntegral<BYTE>());
            break;
        case 2:
            rPlayer.SetItemTesraSocket(ReadItemPosition(kData), kData.ConsumeIntegral<BYTE>(),
                                       kData.ConsumeIntegral<DWORD>());
            break;
        case 3:
            rPlayer.SetItemAttribute(ReadItemPosition(kData), kData.ConsumeIntegral<BYTE>(),
                                     kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<short>());
            break;
        case 4:
            rPlayer.SetStatus(kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<int32_t>());
            break;
        case 5:
            rPlayer.SetWeaponPower(kData.ConsumeIntegral<DWORD>(), kData.ConsumeIntegral<DWORD>(),
                                   kData.ConsumeIntegral<DWORD>(), kData.ConsumeIntegral<DWORD>(),
                                   kData.ConsumeIntegral<DWORD>());
            rPlayer.SetRace(kData.ConsumeIntegral<BYTE>() % 9);
            break;
        case 6:
            // The range 0 to 6 covers the four skills CSkillTable knows and also 0, 5 and 6, which
            // it refuses. The slot may be any byte.
            rPlayer.SetSkill(kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegralInRange<DWORD>(0, 6));
            break;
        case 7:
            rPlayer.SetSkillLevel(kData.ConsumeIntegralInRange<DWORD>(0, 6), kData.ConsumeIntegral<BYTE>(),
                                  kData.ConsumeIntegral<DWORD>());
            rPlayer.SetSkillLevelOnly(kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<BYTE>());
            break;
        case 8:
        {
            const BYTE byOp = kData.ConsumeIntegral<BYTE>();
            const DWORD dwIndex = kData.ConsumeIntegral<BYTE>();
            // The remainder picks set, delete or move, so an op byte of 7 deletes. The index is a
            // full byte, and only the chosen call draws further arguments.
            if (byOp % 3 == 0)
                rPlayer.SetQuickSlot(dwIndex, kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<BYTE>());
            else if (byOp % 3 == 1)
                rPlayer.DelQuickSlot(dwIndex);
            else
                rPlayer.MoveQuickSlot(dwIndex, kData.ConsumeIntegral<BYTE>());
            break;
        }
        case 9:
            // The page is drawn signed, so negative pages are tried as well.
            rPlayer.SetQuickPage(kData.ConsumeIntegral<int8_t>());
            rPlayer.RequestAddToEmptyLocalQuickSlot(kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<BYTE>());
            rPlayer.RequestUseLocalQuickSlot(kData.ConsumeIntegral<BYTE>() % 10);
            break;
        case 10:
        {
            // Only six ids exist, so that later steps often hit a member that an earlier one
            // added, linked or removed.
            const DWORD dwPID = kData.ConsumeIntegralInRange<DWORD>(0, 5);
            switch (kData.ConsumeIntegralInRange<int>(0, 6))
            {
            case 0:
                // The temporary string lives until the call returns, so the pointer is valid only
                // during it.
                rPlayer.AppendPartyMember(dwPID, kData.ConsumeRandomLengthString(24).c_str());
                break;
            case 1:
                rPlayer.LinkPartyMember(dwPID, kData.ConsumeIntegralInRange<DWORD>(0, 5));
                break;
            case 2:
                rPlayer.UnlinkPartyMember(dwPID);
                break;
            case 3:
                rPlayer.UpdatePartyMemberInfo(dwPID, kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<BYTE>());
                break;
            case 4:
                rPlayer.UpdatePartyMemberAffect(dwPID, kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<short>());
                break;
            case 5:
                rPlayer.RemovePartyMember(dwPID);
                break;
            default:
                rPlayer.ExitParty();
                break;
            }
            break;
        }
        case 11:
            if (kData.ConsumeBool())
                rPlayer.StartStaminaConsume(kData.ConsumeIntegral<DWORD>(), kData.ConsumeIntegral<DWORD>());
            else
                rPlayer.StopStaminaConsume(kData.ConsumeIntegral<DWORD>());
            break;
        case 12:
            rPlayer.StartCompassEffect(kData.ConsumeIntegral<int>(), kData.ConsumeIntegral<int>());
            break;
        case 13:
            CPythonPlayerEventHandler::GetSingleton().AppendSyncPosition(
                kData.ConsumeIntegral<DWORD>(), kData.ConsumeIntegral<int32_t>(), kData.ConsumeIntegral<int32_t>());
            break;
        case 14:
            // One value in sixteen clears the player; the others activate a skill slot, which lets
            // state build up between clears.
            if (kData.ConsumeIntegralInRange<int>(0, 15) == 0)
                rPlayer.Clear();
            else
                rPlayer.ActivavteSkill(kData.ConsumeIntegral<BYTE>());
            break;
        default:
            // Time goes forward by at most 65535 per step, and the timer advances before Update so
            // that the update runs after the clock has changed.
            world.dwNow += kData.ConsumeIntegral<WORD>();
            world.timer.Advance();
            rPlayer.Update();
            break;
        }

        Check(rPlayer.GetStatus(255) == 0);
        Check(rPlayer.GetStamina() >= 0.0f);
        // These positions must read as vnum 0 after every step, whichever operation ran, even
        // though the setters above can be given the same cells.
        Check(rPlayer.GetItemIndex({INVENTORY, 258}) == 0 && rPlayer.GetItemIndex({EQUIPMENT, 224}) == 0 &&
              rPlayer.GetItemIndex({SAFEBOX, 0}) == 0);
        DWORD dwType = 0;
        DWORD dwPosition = 0;
        // The result isn't checked; the call only has to cope with any index byte in whatever
        // state the step left.
        rPlayer.GetLocalQuickSlot(kData.ConsumeIntegral<BYTE>(), &dwType, &dwPosition);
        world.sender.Reset();
    }
    // Positions queued by case 13 are flushed before the input ends, and the sender is reset once
    // more after that.
    CPythonPlayerEventHandler::GetSingleton().FlushSyncPositions();
    world.sender.Reset();
    return 0;
}
