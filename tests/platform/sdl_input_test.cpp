// The desktop's events as window messages, without a display: SDL events made here go through the translator, and
// through SDL's own queue and the message pump with the events-only desktop.
#include "platform/cursor/Cursor.h"
#include "platform/ime/Imm.h"
#include "platform/input/DirectInput.h"
#include "platform/sdl/SdlCursorPictures.h"
#include "platform/sdl/SdlDesktop.h"
#include "platform/sdl/SdlEventTranslator.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/WindowManagerCheck.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowSystem.h"
#include "tests/support/VirtualDisplay.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
using platform::sdl::SMessage;

std::vector<MSG> g_received;

LRESULT CALLBACK_Record(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    g_received.push_back(MSG{hWnd, uMsg, wParam, lParam, 0, {}});
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

class SdlInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        platform::ResetWindows();
        platform::imm::Reset();
        g_received.clear();
        static bool registered = false;
        if (!registered)
        {
            WNDCLASSA wc{};
            wc.lpfnWndProc = CALLBACK_Record;
            wc.lpszClassName = "sdl input test";
            registered = RegisterClassA(&wc) != 0;
        }
        m_hWnd = CreateWindowExA(0, "sdl input test", "t", WS_OVERLAPPEDWINDOW, 100, 50, 656, 519, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        ShowWindow(m_hWnd, SW_SHOW);
        g_received.clear();
    }
    void TearDown() override
    {
        platform::sdl::RemoveDesktop();
        platform::ResetWindows();
        platform::imm::Reset();
    }

    std::vector<SMessage> Translate(const SDL_Event& event)
    {
        std::vector<SMessage> out;
        m_translator.Translate(event, out);
        return out;
    }
    SMessage M(UINT message, WPARAM wParam, LPARAM lParam) const { return {m_hWnd, message, wParam, lParam}; }

    HWND m_hWnd = nullptr;
    platform::sdl::CEventTranslator m_translator{[this](Uint32 id) { return id == 7 ? m_hWnd : nullptr; }};
};

SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint8 clicks = 1)
{
    SDL_Event e{};
    e.button = {type, 0, 7, 0, button, Uint8(type == SDL_MOUSEBUTTONDOWN), clicks, 0, x, y};
    return e;
}

SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.key.type = type;
    e.key.windowID = 7;
    e.key.state = Uint8(type == SDL_KEYDOWN);
    e.key.repeat = repeat;
    e.key.keysym = {scancode, sym, mod, 0};
    return e;
}

SDL_Event Wheel(int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL, int x = 0)
{
    SDL_Event e{};
    e.wheel.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = 7;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = direction;
    return e;
}

SDL_Event WindowEvent(Uint8 event, int data1 = 0, int data2 = 0)
{
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = 7;
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    return e;
}

SDL_Event Text(Uint32 type, const char* utf8, int start = 0, int length = 0)
{
    SDL_Event e{};
    if (type == SDL_TEXTINPUT)
    {
        e.text.type = type;
        e.text.windowID = 7;
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    }
    else
    {
        e.edit.type = type;
        e.edit.windowID = 7;
        SDL_strlcpy(e.edit.text, utf8, sizeof(e.edit.text));
        e.edit.start = start;
        e.edit.length = length;
    }
    return e;
}

std::u16string ImeString(DWORD part)
{
    char16_t buffer[64] = {};
    const LONG bytes = ImmGetCompositionStringW(platform::imm::GetDefaultContext(), part, buffer, sizeof(buffer));
    return bytes > 0 ? std::u16string(buffer, size_t(bytes) / 2) : std::u16string();
}

constexpr LPARAM Up = KF_REPEAT_BIT | KF_UP_BIT;

TEST_F(SdlInputTest, EachEventKindGivesItsMessageAndParameters)
{
    // The window's client area starts at (108, 81) on the screen: its frame is 8 wide and the caption 23 high.
    struct SCase
    {
        const char* name;
        SDL_Event event;
        std::vector<SMessage> expected;
    };
    const SCase cases[] = {
        {"move",
         []
         {
             SDL_Event e{};
             e.motion = {SDL_MOUSEMOTION, 0, 7, 0, 0, 30, 40, 0, 0};
             return e;
         }(),
         {M(WM_SETCURSOR, WPARAM(m_hWnd), MAKELPARAM(1, WM_MOUSEMOVE)), M(WM_MOUSEMOVE, 0, MAKELPARAM(30, 40))}},
        {"left press, a double click to SDL",
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 30, 40, 2),
         {M(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40))}},
        {"left release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 31, 40), {M(WM_LBUTTONUP, 0, MAKELPARAM(31, 40))}},
        {"right press",
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2),
         {M(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2))}},
        {"right release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2), {M(WM_RBUTTONUP, 0, MAKELPARAM(1, 2))}},
        {"middle press",
         Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, -3, 2),
         {M(WM_MBUTTONDOWN, MK_MBUTTON, MAKELPARAM(WORD(-3), 2))}},
        {"middle release", Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 2), {M(WM_MBUTTONUP, 0, MAKELPARAM(3, 2))}},
        {"side button", Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 3, 2), {}},
        // The wheel's position is the last known one (3, 2) on the screen.
        {"wheel away", Wheel(1), {M(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(111, 83))}},
        {"wheel back two notches", Wheel(-2), {M(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-240)), MAKELPARAM(111, 83))}},
        {"wheel flipped",
         Wheel(1, SDL_MOUSEWHEEL_FLIPPED),
         {M(WM_MOUSEWHEEL, MAKEWPARAM(0, WORD(-120)), MAKELPARAM(111, 83))}},
        {"wheel sideways", Wheel(0, SDL_MOUSEWHEEL_NORMAL, 1), {}},
        {"escape", Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), {M(WM_KEYDOWN, VK_ESCAPE, 0x00010001)}},
        {"escape held",
         Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 1),
         {M(WM_KEYDOWN, VK_ESCAPE, 0x00010001 | KF_REPEAT_BIT)}},
        {"escape released",
         Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE),
         {M(WM_KEYUP, VK_ESCAPE, 0x00010001 | Up)}},
        {"arrow, an extended key",
         Key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT, SDLK_RIGHT),
         {M(WM_KEYDOWN, VK_RIGHT, 0x004D0001 | KF_EXTENDED_BIT)}},
        {"keypad enter",
         Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER),
         {M(WM_KEYDOWN, VK_RETURN, 0x001C0001 | KF_EXTENDED_BIT)}},
        {"letter of another layout", Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'q'), {M(WM_KEYDOWN, 'Q', 0x001E0001)}},
        {"alt alone",
         Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT),
         {M(WM_SYSKEYDOWN, VK_MENU, 0x00380001 | KF_ALTDOWN_BIT)}},
        {"alt released", Key(SDL_KEYUP, SDL_SCANCODE_LALT, SDLK_LALT), {M(WM_SYSKEYUP, VK_MENU, 0x00380001 | Up)}},
        {"alt and F4",
         Key(SDL_KEYDOWN, SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT),
         {M(WM_SYSKEYDOWN, VK_F1 + 3, 0x003E0001 | KF_ALTDOWN_BIT)}},
        {"F10", Key(SDL_KEYDOWN, SDL_SCANCODE_F10, SDLK_F10), {M(WM_SYSKEYDOWN, VK_F1 + 9, 0x00440001)}},
        {"Hangul key", Key(SDL_KEYDOWN, SDL_SCANCODE_LANG1, 0), {M(WM_KEYDOWN, VK_HANGUL, 0x00000001)}},
        {"unmapped key", Key(SDL_KEYDOWN, SDL_SCANCODE_INTERNATIONAL1, 0), {}},
        {"typed text", Text(SDL_TEXTINPUT, "a?b"), {M(WM_CHAR, 'a', 1), M(WM_CHAR, '?', 1), M(WM_CHAR, 'b', 1)}},
        {"window moved", WindowEvent(SDL_WINDOWEVENT_MOVED, 200, 100), {M(WM_MOVE, 0, MAKELPARAM(200, 100))}},
        {"size reported by the desktop", WindowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 1, 1), {}},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), {M(WM_SIZE, SIZE_MINIMIZED, 0)}},
        {"focus", WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), {M(WM_ACTIVATEAPP, TRUE, 0)}},
        {"focus lost", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), {M(WM_ACTIVATEAPP, FALSE, 0)}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Translate(c.event), c.expected) << c.name;

    POINT pt{};
    GetCursorPos(&pt);
    EXPECT_EQ(pt.x, 111);
    EXPECT_EQ(pt.y, 83);
}

TEST_F(SdlInputTest, ButtonsHeldShowInTheMouseKeys)
{
    Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 5));
    EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5)),
              std::vector{M(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, MAKELPARAM(5, 5))});
    EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 5)),
              std::vector{M(WM_LBUTTONUP, MK_RBUTTON, MAKELPARAM(5, 5))});
}

TEST_F(SdlInputTest, TextOutsideTheSingleBytesOfTheCodePageArrivesAsTheInputMethodsResult)
{
    // Korean layout, code page 949: Hangul is two bytes there.
    EXPECT_EQ(Translate(Text(SDL_TEXTINPUT, "\xED\x95\x9C")),
              std::vector{M(WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_COMPSTR)});
    EXPECT_EQ(ImeString(GCS_RESULTSTR), u"\uD55C");

    // A Western layout, code page 1252: e acute is one byte of it.
    platform::imm::SetKeyboardLayout(0x04090409);
    EXPECT_EQ(Translate(Text(SDL_TEXTINPUT, "\xC3\xA9")), std::vector{M(WM_CHAR, 0xE9, 1)});
    // A character the page lacks is not replaced by a question mark.
    EXPECT_EQ(Translate(Text(SDL_TEXTINPUT, "\xED\x95\x9C")),
              std::vector{M(WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_COMPSTR)});
}

TEST_F(SdlInputTest, CompositionStartsChangesAndEndsWithItsResult)
{
    EXPECT_EQ(Translate(Text(SDL_TEXTEDITING, "\xE3\x85\x8E", 1, 0)),
              (std::vector{M(WM_IME_STARTCOMPOSITION, 0, 0),
                           M(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS)}));
    EXPECT_EQ(platform::imm::GetComposition(), u"\u314E");
    EXPECT_EQ(ImmGetCompositionStringW(platform::imm::GetDefaultContext(), GCS_CURSORPOS, nullptr, 0), 1);

    // The selected clause is the one being converted.
    EXPECT_EQ(Translate(Text(SDL_TEXTEDITING, "ab", 1, 1)),
              std::vector{M(WM_IME_COMPOSITION, 0, GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS)});
    BYTE attributes[2] = {};
    ImmGetCompositionStringW(platform::imm::GetDefaultContext(), GCS_COMPATTR, attributes, 2);
    EXPECT_EQ(attributes[0], ATTR_INPUT);
    EXPECT_EQ(attributes[1], ATTR_TARGET_CONVERTED);

    // Committing: even a plain letter is the composition's result, and the composition ends.
    EXPECT_EQ(Translate(Text(SDL_TEXTINPUT, "a")),
              (std::vector{M(WM_IME_COMPOSITION, 0, GCS_RESULTSTR | GCS_COMPSTR), M(WM_IME_ENDCOMPOSITION, 0, 0)}));
    EXPECT_EQ(ImeString(GCS_RESULTSTR), u"a");
    EXPECT_EQ(platform::imm::GetComposition(), u"");
    EXPECT_TRUE(Translate(Text(SDL_TEXTEDITING, "")).empty());

    // Given up: the empty composition, then the end.
    Translate(Text(SDL_TEXTEDITING, "x"));
    EXPECT_EQ(Translate(Text(SDL_TEXTEDITING, "")),
              (std::vector{M(WM_IME_COMPOSITION, 0, GCS_COMPSTR), M(WM_IME_ENDCOMPOSITION, 0, 0)}));
}

TEST_F(SdlInputTest, ClosingGivesOneCloseAndAQuitRequestAlsoCloses)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Translate(WindowEvent(SDL_WINDOWEVENT_CLOSE)), std::vector{M(WM_CLOSE, 0, 0)});
    EXPECT_TRUE(Translate(quit).empty());
    EXPECT_EQ(Translate(quit), std::vector{M(WM_CLOSE, 0, 0)});
}

// Every key code the stand-in names is mapped, except those a US or Korean keyboard cannot make.
TEST(SdlKeyMap, CoversEveryKeyCodeOfTheStandInOnceAndRoundTrips)
{
    const BYTE all[] = {
        DIK_ESCAPE,    DIK_1,          DIK_2,           DIK_3,         DIK_4,           DIK_5,          DIK_6,
        DIK_7,         DIK_8,          DIK_9,           DIK_0,         DIK_MINUS,       DIK_EQUALS,     DIK_BACK,
        DIK_TAB,       DIK_Q,          DIK_W,           DIK_E,         DIK_R,           DIK_T,          DIK_Y,
        DIK_U,         DIK_I,          DIK_O,           DIK_P,         DIK_LBRACKET,    DIK_RBRACKET,   DIK_RETURN,
        DIK_LCONTROL,  DIK_A,          DIK_S,           DIK_D,         DIK_F,           DIK_G,          DIK_H,
        DIK_J,         DIK_K,          DIK_L,           DIK_SEMICOLON, DIK_APOSTROPHE,  DIK_GRAVE,      DIK_LSHIFT,
        DIK_BACKSLASH, DIK_Z,          DIK_X,           DIK_C,         DIK_V,           DIK_B,          DIK_N,
        DIK_M,         DIK_COMMA,      DIK_PERIOD,      DIK_SLASH,     DIK_RSHIFT,      DIK_MULTIPLY,   DIK_LMENU,
        DIK_SPACE,     DIK_CAPITAL,    DIK_F1,          DIK_F2,        DIK_F3,          DIK_F4,         DIK_F5,
        DIK_F6,        DIK_F7,         DIK_F8,          DIK_F9,        DIK_F10,         DIK_NUMLOCK,    DIK_SCROLL,
        DIK_NUMPAD7,   DIK_NUMPAD8,    DIK_NUMPAD9,     DIK_SUBTRACT,  DIK_NUMPAD4,     DIK_NUMPAD5,    DIK_NUMPAD6,
        DIK_ADD,       DIK_NUMPAD1,    DIK_NUMPAD2,     DIK_NUMPAD3,   DIK_NUMPAD0,     DIK_DECIMAL,    DIK_F11,
        DIK_F12,       DIK_NEXTTRACK,  DIK_NUMPADENTER, DIK_RCONTROL,  DIK_MUTE,        DIK_CALCULATOR, DIK_PLAYPAUSE,
        DIK_MEDIASTOP, DIK_VOLUMEDOWN, DIK_VOLUMEUP,    DIK_WEBHOME,   DIK_NUMPADCOMMA, DIK_DIVIDE,     DIK_SYSRQ,
        DIK_RMENU,     DIK_PAUSE,      DIK_HOME,        DIK_UP,        DIK_PRIOR,       DIK_LEFT,       DIK_RIGHT,
        DIK_END,       DIK_DOWN,       DIK_NEXT,        DIK_INSERT,    DIK_DELETE,      DIK_LWIN,       DIK_RWIN,
        DIK_APPS,
    };
    // Only Japanese and Brazilian keyboards have a keypad comma.
    const std::set<BYTE> unmapped = {DIK_NUMPADCOMMA};
    for (BYTE dik : all)
    {
        const SDL_Scancode scancode = platform::sdl::ScancodeOfDik(dik);
        if (unmapped.count(dik))
        {
            EXPECT_EQ(scancode, SDL_SCANCODE_UNKNOWN) << int(dik);
            continue;
        }
        ASSERT_NE(scancode, SDL_SCANCODE_UNKNOWN) << "key code " << int(dik) << " has no scan code";
        const platform::sdl::SKeyMapping* pKey = platform::sdl::FindKey(scancode);
        ASSERT_NE(pKey, nullptr);
        EXPECT_EQ(pKey->dik, dik);
        EXPECT_NE(pKey->vk, 0) << int(dik);
    }
    // No two rows share a scan code or a key code; the Korean keyboard's own keys are there.
    std::set<SDL_Scancode> scancodes;
    std::set<BYTE> diks;
    for (const auto& key : platform::sdl::KeyMappings())
    {
        EXPECT_TRUE(scancodes.insert(key.scancode).second) << SDL_GetScancodeName(key.scancode);
        EXPECT_TRUE(key.dik == 0 || diks.insert(key.dik).second) << int(key.dik);
    }
    EXPECT_EQ(platform::sdl::FindKey(SDL_SCANCODE_LANG2)->vk, VK_HANJA);
}

TEST(SdlCursorPictures, EveryCursorPointsWithAPaintedPixelAndTheUsesDiffer)
{
    std::set<std::vector<uint32_t>> pictures;
    for (WORD resource : {102, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115})
    {
        const auto picture = platform::sdl::DrawCursorPicture(resource);
        const int n = platform::sdl::c_iCursorPictureSize;
        ASSERT_TRUE(picture.hotX >= 0 && picture.hotX < n && picture.hotY >= 0 && picture.hotY < n);
        // The ring of camera rotation points with its middle; the others with a painted pixel.
        if (resource != 112)
            EXPECT_NE(picture.argb[size_t(picture.hotY * n + picture.hotX)] >> 24, 0u) << resource;
        pictures.insert(std::vector<uint32_t>(picture.argb.begin(), picture.argb.end()));
    }
    EXPECT_EQ(pictures.size(), 13u);
}

// Through SDL's queue and the pump, as the program's loop takes them.
class SdlPumpTest : public SdlInputTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::sdl::InstallDesktop(platform::sdl::EDesktop::EventsOnly));
        SdlInputTest::SetUp();
    }
    void Push(SDL_Event event)
    {
        if (event.type == SDL_WINDOWEVENT)
            event.window.windowID = 0;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    // What the window procedure got, as "message:wParam" words.
    std::string Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        std::string seen;
        for (const MSG& m : g_received)
            seen += (seen.empty() ? "" : " ") + std::to_string(m.message) + ":" + std::to_string(m.wParam);
        g_received.clear();
        return seen;
    }
};

TEST_F(SdlPumpTest, KeysTextAndClicksReachTheWindowProcedureInOrder)
{
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_H, SDLK_h));
    Push(Text(SDL_TEXTINPUT, "h"));
    Push(Key(SDL_KEYUP, SDL_SCANCODE_H, SDLK_h));
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN));
    Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 4, 4));
    // The letter's character comes from the text alone; Return's from the key.
    EXPECT_EQ(Pump(), "256:72 258:104 257:72 256:13 258:13 513:1");
}

TEST_F(SdlPumpTest, FocusActivatesTheWindowAtOnceAndCloseArrivesAsAMessage)
{
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(Pump(), "28:0 6:0 8:0");
    EXPECT_EQ(GetActiveWindow(), nullptr);
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(Pump(), "28:1 6:1 7:0");
    EXPECT_EQ(GetActiveWindow(), m_hWnd);
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(Pump(), "16:0 2:0 130:0"); // the default procedure destroys the window
    EXPECT_FALSE(IsWindow(m_hWnd));
}

TEST_F(SdlPumpTest, TheFocusRestoresAWindowMinimisedWhereNothingElseWould)
{
    // Minimised by the program (deactivated in full screen) on a desktop whose minimise did nothing.
    ShowWindow(m_hWnd, SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(m_hWnd));
    Pump();
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_EQ(Pump(), "28:1 5:0"); // activated and shown at its size
    EXPECT_FALSE(IsIconic(m_hWnd));
    EXPECT_EQ(GetActiveWindow(), m_hWnd);
}
} // namespace

namespace
{
// On a display of its own (Xvfb), in a process of its own: SDL's video stays up after the display is gone.
class SdlDesktopOwnProcess : public testing::Test
{
protected:
    void SetUp() override
    {
        if (m_display.Name().empty())
            GTEST_SKIP() << "no Xvfb";
        setenv("DISPLAY", m_display.Name().c_str(), 1);
        ASSERT_TRUE(platform::sdl::InstallDesktop());
    }
    void TearDown() override
    {
        platform::sdl::RemoveDesktop();
        platform::ResetWindows();
        unsetenv("DISPLAY");
    }

    // A top-level window of a class of its own, of the given client size.
    static HWND MakeWindow(const char* c_szClass, int iWidth, int iHeight)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = c_szClass;
        RegisterClassA(&wc);
        return CreateWindowExA(0, c_szClass, "desk", WS_POPUP, 0, 0, iWidth, iHeight, nullptr, nullptr, nullptr,
                               nullptr);
    }

    // Every message waiting, to its window.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
    }

    // Pumps until the condition holds; false when it does not within a long limit.
    static bool PumpUntil(const std::function<bool()>& c_rfnDone)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (Pump(); !c_rfnDone(); Pump())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            SDL_Delay(1);
        }
        return true;
    }

    // A window shown on the display, with its SDL and X windows, and a connection of the test's own to the display.
    struct SShownWindow
    {
        HWND hWnd = nullptr;
        std::shared_ptr<SDL_Window> window;
        ::Window xWindow = None;
        Display* pDisplay = nullptr;
    };
    void Show(const char* c_szClass, int iWidth, int iHeight, SShownWindow& rShown)
    {
        rShown.hWnd = MakeWindow(c_szClass, iWidth, iHeight);
        ASSERT_NE(rShown.hWnd, nullptr);
        ShowWindow(rShown.hWnd, SW_SHOW);
        rShown.window = platform::sdl::GetSdlWindow(rShown.hWnd);
        ASSERT_NE(rShown.window, nullptr);
        rShown.xWindow = XWindowOf(rShown.window.get());
        ASSERT_NE(rShown.xWindow, None);
        rShown.pDisplay = XOpenDisplay(m_display.Name().c_str());
        ASSERT_NE(rShown.pDisplay, nullptr);
    }

    // Where the cursor is in a window's client area, as the program reads it.
    static POINT ClientCursor(HWND hWnd)
    {
        POINT pt{};
        GetCursorPos(&pt);
        ScreenToClient(hWnd, &pt);
        return pt;
    }

    static ::Window XWindowOf(SDL_Window* pWindow)
    {
        SDL_SysWMinfo info{};
        SDL_VERSION(&info.version);
        return pWindow && SDL_GetWindowWMInfo(pWindow, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window
                                                                                                 : None;
    }

    testsupport::CVirtualDisplay m_display;
};

// A window the frame is scaled onto, larger or smaller than the client, or stretched one way only (full screen on a
// display of another size, or a size a window manager gave): the pointer put back on any client pixel, as a camera
// drag puts it back at its start after a hand moved it away, reads as that pixel when the desktop reports the move.
TEST_F(SdlDesktopOwnProcess, ThePointerPutOnAnyClientPixelReadsAsThatPixelAtEveryScale)
{
    constexpr int c_iWidth = 800, c_iHeight = 600;
    SShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(Show("warp test", c_iWidth, c_iHeight, shown));

    const auto Cursor = [&]
    {
        const POINT pt = ClientCursor(shown.hWnd);
        return std::pair{int(pt.x), int(pt.y)};
    };
    for (const std::pair<int, int>& c_rSize : {std::pair{1024, 768}, {1000, 700}, {512, 384}, {800, 450}})
    {
        const int w = c_rSize.first, h = c_rSize.second;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        SDL_SetWindowSize(shown.window.get(), w, h);
        Pump();
        int misread = 0;
        std::string first;
        const auto PutBack = [&](int x, int y)
        {
            // A hand moves the pointer half the window away; the client reads the move.
            const auto before = Cursor();
            XWarpPointer(shown.pDisplay, None, shown.xWindow, 0, 0, 0, 0, (x * w / c_iWidth + w / 2) % w,
                         (y * h / c_iHeight + h / 2) % h);
            XSync(shown.pDisplay, False);
            if (!PumpUntil([&] { return Cursor() != before; }))
            {
                ADD_FAILURE() << "the hand's move never came, at " << x << " " << y;
                return false;
            }
            POINT pt{x, y};
            ClientToScreen(shown.hWnd, &pt);
            SetCursorPos(int(pt.x), int(pt.y));
            Pump();
            if (Cursor() != std::pair{x, y} && misread++ == 0)
                first = std::to_string(x) + " " + std::to_string(y) + " read as " + std::to_string(Cursor().first) +
                        " " + std::to_string(Cursor().second);
            return true;
        };
        for (int x = 0; x < c_iWidth; ++x)
            ASSERT_TRUE(PutBack(x, c_iHeight / 2));
        for (int y = 0; y < c_iHeight; ++y)
            ASSERT_TRUE(PutBack(c_iWidth / 2, y));
        EXPECT_EQ(misread, 0) << "first: " << first;
    }
    XCloseDisplay(shown.pDisplay);
    DestroyWindow(shown.hWnd);
}

// A camera drag with a mouse on a window the frame is scaled onto: the button held, each move of the pointer by one
// window pixel (relative, from wherever the drag last put it) read, and the pointer put back on the drag's start when
// it reads elsewhere. The client pixels turned by add up to the window distance in client pixels, as many one way as
// the other, and the same moves back add up to nothing, at every scale and along both axes.
TEST_F(SdlDesktopOwnProcess, AMouseDragByWindowPixelsReadsAsFarEachWayAtEveryScale)
{
    constexpr int c_iWidth = 800, c_iHeight = 600, c_iMoves = 40;
    SShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(Show("drag test", c_iWidth, c_iHeight, shown));

    // The client has read the pointer where the display has it.
    const auto Read = [&]
    {
        ::Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(shown.pDisplay, shown.xWindow, &root, &child, &rootX, &rootY, &x, &y, &mask);
        return PumpUntil(
            [&]
            {
                int sdlX = 0, sdlY = 0;
                SDL_GetMouseState(&sdlX, &sdlY);
                return sdlX == x && sdlY == y;
            });
    };
    const auto PutAt = [&](POINT pt)
    {
        ClientToScreen(shown.hWnd, &pt);
        SetCursorPos(int(pt.x), int(pt.y));
        return Read();
    };
    const auto Button = [&](Uint32 type)
    {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(shown.window.get());
        event.button.button = SDL_BUTTON_RIGHT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_GetMouseState(&event.button.x, &event.button.y);
        SDL_PushEvent(&event);
        Pump();
    };
    for (const std::pair<int, int>& c_rSize : {std::pair{1280, 1024}, {1024, 768}, {1000, 700}, {512, 384}})
    {
        const int w = c_rSize.first, h = c_rSize.second;
        SDL_SetWindowSize(shown.window.get(), w, h);
        Pump();
        for (const std::pair<int, int>& c_rStep : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            const int dx = c_rStep.first, dy = c_rStep.second;
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + ", moves by " + std::to_string(dx) + " x " +
                         std::to_string(dy));
            const POINT start{401, 301};
            ASSERT_TRUE(PutAt(start));
            Button(SDL_MOUSEBUTTONDOWN);
            // The client pixels the drag has turned by along the move's axis.
            int turned = 0;
            const auto Move = [&](int mx, int my)
            {
                XWarpPointer(shown.pDisplay, None, None, 0, 0, 0, 0, mx, my);
                XSync(shown.pDisplay, False);
                if (!Read())
                    return false;
                const POINT pt = ClientCursor(shown.hWnd);
                if (pt.x == start.x && pt.y == start.y)
                    return true;
                turned += dx ? int(pt.x - start.x) : int(pt.y - start.y);
                return PutAt(start);
            };
            for (int i = 0; i < c_iMoves; ++i)
                ASSERT_TRUE(Move(dx, dy));
            const double c_fPixels = c_iMoves * (dx ? double(c_iWidth) / w : double(c_iHeight) / h);
            EXPECT_GE(std::abs(turned), int(std::floor(c_fPixels))) << "for " << c_fPixels << " client pixels";
            EXPECT_LE(std::abs(turned), int(std::ceil(c_fPixels))) << "for " << c_fPixels << " client pixels";
            for (int i = 0; i < c_iMoves; ++i)
                ASSERT_TRUE(Move(-dx, -dy));
            EXPECT_EQ(turned, 0) << "the moves back did not undo the drag";
            Button(SDL_MOUSEBUTTONUP);
        }
    }
    XCloseDisplay(shown.pDisplay);
    DestroyWindow(shown.hWnd);
}

// A file dropped on the window as a file manager drops it (the display's drag-and-drop protocol: enter, position,
// drop, the path handed over as the selection, finished), even by one that does not ask whether the window takes
// drops: the game takes none, and nothing of the drop stays behind. SDL's queue keeps the entries it made for events,
// so the count is taken after a first drop.
TEST_F(SdlDesktopOwnProcess, AFileDroppedOnTheWindowLeavesNothingBehind)
{
    const HWND hWnd = MakeWindow("drop test", 200, 150);
    ASSERT_NE(hWnd, nullptr);
    ShowWindow(hWnd, SW_SHOW);
    const auto window = platform::sdl::GetSdlWindow(hWnd);
    const ::Window target = XWindowOf(window.get());
    ASSERT_NE(target, None);
    Pump();

    Display* pDisplay = XOpenDisplay(m_display.Name().c_str());
    ASSERT_NE(pDisplay, nullptr);
    const auto A = [&](const char* c_szName) { return XInternAtom(pDisplay, c_szName, False); };
    const Atom uriList = A("text/uri-list"), selection = A("XdndSelection"), finished = A("XdndFinished");
    const ::Window source = XCreateSimpleWindow(pDisplay, DefaultRootWindow(pDisplay), 0, 0, 1, 1, 0, 0, 0);
    const std::string c_strPath = "file:///tmp/dropped%20file.txt\r\n";
    const auto Send = [&](Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(source);
        event.xclient.data.l[1] = l1;
        event.xclient.data.l[2] = l2;
        event.xclient.data.l[3] = l3;
        event.xclient.data.l[4] = l4;
        XSendEvent(pDisplay, target, False, NoEventMask, &event);
        XFlush(pDisplay);
    };
    // The drop's steps, answering the window's request for the path; true once the window said it is done.
    const auto Drop = [&]
    {
        XSetSelectionOwner(pDisplay, selection, source, CurrentTime);
        Send(A("XdndEnter"), 5L << 24, long(uriList), None, None);
        Send(A("XdndPosition"), 0, (20L << 16) | 20L, CurrentTime, long(A("XdndActionCopy")));
        Send(A("XdndDrop"), 0, CurrentTime, 0, 0);
        bool isFinished = false;
        return PumpUntil(
            [&]
            {
                while (!isFinished && XPending(pDisplay))
                {
                    XEvent event;
                    XNextEvent(pDisplay, &event);
                    if (event.type == ClientMessage && event.xclient.message_type == finished)
                        isFinished = true;
                    if (event.type != SelectionRequest)
                        continue;
                    const XSelectionRequestEvent& c_rAsked = event.xselectionrequest;
                    XChangeProperty(pDisplay, c_rAsked.requestor, c_rAsked.property, c_rAsked.target, 8,
                                    PropModeReplace, reinterpret_cast<const unsigned char*>(c_strPath.data()),
                                    int(c_strPath.size()));
                    XEvent answer{};
                    answer.xselection = {SelectionNotify,
                                         0,
                                         True,
                                         pDisplay,
                                         c_rAsked.requestor,
                                         c_rAsked.selection,
                                         c_rAsked.target,
                                         c_rAsked.property,
                                         c_rAsked.time};
                    XSendEvent(pDisplay, c_rAsked.requestor, False, NoEventMask, &answer);
                    XFlush(pDisplay);
                }
                return isFinished;
            });
    };
    ASSERT_TRUE(Drop()) << "the window never finished the first drop";
    Pump();
    const int iAllocations = SDL_GetNumAllocations();
    ASSERT_TRUE(Drop()) << "the window never finished the second drop";
    Pump();
    EXPECT_EQ(SDL_GetNumAllocations(), iAllocations);
    XCloseDisplay(pDisplay);
    DestroyWindow(hWnd);
}

TEST_F(SdlDesktopOwnProcess, WindowsClipboardCursorsAndModesAreTheDisplays)
{
    // The display's own mode, and the usual sizes that fit on it, in both depths.
    D3DDISPLAYMODE desktop{};
    std::vector<D3DDISPLAYMODE> modes;
    ASSERT_TRUE(platform::sdl::ReadDisplayModes(desktop, modes));
    EXPECT_EQ(desktop.Width, 1024u);
    EXPECT_EQ(desktop.Height, 768u);
    auto has = [&](UINT w, UINT h, D3DFORMAT format)
    {
        return std::any_of(modes.begin(), modes.end(),
                           [&](const D3DDISPLAYMODE& m)
                           { return m.Width == w && m.Height == h && m.Format == format; });
    };
    EXPECT_TRUE(has(800, 600, D3DFMT_X8R8G8B8));
    EXPECT_TRUE(has(800, 600, D3DFMT_R5G6B5));
    EXPECT_TRUE(has(1024, 768, D3DFMT_X8R8G8B8));
    EXPECT_FALSE(has(1280, 1024, D3DFMT_X8R8G8B8));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    // A top-level window is an SDL window of its client size, shown with it.
    const HWND hWnd = MakeWindow("sdl desktop test", 320, 200);
    ASSERT_NE(hWnd, nullptr);
    const auto window = platform::sdl::GetSdlWindow(hWnd);
    ASSERT_NE(window, nullptr);
    ShowWindow(hWnd, SW_SHOW);
    int w = 0, h = 0;
    SDL_GetWindowSize(window.get(), &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_FALSE(SDL_GetWindowFlags(window.get()) & SDL_WINDOW_HIDDEN);

    // The clipboard's text in the active code page (949 for the Korean layout).
    ASSERT_EQ(SDL_SetClipboardText("\xED\x95\x9C\xEA\xB8\x80 ok"), 0);
    ASSERT_TRUE(OpenClipboard(hWnd));
    const auto* text = static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT)));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "\xC7\xD1\xB1\xDB ok");
    CloseClipboard();

    // The program's cursor, hidden and shown by the display counter.
    const auto hCursor = static_cast<HCURSOR>(LoadImageA(nullptr, MAKEINTRESOURCEA(104), IMAGE_CURSOR, 32, 32, 0));
    SDL_Cursor* pDefault = SDL_GetCursor();
    SetCursor(hCursor);
    EXPECT_NE(SDL_GetCursor(), pDefault);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    ShowCursor(FALSE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    ShowCursor(TRUE);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    SetCursor(nullptr);
    DestroyCursor(hCursor);

    // Gone from the stand-in, gone from the desktop; whoever still holds the SDL window keeps it.
    DestroyWindow(hWnd);
    EXPECT_EQ(platform::sdl::GetSdlWindow(hWnd), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(window.get()) & SDL_WINDOW_HIDDEN);
}

// A window manager names a window of its own on the root window and on that window; one that quit leaves the root's
// name behind, naming a window that names nothing or is gone.
TEST_F(SdlDesktopOwnProcess, AWindowManagerIsOneWhoseWindowNamesItself)
{
    const HWND hWnd = MakeWindow("window manager check", 64, 64);
    ASSERT_NE(hWnd, nullptr);
    const auto window = platform::sdl::GetSdlWindow(hWnd);
    ASSERT_NE(window, nullptr);

    Display* pDisplay = XOpenDisplay(m_display.Name().c_str());
    ASSERT_NE(pDisplay, nullptr);
    const Window root = DefaultRootWindow(pDisplay);
    const Atom check = XInternAtom(pDisplay, "_NET_SUPPORTING_WM_CHECK", False);
    const Window manager = XCreateSimpleWindow(pDisplay, root, -10, -10, 1, 1, 0, 0, 0);
    const auto Name = [&](Window on, Window named)
    {
        XChangeProperty(pDisplay, on, check, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&named), 1);
        XSync(pDisplay, False);
    };
    EXPECT_FALSE(platform::sdl::HasWindowManager(window.get())) << "nothing named";
    Name(root, manager);
    EXPECT_FALSE(platform::sdl::HasWindowManager(window.get())) << "a window that names nothing";
    Name(manager, manager);
    EXPECT_TRUE(platform::sdl::HasWindowManager(window.get()));
    XDestroyWindow(pDisplay, manager);
    XSync(pDisplay, False);
    EXPECT_FALSE(platform::sdl::HasWindowManager(window.get())) << "a window that is gone";
    XCloseDisplay(pDisplay);
    DestroyWindow(hWnd);
}
} // namespace
