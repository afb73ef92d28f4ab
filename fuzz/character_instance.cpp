// Character instances driven by bytes on the headless device: records of any content are created (known races,
// races without data, anchored objects, guild buildings), and the instances go through frames, death, stun,
// revival, setters, fading out and deletion in any order, in the main slot or not.
#include "characters/instance/InstanceBase.h"
#include "fuzz/support/ByteReader.h"
#include "fuzz/support/CharacterFuzzWorld.h"
#include "fuzz/support/QuietStderr.h"

#include <array>
#include <cstdint>
#include <string>

namespace
{
// Order matters here: ReadInstanceRecord takes entry 5, race 20205, as the mount. 999 is the one
// entry SInstanceWorld makes no race for.
constexpr std::array<DWORD, 6> c_adwInstanceRaces = {3, 101, 14201, 14200, 999, 20205};

struct SInstanceWorld : fuzzsupport::SCharacterFuzzWorld
{
    SInstanceWorld() : SCharacterFuzzWorld("character_instance", 0.5f)
    {
        for (DWORD dwRace : c_adwInstanceRaces)
            if (dwRace != 999)
                MakeRace(dwRace, {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD});
    }
};

using CReader = fuzzsupport::CByteReader;

// Fields take their bytes in the order written, so adding or moving a read changes what every
// stored input means.
CInstanceBase::SCreateData ReadInstanceRecord(CReader& rReader, DWORD dwVID)
{
    CInstanceBase::SCreateData kData;
    kData.m_bType = rReader.Byte() % 12;
    kData.m_dwStateFlags = rReader.Byte();
    kData.m_dwEmpireID = rReader.Byte();
    kData.m_dwGuildID = rReader.Byte();
    kData.m_dwLevel = rReader.Value<DWORD>();
    kData.m_dwVID = dwVID;
    const uint8_t byRace = rReader.Byte();
    // Bytes below 200 pick from the list, so 7 gives 7 % 6 = 1, race 101. The rest read a full
    // 32-bit race, which is nearly always one without data.
    kData.m_dwRace = byRace < 200 ? c_adwInstanceRaces[byRace % c_adwInstanceRaces.size()] : rReader.Value<DWORD>();
    kData.m_dwMovSpd = rReader.Value<DWORD>();
    kData.m_dwAtkSpd = rReader.Value<DWORD>();
    kData.m_lPosX = rReader.Value<LONG>();
    kData.m_lPosY = rReader.Value<LONG>();
    kData.m_fRot = rReader.Value<float>();
    kData.m_dwArmor = rReader.Value<WORD>();
    kData.m_dwWeapon = rReader.Value<WORD>();
    kData.m_dwHair = rReader.Byte();
    kData.m_dwAcce = rReader.Byte();
    // Mounted for 32 of the 256 byte values, one in eight.
    kData.m_dwMountVnum = rReader.Byte() < 32 ? c_adwInstanceRaces[5] : 0;
    kData.m_sAlignment = rReader.Value<short>();
    kData.m_byPKMode = rReader.Byte();
    // The low half is read into its own variable because C++ leaves the order of argument
    // evaluation open. Two reads inside one call could swap the halves between compilers.
    const DWORD dwLow = rReader.Value<DWORD>();
    kData.m_kAffectFlags.SetParts(dwLow, rReader.Value<DWORD>());
    // A name of 0 to 7 letters, so the empty name comes up too.
    kData.m_stName = std::string(rReader.Byte() % 8, 'n');
    // True for a quarter of the byte values and drawn separately for each record, so several slots
    // may hold an instance created as main.
    kData.m_isMain = rReader.Byte() < 64;
    return kData;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzsupport::SilenceTargetStderr(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the later ones, so the races are made once. Whatever
    // an input creates in it has to be gone before that input returns.
    static SInstanceWorld world;
    if (size > 4096)
        return 0;
    CReader reader(data, size);
    fuzzsupport::CInstanceSlots<4> slots(world);
    std::array<bool, 4> aisFading{};
    // The slot and its fading flag must change together. A flag left set would send the next
    // instance in this slot to UpdateDeleting instead of a normal frame.
    auto release = [&](size_t i)
    {
        slots.Release(i);
        aisFading[i] = false;
    };

    for (int iStep = 0; iStep < 256 && !reader.IsEnd(); ++iStep)
    {
        const uint8_t byOp = reader.Byte();
        // The low three bits choose the operation and the high four the slot: 0x35 is operation 5
        // on slot 3.
        const size_t i = (byOp >> 4) % slots.size();
        CInstanceBase* pkInst = slots[i];
        switch (byOp % 8)
        {
        case 0:
            release(i);
            // The VID is the slot number plus one, so it is never 0 and no two slots share one.
            slots.Create(i, ReadInstanceRecord(reader, DWORD(i + 1)));
            break;
        case 1:
            release(i);
            break;
        case 2:
            CInstanceBase::ResetPerformanceCounter();
            for (size_t s = 0; s < slots.size(); ++s)
            {
                CInstanceBase* pkEach = slots[s];
                if (!pkEach)
                    continue;
                // A fading instance gets only UpdateDeleting in a frame. When that returns false
                // the fade is over and the slot is emptied.
                if (aisFading[s])
                {
                    if (!pkEach->UpdateDeleting())
                        release(s);
                    continue;
                }
                pkEach->Update();
                pkEach->Transform();
                pkEach->Deform();
                pkEach->Render();
                pkEach->RenderTrace();
                pkEach->RenderToShadowMap();
            }
            break;
        case 3:
            // The flag keeps the fade from being started twice. Death, stun, revival and the
            // setters still reach an instance that is fading.
            if (pkInst && !aisFading[i])
            {
                pkInst->DeleteBlendOut();
                aisFading[i] = true;
            }
            break;
        case 4:
            // For an empty slot no argument byte is read, so the next byte is taken as an
            // operation.
            if (pkInst)
            {
                switch (reader.Byte() % 3)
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
            }
            break;
        case 5:
            if (pkInst)
            {
                pkInst->SetMoveSpeed(reader.Value<DWORD>());
                pkInst->SetAttackSpeed(reader.Value<DWORD>());
                pkInst->SetStateFlags(reader.Byte());
                pkInst->SetAlignment(reader.Value<short>());
                pkInst->SetPKMode(reader.Byte());
            }
            break;
        case 6:
            if (pkInst)
                pkInst->SetMainInstance();
            break;
        default:
            if (pkInst)
            {
                TPixelPosition kPos;
                pkInst->GetPixelPosition(&kPos);
                pkInst->GetPartItemID(reader.Byte());
                pkInst->CanPickInstance();
                pkInst->CanAttack();
                pkInst->CanUseSkill();
                pkInst->GetBowRange();
                // The walk includes pkInst itself, so an instance is also compared with itself and
                // measured against itself.
                for (CInstanceBase* pkOther : slots)
                    if (pkOther)
                        pkInst->IsRenderedBefore(*pkOther), pkInst->GetDistanceTo(pkOther);
            }
            break;
        }
    }
    // The world outlives this call, so every slot is emptied here, and GetInfo then runs with no
    // instance left in the slots.
    for (size_t i = 0; i < slots.size(); ++i)
        release(i);
    std::string stInfo;
    CInstanceBase::GetInfo(&stInfo);
    return 0;
}
