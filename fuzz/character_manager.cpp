// What packets and scripts do to the character manager: bytes drive creation from any record (existing and
// unknown VIDs, races with and without data, any type, flags, position and speed), deletion at once and by fade,
// selection, the main instance, what the picking ray meets, event handlers that delete and destroy from inside the
// passes, battle walks whose visitors do the same, and frames of any length. Every sequence must run clean and leave
// the manager consistent.
#include "actors/race/RaceManager.h"
#include "characters/instance/InstanceBase.h"
#include "characters/manager/PythonCharacterManager.h"
#include "fuzz/support/CharacterRecords.h"
#include "fuzz/support/HeadlessDevice.h"
#include "fuzz/support/QuietStderr.h"
#include "graphics/camera/CameraManager.h"

#include <cstdlib>
#include <memory>

namespace
{
// Races with data; 2 has none, so its creation fails.
constexpr DWORD c_adwManagerRaces[] = {1, 2, 3, 101, 14201, 20205};

using CReader = fuzzsupport::CByteReader;
using fuzzsupport::VIDOf;

// Deletes, fades or destroys from inside the transform pass, each frame it is called.
class CDeletingHandler : public CActorInstance::IEventHandler
{
public:
    void OnWaitingUpdate(const SEventState&) override { Act(); }
    void OnMovingUpdate(const SEventState&) override { Act(); }
    void Act()
    {
        CPythonCharacterManager& rManager = CPythonCharacterManager::Instance();
        switch (m_byAction % 4)
        {
        case 0:
            rManager.DeleteCharacterInstance(m_dwVID);
            break;
        case 1:
            rManager.DeleteInstanceByFade(m_dwVID);
            break;
        case 2:
            rManager.Destroy();
            break;
        default:
            rManager.SelectCharacterInstance(m_dwVID);
            break;
        }
    }

    uint8_t m_byAction = 0;
    DWORD m_dwVID = 0;
};

// The picking ray meets the instances whose VID bit the input sets (hit spheres, then bound boxes).
class CRayManager : public CPythonCharacterManager
{
public:
    uint8_t bySpheres = 0;
    uint8_t byBoxes = 0;

protected:
    bool __IsOnPickingRay(CInstanceBase* pInstance) override { return IsMarked(bySpheres, pInstance); }
    bool __IsBoundBoxOnPickingRay(CInstanceBase* pInstance) override { return IsMarked(byBoxes, pInstance); }

private:
    static bool IsMarked(uint8_t byMarks, CInstanceBase* pInstance)
    {
        const DWORD dwVID = pInstance->GetVirtualID();
        return dwVID < 8 && (byMarks >> dwVID & 1) != 0;
    }
};

struct SManagerWorld : fuzzsupport::SHeadlessDevice
{
    SManagerWorld() { fuzzsupport::CreateRaces(races, c_adwManagerRaces); }

    fuzzsupport::CElapsedApplication application;
    CCameraManager cameras;
    CRaceManager races;
    CRayManager manager;
    CDeletingHandler handlers[4];
};

CInstanceBase::SCreateData ReadManagerRecord(CReader& rReader)
{
    CInstanceBase::SCreateData kData;
    fuzzsupport::ReadCharacterFields(rReader, c_adwManagerRaces, kData);
    kData.m_lPosX = LONG(rReader.Dword());
    kData.m_lPosY = LONG(rReader.Dword());
    for (UINT uAffect = 0; uAffect < 8; ++uAffect)
        kData.m_kAffectFlags.Set(uAffect * 8 + (rReader.Byte() % 8), rReader.Byte() & 1);
    kData.m_isMain = rReader.Byte() & 1;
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
    static auto s_pWorld = std::make_unique<SManagerWorld>();
    CRayManager& rManager = s_pWorld->manager;
    CReader kReader(data, size);

    while (!kReader.IsEnd())
    {
        switch (kReader.Byte() % 12)
        {
        case 0:
        case 1:
            rManager.CreateInstance(ReadManagerRecord(kReader));
            break;
        case 2:
            rManager.DeleteCharacterInstance(VIDOf(kReader.Byte()));
            break;
        case 3:
            rManager.DeleteInstanceByFade(VIDOf(kReader.Byte()));
            break;
        case 4:
            rManager.SelectCharacterInstance(VIDOf(kReader.Byte()));
            break;
        case 5:
            rManager.SetMainInstance(VIDOf(kReader.Byte()));
            break;
        case 6:
            rManager.RegisterInstance(VIDOf(kReader.Byte()));
            break;
        case 7:
        {
            CDeletingHandler& rHandler = s_pWorld->handlers[kReader.Byte() % 4];
            rHandler.m_byAction = kReader.Byte();
            rHandler.m_dwVID = VIDOf(kReader.Byte());
            if (CInstanceBase* pInstance = rManager.GetInstancePtr(VIDOf(kReader.Byte())))
            {
                pInstance->SetEventHandler(&rHandler);
                pInstance->GetActorInstancePtr()->SetWalkMode();
            }
            break;
        }
        case 8:
        {
            // Up to about 4 s a frame.
            const uint8_t byElapsed = kReader.Byte();
            s_pWorld->application.m_fElapsed = float(byElapsed) / 64.0f;
            rManager.Update();
            rManager.Deform();
            rManager.Render();
            break;
        }
        case 9:
            rManager.bySpheres = kReader.Byte();
            rManager.byBoxes = kReader.Byte();
            break;
        case 10:
        {
            // A battle walk whose visitor, at one instance, does what a handler does, makes one or walks again.
            const DWORD dwAt = VIDOf(kReader.Byte());
            CDeletingHandler kActing;
            kActing.m_byAction = kReader.Byte() % 6;
            kActing.m_dwVID = VIDOf(kReader.Byte());
            const CInstanceBase::SCreateData kData =
                kActing.m_byAction == 4 ? ReadManagerRecord(kReader) : CInstanceBase::SCreateData{};
            auto fnCheck = [&rManager](CInstanceBase& rInstance)
            {
                // Only live instances are visited: nothing deleted, nothing fading (here keys are the own VIDs; an
                // instance whose creation failed keeps VID 0, which the pool never hands out as a key).
                const DWORD dwVID = rInstance.GetVirtualID();
                if (dwVID != 0 && rManager.GetInstancePtr(dwVID) != &rInstance)
                    std::abort();
                return true;
            };
            rManager.VisitLiveInstances(
                [&](CInstanceBase& rInstance)
                {
                    fnCheck(rInstance);
                    if (rInstance.GetVirtualID() != dwAt)
                        return true;
                    if (kActing.m_byAction == 4)
                        rManager.CreateInstance(kData);
                    else if (kActing.m_byAction == 5)
                        rManager.VisitLiveInstances(fnCheck);
                    else
                        kActing.Act();
                    return true;
                });
            break;
        }
        default:
            if (kReader.Byte() & 1)
                rManager.Destroy();
            else if (CInstanceBase* pMain = rManager.GetMainInstancePtr())
                rManager.DeleteInstanceByFade(pMain->GetVirtualID());
            break;
        }
        // The special slots only ever name live or fading instances.
        for (CInstanceBase* pInstance :
             {rManager.GetMainInstancePtr(), rManager.GetPickedInstancePtr(), rManager.GetSelectedInstancePtr()})
            if (pInstance && !rManager.IsManagedInstance(pInstance))
                std::abort();
    }
    rManager.Destroy();
    return 0;
}
