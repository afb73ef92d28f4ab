// Every key and button the player's input takes, pressed and let go around each state that gates what it does: once
// everything is let go and the state is over, nothing is held, nothing walks, no drag turns the camera, no packet
// goes out every frame, and a walk the mouse starts goes on.
#include "characters/player/PlayerEventHandler.h"
#include "graphics/camera/Camera.h"
#include "graphics/camera/CameraManager.h"
#include "platform/input/DirectInput.h"
#include "tests/characters/PlayerFramesFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
constexpr DWORD c_dwHeldHorseRace = 20101;

class PlayerHeldInputTest : public playertest::PlayerButtonsFixture
{
public:
    struct SInput
    {
        std::string strName;
        std::function<void(bool)> fnSet; // pressed or let go
        std::string strRepeats = {};     // the report it sends every frame while held, by design
    };
    struct SState
    {
        std::string strName;
        std::function<void()> fnEnter;
        std::function<void()> fnLeave;
        std::function<bool()> fnHolds = [] { return true; }; // once entered
    };
    enum EStep
    {
        STEP_PRESS,
        STEP_RELEASE,
        STEP_ENTER,
        STEP_LEAVE,
    };

    void SetUp() override
    {
        PlayerButtonsFixture::SetUp();
        // A rod's motions: the cast, the wait for a bite and its ends; walking with the rod in hand.
        m_races->SelectRace(c_dwPlayerRace);
        CRaceData* pRace = m_races->GetSelectedRaceData();
        MakeMotionFile("fishing", 0.5f);
        pRace->RegisterMotionMode(MOTION_MODE_FISHING);
        for (const WORD wMotion : {MOTION_FISHING_THROW, MOTION_FISHING_WAIT, MOTION_FISHING_STOP, MOTION_FISHING_REACT,
                                   MOTION_FISHING_CATCH, MOTION_FISHING_FAIL})
            ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_FISHING, wMotion, "fishing.tsa"), nullptr);
        // Walking on foot and on horseback with the body race's own motions.
        pRace->RegisterMotionMode(MOTION_MODE_HORSE);
        for (const WORD wMotion : {MOTION_WAIT, MOTION_WALK, MOTION_RUN})
        {
            const std::string strFile =
                "race" + std::to_string(c_dwPlayerRace) + "_" + std::to_string(wMotion) + ".tsa";
            ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_FISHING, wMotion, strFile.c_str()), nullptr);
            ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_HORSE, wMotion, strFile.c_str()), nullptr);
        }
        MakeRace(c_dwHeldHorseRace, {MOTION_WAIT, MOTION_WALK, MOTION_RUN});
        // A kiss with a partner beside.
        m_races->SelectRace(c_dwPlayerRace);
        ASSERT_NE(pRace->RegisterMotionData(MOTION_MODE_GENERAL, MOTION_KISS_WITH_WARRIOR, "fishing.tsa"), nullptr);
        m_pkPartner = &Other(c_dwPartnerVID, CInstanceBase::INSTANCE_TYPE_PLAYER, c_dwPlayerRace, c_lX, c_lY + 100);
    }

    static CCamera& Camera() { return *CCameraManager::Instance().GetCurrentCamera(); }

    // The pointer over nothing on the screen's right edge: a held smart or move button walks that way, and a smart
    // click stops.
    void PointAtNothing()
    {
        m_player->hasPickedGround = false;
        m_player->hasPickedActor = false;
        m_application.lMouseX = m_application.lWidth - 1;
        m_application.lMouseY = m_application.lHeight / 2;
    }

    // A frame of the game: the main character's motions take their time too.
    void GameFrame()
    {
        Frame();
        m_pkMain->GetActorInstancePtr()->UpdateTime();
        m_pkPartner->Update();
        m_pkPartner->GetActorInstancePtr()->UpdateTime();
    }
    // Frames; a packet sent in every one of them is something held repeating.
    void Frames(int iCount, const std::string& c_rstrWhen, const std::string& c_rstrExcused = {})
    {
        std::set<std::string> every;
        for (int i = 0; i < iCount; ++i)
        {
            GameFrame();
            std::set<std::string> sent;
            for (const auto& c_rkCall : m_sender.calls)
                sent.insert(c_rkCall.strName + " " +
                            (c_rkCall.alArgs.empty() ? std::string() : std::to_string(c_rkCall.alArgs[0])));
            m_sender.Reset();
            if (i == 0)
                every = std::move(sent);
            else
                std::erase_if(every, [&sent](const std::string& c_rstrName) { return !sent.count(c_rstrName); });
        }
        every.erase(c_rstrExcused);
        for (const std::string& c_rstrName : every)
            Fault(c_rstrWhen + ": \"" + c_rstrName + "\" goes out every frame");
    }
    // Frames until the test holds, at most the count.
    void FramesUntil(const std::function<bool()>& c_rfnDone, int iMost)
    {
        for (int i = 0; i < iMost && !c_rfnDone(); ++i)
            GameFrame();
    }

    void Fault(const std::string& c_rstrWhat) { m_faults.push_back(m_strCase + ": " + c_rstrWhat); }

    // Back where each case starts: standing, nothing held, the default buttons, no state.
    void Reset()
    {
        PointAtNothing();
        Script("player.SetMouseFunc(player.MBT_LEFT, player.MBF_SMART)");
        Script("player.SetMouseFunc(player.MBT_RIGHT, player.MBF_CAMERA)");
        m_player->pressedKeys.clear();
        m_player->ClosePrivateShop();
        m_player->EndEmotionProcess();
        m_pkMain->SetAffect(CInstanceBase::AFFECT_STUN, false);
        m_pkMain->DismountHorse();
        if (m_pkMain->IsDead())
            m_pkMain->Revive();
        m_pkMain->GetActorInstancePtr()->SetMotionMode(MOTION_MODE_GENERAL);
        m_pkMain->EndWalkingWithoutBlend();
        for (const int iKey : {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT})
            m_player->SetSingleDIKKeyState(iKey, false);
        m_player->SetAttackKeyState(false);
        m_player->SetMouseState(CPythonPlayer::MBT_LEFT, CPythonPlayer::MBS_CLICK);
        m_player->ClearPendingAction();
        Camera().EndDrag();
        Place(*m_pkMain, float(c_lX), float(c_lY));
        CPythonPlayer::ResetInputThrottles();
        Frames(2, "reset");
        m_sender.Reset();
    }

    void Run(const SInput& c_rkInput, const SState& c_rkState, const std::array<EStep, 4>& c_rkOrder)
    {
        static constexpr std::array<const char*, 4> c_aszSteps = {"press", "let go", "enter", "leave"};
        m_strCase = c_rkInput.strName + " / " + c_rkState.strName + " /";
        for (const EStep eStep : c_rkOrder)
            m_strCase += std::string(" ") + c_aszSteps[eStep];
        Reset();
        bool isHeld = false;
        for (const EStep eStep : c_rkOrder)
        {
            switch (eStep)
            {
            case STEP_PRESS:
                c_rkInput.fnSet(true);
                isHeld = true;
                break;
            case STEP_RELEASE:
                c_rkInput.fnSet(false);
                isHeld = false;
                break;
            case STEP_ENTER:
                c_rkState.fnEnter();
                if (!c_rkState.fnHolds())
                    Fault("the state does not begin");
                break;
            case STEP_LEAVE:
                c_rkState.fnLeave();
                break;
            }
            Frames(8, std::string("after ") + c_aszSteps[eStep], isHeld ? c_rkInput.strRepeats : std::string());
        }
        // A swing or a fishing motion ends meanwhile.
        Frames(30, "after all");

        if (m_player->IsHoldingInput())
            Fault("a button or key is still held");
        if (Camera().IsDragging())
            Fault("the camera is still dragged");
        if (m_pkMain->IsWalking() || m_pkMain->IsGoing())
            Fault("the main character walks");

        // A walk the mouse starts goes on.
        Script("player.SetMouseFunc(player.MBT_LEFT, player.MBF_SMART)");
        const TPixelPosition kHere = m_pkMain->GetPixelPositionRef();
        Point(kHere.x - c_fFar, kHere.y);
        LeftButton("MBS_PRESS");
        LeftButton("MBS_CLICK");
        Frames(5, "after a click on the ground");
        if (!IsHeadingFor(kHere.x - c_fFar, kHere.y))
            Fault("a walk to a clicked point ends at once");
    }

    static constexpr DWORD c_dwPartnerVID = 50;
    CInstanceBase* m_pkPartner = nullptr;
    bool m_isArmorChanged = false;
    std::vector<std::string> m_faults;
    std::string m_strCase;
};

TEST_F(PlayerHeldInputTest, NothingStaysHeldOnceEverythingIsLetGoAndTheStateIsOver)
{
    const auto button = [this](const char* c_szButton, const char* c_szFunction) -> SInput
    {
        const std::string strButton = c_szButton;
        const std::string strFunction = c_szFunction;
        return {strButton + " " + strFunction, [this, strButton, strFunction](bool isPress)
                {
                    if (isPress)
                        Script("player.SetMouseFunc(player." + strButton + ", player." + strFunction + ")");
                    Script("player.SetMouseState(player." + strButton + ", player." +
                           (isPress ? "MBS_PRESS" : "MBS_CLICK") + ")");
                }};
    };
    const auto key = [this](const char* c_szName, int iKey) -> SInput
    {
        return {std::string("key ") + c_szName, [this, iKey](bool isPress) {
                    Script("player.SetSingleDIKKeyState(" + std::to_string(iKey) + ", " + (isPress ? "1" : "0") + ")");
                }};
    };
    std::vector<SInput> inputs;
    for (const char* c_szFunction : {"MBF_SMART", "MBF_MOVE", "MBF_CAMERA", "MBF_ATTACK", "MBF_SKILL", "MBF_AUTO"})
        inputs.push_back(button("MBT_LEFT", c_szFunction));
    inputs.push_back(button("MBT_RIGHT", "MBF_CAMERA"));
    inputs.push_back(button("MBT_RIGHT", "MBF_SKILL"));
    inputs.push_back({"middle button", [this](bool isPress) {
                          Script(std::string("player.SetMouseMiddleButtonState(player.") +
                                 (isPress ? "MBS_PRESS" : "MBS_CLICK") + ")");
                      }});
    inputs.push_back({"attack key",
                      [this](bool isPress)
                      { Script(std::string("player.SetAttackKeyState(") + (isPress ? "1" : "0") + ")"); },
                      "CharacterState 3"});
    inputs.push_back(key("up", DIK_UP));
    inputs.push_back(key("down", DIK_DOWN));
    inputs.push_back(key("left", DIK_LEFT));
    inputs.push_back(key("right", DIK_RIGHT));

    const auto control = [this](const char* c_szName, int iKey) -> SState
    {
        return {c_szName, [this, iKey] { m_player->pressedKeys.insert(iKey); },
                [this, iKey] { m_player->pressedKeys.erase(iKey); }};
    };
    const std::vector<SState> states = {
        {"stunned", [this] { m_pkMain->SetAffect(CInstanceBase::AFFECT_STUN, true); },
         [this] { m_pkMain->SetAffect(CInstanceBase::AFFECT_STUN, false); }, [this] { return m_pkMain->IsStun(); }},
        // The rod in hand, the line cast and waiting for a bite; the fish gets away.
        {"fishing",
         [this]
         {
             m_pkMain->GetActorInstancePtr()->SetMotionMode(MOTION_MODE_FISHING);
             m_pkMain->StartFishing(0.0f);
             m_pkMain->GetActorInstancePtr()->InterceptLoopMotion(MOTION_FISHING_WAIT);
         },
         [this]
         {
             m_pkMain->CatchFishFail();
             FramesUntil([this] { return !m_pkMain->IsActing(); }, 20);
             m_pkMain->GetActorInstancePtr()->SetMotionMode(MOTION_MODE_GENERAL);
         },
         [this] { return m_pkMain->IsFishing(); }},
        // A kiss: the emotion begins while both wait for its motion, and ends as that motion starts.
        {"emotion", [this] { m_player->StartEmotionProcess(); },
         [this]
         {
             m_pkMain->PlayDualEmotion((UINT(MOTION_KISS_WITH_WARRIOR) << 16) | MOTION_KISS_WITH_WARRIOR,
                                       c_dwPartnerVID, m_pkMain->GetPixelPositionRef());
             FramesUntil([this] { return m_pkMain->CanMove(); }, 30);
         },
         [this] { return m_player->IsEmotionRunning(); }},
        {"attack", [this] { Script("player.ComboAttack()"); },
         [this] { FramesUntil([this] { return m_pkMain->CanMove(); }, 30); }, [this] { return !m_pkMain->CanMove(); }},
        control("left control", DIK_LCONTROL),
        control("right control", DIK_RCONTROL),
        {"shop open", [this] { m_player->OpenPrivateShop(); }, [this] { m_player->ClosePrivateShop(); }},
        {"key walk ended by a script", [this] { Script("player.EndKeyWalkingImmediately()"); }, [] {}},
        // An armour change stops the main character.
        {"key walk ended by a stop", [this] { m_isArmorChanged = m_pkMain->ChangeArmor(m_pkMain->GetShape() ? 0 : 1); },
         [] {}, [this] { return m_isArmorChanged; }},
        {"dead", [this] { m_pkMain->Die(); }, [this] { m_pkMain->Revive(); }, [this] { return m_pkMain->IsDead(); }},
        {"on a mount", [this] { m_pkMain->MountHorse(c_dwHeldHorseRace); }, [this] { m_pkMain->DismountHorse(); },
         [this] { return m_pkMain->IsMountingHorse(); }},
    };
    // Every order in which the input and the state overlap.
    const std::vector<std::array<EStep, 4>> orders = {
        {STEP_PRESS, STEP_ENTER, STEP_RELEASE, STEP_LEAVE},
        {STEP_PRESS, STEP_ENTER, STEP_LEAVE, STEP_RELEASE},
        {STEP_ENTER, STEP_PRESS, STEP_RELEASE, STEP_LEAVE},
        {STEP_ENTER, STEP_PRESS, STEP_LEAVE, STEP_RELEASE},
    };

    for (const SState& c_rkState : states)
        for (const SInput& c_rkInput : inputs)
            for (const auto& c_rkOrder : orders)
                Run(c_rkInput, c_rkState, c_rkOrder);

    std::string strFaults;
    for (const std::string& c_rstrFault : m_faults)
        strFaults += c_rstrFault + "\n";
    EXPECT_TRUE(m_faults.empty()) << m_faults.size() << " faults:\n" << strFaults;
}
} // namespace
