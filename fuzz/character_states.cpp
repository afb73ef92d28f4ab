// Server states, affects and damage driven by bytes on a few character instances across frames: functions,
// arguments, time stamps and positions as a move packet can carry them, on a clock that may jump or wrap, mixed with
// the local player's walking, turning, two-person emotions, fishing and skills; affect words as the server sends
// them, single affects as the scripts switch them, markers, refine glows, damage records of any size and flags, and
// emoticons.
#include "actors/item/ItemManager.h"
#include "characters/instance/InstanceBase.h"
#include "foundation/config/PythonSystem.h"
#include "foundation/timer/Timer.h"
#include "fuzz/support/CharacterFuzzWorld.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/image/GraphicImage.h"
#include "platform/Clock.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <fstream>

namespace
{
// Players and monsters for the states; a player, a monster and a stone for the affects' records.
constexpr std::array<DWORD, 3> c_adwStateRaces = {1, 101, 102};
// The one race that also loads stone.tsm. Only ReadAffectRecord can choose it, since the state
// records draw from c_adwStateRaces.
constexpr DWORD c_dwStoneRace = 8001;
constexpr std::array<DWORD, 3> c_adwAffectRaces = {3, 101, c_dwStoneRace};
// Used by ReadAffectRecord alone. The records made in step 0 are limited to players and enemies.
constexpr std::array<BYTE, 6> c_abTypes = {0, 1, 2, 4, 5, 6};
// The time that the platform clock reports in this target. It is a global because the time source
// is a lambda without captures. Each input sets it at the start, and after that only step 4 moves
// it.
DWORD g_dwClock = 0;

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

// The surroundings shared by all inputs: race data, effect files, a clock under the input's
// control, and the timer, item and system objects. It is built once, so each input has to remove
// its own instances, effects and items at the end.
struct SStatesWorld : fuzzsupport::SCharacterFuzzWorld
{
    SStatesWorld() : SCharacterFuzzWorld("character_states", 0.25f)
    {
        // The file names below are relative and count on this folder being current, both when the
        // files are written and when they are loaded. The scope therefore has to last until the
        // end of the constructor.
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::SetTimeSource([] { return g_dwClock; });
        // Fixed steps make the timer move through the Advance call in step 4 rather than with real
        // time, so an input plays the same way on each run.
        timer.UseFixedStepTime();
        // The digit script names digit.dds, so the dds extension needs a resource class.
        RegisterResource<CGraphicImage>("dds");
        cameras.GetCurrentCamera()->SetViewParams(D3DXVECTOR3(0, -1000, 0), D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        std::ofstream("fx.tse") << "BoundingSphereRadius 0\n";
        std::ofstream("digit.tse") << c_szDigitScript;
        // All four smoke entries name fx.tse, which has been written above. This file in turn must
        // exist before the stone race loads it at the end of the constructor.
        std::ofstream("stone.tsm") << "SmokeFileName 0 \"fx.tse\" 1 \"fx.tse\" 2 \"fx.tse\" 3 \"fx.tse\"\n";

        // Every type gets the plain effect, on a bone or a part word now and then; the damage digits their own.
        for (UINT uType = 0; uType < CInstanceBase::EFFECT_NUM; ++uType)
            CInstanceBase::RegisterEffect(uType, uType % 7 == 3 ? "PART_WEAPON" : (uType % 11 == 5 ? "root" : ""),
                                          "fx.tse", false);
        // This comes after the loop, so the digit effect is the later registration for these three
        // types. Put before it, the plain effect would be registered over the digits.
        for (UINT uType : {260u, 262u, 263u})
            CInstanceBase::RegisterEffect(uType, "", "digit.tse", false);

        // The union of c_adwStateRaces and c_adwAffectRaces. A race added to either list has to be
        // added here too, or its instances are created without the motions below.
        for (DWORD dwRace : {1u, 101u, 102u, 3u, c_dwStoneRace})
        {
            // Only two skill and two emotion motions are listed, while the steps ask for any skill
            // byte and for thirteen emotion numbers. Requests for motions outside this list are
            // therefore part of the run.
            CRaceData& rRace = MakeRace(
                dwRace, {MOTION_WAIT, MOTION_WALK, MOTION_RUN, MOTION_DEAD, MOTION_SPAWN, MOTION_DAMAGE_FLYING,
                         MOTION_STAND_UP, MOTION_NORMAL_ATTACK, MOTION_COMBO_ATTACK_1, MOTION_SPECIAL_1,
                         MOTION_FISHING_THROW, MOTION_FISHING_WAIT, MOTION_FISHING_STOP, WORD(MOTION_SKILL + 1),
                         WORD(MOTION_SKILL + 137), MOTION_KISS_WITH_ASSASSIN, MOTION_SLAP_HIT_WITH_SURA});
            if (dwRace == c_dwStoneRace)
                rRace.LoadRaceData("stone.tsm");
        }
    }

    CTimer timer;
    CItemManager items;
    CPythonSystem system;
};

// A position near the others (where the rules are interesting) or anywhere a packet's 32-bit x and y reach.
TPixelPosition ReadPixelPosition(FuzzedDataProvider& rData)
{
    // The full signed 32-bit range, turned into float. A float has 24 bits of precision, so large
    // coordinates are rounded.
    if (rData.ConsumeBool())
        return TPixelPosition(float(rData.ConsumeIntegral<LONG>()), float(rData.ConsumeIntegral<LONG>()), 0.0f);
    // Both axes run from 600 to 1400, around the point (1000, 1000) where the instances are
    // created.
    return TPixelPosition(float(1000 + rData.ConsumeIntegralInRange<int>(-400, 400)),
                          float(1000 + rData.ConsumeIntegralInRange<int>(-400, 400)), 0.0f);
}

// Bytes below 0x80 are folded onto the functions 0 to 7, so 0x0B gives 3. From 0x80 up the byte is
// passed as it is, so 0x8A stays 138. The numbers 8 to 127 never come out.
UINT ReadFunction(FuzzedDataProvider& rData)
{
    const BYTE byFunc = rData.ConsumeIntegral<BYTE>();
    return byFunc < 0x80 ? UINT(byFunc % 8) : UINT(byFunc);
}

using TSlots = fuzzsupport::CInstanceSlots<4>;

// A frame for everyone, effects included.
void RunFrame(SStatesWorld& rWorld, const TSlots& c_rSlots)
{
    // The frame time is taken once before the loop, so that all instances work with the same one.
    UpdateFrameMSec();
    for (CInstanceBase* pkInst : c_rSlots)
    {
        if (!pkInst)
            continue;
        // The actor's own time is brought up to date before the instance's Update and Transform.
        pkInst->GetActorInstancePtr()->UpdateTime();
        pkInst->Update();
        pkInst->Transform();
    }
    // Effects advance once a frame, after the last instance has been transformed, rather than once
    // per instance.
    rWorld.effects.Update();
}

// Fills 64 flag bits from two 32-bit words. The low word is read in a statement of its own, which
// fixes which of the two comes first.
CAffectFlagContainer ReadFlags(FuzzedDataProvider& rData)
{
    CAffectFlagContainer kFlags;
    const DWORD dwLow = rData.ConsumeIntegral<DWORD>();
    kFlags.SetParts(dwLow, rData.ConsumeIntegral<DWORD>());
    return kFlags;
}

// A record as the affects come with it: any of the usual types, an empire, state flags, an armour and affect words.
CInstanceBase::SCreateData ReadAffectRecord(FuzzedDataProvider& rData)
{
    // Fields not assigned below, the VID among them, keep the values that SCreateData starts with.
    CInstanceBase::SCreateData kRecord;
    kRecord.m_bType = c_abTypes[rData.ConsumeIntegral<BYTE>() % c_abTypes.size()];
    kRecord.m_dwRace = c_adwAffectRaces[rData.ConsumeIntegral<BYTE>() % c_adwAffectRaces.size()];
    // Empires 0 to 4. AttachEmpireEffect in ShowAffects gets a whole byte instead, so larger
    // numbers are tried there.
    kRecord.m_dwEmpireID = rData.ConsumeIntegral<BYTE>() % 5;
    kRecord.m_dwStateFlags = rData.ConsumeIntegral<BYTE>();
    // Armour 201 for one byte value in eight, otherwise none.
    kRecord.m_dwArmor = rData.ConsumeIntegral<BYTE>() < 32 ? 201 : 0;
    kRecord.m_dwMovSpd = 100;
    kRecord.m_dwAtkSpd = 100;
    kRecord.m_lPosX = 1000;
    kRecord.m_lPosY = 1000;
    kRecord.m_kAffectFlags = ReadFlags(rData);
    kRecord.m_isMain = rData.ConsumeBool();
    return kRecord;
}

// The item stays with the world's item manager, so callers must not delete it. The pointer is good
// only until the Destroy call at the end of the input.
CItemData* ReadItem(SStatesWorld& rWorld, FuzzedDataProvider& rData)
{
    // The braces zero the table, so every field not drawn below is 0.
    SItemTable table{};
    table.dwVnum = rData.ConsumeIntegralInRange<DWORD>(1, 20000);
    table.bType = rData.ConsumeIntegralInRange<BYTE>(0, 3);
    table.bSubType = rData.ConsumeIntegral<BYTE>() % 9;
    table.bExtraRefineLevel = rData.ConsumeIntegral<BYTE>();
    CItemData* pItem = rWorld.items.MakeItemData(table.dwVnum);
    pItem->SetItemTableData(&table);
    return pItem;
}

// Affects, markers, refine glows, damage numbers and emoticons on the instance.
void ShowAffects(SStatesWorld& rWorld, CInstanceBase& rInst, BYTE byWhat, FuzzedDataProvider& rData)
{
    // The caller passes its own byte minus one, because 0 already means creating an instance
    // there.
    switch (byWhat % 11)
    {
    case 0:
        rInst.ApplyAffectFlags(ReadFlags(rData));
        break;
    case 1:
        // Numbers up to 70 reach past the 64 flags that ReadFlags can set.
        rInst.SetAffect(rData.ConsumeIntegralInRange<UINT>(0, 70), rData.ConsumeBool());
        break;
    case 2:
        rInst.ClearAllAffects();
        break;
    case 3:
        rInst.AddDamageEffect(rData.ConsumeIntegral<DWORD>(), rData.ConsumeIntegral<BYTE>(), rData.ConsumeBool(),
                              rData.ConsumeBool());
        break;
    case 4:
        // Up to 160 damage records are added with no frame between them, so they pile up. The
        // amounts run from 160 * 1234567 = 197530720 down to 1234567, which gives numbers of nine
        // to seven digits.
        for (int iCount = rData.ConsumeIntegralInRange<int>(0, 160); iCount > 0; --iCount)
            rInst.AddDamageEffect(DWORD(iCount) * 1234567u, 0, true, true);
        break;
    case 5:
        rInst.SetEmoticon(rData.ConsumeIntegralInRange<UINT>(0, 130));
        break;
    case 6:
        switch (rData.ConsumeIntegral<BYTE>() % 6)
        {
        case 0:
            rInst.OnSelected();
            break;
        case 1:
            rInst.OnUnselected();
            break;
        case 2:
            rInst.OnTargeted();
            break;
        case 3:
            rInst.OnUntargeted();
            break;
        case 4:
            rInst.AttachEmpireEffect(rData.ConsumeIntegral<BYTE>());
            break;
        default:
            rInst.SetMainInstance();
            break;
        }
        break;
    case 7:
        rInst.AttachRefineEffects(ReadItem(rWorld, rData));
        break;
    case 8:
    {
        // The range takes in the digit types 260, 262 and 263 as well as the plain ones. Attaching
        // and detaching draw their types independently, so a type may be detached that was never
        // attached.
        const UINT eType = rData.ConsumeIntegralInRange<UINT>(0, 300);
        switch (rData.ConsumeIntegral<BYTE>() % 4)
        {
        case 0:
            rInst.AttachStateEffect(eType);
            break;
        case 1:
            rInst.DetachStateEffect(eType);
            break;
        case 2:
            rInst.AttachSpecialEffect(eType);
            break;
        default:
            rInst.CreateSpecialEffect(eType);
            break;
        }
        break;
    }
    case 9:
        rInst.Stun();
        break;
    default:
        // The remainder keeps the mode below MOTION_MODE_MAX_NUM. The emoticon question that
        // follows is then asked under the mode just set.
        rInst.GetActorInstancePtr()->SetMotionMode(rData.ConsumeIntegral<BYTE>() % MOTION_MODE_MAX_NUM);
        rInst.IsPossibleEmoticon();
        break;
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
    static SStatesWorld world;
    if (size > 4096)
        return 0;
    // FuzzedDataProvider takes integers from the back of the data, so the starting clock and the
    // server time are the last eight bytes of the input. When the data runs out it returns the
    // lowest value of the range asked for, so a step already begun still completes.
    FuzzedDataProvider kData(data, size);
    // The clock is set before the timer starts and the frame time is sampled, so both begin from
    // this input's value and not from where the last input stopped. The server time is set last,
    // on top of that. A start close to 2^32 lets a small step wrap the clock.
    g_dwClock = kData.ConsumeIntegral<DWORD>();
    StartRunningTimer();
    UpdateFrameMSec();
    SetServerTime(kData.ConsumeIntegral<DWORD>());

    TSlots slots(world);
    // Each step takes at least two bytes, the operation and the second slot. The limit of 512
    // bounds the work for one input.
    for (int iStep = 0; iStep < 512 && kData.remaining_bytes() > 0; ++iStep)
    {
        const BYTE byOp = kData.ConsumeIntegral<BYTE>();
        // The slot comes from the high four bits and the operation from the whole byte: 0x5A is
        // 90, so slot 5 % 4 = 1 and step 90 % 12 = 6.
        const size_t i = (byOp >> 4) % slots.size();
        // Looked up anew in every step, because Create and Release change what the slot holds.
        // After either of them this pointer must not be used again.
        CInstanceBase* pkInst = slots[i];
        // May be null or the same instance as pkInst. The byte is read in every step, even where
        // the step has no use for it.
        CInstanceBase* pkOther = slots[kData.ConsumeIntegral<BYTE>() % slots.size()];
        switch (byOp % 12)
        {
        case 0:
        {
            CInstanceBase::SCreateData kRecord;
            kRecord.m_bType =
                kData.ConsumeBool() ? CInstanceBase::INSTANCE_TYPE_PLAYER : CInstanceBase::INSTANCE_TYPE_ENEMY;
            kRecord.m_dwRace = c_adwStateRaces[kData.ConsumeIntegral<BYTE>() % c_adwStateRaces.size()];
            kRecord.m_dwMovSpd = kData.ConsumeIntegralInRange<DWORD>(0, 1200);
            kRecord.m_dwAtkSpd = 100;
            kRecord.m_lPosX = 1000;
            kRecord.m_lPosY = 1000;
            // Main for 48 of the 256 byte values, so now and then more than one slot holds an
            // instance created as main.
            kRecord.m_isMain = kData.ConsumeIntegral<BYTE>() < 48;
            slots.Create(i, kRecord);
            break;
        }
        case 1:
            slots.Release(i);
            break;
        case 2:
        case 3:
            // A move packet: a stamp near the frame's server time or anywhere on the 32-bit clock.
            if (pkInst)
            {
                // The offset wraps as unsigned arithmetic does: -2000 becomes 4294965296, and
                // added to a server time of 5000 it gives 3000. With a server time below 2000 the
                // stamp can land near the top of the range.
                const DWORD dwStamp = kData.ConsumeBool()
                                          ? GetFrameServerTime() + DWORD(kData.ConsumeIntegralInRange<int>(-2000, 2000))
                                          : kData.ConsumeIntegral<DWORD>();
                const TPixelPosition kPos = ReadPixelPosition(kData);
                // Steps of 5 from 0 to 1275, so the rotation also goes well beyond 360.
                const float fRot = float(kData.ConsumeIntegral<BYTE>()) * 5.0f;
                const UINT eFunc = ReadFunction(kData);
                pkInst->PushTCPState(dwStamp, kPos, fRot, eFunc, kData.ConsumeIntegral<DWORD>());
            }
            break;
        case 4:
            // Frames: the clock moves on by any step, wrapping at 2^32.
            g_dwClock += kData.ConsumeBool() ? kData.ConsumeIntegral<WORD>() : kData.ConsumeIntegral<DWORD>();
            // The clock and the timer move once for the whole step. The one to eight frames after
            // that all read the same clock value, so the later ones run with no time gone by on
            // it.
            world.timer.Advance();
            for (int iFrame = kData.ConsumeIntegralInRange<int>(1, 8); iFrame > 0; --iFrame)
                RunFrame(world, slots);
            break;
        case 5:
            if (pkInst)
            {
                // The movement is written straight into the actor, without any motion producing
                // it, and has to be in place before ProcessMovement runs. The queue is processed
                // between the two, so a waiting state can act on it first.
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
                    pkInst->MoveToDestPixelPosition(ReadPixelPosition(kData));
                    break;
                case 1:
                    pkInst->MoveInDirection(float(kData.ConsumeIntegral<int16_t>()));
                    break;
                case 2:
                    // The target may be null or the walker itself. The same holds for LookAt in
                    // step 7.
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
            // Both slots must be filled, though they may be the same one, which pairs an instance
            // with itself. The two motions are drawn separately and need not belong together.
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
                    // These setters are static, so the gaps apply to every instance and not just
                    // to pkInst.
                    CInstanceBase::SetDustGap(float(kData.ConsumeIntegral<BYTE>()));
                    CInstanceBase::SetHorseDustGap(float(kData.ConsumeIntegral<BYTE>()));
                    break;
                }
            }
            break;
        default:
        {
            // 0 makes the slot's instance from a record as the affects come with it; the rest show affects on it.
            const BYTE byWhat = kData.ConsumeIntegral<BYTE>();
            // Creation works on an empty slot as well, while the affects need an instance. A byte
            // of 5 becomes 4 in ShowAffects, the burst of damage records.
            if (byWhat == 0)
                slots.Create(i, ReadAffectRecord(kData));
            else if (pkInst)
                ShowAffects(world, *pkInst, BYTE(byWhat - 1), kData);
            break;
        }
        }
    }
    // Instances go first, while the effects attached to them and the items they were shown with
    // still exist. Effects and items are cleared after that, which leaves the shared world ready
    // for the next input.
    for (size_t i = 0; i < slots.size(); ++i)
        slots.Release(i);
    world.effects.DeleteAllInstances();
    world.items.Destroy();
    return 0;
}
