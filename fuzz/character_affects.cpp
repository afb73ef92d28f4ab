// Affects, markers, refine glows, damage numbers and emoticons driven by bytes on a few character instances across
// frames: affect words as the server sends them, single affects as the scripts switch them, damage records of any
// size and flags, emoticon numbers on a clock that may jump or wrap, and instances dying, reviving and leaving.
#include "actors/item/ItemManager.h"
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "effects/manager/EffectManager.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchWorkingFolder.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/image/GraphicImage.h"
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

namespace
{
constexpr DWORD c_dwPlayerRace = 3;
constexpr DWORD c_dwMonsterRace = 101;
constexpr DWORD c_dwStoneRace = 8001;
// The create step picks from these races, and SWorld registers motions for each of them; a race
// added here needs no other setup unless it has a race script.
constexpr std::array<DWORD, 3> c_adwRaces = {c_dwPlayerRace, c_dwMonsterRace, c_dwStoneRace};
// Type 3 is left out, so the create step never asks for it.
constexpr std::array<BYTE, 6> c_abTypes = {0, 1, 2, 4, 5, 6};

// One particle element, so that the damage digits change a real texture.
constexpr const char* c_szDigitScript =
    "Group particle\n{\n\tGroup EmitterProperty\n\t{\n\t\tMaxEmissionCount 4\n\t\tCycleLength 0.5\n"
    "\t\tEmitterShape 0\n\t\tTimeEventEmissionCountPerSecond 0 4\n\t\tTimeEventLifeTime 0 0.5\n"
    "\t\tTimeEventSizeX 0 10\n\t\tTimeEventSizeY 0 10\n\t}\n\tGroup ParticleProperty\n\t{\n\t\tBillboardType 0\n"
    "\t\tRotationType 0\n\t\tRotationSpeed 0\n\t\tRotationRandomStartingBegin 0\n\t\tRotationRandomStartingEnd 0\n"
    "\t\tStretchEnable 0\n\t\tTexAniType 0\n\t\tTexAniDelay 0.1\n\t\tTexAniRandomStartFrameEnable 0\n"
    "\t\tTimeEventScaleX 0 1\n\t\tTimeEventScaleY 0 1\n\t\tTimeEventColorRed 0 1\n\t\tTimeEventColorGreen 0 1\n"
    "\t\tTimeEventColorBlue 0 1\n\t\tTimeEventAlpha 0 1\n\t\tTimeEventRotation 0 0\n"
    "\t\tList TextureFiles\n\t\t{\n\t\t\t\"digit.dds\"\n\t\t}\n\t}\n}\n";

// Everything the instances need, built once and kept for all inputs. The constructor writes its
// own small model, motion and effect files, then registers effects and races that refer to them.
struct SWorld
{
    SWorld() : folder(fuzzsupport::MakeScratchFolder("character_affects"))
    {
        // The files below are written and registered by relative names, so the scratch folder has
        // to be the working folder.
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        // The time source is set first, so that StartRunningTimer takes its base from dwNow. The
        // lambda holds this, so the world must stay at one address.
        platform::SetTimeSource([this] { return dwNow; });
        StartRunningTimer();
        device.Create(nullptr, 320, 240, true);
        // The creators are registered before anything below can ask for a model or a texture.
        manager.RegisterResourceCreator("gr2",
                                        [](const char* c_szName) { return std::make_unique<CGraphicThing>(c_szName); });
        manager.RegisterResourceCreator("dds",
                                        [](const char* c_szName) { return std::make_unique<CGraphicImage>(c_szName); });
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));

        // The smallest model that can play a motion: one bone named root without a parent, and a
        // half-second animation of it, the same length as MotionDuration in motion.tsa.
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", 0.5f, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        std::ofstream("motion.gr2", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete before the registrations that name them.
        std::ofstream("motion.tsa") << "MotionFileName \"motion.gr2\"\nMotionDuration 0.5\n";
        std::ofstream("fx.tse") << "BoundingSphereRadius 0\n";
        std::ofstream("digit.tse") << c_szDigitScript;
        std::ofstream("stone.tsm") << "SmokeFileName 0 \"fx.tse\" 1 \"fx.tse\" 2 \"fx.tse\" 3 \"fx.tse\"\n";

        // Every type gets the plain effect, on a bone or a part word now and then; the damage digits their own.
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::RegisterEffect(uType, uType % 7 == 3 ? "PART_WEAPON" : (uType % 11 == 5 ? "root" : ""),
                                          "fx.tse", false);
        // These come after the loop, which has already given them fx.tse. In that loop type 3 gets
        // the weapon part and type 5 the bone root; type 38 meets both tests and gets the weapon
        // part.
        for (UINT uType : {260u, 262u, 263u})
            CInstanceBase::RegisterEffect(uType, "", "digit.tse", false);

        for (DWORD dwRace : c_adwRaces)
        {
            // Creating comes before selecting, and selecting before GetSelectedRaceData, which
            // hands out the race selected last.
            races.CreateRace(dwRace);
            races.SelectRace(dwRace);
            CRaceData* pRace = races.GetSelectedRaceData();
            pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
            for (WORD wMotion : {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD, MOTION_RUN})
                pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "motion.tsa");
            // Only the stone race has a race script; it names a smoke effect for each of the
            // numbers 0 to 3.
            if (dwRace == c_dwStoneRace)
                pRace->LoadRaceData("stone.tsm");
        }
    }

    // The fake clock in milliseconds. It is not set back between inputs, so each input starts at
    // the time the one before it left.
    DWORD dwNow = 5000;
    std::filesystem::path folder;
    // Members are built in this order and destroyed in reverse, so the device outlives the
    // managers and the characters go first.
    CGraphicDevice device;
    CResourceManager manager;
    CCameraManager cameras;
    CEffectManager effects;
    CRaceManager races;
    CItemManager items;
    CPythonSystem system;
    chartest::CFakeCharacterManager characters;
};

CAffectFlagContainer ReadFlags(FuzzedDataProvider& rData)
{
    CAffectFlagContainer kFlags;
    // The low word is read in a statement of its own because C++ leaves the order of evaluating
    // arguments open; two reads inside the call could swap the words between compilers.
    const DWORD dwLow = rData.ConsumeIntegral<DWORD>();
    kFlags.SetParts(dwLow, rData.ConsumeIntegral<DWORD>());
    return kFlags;
}

// Makes item data with a drawn number, type, subtype and refine level; every other table field
// stays zero. The refine level may be any byte, while the subtype is kept to 0 to 8.
CItemData* ReadItem(SWorld& rWorld, FuzzedDataProvider& rData)
{
    SItemTable table{};
    table.dwVnum = rData.ConsumeIntegralInRange<DWORD>(1, 20000);
    table.bType = rData.ConsumeIntegralInRange<BYTE>(0, 3);
    table.bSubType = rData.ConsumeIntegral<BYTE>() % 9;
    table.bExtraRefineLevel = rData.ConsumeIntegral<BYTE>();
    CItemData* pItem = rWorld.items.MakeItemData(table.dwVnum);
    pItem->SetItemTableData(&table);
    return pItem;
}
} // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

// Reads the input as a list of steps on three instance slots. The low four bits of a step's first
// byte choose the operation and the high four the slot: 0x25 is operation 5 on slot 2, and 0x95 is
// operation 5 on slot 0, since 9 % 3 is 0. Once the bytes run out, FuzzedDataProvider returns the
// lowest value of the range, so a step cut short still completes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static SWorld world;
    if (size > 4096)
        return 0;
    // Files that are first opened during a step are found by the same relative names.
    const fuzzsupport::CWorkingFolderScope scope(world.folder);
    // The world outlives the input, so what earlier inputs left here is dropped.
    world.characters.forgotten.clear();
    FuzzedDataProvider kData(data, size);
    std::array<CInstanceBase*, 3> apkSlots{};
    // Empties a slot, and does nothing if it is empty already. The map entry goes first, because
    // its key is read from the instance and no lookup may find a deleted one.
    auto release = [&](size_t i)
    {
        if (!apkSlots[i])
            return;
        world.characters.instances.erase(apkSlots[i]->GetVirtualID());
        CInstanceBase::Delete(apkSlots[i]);
        apkSlots[i] = nullptr;
    };

    // Every step uses at least one byte, so the loop ends by itself; the limit bounds the time a
    // long input can take.
    for (int iStep = 0; iStep < 512 && kData.remaining_bytes(); ++iStep)
    {
        const BYTE byOp = kData.ConsumeIntegral<BYTE>();
        const size_t i = (byOp >> 4) % apkSlots.size();
        CInstanceBase* pkInst = apkSlots[i];
        // Only operation 0 can work on an empty slot. The others are skipped, even the frame step,
        // which does not use pkInst.
        if (byOp % 16 != 0 && !pkInst)
            continue;
        switch (byOp % 16)
        {
        case 0:
        {
            // The new instance takes over the slot's VID, so the old one has to leave the map
            // first.
            release(i);
            CInstanceBase::SCreateData kRecord;
            kRecord.m_bType = c_abTypes[kData.ConsumeIntegral<BYTE>() % c_abTypes.size()];
            kRecord.m_dwRace = c_adwRaces[kData.ConsumeIntegral<BYTE>() % c_adwRaces.size()];
            // Slots 0 to 2 give VIDs 1 to 3, so no instance has VID 0 and no two share one.
            kRecord.m_dwVID = DWORD(i + 1);
            kRecord.m_dwEmpireID = kData.ConsumeIntegral<BYTE>() % 5;
            kRecord.m_dwStateFlags = kData.ConsumeIntegral<BYTE>();
            // Byte values 0 to 31 out of 256 give armour, so about one instance in eight wears it.
            kRecord.m_dwArmor = kData.ConsumeIntegral<BYTE>() < 32 ? 201 : 0;
            kRecord.m_dwMovSpd = 100;
            kRecord.m_dwAtkSpd = 100;
            kRecord.m_lPosX = 1000;
            kRecord.m_lPosY = 1000;
            kRecord.m_kAffectFlags = ReadFlags(kData);
            kRecord.m_isMain = kData.ConsumeBool();
            CInstanceBase* pkNew = CInstanceBase::New();
            // Entered before Create, so that a lookup by VID made during creation finds the
            // instance.
            world.characters.instances[kRecord.m_dwVID] = pkNew;
            // On failure both the map entry and the instance are taken back; the slot stays null
            // from the release above.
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
            pkInst->ApplyAffectFlags(ReadFlags(kData));
            break;
        case 3:
            // Both ends of the range can be drawn, so affect numbers run from 0 to 70.
            pkInst->SetAffect(kData.ConsumeIntegralInRange<UINT>(0, 70), kData.ConsumeBool());
            break;
        case 4:
            pkInst->ClearAllAffects();
            break;
        case 5:
            pkInst->AddDamageEffect(kData.ConsumeIntegral<DWORD>(), kData.ConsumeIntegral<BYTE>(), kData.ConsumeBool(),
                                    kData.ConsumeBool());
            break;
        case 6:
            // A burst of up to 160 records without a frame between them. The largest value, 160 *
            // 1234567 = 197530720, still fits in a DWORD.
            for (int iCount = kData.ConsumeIntegralInRange<int>(0, 160); iCount > 0; --iCount)
                pkInst->AddDamageEffect(DWORD(iCount) * 1234567u, 0, true, true);
            break;
        case 7:
            pkInst->SetEmoticon(kData.ConsumeIntegralInRange<UINT>(0, 130));
            break;
        // A WORD step moves the clock by at most 65535 ms. A DWORD step can pass the end of the
        // range: 4294967000 + 1000 becomes 704.
        case 8:
            // The clock runs on, jumps or wraps.
            world.dwNow += kData.ConsumeBool() ? kData.ConsumeIntegral<DWORD>() : kData.ConsumeIntegral<WORD>();
            break;
        case 9:
            switch (kData.ConsumeIntegral<BYTE>() % 6)
            {
            case 0:
                pkInst->OnSelected();
                break;
            case 1:
                pkInst->OnUnselected();
                break;
            case 2:
                pkInst->OnTargeted();
                break;
            case 3:
                pkInst->OnUntargeted();
                break;
            case 4:
                // Any byte is passed here, whereas the create step keeps the empire to 0 to 4.
                pkInst->AttachEmpireEffect(kData.ConsumeIntegral<BYTE>());
                break;
            default:
                // May pick an instance that was not created as the main one, and may move the role
                // between slots.
                pkInst->SetMainInstance();
                break;
            }
            break;
        case 10:
            pkInst->AttachRefineEffects(ReadItem(world, kData));
            break;
        case 11:
        {
            // The range takes in the digit types 260, 262 and 263. Detaching may name an effect
            // that was never attached.
            const UINT eType = kData.ConsumeIntegralInRange<UINT>(0, 300);
            switch (kData.ConsumeIntegral<BYTE>() % 4)
            {
            case 0:
                pkInst->AttachStateEffect(eType);
                break;
            case 1:
                pkInst->DetachStateEffect(eType);
                break;
            case 2:
                pkInst->AttachSpecialEffect(eType);
                break;
            default:
                pkInst->CreateSpecialEffect(eType);
                break;
            }
            break;
        }
        case 12:
            // The three come in any order, so an instance may be revived without having died or
            // die twice.
            switch (kData.ConsumeIntegral<BYTE>() % 3)
            {
            case 0:
                pkInst->Die();
                break;
            case 1:
                pkInst->Stun();
                break;
            default:
                pkInst->Revive();
                break;
            }
            break;
        case 13:
            // Motions are registered for MOTION_MODE_GENERAL alone, so the other modes run without
            // motion data of their own.
            pkInst->GetActorInstancePtr()->SetMotionMode(kData.ConsumeIntegral<BYTE>() % MOTION_MODE_MAX_NUM);
            // The answer is not used; the call is made to run the check in the mode just set.
            pkInst->IsPossibleEmoticon();
            break;
        // Operations 14 and 15 both land here, so a frame is twice as likely as any other single
        // operation.
        default:
            // A frame for everyone, effects included.
            world.dwNow += 33;
            // Every filled slot is updated, not just the one the step names, and the effects
            // follow once for all.
            for (CInstanceBase* pkEach : apkSlots)
                if (pkEach)
                {
                    pkEach->Update();
                    pkEach->Transform();
                }
            world.effects.Update();
            break;
        }
    }
    // The instances go before the effects and item data they may still use. The world is kept for
    // the next input, so all three have to be emptied here.
    for (size_t i = 0; i < apkSlots.size(); ++i)
        release(i);
    world.effects.DeleteAllInstances();
    world.items.Destroy();
    return 0;
}
