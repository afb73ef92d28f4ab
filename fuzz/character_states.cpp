// Server states driven by bytes on a few character instances across frames: functions, arguments, time stamps and
// positions as a move packet can carry them, on a clock that may jump or wrap, mixed with the local player's walking,
// turning, two-person emotions, fishing and skills.
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchWorkingFolder.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/Clock.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr std::array<DWORD, 3> c_adwRaces = {1, 101, 102};
DWORD g_dwClock = 0;

struct SWorld
{
    SWorld() : folder(fuzzsupport::MakeScratchFolder("character_states"))
    {
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::SetTimeSource([] { return g_dwClock; });
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        timer.UseFixedStepTime();
        manager.RegisterResourceCreator("gr2",
                                        [](const char* c_szName) { return std::make_unique<CGraphicThing>(c_szName); });
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", 0.25f, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        std::ofstream("motion.gr2", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream("motion.tsa") << "MotionFileName \"motion.gr2\"\nMotionDuration 0.25\n";
        const std::vector<WORD> motions = {MOTION_WAIT,
                                           MOTION_WALK,
                                           MOTION_RUN,
                                           MOTION_DEAD,
                                           MOTION_DAMAGE_FLYING,
                                           MOTION_STAND_UP,
                                           MOTION_NORMAL_ATTACK,
                                           MOTION_COMBO_ATTACK_1,
                                           MOTION_SPECIAL_1,
                                           MOTION_FISHING_THROW,
                                           MOTION_FISHING_WAIT,
                                           MOTION_FISHING_STOP,
                                           WORD(MOTION_SKILL + 1),
                                           WORD(MOTION_SKILL + 137),
                                           MOTION_KISS_WITH_ASSASSIN,
                                           MOTION_SLAP_HIT_WITH_SURA};
        for (DWORD dwRace : c_adwRaces)
        {
            races.CreateRace(dwRace);
            races.SelectRace(dwRace);
            CRaceData* pRace = races.GetSelectedRaceData();
            pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
            for (WORD wMotion : motions)
                pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "motion.tsa");
        }
    }

    std::filesystem::path folder;
    CTimer timer;
    CGraphicDevice device;
    CResourceManager manager;
    CCameraManager cameras;
    CRaceManager races;
    chartest::CFakeCharacterManager characters;
};

// A position near the others (where the rules are interesting) or anywhere a packet's 32-bit x and y reach.
TPixelPosition ReadPosition(FuzzedDataProvider& rData)
{
    if (rData.ConsumeBool())
        return TPixelPosition(float(rData.ConsumeIntegral<LONG>()), float(rData.ConsumeIntegral<LONG>()), 0.0f);
    return TPixelPosition(float(1000 + rData.ConsumeIntegralInRange<int>(-400, 400)),
                          float(1000 + rData.ConsumeIntegralInRange<int>(-400, 400)), 0.0f);
}

UINT ReadFunction(FuzzedDataProvider& rData)
{
    const BYTE byFunc = rData.ConsumeIntegral<BYTE>();
    return byFunc < 0x80 ? UINT(byFunc % 8) : UINT(byFunc);
}

void RunFrame(std::array<CInstanceBase*, 4>& rapkSlots)
{
    UpdateFrameMSec();
    for (CInstanceBase* pkInst : rapkSlots)
    {
        if (!pkInst)
            continue;
        pkInst->GetActorInstancePtr()->UpdateTime();
        pkInst->Update();
        pkInst->Transform();
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld world;
    if (size > 4096)
        return 0;
    const fuzzsupport::CWorkingFolderScope scope(world.folder);
    FuzzedDataProvider kData(data, size);
    g_dwClock = kData.ConsumeIntegral<DWORD>();
    StartRunningTimer();
    UpdateFrameMSec();
    SetServerTime(kData.ConsumeIntegral<DWORD>());

    std::array<CInstanceBase*, 4> apkSlots{};
    auto release = [&](size_t i)
    {
        if (!apkSlots[i])
            return;
        world.characters.instances.erase(apkSlots[i]->GetVirtualID());
        CInstanceBase::Delete(apkSlots[i]);
        apkSlots[i] = nullptr;
    };

    for (int iStep = 0; iStep < 512 && kData.remaining_bytes() > 0; ++iStep)
    {
        const BYTE byOp = kData.ConsumeIntegral<BYTE>();
        const size_t i = (byOp >> 4) % apkSlots.size();
        CInstanceBase* pkInst = apkSlots[i];
        CInstanceBase* pkOther = apkSlots[kData.ConsumeIntegral<BYTE>() % apkSlots.size()];
        switch (byOp % 12)
        {
        case 0:
        {
            release(i);
            CInstanceBase::SCreateData kRecord;
            kRecord.m_bType =
                kData.ConsumeBool() ? CInstanceBase::INSTANCE_TYPE_PLAYER : CInstanceBase::INSTANCE_TYPE_ENEMY;
            kRecord.m_dwVID = DWORD(i + 1);
            kRecord.m_dwRace = c_adwRaces[kData.ConsumeIntegral<BYTE>() % c_adwRaces.size()];
            kRecord.m_dwMovSpd = kData.ConsumeIntegralInRange<DWORD>(0, 1200);
            kRecord.m_dwAtkSpd = 100;
            kRecord.m_lPosX = 1000;
            kRecord.m_lPosY = 1000;
            kRecord.m_isMain = kData.ConsumeIntegral<BYTE>() < 48;
            CInstanceBase* pkNew = CInstanceBase::New();
            world.characters.instances[kRecord.m_dwVID] = pkNew;
            if (!pkNew->Create(kRecord))
            {
                world.characters.instances.erase(kRecord.m_dwVID);
                CInstanceBase::Delete(pkNew);
                break;
            }
            apkSlots[i] = pkNew;
            break;
        }
        case 1:
            release(i);
            break;
        case 2:
        case 3:
            // A move packet: a stamp near the frame's server time or anywhere on the 32-bit clock.
            if (pkInst)
            {
                const DWORD dwStamp = kData.ConsumeBool()
                                          ? GetFrameServerTime() + DWORD(kData.ConsumeIntegralInRange<int>(-2000, 2000))
                                          : kData.ConsumeIntegral<DWORD>();
                const TPixelPosition kPos = ReadPosition(kData);
                const float fRot = float(kData.ConsumeIntegral<BYTE>()) * 5.0f;
                const UINT eFunc = ReadFunction(kData);
                pkInst->PushTCPState(dwStamp, kPos, fRot, eFunc, kData.ConsumeIntegral<DWORD>());
            }
            break;
        case 4:
            // Frames: the clock moves on by any step, wrapping at 2^32.
            g_dwClock += kData.ConsumeBool() ? kData.ConsumeIntegral<WORD>() : kData.ConsumeIntegral<DWORD>();
            world.timer.Advance();
            for (int iFrame = kData.ConsumeIntegralInRange<int>(1, 8); iFrame > 0; --iFrame)
                RunFrame(apkSlots);
            break;
        case 5:
            if (pkInst)
            {
                pkInst->GetActorInstancePtr()->GetMovementVectorRef() =
                    D3DXVECTOR3(float(kData.ConsumeIntegral<int16_t>()), float(kData.ConsumeIntegral<int16_t>()), 0.0f);
                pkInst->ProcessStateQueue();
                pkInst->ProcessMovement();
            }
            break;
        case 6:
            if (pkInst)
            {
                switch (kData.ConsumeIntegral<BYTE>() % 4)
                {
                case 0:
                    pkInst->MoveToDestPixelPosition(ReadPosition(kData));
                    break;
                case 1:
                    pkInst->MoveInDirection(float(kData.ConsumeIntegral<int16_t>()));
                    break;
                case 2:
                    pkInst->MoveToInstance(pkOther);
                    break;
                default:
                    pkInst->StopWalkingAndNotify();
                    break;
                }
            }
            break;
        case 7:
            if (pkInst)
            {
                pkInst->SetRotation(float(kData.ConsumeIntegral<int16_t>()));
                pkInst->SetAdvancingRotation(float(kData.ConsumeIntegral<int16_t>()));
                pkInst->SetDirection(kData.ConsumeIntegral<BYTE>());
                if (kData.ConsumeBool())
                    pkInst->SetWalkMode();
                else
                    pkInst->SetRunMode();
                pkInst->LookAt(pkOther);
            }
            break;
        case 8:
            if (pkInst && pkOther)
                pkInst->ActDualEmotion(*pkOther, MOTION_KISS_WITH_WARRIOR + kData.ConsumeIntegralInRange<WORD>(0, 12),
                                       MOTION_KISS_WITH_WARRIOR + kData.ConsumeIntegralInRange<WORD>(0, 12));
            break;
        case 9:
            if (pkInst)
            {
                float fWater = 0.0f;
                switch (kData.ConsumeIntegral<BYTE>() % 5)
                {
                case 0:
                    pkInst->StartFishing(float(kData.ConsumeIntegral<int16_t>()));
                    break;
                case 1:
                    pkInst->StopFishing();
                    break;
                case 2:
                    pkInst->FindWaterDirection(&fWater);
                    break;
                case 3:
                    pkInst->NEW_UseSkill(kData.ConsumeIntegral<BYTE>(), kData.ConsumeIntegral<BYTE>(),
                                         kData.ConsumeIntegral<BYTE>(), kData.ConsumeBool());
                    break;
                default:
                    pkInst->ActEmotion(kData.ConsumeIntegral<WORD>());
                    break;
                }
            }
            break;
        case 10:
            if (pkInst)
            {
                switch (kData.ConsumeIntegral<BYTE>() % 4)
                {
                case 0:
                    pkInst->Die();
                    break;
                case 1:
                    pkInst->Revive();
                    break;
                case 2:
                    pkInst->SetMoveSpeed(kData.ConsumeIntegral<DWORD>());
                    break;
                default:
                    CInstanceBase::SetDustGap(float(kData.ConsumeIntegral<BYTE>()));
                    CInstanceBase::SetHorseDustGap(float(kData.ConsumeIntegral<BYTE>()));
                    break;
                }
            }
            break;
        default:
            // Affect words, damage records and emoticons join here when the instances show them.
            if (pkInst)
                pkInst->SetMainInstance();
            break;
        }
    }
    for (size_t i = 0; i < apkSlots.size(); ++i)
        release(i);
    return 0;
}
