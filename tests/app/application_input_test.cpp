/*
 * Feeds mouse, key and window messages to the application and checks what comes out: script window
 * events, camera zoom, picking ray, mouse capture and cursor. InputTest covers an 800 x 600 window
 * with one recording script window; tests post messages or push SDL events, Pump hands them to the
 * application, and Take reads what the scripts saw. Key events need one more step, since
 * UpdateKeyboard turns them into script events once per frame. The clock m_dwNow is moved by hand
 * and decides which presses pair into double clicks.
 */
#include "app/webpage/WebBrowser.h"
#include "graphics/camera/CameraManager.h"
#include "graphics/screen/Screen.h"
#include "platform/sdl/SdlDesktop.h"
#include "tests/app/ApplicationFixture.h"
#include "tests/ui/WindowFixture.h"
#include "ui/graphic/PythonGraphic.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace
{
using testsupport::ApplicationTest;

class InputTest : public ApplicationTest
{
protected:
    void SetUp() override
    {
        ApplicationTest::SetUp();
        ASSERT_TRUE(Create());
        m_hWnd = m_app->GetWindowHandle();
        // Screen and client are the same size here, so client positions reach the windows
        // unscaled; the last test sets a smaller screen to see them converted.
        UI::CWindowManager::Instance().SetScreenSize(800, 600);
        UI::CWindowManager::Instance().SetClientSize(800, 600);
        Run(testsupport::c_szRecorderScript);
        // One window over the whole screen that takes every event it is given.
        Run("a = Rec('a', w=800, h=600)\n"
            "for e in ('OnKeyDown', 'OnKeyUp', 'OnPressEscapeKey', 'OnPressExitKey', 'OnMouseLeftButtonDown',\n"
            "          'OnMouseLeftButtonUp', 'OnMouseLeftButtonDoubleClick', 'OnMouseRightButtonDown',\n"
            "          'OnMouseRightButtonUp'):\n"
            "    a.answers[e] = 1\n");
        m_dwNow += 1000;
    }

    // The argument is pasted into the Python call, so event names come with their own quotes,
    // separated by commas. Reading also empties the record, so a result covers what happened since
    // the previous Take.
    std::string Take(const char* c_szOnly = "") { return EvalText((std::string("take(") + c_szOnly + ")").c_str()); }
    // The frame's mouse move, then a press and a release at the same place.
    void Click(int x, int y, DWORD dwAfter)
    {
        m_dwNow += dwAfter;
        m_app->OnMouseMove(x, y);
        Post(WM_LBUTTONDOWN, 0, x, y);
        Post(WM_LBUTTONUP, 0, x, y);
        Pump();
    }

    void Post(UINT uMsg, WPARAM wParam = 0, int x = 10, int y = 20)
    {
        platform::InjectMessage(m_hWnd, uMsg, wParam, MAKELPARAM(x, y));
    }
    // Handles every waiting message, as the loop does between frames.
    void Pump()
    {
        // A failed ASSERT_TRUE leaves only Pump; the calling test runs on.
        while (m_app->IsMessage())
            ASSERT_TRUE(m_app->MessageProcess());
    }

    HWND m_hWnd = nullptr;
};

TEST_F(InputTest, ASecondPressSoonAtTheSamePlaceIsADoubleClickAndAThirdIsPlain)
{
    Click(10, 20, 0);
    Click(10, 20, 299);
    // The third press comes 100 ms after the second and at the same place, yet stays plain: a
    // double click uses up its pair and the count starts anew. The double click itself follows an
    // ordinary press event and does not replace it.
    Click(10, 20, 100);
    EXPECT_EQ(Take("'OnMouseLeftButtonDown', 'OnMouseLeftButtonDoubleClick', 'OnMouseLeftButtonUp'"),
              "a.OnMouseLeftButtonDown a.OnMouseLeftButtonUp "
              "a.OnMouseLeftButtonDown a.OnMouseLeftButtonDoubleClick a.OnMouseLeftButtonUp "
              "a.OnMouseLeftButtonDown a.OnMouseLeftButtonUp");

    // Too late, or five pixels away: two plain presses each.
    Click(10, 20, 1000);
    Click(10, 20, 300);
    Click(15, 20, 1000);
    Click(10, 20, 100);
    // Four pixels and 100 ms from the last press is within both limits, so this is the one double
    // click expected below.
    Click(10, 24, 100);
    EXPECT_EQ(Take("'OnMouseLeftButtonDoubleClick'"), "a.OnMouseLeftButtonDoubleClick");
}

TEST_F(InputTest, DesktopPressesPairIntoDoubleClicksAsTheApplicationCountsThem)
{
    ASSERT_TRUE(platform::sdl::InstallDesktop(platform::sdl::EDesktop::EventsOnly));
    // Removes the desktop at the end of the test body, also when a failed ASSERT returns early.
    struct SRemove
    {
        ~SRemove() { platform::sdl::RemoveDesktop(); }
    } remove;
    // SDL's own click count plays no part: only the application's interval and distance do.
    auto press = [&](DWORD dwAfter, Uint8 clicks)
    {
        m_dwNow += dwAfter;
        m_app->OnMouseMove(10, 20);
        SDL_Event e{};
        e.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, clicks, 0, 10, 20};
        SDL_PushEvent(&e);
        e.button.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Pump();
    };
    press(0, 1);
    // Both this press and the 300 ms one below carry SDL's count of 2, but just this one may
    // become a double click.
    press(299, 2);
    press(1000, 1);
    press(300, 2);
    EXPECT_EQ(Take("'OnMouseLeftButtonDown', 'OnMouseLeftButtonDoubleClick'"),
              "a.OnMouseLeftButtonDown a.OnMouseLeftButtonDown a.OnMouseLeftButtonDoubleClick "
              "a.OnMouseLeftButtonDown a.OnMouseLeftButtonDown");
}

TEST_F(InputTest, APressInTheFrameOfAMoveActsWhereThePointerWentNotWhereTheFrameSawIt)
{
    // Two buttons side by side over the screen window; the frame last saw the pointer over the left one.
    Run("left = Rec('left', x=0, y=0, w=100, h=100)\n"
        "right = Rec('right', x=200, y=0, w=100, h=100)\n"
        "for r in (left, right):\n"
        "    r.answers.update(a.answers, OnMouseMiddleButtonDown=1, OnMouseMiddleButtonUp=1)\n");
    ASSERT_TRUE(platform::sdl::InstallDesktop(platform::sdl::EDesktop::EventsOnly));
    struct SRemove
    {
        ~SRemove() { platform::sdl::RemoveDesktop(); }
    } remove;
    const struct
    {
        Uint8 button;
        const char* c_szEvents;
        const char* c_szExpected;
    } c_aCases[] = {
        {SDL_BUTTON_LEFT, "'OnMouseLeftButtonDown', 'OnMouseLeftButtonUp'",
         "right.OnMouseLeftButtonDown right.OnMouseLeftButtonUp"},
        {SDL_BUTTON_RIGHT, "'OnMouseRightButtonDown', 'OnMouseRightButtonUp'",
         "right.OnMouseRightButtonDown right.OnMouseRightButtonUp"},
        {SDL_BUTTON_MIDDLE, "'OnMouseMiddleButtonDown', 'OnMouseMiddleButtonUp'",
         "right.OnMouseMiddleButtonDown right.OnMouseMiddleButtonUp"},
    };
    for (const auto& c : c_aCases)
    {
        m_dwNow += 1000;
        // Puts the frame's view of the pointer over left; Take then drops whatever the move
        // recorded, so the comparison sees the press and release alone.
        m_app->OnMouseMove(50, 50);
        Take();
        // Within one frame: the pointer goes over the right button and is pressed and released there.
        SDL_Event e{};
        e.motion = {SDL_MOUSEMOTION, 0, 0, 0, 0, 250, 50, 200, 0};
        SDL_PushEvent(&e);
        e.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, c.button, SDL_PRESSED, 1, 0, 250, 50};
        SDL_PushEvent(&e);
        e.button.type = SDL_MOUSEBUTTONUP;
        e.button.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Pump();
        EXPECT_EQ(Take(c.c_szEvents), c.c_szExpected) << "button " << int(c.button);
    }
}

TEST_F(InputTest, AButtonActsOnTheWorldWhereItIsPressedNotWhereTheLastFrameAimed)
{
    // The picking ray a frame aims with the pointer resting at a point, as the game window draws it.
    const auto FrameRay = [&](int x, int y)
    {
        m_app->OnMouseMove(x, y);
        m_app->RenderGame();
        // The ray is read after the game's state is popped and the interface state set, so it is
        // the one left once interface drawing has taken over.
        CPythonGraphic::Instance().PopState();
        CPythonGraphic::Instance().SetInterfaceRenderState();
        D3DXVECTOR3 v3Origin, v3Direction;
        CScreen::GetPickingRay(&v3Origin, &v3Direction);
        return v3Direction;
    };
    const auto Distance = [](const D3DXVECTOR3& a, const D3DXVECTOR3& b)
    {
        const D3DXVECTOR3 v3Between = a - b;
        return D3DXVec3Length(&v3Between);
    };
    const D3DXVECTOR3 c_v3LowerRight = FrameRay(600, 450), c_v3LowerLeft = FrameRay(200, 450);
    // If the two reference rays were nearly equal, the check on the release could pass with the
    // ray still at the press point.
    ASSERT_GT(Distance(c_v3LowerRight, c_v3LowerLeft), 0.1f);
    const auto ExpectRay = [&](const D3DXVECTOR3& c_rv3Expected, const char* c_szWhen)
    {
        D3DXVECTOR3 v3Origin, v3Direction;
        CScreen::GetPickingRay(&v3Origin, &v3Direction);
        EXPECT_LT(Distance(v3Direction, c_rv3Expected), 1e-4f) << c_szWhen;
    };
    for (const auto& [c_uDown, c_uUp] :
         {std::pair{WM_LBUTTONDOWN, WM_LBUTTONUP}, std::pair{WM_RBUTTONDOWN, WM_RBUTTONUP},
          std::pair{WM_MBUTTONDOWN, WM_MBUTTONUP}})
    {
        SCOPED_TRACE(c_uDown);
        // The last frame aimed at the window's top left; the press comes at the lower right, the release at the
        // lower left, before another frame.
        FrameRay(100, 100);
        m_dwNow += 1000;
        // No frame is drawn from here to the end of the pass, so the ray can change only through
        // the handling of the messages themselves.
        Post(c_uDown, 0, 600, 450);
        Pump();
        ExpectRay(c_v3LowerRight, "pressed");
        Post(c_uUp, 0, 200, 450);
        Pump();
        ExpectRay(c_v3LowerLeft, "released");
    }
}

TEST_F(InputTest, AKeyTappedBetweenTwoFramesIsHeldAtTheNextFrameAndReleasedAtTheOneAfter)
{
    Run("wndMgr.SetFocus(a.hWnd)");
    ASSERT_TRUE(platform::sdl::InstallDesktop(platform::sdl::EDesktop::EventsOnly));
    struct SRemove
    {
        ~SRemove() { platform::sdl::RemoveDesktop(); }
    } remove;
    m_app->UpdateKeyboard();
    Take();
    SDL_Event e{};
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
    e.key.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    // Both events are handled before the keyboard is polled, so the release has already arrived at
    // the first poll; it must be held back for one frame or the tap would go unseen.
    Pump();
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnPressEscapeKey a.OnKeyDown(1,)");
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnKeyUp(1,)");

    // Tapped again before the frame that sees the first release: released at that frame, pressed at the next.
    const auto Tap = [&]
    {
        e.key.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        SDL_PushEvent(&e);
        e.key.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
        Pump();
    };
    // Frame by frame: the first tap's press, its release, the second tap's press, its release.
    // Four changes take four polls, since a poll passes on one change of the key at a time.
    Tap();
    m_app->UpdateKeyboard();
    Take();
    Tap();
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnKeyUp(1,)");
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnPressEscapeKey a.OnKeyDown(1,)");
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnKeyUp(1,)");

    // A held key's repeats are no new presses.
    e.key.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    SDL_PushEvent(&e);
    Pump();
    m_app->UpdateKeyboard();
    Take();
    e.key.repeat = 1;
    SDL_PushEvent(&e);
    Pump();
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "");
    e.key.repeat = 0;
    e.key.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    SDL_PushEvent(&e);
    Pump();
}

TEST_F(InputTest, KeysAndTheCloseBoxReachTheScriptWindows)
{
    Run("wndMgr.SetFocus(a.hWnd)");
    Take();
    // Sets the polled state directly, without SDL or messages, so the press and the release need
    // an UpdateKeyboard each to be noticed.
    platform::SetKeyState(DIK_ESCAPE, true);
    m_app->UpdateKeyboard();
    platform::SetKeyState(DIK_ESCAPE, false);
    m_app->UpdateKeyboard();
    EXPECT_EQ(Take("'OnPressEscapeKey', 'OnKeyDown', 'OnKeyUp'"), "a.OnPressEscapeKey a.OnKeyDown(1,) a.OnKeyUp(1,)");

    Post(WM_CLOSE, 0);
    Pump();
    EXPECT_EQ(Take("'OnPressExitKey'"), "a.OnPressExitKey");
    // The close box is just a request to the scripts: the window survives and no quit message
    // waits in the queue.
    EXPECT_TRUE(IsWindow(m_hWnd));
    EXPECT_FALSE(m_app->IsMessage());
}

// The page scrolls itself: the wheel zooms the camera only while none is shown.
TEST_F(InputTest, TheWheelReachesTheGameOnlyWhileNoWebPageShows)
{
    CCamera* pCamera = CCameraManager::Instance().GetCurrentCamera();
    ASSERT_NE(pCamera, nullptr);
    // Keeps the terrain from altering the distance, so the wheel is the one thing measured.
    pCamera->SetTerrainCollision(false);
    pCamera->Process(); // the distance settles in its range first (the nearest)
    // Returns how far one wheel notch moves the camera; Process runs before the second reading to
    // let the turn take effect. The notch goes outwards because the camera starts at its nearest
    // distance and could not come closer.
    auto wheel = [&]
    {
        const float fBefore = pCamera->GetDistance();
        Post(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA)); // towards the user: away
        Pump();
        pCamera->Process();
        return pCamera->GetDistance() - fBefore;
    };
    ASSERT_TRUE(WebBrowser_Startup(nullptr));
    ASSERT_TRUE(WebBrowser_Show(m_hWnd, "http://127.0.0.1/", {0, 0, 100, 100}));
    EXPECT_EQ(wheel(), 0.0f);
    WebBrowser_Hide();
    EXPECT_GT(wheel(), 0.0f);
    WebBrowser_Cleanup();
}

TEST_F(InputTest, TheCaptureStaysWhileAnyButtonIsHeld)
{
    m_app->OnMouseMove(10, 20);
    Post(WM_LBUTTONDOWN);
    Post(WM_RBUTTONDOWN);
    // The left button goes up while the right is still down, so the capture has to outlast this
    // release; it ends with the last button, not with the first.
    Post(WM_LBUTTONUP);
    Pump();
    EXPECT_EQ(GetCapture(), m_hWnd);
    Post(WM_RBUTTONUP);
    Pump();
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Take("'OnMouseLeftButtonUp', 'OnMouseRightButtonUp'"), "a.OnMouseLeftButtonUp a.OnMouseRightButtonUp");

    // A release whose press happened outside the window reaches no script.
    ReleaseCapture();
    Post(WM_LBUTTONUP);
    Pump();
    EXPECT_EQ(Take("'OnMouseLeftButtonUp'"), "");
}

TEST_F(InputTest, TheCursorMessageSetsTheHardwareCursorOnlyWhileShown)
{
    ASSERT_TRUE(m_app->SetCursorNum(CPythonApplication::CURSOR_SHAPE_ATTACK));
    HCURSOR hAttack = GetCursor();
    // Cleared so that the cursor found below can only come from the message.
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageA(m_hWnd, WM_SETCURSOR, 0, 0), 0);
    EXPECT_EQ(GetCursor(), hAttack);

    m_app->SetCursorVisible(FALSE);
    SendMessageA(m_hWnd, WM_SETCURSOR, 0, 0);
    EXPECT_EQ(GetCursor(), nullptr);
}

TEST_F(InputTest, MessagesTheApplicationKeepsFromTheSystem)
{
    EXPECT_EQ(SendMessageA(m_hWnd, WM_IME_STARTCOMPOSITION, 0, 0), 1);
    EXPECT_EQ(SendMessageA(m_hWnd, WM_SYSKEYUP, VK_MENU, 0), 0);
}

TEST_F(InputTest, TheFrameSendsThePolledCursorInInterfaceCoordinates)
{
    // A 400 x 300 interface on the 800 x 600 client: positions are halved.
    UI::CWindowManager::Instance().SetScreenSize(400, 300);
    // The cursor is polled in screen coordinates, so the client point is converted first. The
    // application turns it back and scales it: 100 * 400 / 800 = 50 and 60 * 300 / 600 = 30.
    POINT pt{100, 60};
    ClientToScreen(m_hWnd, &pt);
    platform::InjectCursorPos(pt.x, pt.y);
    InstallHandler();
    // Replaces the handler's update with one that records positions in the list that otherwise
    // holds cursor numbers.
    Run("h.Update = lambda x, y: h.cursors.append((x, y))");
    m_app->Process();
    EXPECT_EQ(EvalText("repr(h.cursors)"), "[(50, 30)]");
}
} // namespace
