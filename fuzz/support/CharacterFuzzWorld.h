#pragma once
// The character targets' world on the headless device: a scratch working folder with one tiny model (a root bone
// and one animation) and its motion script, races whose general motions all play it, the effect manager, and fakes
// of the layers the instances call upwards. SCharacterFuzzScene is the same without the fakes, for targets that run
// the real character manager. CInstanceSlots holds an input's few instances.
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "effects/manager/EffectManager.h"
#include "fuzz/support/HeadlessDevice.h"
#include "fuzz/support/ScratchWorkingFolder.h"
#include "graphics/camera/CameraManager.h"
#include "models/thing/GraphicThing.h"
#include "tests/characters/FakeCharacterLayers.h"
#include "tools/modelmaker/ModelBuilder.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fuzzsupport
{
struct SCharacterFuzzScene : SHeadlessDevice
{
    SCharacterFuzzScene(const char* c_szName, float fMotionSeconds) : folder(MakeScratchFolder(c_szName))
    {
        const CWorkingFolderScope scope(folder);
        RegisterResource<CGraphicThing>("gr2");
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", fMotionSeconds, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        std::ofstream("motion.gr2", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream("motion.tsa") << "MotionFileName \"motion.gr2\"\nMotionDuration " << fMotionSeconds << "\n";
    }

    // A race whose general motions all play the world's motion.
    CRaceData& MakeRace(DWORD dwRace, std::initializer_list<WORD> motions)
    {
        const CWorkingFolderScope scope(folder);
        races.CreateRace(dwRace);
        races.SelectRace(dwRace);
        CRaceData& rRace = *races.GetSelectedRaceData();
        rRace.RegisterMotionMode(MOTION_MODE_GENERAL);
        for (WORD wMotion : motions)
            rRace.RegisterMotionData(MOTION_MODE_GENERAL, wMotion, "motion.tsa");
        return rRace;
    }

    std::filesystem::path folder;
    CCameraManager cameras;
    CEffectManager effects;
    CRaceManager races;
};

struct SCharacterFuzzWorld : SCharacterFuzzScene
{
    using SCharacterFuzzScene::SCharacterFuzzScene;

    chartest::CFakeCharacterManager characters;
};

// An input's run in the world's working folder and its instances, slot i holding VID i + 1 in the fake character
// manager; all go back to the pool before the folder is left.
template <size_t N>
class CInstanceSlots
{
public:
    explicit CInstanceSlots(SCharacterFuzzWorld& rWorld) : m_scope(rWorld.folder), m_rWorld(rWorld)
    {
        m_rWorld.characters.forgotten.clear();
    }
    ~CInstanceSlots()
    {
        for (size_t i = 0; i < N; ++i)
            Release(i);
    }
    CInstanceSlots(const CInstanceSlots&) = delete;
    CInstanceSlots& operator=(const CInstanceSlots&) = delete;

    static constexpr size_t size() { return N; }
    CInstanceBase* operator[](size_t i) const { return m_apkInst[i]; }
    auto begin() const { return m_apkInst.begin(); }
    auto end() const { return m_apkInst.end(); }

    // The slot's instance made anew from the record; the slot stays empty when Create refuses it.
    CInstanceBase* Create(size_t i, CInstanceBase::SCreateData kRecord)
    {
        Release(i);
        kRecord.m_dwVID = DWORD(i + 1);
        CInstanceBase* pkNew = CInstanceBase::New();
        m_rWorld.characters.instances[kRecord.m_dwVID] = pkNew;
        if (!pkNew->Create(kRecord))
        {
            m_rWorld.characters.instances.erase(kRecord.m_dwVID);
            CInstanceBase::Delete(pkNew);
            return nullptr;
        }
        m_apkInst[i] = pkNew;
        return pkNew;
    }

    void Release(size_t i)
    {
        if (!m_apkInst[i])
            return;
        m_rWorld.characters.instances.erase(m_apkInst[i]->GetVirtualID());
        CInstanceBase::Delete(m_apkInst[i]);
        m_apkInst[i] = nullptr;
    }

private:
    CWorkingFolderScope m_scope;
    SCharacterFuzzWorld& m_rWorld;
    std::array<CInstanceBase*, N> m_apkInst{};
};
} // namespace fuzzsupport
