// What the character packets do to the network actor manager: bytes drive append, update, move, sync, owner, remove,
// set-main and destroy with arbitrary records (any type, race with or without data, mount, affects, positions
// anywhere in 32 bits, durations up to 0xFFFFFFFF), steps and frames between them on a running clock that jumps and
// wraps. Every sequence must run clean, and every record must lie along its move.
#include "characters/AbstractGroundItems.h"
#include "characters/manager/PythonCharacterManager.h"
#include "characters/network/NetworkActorManager.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/CharacterRecords.h"
#include "fuzz/support/HeadlessDevice.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/camera/CameraManager.h"
#include "platform/Clock.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
// Races with data; 2 has none, so its creation fails.
constexpr DWORD c_adwActorRaces[] = {1, 2, 3, 14202, 20030};
constexpr LONG c_lCentre = 25600;

class CGroundItems : public IAbstractGroundItems
{
public:
    void DeleteAllItems() override {}
};

using CReader = fuzzsupport::CByteReader;
using fuzzsupport::VIDOf;

// Near the centre mostly, anywhere in 32 bits otherwise.
LONG CoordOf(CReader& rReader)
{
    const uint8_t byKind = rReader.Byte();
    const DWORD dw = rReader.Dword();
    if (byKind & 1)
        return LONG(dw);
    return c_lCentre + LONG(int16_t(dw)) * (byKind >> 1 & 3);
}

DWORD DurationOf(CReader& rReader)
{
    const uint8_t byKind = rReader.Byte();
    switch (byKind % 4)
    {
    case 0:
        return 0;
    case 1:
        return 0xFFFFFFFF;
    case 2:
        return rReader.Dword();
    default:
        return DWORD(byKind) * 20;
    }
}

struct SActorWorld : fuzzsupport::SHeadlessDevice
{
    SActorWorld()
    {
        platform::SetTimeSource([this] { return dwNow; });
        StartRunningTimer();
        fuzzsupport::CreateRaces(races, c_adwActorRaces);
    }

    DWORD dwNow = 0;
    fuzzsupport::CElapsedApplication application;
    CCameraManager cameras;
    CRaceManager races;
    CGroundItems groundItems;
    CPythonCharacterManager characters;
    CNetworkActorManager actors;
};

SNetworkActorData ReadActor(CReader& rReader)
{
    SNetworkActorData kData;
    fuzzsupport::ReadCharacterFields(rReader, c_adwActorRaces, kData);
    kData.m_kAffectFlags.Set(rReader.Byte() % 64, true);
    const LONG lx = CoordOf(rReader);
    kData.SetPosition(lx, CoordOf(rReader));
    return kData;
}

SNetworkUpdateActorData ReadUpdate(CReader& rReader)
{
    SNetworkUpdateActorData kUpdate;
    kUpdate.m_dwVID = VIDOf(rReader.Byte());
    kUpdate.m_dwGuildID = rReader.Byte();
    kUpdate.m_dwArmor = rReader.Dword();
    kUpdate.m_dwWeapon = rReader.Dword();
    kUpdate.m_dwHair = rReader.Byte();
    kUpdate.m_dwAcce = rReader.Byte();
    kUpdate.m_dwMovSpd = rReader.Dword();
    kUpdate.m_dwAtkSpd = rReader.Dword();
    kUpdate.m_sAlignment = short(rReader.Dword());
    kUpdate.m_byPKMode = rReader.Byte();
    kUpdate.m_dwStateFlags = rReader.Byte();
    kUpdate.m_kAffectFlags.Set(rReader.Byte() % 64, true);
    return kUpdate;
}

SNetworkMoveActorData ReadMove(CReader& rReader)
{
    SNetworkMoveActorData kMove;
    kMove.m_dwVID = VIDOf(rReader.Byte());
    kMove.m_dwTime = rReader.Dword();
    kMove.m_lPosX = CoordOf(rReader);
    kMove.m_lPosY = CoordOf(rReader);
    kMove.m_fRot = float(rReader.Byte()) * 5.0f;
    kMove.m_dwFunc = rReader.Byte();
    kMove.m_dwArg = rReader.Dword();
    kMove.m_dwDuration = DurationOf(rReader);
    return kMove;
}

// The current position lies between the ends of the move, give or take the float rounding near 2^31.
bool IsAlongItsMove(LONG lCur, LONG lSrc, LONG lDst)
{
    constexpr int64_t c_nRounding = 256;
    return int64_t(lCur) >= int64_t(std::min(lSrc, lDst)) - c_nRounding &&
           int64_t(lCur) <= int64_t(std::max(lSrc, lDst)) + c_nRounding;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto s_pWorld = std::make_unique<SActorWorld>();
    CNetworkActorManager& rActors = s_pWorld->actors;
    CPythonCharacterManager& rCharacters = s_pWorld->characters;
    CReader kReader(data, size);

    while (!kReader.IsEnd())
    {
        switch (kReader.Byte() % 12)
        {
        case 0:
        case 1:
            rActors.AppendActor(ReadActor(kReader));
            break;
        case 2:
            rActors.UpdateActor(ReadUpdate(kReader));
            break;
        case 3:
            rActors.MoveActor(ReadMove(kReader));
            break;
        case 4:
        {
            const DWORD dwVID = VIDOf(kReader.Byte());
            const LONG lx = CoordOf(kReader);
            rActors.SyncActor(dwVID, lx, CoordOf(kReader));
            break;
        }
        case 5:
        {
            const DWORD dwOwnerVID = kReader.Dword();
            rActors.SetActorOwner(dwOwnerVID, VIDOf(kReader.Byte()));
            break;
        }
        case 6:
            rActors.RemoveActor(VIDOf(kReader.Byte()));
            break;
        case 7:
            rActors.SetMainActor(VIDOf(kReader.Byte()));
            break;
        case 8:
            rActors.Destroy();
            break;
        case 9:
        {
            // The clock jumps (and wraps), then a step, with a frame of the characters when asked.
            const uint8_t byStep = kReader.Byte();
            s_pWorld->dwNow += byStep & 0x80 ? kReader.Dword() : DWORD(byStep) * 16;
            UpdateFrameMSec();
            rActors.Update();
            if (byStep & 1)
            {
                s_pWorld->application.m_fElapsed = float(byStep >> 1 & 0x3F) / 64.0f;
                rCharacters.Update();
            }
            break;
        }
        case 10:
            // The main character stands somewhere else.
            if (CInstanceBase* pkMain = rCharacters.GetMainInstancePtr())
            {
                const LONG lx = CoordOf(kReader);
                pkMain->SetPixelPosition(TPixelPosition(float(lx), float(CoordOf(kReader)), 0.0f));
            }
            break;
        default:
            if (kReader.Byte() & 1)
                rCharacters.Destroy();
            else
                rCharacters.DeleteCharacterInstance(VIDOf(kReader.Byte()));
            break;
        }
        for (int i = 0; i < 24; ++i)
            if (const SNetworkActorData* pkData = rActors.FindActor(i < 8 ? DWORD(i) : 0xFFFFFFF0u + DWORD(i - 8)))
                if (!IsAlongItsMove(pkData->m_lCurX, pkData->m_lSrcX, pkData->m_lDstX) ||
                    !IsAlongItsMove(pkData->m_lCurY, pkData->m_lSrcY, pkData->m_lDstY))
                    std::abort();
    }
    rActors.Destroy();
    rCharacters.Destroy();
    return 0;
}
