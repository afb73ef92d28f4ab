#include "actors/flying/FlyingManager.h"
#include "actors/flytrace/FlyTrace.h"
#include "app/demo/ScreenShotScene.h"
#include "characters/instance/DamageDigitScene.h"
#include "features/chat/PythonChat.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/font/DefaultFont.h"
#include "graphics/screen/SceneThings.h"
#include "graphics/screen/Screen.h"
#include "graphics/text/GraphicTextInstance.h"
#include "protocol/stream/PythonNetworkStream.h"
#include "tests/effects/EffectFixture.h"
#include "tests/support/InterfaceRenderStates.h"
#include "tests/support/SingleFontSource.h"
#include "ui/graphic/ScreenShotScene.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The scene record beside a screenshot, of damage digits shown over the origin (the camera looks at it from 1000
// units away), without the characters, the world or the interface of a running game.
class ScreenShotSceneTest : public EffectFixture
{
protected:
    void SetUp() override
    {
        EffectFixture::SetUp();
        // The same eye, placed as the game places it: projecting takes the world transform too.
        CGraphicBase::SetPositionCamera(0, 0, 0, 1000.0f, 0.0f, 0.0f);
        WritePicture("fx/digit.tga");
        WriteData("fx/digit.tse", ParticleScript("digit.tga"));
        ASSERT_TRUE(m_effects.RegisterEffectWithCRC("fx/digit.tse", &m_dwKey));
    }
    void TearDown() override
    {
        Ask(false);
        EffectFixture::TearDown();
    }

    static void Ask(bool bAsked)
    {
        if (bAsked)
            setenv("VESK_SCREENSHOT_SCENE", "1", 1);
        else
            unsetenv("VESK_SCREENSHOT_SCENE");
        demo::RecordScreenShotSceneIfAsked();
    }
    // Digit dwPlace of the damage 1234 over character 7, its particles out.
    DWORD ShowDigit(DWORD dwPlace)
    {
        const DWORD dwIndex = m_effects.CreateEffect(m_dwKey, D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0));
        NoteSceneDamageDigit(7, 1234, dwPlace, dwIndex);
        for (int i = 0; i < 2; ++i) // the first update starts its clock
        {
            Step(0.5f);
            m_effects.Update();
        }
        return dwIndex;
    }
    // The view the game chose: its camera, a field of view of fFieldOfView degrees on the 800 x 600 screen.
    static SSceneView GameView(float fFieldOfView = 30.0f, float fAspect = 800.0f / 600.0f)
    {
        return MakeSceneView(*CCameraManager::Instance().GetCurrentCamera(), fFieldOfView, fAspect, 100.0f, 10000.0f,
                             800, 600);
    }
    static void WholeFrame(const SSceneView& c_rView = GameView())
    {
        demo::CaptureWorldScene(c_rView);
        demo::CaptureFrameScene();
    }
    // The lines written beside a screenshot saved now; none when nothing is written.
    std::vector<std::string> Written()
    {
        const std::string strShot = (m_dir->Path() / "shot.jpg").string();
        const std::string strScene = GetBesideScreenShotPath(strShot, ".scene");
        std::filesystem::remove(strScene);
        WriteScreenShotScene(strShot);
        std::vector<std::string> lines;
        std::ifstream file(strScene);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The texts record written beside a screenshot saved now.
    std::vector<std::string> WrittenTexts()
    {
        const std::string strShot = (m_dir->Path() / "shot.jpg").string();
        WriteScreenShotScene(strShot);
        std::vector<std::string> lines;
        std::ifstream file(GetBesideScreenShotPath(strShot, ".text"));
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }

    DWORD m_dwKey = 0;
};

TEST_F(ScreenShotSceneTest, WithoutTheVariableNothingIsKeptOrWritten)
{
    Ask(false);
    ShowDigit(0);
    WholeFrame();
    EXPECT_TRUE(Written().empty());
    EXPECT_FALSE(std::filesystem::exists(m_dir->Path() / "shot.scene"));

    // Asked only now: the digit shown before left nothing behind; its effect is still shown, and listed as one.
    Ask(true);
    WholeFrame();
    const std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "size 800 600");
    EXPECT_EQ(lines[2].rfind("effect ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "end");
}

// The record is the last whole frame's, one line a thing as the picture checks read it (scene_check.py): kind, name,
// "box" and its pixels, "depth" and the nearest point's depth; "end" last, so a record cut short shows it.
TEST_F(ScreenShotSceneTest, TheRecordIsTheLastWholeFramesWithEachDigitsBox)
{
    Ask(true);
    const DWORD dwIndex = ShowDigit(2);
    WholeFrame();
    const std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "VESK scene 1");
    EXPECT_EQ(lines[1], "size 800 600");
    std::istringstream line(lines[2]);
    std::string kind, vid, damage, place, box, depth;
    int iLeft = 0, iTop = 0, iRight = 0, iBottom = 0;
    float fDepth = 0.0f;
    line >> kind >> vid >> damage >> place >> box >> iLeft >> iTop >> iRight >> iBottom >> depth >> fDepth;
    ASSERT_FALSE(line.fail()) << lines[2];
    EXPECT_EQ(kind + " " + vid + " " + damage + " " + place, "digit 7 1234 2");
    EXPECT_EQ(box + depth, "boxdepth");
    // Its particle's quad, round the middle of the screen.
    EXPECT_LT(iLeft, 400);
    EXPECT_GT(iRight, 400);
    EXPECT_LT(iTop, 300);
    EXPECT_GT(iBottom, 300);
    EXPECT_GT(fDepth, 0.0f);
    EXPECT_LT(fDepth, 1.0f);
    // Its effect as a whole, which adds light there: the same box, and its particles' quads after it.
    const size_t quads = lines[3].find(" quads ");
    ASSERT_NE(quads, std::string::npos) << lines[3];
    EXPECT_EQ(lines[3].substr(0, quads), "effect " + std::to_string(dwIndex) + lines[2].substr(lines[2].find(" box ")));
    EXPECT_EQ(lines[4], "end");

    // The effect ended while a frame is drawn: the shot taken then shows the last whole frame, the digit in it.
    ASSERT_TRUE(m_effects.DestroyEffectInstance(dwIndex));
    demo::CaptureWorldScene(GameView());
    EXPECT_EQ(Written(), lines);
    demo::CaptureFrameScene();
    EXPECT_EQ(Written(), (std::vector<std::string>{"VESK scene 1", "size 800 600", "end"}));
}

// The boxes are where the game's own view puts each thing, whatever projection the drawing was handed: a field of view
// set half again as wide for the drawing, or a square aspect on the 4:3 screen, leaves the record as it was; only the
// game's view moves it.
TEST_F(ScreenShotSceneTest, TheBoxesAreThoseOfTheGamesViewNotOfTheDrawingsProjection)
{
    Ask(true);
    ShowDigit(1);
    WholeFrame();
    const std::vector<std::string> lines = Written();
    ASSERT_EQ(lines.size(), 5u);
    for (const auto& [fFieldOfView, fAspect] : {std::pair(45.0f, 800.0f / 600.0f), std::pair(30.0f, 1.0f)})
    {
        CGraphicBase::SetPerspective(fFieldOfView, fAspect, 100.0f, 10000.0f);
        WholeFrame();
        EXPECT_EQ(Written(), lines) << fFieldOfView << " " << fAspect;
        WholeFrame(GameView(fFieldOfView, fAspect));
        EXPECT_NE(Written(), lines) << fFieldOfView << " " << fAspect;
    }
}

// A flight's trail is listed from the points the flight moved through, with the game's view: the box of each strip
// between neighbouring points after the trail's own, holding what the drawing drew there while it agrees with the game;
// the drawing's projection moves none of it.
TEST_F(ScreenShotSceneTest, ATrailIsListedFromTheFlightsPointsWithTheGamesView)
{
    WriteData("fx/bolt.msf", "InitialVelocity 300\nRange 3000\nGroup AttachData\n{\n\tType 1\n\tFlyType 1\n"
                             "\tAttachFile digit.tse\n\tTailFlag 1\n\tTailColor 4294955072\n\tTailLength 1.0\n"
                             "\tTailSize 30\n}\n");
    CFlyingManager flying;
    DWORD dwKey = 0;
    ASSERT_TRUE(flying.RegisterFlyingData("fx/bolt.msf", &dwKey));
    const CFlyingInstance* pFly =
        flying.CreateFly(dwKey, D3DXVECTOR3(-300, 0, 0), CFlyTarget(D3DXVECTOR3(300, 0, 0)), false);
    ASSERT_NE(pFly, nullptr);
    m_timer->UseFixedStepTime();
    for (int i = 0; i < 10; ++i)
    {
        m_timer->Advance();
        flying.Update();
    }
    const CFlyTrace* pTrace = pFly->GetAttachedEffects().at(0).pFlyTrace;
    ASSERT_NE(pTrace, nullptr);
    const CFlyTrace::TTimePointList kPoints = pTrace->GetPoints();
    ASSERT_EQ(kPoints.size(), 11u);
    ASSERT_GT(kPoints.front().v3Position.x, kPoints.back().v3Position.x);

    Ask(true);
    WholeFrame();
    const std::vector<std::string> lines = Written();
    const auto trail = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& c_rLine)
                                    { return c_rLine.rfind("effect trail " + std::to_string(pFly->GetID()), 0) == 0; });
    ASSERT_NE(trail, lines.end());
    const size_t uStrips = trail->find(" strips ");
    ASSERT_NE(uStrips, std::string::npos) << *trail;
    std::istringstream words(trail->substr(uStrips + 8));
    std::vector<std::array<int, 4>> boxes;
    for (std::array<int, 4> box{}; words >> box[0] >> box[1] >> box[2] >> box[3];)
        boxes.push_back(box);
    ASSERT_EQ(boxes.size(), kPoints.size() - 1) << *trail;
    const auto inside = [](const std::array<int, 4>& c_rBox, const D3DXVECTOR3& c_rv3Screen)
    {
        return c_rBox[0] <= c_rv3Screen.x && c_rv3Screen.x <= c_rBox[2] && c_rBox[1] <= c_rv3Screen.y &&
               c_rv3Screen.y <= c_rBox[3];
    };
    {
        const SSceneView kGame = GameView();
        const CSceneViewScope kScope(kGame);
        for (size_t i = 0; i + 1 < kPoints.size(); ++i)
            for (const D3DXVECTOR3& c_rv3Point : {kPoints[i].v3Position, kPoints[i + 1].v3Position})
                EXPECT_TRUE(inside(boxes[i], ProjectScenePoint(c_rv3Point))) << i;
        // The strips drawn with the game's own projection lie in the boxes.
        CGraphicBase::SetPerspective(30.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
        CScreen::BuildViewFrustum();
        Recorder().Clear();
        flying.Render();
        const auto c_draws = Recorder().Find("DrawPrimitiveUP");
        ASSERT_EQ(c_draws.size(), boxes.size());
        for (const auto* c_pDraw : c_draws)
            for (size_t v = 0; v < 6; ++v)
            {
                const D3DXVECTOR3 v3Screen =
                    ProjectScenePoint(c_pDraw->DataAs<SPDTVertex>(v * sizeof(SPDTVertex)).position);
                EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(),
                                        [&](const std::array<int, 4>& c_rBox) { return inside(c_rBox, v3Screen); }))
                    << v3Screen.x << " " << v3Screen.y;
            }
    }
    CGraphicBase::SetPerspective(45.0f, 800.0f / 600.0f, 100.0f, 10000.0f);
    WholeFrame();
    EXPECT_EQ(Written(), lines);
    WholeFrame(GameView(45.0f));
    EXPECT_NE(Written(), lines);

    flying.Destroy();
    CFlyingInstance::DestroySystem();
    CFlyingData::DestroySystem();
    CFlyTrace::DestroySystem();
}

// Beside the scene, the texts the frame drew: each with the string it should show, its pen and its glyphs' mask, in
// the order drawn; a secret one as its stars; nothing drawn before the last whole frame.
TEST_F(ScreenShotSceneTest, TheTextsAreThoseTheLastWholeFrameDrew)
{
    Ask(true);
    CGraphicText font("DejaVu Sans:12.fnt");
    font.AddReference();
    testsupport::SetInterfaceRenderStates(800.0f, 600.0f);
    CGraphicTextInstance hello, secret;
    for (CGraphicTextInstance* pText : {&hello, &secret})
    {
        pText->SetTextPointer(&font);
        pText->SetPosition(100.0f, 50.0f);
    }
    hello.SetValue("|cFFFF0000Hi|r!");
    secret.SetValue("pass");
    secret.SetSecret(true);
    hello.Update();
    secret.Update();
    hello.Render();
    WholeFrame();
    secret.Render();
    // The frame drawing now is not whole: the shot shows the one before, with "Hi!" alone.
    std::vector<std::string> lines = WrittenTexts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "VESK text 1");
    EXPECT_EQ(lines[3], "end");
    std::istringstream line(lines[2]);
    std::string thing, kind, owner, order, pen, outline, font_, says, glyphs, mask, covered;
    int iOrder = 0, iOutline = 0, iSize = 0, iWidth = 0, iHeight = 0;
    float fx = 0.0f, fy = 0.0f;
    line >> thing >> kind >> owner >> order >> iOrder >> pen >> fx >> fy >> outline >> iOutline >> font_ >> iSize >>
        says;
    std::string strHex;
    line >> strHex >> glyphs;
    std::string strCells;
    line >> strCells >> mask >> iWidth >> iHeight >> covered;
    ASSERT_FALSE(line.fail()) << lines[2];
    EXPECT_EQ(thing + kind + owner + order + pen + outline + font_ + says + glyphs + mask,
              "texttext-orderpenoutlinefontsaysglyphsmask");
    EXPECT_EQ(iOrder, 1);
    EXPECT_EQ(iSize, 12);
    EXPECT_EQ(fx, 100.0f);
    EXPECT_EQ(fy, 51.0f);        // a line's pen lies a pixel under its position
    EXPECT_EQ(strHex, "486921"); // "Hi!" without its colour tags
    EXPECT_EQ(std::count(strCells.begin(), strCells.end(), ','), 2);
    ASSERT_EQ(covered.size(), size_t(iWidth) * size_t(iHeight));
    EXPECT_GT(std::count(covered.begin(), covered.end(), '1'), 20);

    WholeFrame();
    lines = WrittenTexts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[2].find(" says 2a2a2a2a "), std::string::npos) << lines[2];

    hello.Destroy();
    secret.Destroy();
    font.Release();
}

// What a text should show comes from where the game got it, not from the text drawn: a chat window's line says the line
// the chat was given (here drawn cut short), and the record lists the account's characters as the login gave them,
// which the character select should name.
TEST_F(ScreenShotSceneTest, AChatLineSaysItsLineAndTheSlotsTheLoginsCharacters)
{
    Ask(true);
    CGraphicText font("DejaVu Sans:12.fnt");
    font.AddReference();
    std::optional<testsupport::CSingleFontSource> source(std::in_place, font);
    testsupport::SetInterfaceRenderStates(800.0f, 600.0f);
    auto hex = [](const std::string& c_rstrText)
    {
        std::string strHex;
        for (unsigned char c : c_rstrText)
        {
            static constexpr char c_szDigits[] = "0123456789abcdef";
            strHex += c_szDigits[c >> 4];
            strHex += c_szDigits[c & 15];
        }
        return strHex;
    };

    std::optional<CPythonChat> chat(std::in_place);
    chat->CreateChatSet(0);
    chat->SetPosition(0, 10, 550);
    chat->SetHeight(0, 100);
    chat->AppendChat(CPythonChat::CHAT_TYPE_TALKING, "Vesk : Hello from the tour");
    CGraphicTextInstance& rDrawn = chat->GetHistory().back()->Instance;
    rDrawn.SetValue("Vesk : H");
    chat->Update(0);
    chat->Render(0);
    std::optional<CPythonNetworkStream> stream(std::in_place);
    SSimplePlayer kSlot;
    std::copy_n("Vesk", 5, kSlot.szName.begin());
    kSlot.byLevel = 15;
    stream->SetSimplePlayer(2, kSlot);
    WholeFrame();
    std::vector<std::string> lines = WrittenTexts();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2].rfind("text chat - order 1 ", 0), 0u) << lines[2];
    EXPECT_NE(lines[2].find(" says " + hex("Vesk : Hello from the tour") + " "), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], "slot 2 name " + hex("Vesk") + " level 15");
    EXPECT_EQ(lines[4], "end");

    // Gone from the chat's history, a text holding a line is an ordinary text again; no login, no slots.
    stream.reset();
    chat.reset();
    CGraphicTextInstance text;
    text.SetTextPointer(&font);
    text.SetValue("Vesk : H");
    text.Update();
    text.Render();
    WholeFrame();
    lines = WrittenTexts();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("text text - ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], "end");
    text.Destroy();
    source.reset();
    default_font::Reset();
    font.Release();
}
} // namespace
