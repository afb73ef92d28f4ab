#pragma once
// The player's input over real frames: the main character's race has a one-swing combo, each frame is 50 ms of the
// clock, the actor's events reach the recording sender through the player's event handler, and the buttons go in as
// the interface reports them, through the script module.
#include "characters/modules/PlayerModule.h"
#include "foundation/python/PythonModules.h"
#include "tests/characters/PlayerInputFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace playertest
{
class PlayerFramesFixture : public PlayerInputFixture
{
public:
    void SetUp() override
    {
        PlayerInputFixture::SetUp();
        // The player race's combo: one swing.
        m_races->SelectRace(c_dwPlayerRace);
        CRaceData* pRace = m_races->GetSelectedRaceData();
        MakeMotionFile("swing", 0.5f);
        ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_COMBO_ATTACK_1, "swing.tsa"), nullptr);
        pRace->ReserveComboAttack(MOTION_MODE_GENERAL, 0, 1);
        pRace->RegisterCombo(MOTION_MODE_GENERAL, 0, 0, MOTION_COMBO_ATTACK_1);
    }
    void MakeMotionFile(const std::string& c_rstrName, float fDuration)
    {
        modelmaker::SModelFile file;
        file.skeletons.push_back({"s", {{"root", -1, {0, 0, 0}, {0, 0, 0, 1}}}});
        file.animations.push_back({"a", fDuration, false, {{"root", {}, {}}}});
        const std::vector<uint8_t> bytes = modelmaker::WriteModelFile(file);
        Write(c_rstrName + ".gr2", testsupport::Bytes(bytes.begin(), bytes.end()));
        WriteText(c_rstrName + ".tsa",
                  "MotionFileName \"" + c_rstrName + ".gr2\"\nMotionDuration " + std::to_string(fDuration) + "\n");
    }

    // One 50 ms frame; a walking main character moves 5 units of it (the test motions carry no root motion).
    void Frame()
    {
        Step(50);
        m_pkMain->Update();
        if (m_pkMain->IsWalking())
            m_pkMain->GetActorInstancePtr()->GetMovementVectorRef() = D3DXVECTOR3(5.0f, 0.0f, 0.0f);
        m_pkMain->Transform();
        m_player->Update();
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const auto& c_rkCall : m_sender.calls)
            names.push_back(c_rkCall.strName + " " + std::to_string(c_rkCall.alArgs.empty() ? -1 : c_rkCall.alArgs[0]));
        m_sender.Reset();
        return names;
    }
};

class PlayerButtonsFixture : public PlayerFramesFixture
{
public:
    static constexpr float c_fFar = 600.0f;

    void SetUp() override
    {
        if (!python::IsModuleRegistered("player"))
            initplayer();
        PlayerFramesFixture::SetUp();
        ASSERT_TRUE(m_launcher.RunLine("import player"));
    }
    void Script(const std::string& c_rstrLine) { ASSERT_TRUE(m_launcher.RunLine(c_rstrLine.c_str())) << c_rstrLine; }
    void LeftButton(const char* c_szState) { Script(std::string("player.SetMouseState(0, player.") + c_szState + ")"); }
    // The pointer over the ground there, on the screen's edge that way.
    void Point(float fx, float fy)
    {
        m_player->hasPickedGround = true;
        m_player->v3PickedGround = D3DXVECTOR3(fx, fy, m_pkMain->GetPixelPositionRef().z);
        m_application.lMouseX = fx > m_pkMain->GetPixelPositionRef().x ? m_application.lWidth - 1 : 0;
        m_application.lMouseY = fy > m_pkMain->GetPixelPositionRef().y ? m_application.lHeight - 1 : 0;
    }
    bool IsHeadingFor(float fx, float fy)
    {
        const TPixelPosition& c_rkDst = m_pkMain->GetDestinationPixelPositionRef();
        return m_pkMain->IsGoing() && std::fabs(c_rkDst.x - fx) < 1.0f && std::fabs(c_rkDst.y - fy) < 1.0f;
    }
};
} // namespace playertest
