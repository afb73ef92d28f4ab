// Character instances driven by bytes on the headless device: records of any content are created (known races,
// races without data, anchored objects, guild buildings), and the instances go through frames, death, stun,
// revival, setters, fading out and deletion in any order, in the main slot or not.
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "fuzz/support/QuietStderr.h"
#include "fuzz/support/ScratchWorkingFolder.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/device/GraphicDevice.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/d3d/headless/HeadlessMachine.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace
{
constexpr std::array<DWORD, 6> c_adwRaces = {3, 101, 14201, 14200, 999, 20205};

struct SWorld
{
    SWorld() : folder(fuzzsupport::MakeScratchFolder("character_instance"))
    {
        const fuzzsupport::CWorkingFolderScope scope(folder);
        platform::d3d::HeadlessMachine().recorder.SetKeeping(false);
        device.Create(nullptr, 320, 240, true);
        manager.RegisterResourceCreator("gr2",
                                        [](const char* c_szName) { return std::make_unique<CGraphicThing>(c_szName); });
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", 0.5f, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        std::ofstream("motion.gr2", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream("motion.tsa") << "MotionFileName \"motion.gr2\"\nMotionDuration 0.5\n";
        for (DWORD dwRace : c_adwRaces)
        {
            if (dwRace == 999)
                continue;
            races.CreateRace(dwRace);
            races.SelectRace(dwRace);
            CRaceData* pRace = races.GetSelectedRaceData();
            pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
            for (WORD wMotion : {MOTION_WAIT, MOTION_SPAWN, MOTION_DEAD})
                pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "motion.tsa");
        }
    }

    std::filesystem::path folder;
    CGraphicDevice device;
    CResourceManager manager;
    CCameraManager cameras;
    CRaceManager races;
    chartest::CFakeCharacterManager characters;
};

class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool More() const { return m_at < m_size; }
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    template <typename T>
    T Value()
    {
        T value{};
        uint8_t bytes[sizeof(T)] = {};
        for (uint8_t& b : bytes)
            b = Byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

CInstanceBase::SCreateData ReadRecord(CReader& rReader, DWORD dwVID)
{
    CInstanceBase::SCreateData kData;
    kData.m_bType = rReader.Byte() % 12;
    kData.m_dwStateFlags = rReader.Byte();
    kData.m_dwEmpireID = rReader.Byte();
    kData.m_dwGuildID = rReader.Byte();
    kData.m_dwLevel = rReader.Value<DWORD>();
    kData.m_dwVID = dwVID;
    const uint8_t byRace = rReader.Byte();
    kData.m_dwRace = byRace < 200 ? c_adwRaces[byRace % c_adwRaces.size()] : rReader.Value<DWORD>();
    kData.m_dwMovSpd = rReader.Value<DWORD>();
    kData.m_dwAtkSpd = rReader.Value<DWORD>();
    kData.m_lPosX = rReader.Value<LONG>();
    kData.m_lPosY = rReader.Value<LONG>();
    kData.m_fRot = rReader.Value<float>();
    kData.m_dwArmor = rReader.Value<WORD>();
    kData.m_dwWeapon = rReader.Value<WORD>();
    kData.m_dwHair = rReader.Byte();
    kData.m_dwAcce = rReader.Byte();
    kData.m_dwMountVnum = rReader.Byte() < 32 ? c_adwRaces[5] : 0;
    kData.m_sAlignment = rReader.Value<short>();
    kData.m_byPKMode = rReader.Byte();
    const DWORD dwLow = rReader.Value<DWORD>();
    kData.m_kAffectFlags.SetParts(dwLow, rReader.Value<DWORD>());
    kData.m_stName = std::string(rReader.Byte() % 8, 'n');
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
    static SWorld world;
    if (size > 4096)
        return 0;
    const fuzzsupport::CWorkingFolderScope scope(world.folder);
    world.characters.forgotten.clear();
    CReader reader(data, size);
    std::array<CInstanceBase*, 4> apkSlots{};
    std::array<bool, 4> aisFading{};
    auto release = [&](size_t i)
    {
        if (!apkSlots[i])
            return;
        world.characters.instances.erase(apkSlots[i]->GetVirtualID());
        CInstanceBase::Delete(apkSlots[i]);
        apkSlots[i] = nullptr;
        aisFading[i] = false;
    };

    for (int iStep = 0; iStep < 256 && reader.More(); ++iStep)
    {
        const uint8_t byOp = reader.Byte();
        const size_t i = (byOp >> 4) % apkSlots.size();
        CInstanceBase* pkInst = apkSlots[i];
        switch (byOp % 8)
        {
        case 0:
        {
            release(i);
            const DWORD dwVID = DWORD(i + 1);
            CInstanceBase::SCreateData kData = ReadRecord(reader, dwVID);
            CInstanceBase* pkNew = CInstanceBase::New();
            world.characters.instances[dwVID] = pkNew;
            if (!pkNew->Create(kData))
            {
                world.characters.instances.erase(dwVID);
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
            CInstanceBase::ResetPerformanceCounter();
            for (size_t s = 0; s < apkSlots.size(); ++s)
            {
                if (!apkSlots[s])
                    continue;
                if (aisFading[s])
                {
                    if (!apkSlots[s]->UpdateDeleting())
                        release(s);
                    continue;
                }
                apkSlots[s]->Update();
                apkSlots[s]->Transform();
                apkSlots[s]->Deform();
                apkSlots[s]->Render();
                apkSlots[s]->RenderTrace();
                apkSlots[s]->RenderToShadowMap();
            }
            break;
        case 3:
            if (pkInst && !aisFading[i])
            {
                pkInst->DeleteBlendOut();
                aisFading[i] = true;
            }
            break;
        case 4:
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
                for (CInstanceBase* pkOther : apkSlots)
                    if (pkOther)
                        pkInst->IsRenderedBefore(*pkOther), pkInst->GetDistanceTo(pkOther);
            }
            break;
        }
    }
    for (size_t i = 0; i < apkSlots.size(); ++i)
        release(i);
    std::string stInfo;
    CInstanceBase::GetInfo(&stInfo);
    return 0;
}
