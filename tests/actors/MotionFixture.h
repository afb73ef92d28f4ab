#pragma once
// One race in the general mode whose motions the tests write as model files and motion scripts, on a fixed running
// clock, with the logs captured.
#include "actors/actor/ActorInstance.h"
#include "actors/race/RaceManager.h"
#include "foundation/pack/VeskPackManager.h"
#include "graphics/resource/ResourceManager.h"
#include "models/thing/GraphicThing.h"
#include "platform/Clock.h"
#include "tests/actors/ActorScriptFixture.h"
#include "tests/actors/MotionFile.h"

#include <string>
#include <vector>

class MotionFixture : public ActorScriptFixture
{
protected:
    static constexpr DWORD c_dwRace = 1;
    // Attacking data that makes a motion a swing.
    static constexpr const char* c_szSwing =
        "Group AttackingData\n{\nAttackingType 1\nHittingType 1\nStiffenTime 0\nInvisibleTime 0\n"
        "ExternalForce 0\nAttackingStartTime 0\nAttackingEndTime 1\n}\n";

    MotionFixture()
    {
        m_log.reset();
        m_log = std::make_unique<testsupport::SyserrCapture>(true);
        m_resources.RegisterResourceCreator("gr2", [](const char* c_szName)
                                            { return std::make_unique<CGraphicThing>(c_szName); });
        m_races.CreateRace(c_dwRace);
        m_races.SelectRace(c_dwRace);
        m_pRace = m_races.GetSelectedRaceData();
        m_pRace->RegisterMotionMode(MOTION_MODE_GENERAL);
        platform::SetTimeSource([] { return 1000u; });
    }
    ~MotionFixture() override { platform::SetTimeSource({}); }

    // Adds a variant of the motion that lasts the seconds; the body adds groups to its script.
    void AddMotion(WORD wMotion, float fDuration, const std::string& body = "", BYTE byPercentage = 0)
    {
        const std::string name = "m" + std::to_string(m_iFiles++);
        WriteText(name + ".gr2", actortest::MotionFile(fDuration));
        WriteText(name + ".tsa",
                  "MotionFileName \"" + name + ".gr2\"\nMotionDuration " + std::to_string(fDuration) + "\n" + body);
        ASSERT_NE(m_pRace->RegisterMotionData(MOTION_MODE_GENERAL, wMotion, (name + ".tsa").c_str(), byPercentage),
                  nullptr);
    }

    static void UpdateAt(CActorInstance& rActor, float fTime)
    {
        rActor.SetLocalTime(fTime);
        rActor.UpdateMotion();
    }

    CVeskPackManager m_packs;
    CResourceManager m_resources;
    CRaceManager m_races;
    CRaceData* m_pRace = nullptr;
    int m_iFiles = 0;
};
