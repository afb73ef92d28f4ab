#include "platform/sdl/SdlDesktop.h"

#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "platform/ErrorText.h"
#include "platform/MessageBox.h"
#include "platform/TestStop.h"
#include "platform/cursor/Cursor.h"
#include "platform/display/Display.h"
#include "platform/input/DirectInput.h"
#include "platform/input/KeyState.h"
#include "platform/sdl/DesktopLoss.h"
#include "platform/sdl/SdlCursorPictures.h"
#include "platform/sdl/SdlEventTranslator.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/sdl/SdlLeakPause.h"
#include "platform/sdl/WindowManagerCheck.h"
#include "platform/window/Clipboard.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/detail/IconHandle.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace platform::sdl
{
namespace
{
struct SDesktopState
{
    bool installed = false;
    EDesktop kind = EDesktop::Windows;
    std::map<WORD, SDL_Cursor*> cursors; // made on first use, per resource
    // Keys pressed since the keyboard was last read: a tap between two frames still shows as held at the next, so a
    // quick tap during a slow frame is not lost to the player.
    std::bitset<SDL_NUM_SCANCODES> tapped;
    // Keys the last read showed down, and new presses of such keys held back a read: a key tapped again before the
    // read that would see its first release reads up once, then down, so the second press is not lost.
    std::bitset<SDL_NUM_SCANCODES> reported;
    std::bitset<SDL_NUM_SCANCODES> pressedAgain;
    std::bitset<SDL_NUM_SCANCODES> deferred;
};

[[gnu::always_inline]] inline SDesktopState& D()
{
    static SDesktopState state;
    return state;
}

class CSdlWindowSystem final : public IWindowSystem
{
public:
    CSdlWindowSystem()
        : m_translator([this](Uint32 id) { return FindWindow(id); }),
          m_isTracing(std::getenv("VESK_INPUT_TRACE") && *std::getenv("VESK_INPUT_TRACE"))
    {
    }

    // Events read but not yet translated go back to SDL's queue for whoever reads it next.
    ~CSdlWindowSystem() override
    {
        if (m_iNextEvent < m_iEventCount)
            SDL_PeepEvents(m_events.data() + m_iNextEvent, m_iEventCount - m_iNextEvent, SDL_ADDEVENT, SDL_FIRSTEVENT,
                           SDL_LASTEVENT);
    }

    bool OnCreateWindow(HWND hWnd, const char* c_szTitle) override
    {
        if (D().kind != EDesktop::Windows)
            return true;
        // A display gone already makes no window: the visual's choice would read the server's answers from a closed
        // connection (a crash in the GL library). The loss is told; the window's failure adds nothing to it.
        if (IsDesktopGone())
            return false;
        // The attributes the renderer's context needs decide the window's visual, so they come first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_Window* pWindow = SDL_CreateWindow(c_szTitle, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1, 1,
                                               SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!pWindow)
        {
            PrintError("window: cannot open a window (%s)\n", SDL_GetError());
            return false;
        }
        WatchWindow(pWindow);
        StopForTest("window made");
        // Once the desktop is lost the window stays with SDL: hiding it first, as its end does, waits for the
        // display's answer, which never comes.
        const auto Destroy = [](SDL_Window* pGone)
        {
            UnwatchWindow(pGone);
            if (!IsDesktopGone())
                SDL_DestroyWindow(pGone);
        };
        m_windows[hWnd] = {std::shared_ptr<SDL_Window>(pWindow, Destroy), SDL_GetWindowID(pWindow), std::nullopt};
        return true;
    }

    void OnDestroyWindow(HWND hWnd) override
    {
        const auto it = m_windows.find(hWnd);
        if (it == m_windows.end())
            return;
        // A renderer still drawing on it keeps it until it lets go; it is gone from the desktop now.
        if (!IsDesktopGone())
            CallSdl(SDL_HideWindow, it->second.window.get());
        m_windows.erase(it);
    }

    void OnShowWindow(HWND hWnd, bool bVisible, bool bMinimized) override
    {
        SDL_Window* pWindow = Find(hWnd);
        if (!pWindow)
            return;
        const Uint32 flags = SDL_GetWindowFlags(pWindow);
        if (!bVisible)
        {
            CallSdl(SDL_HideWindow, pWindow);
            return;
        }
        if (flags & SDL_WINDOW_HIDDEN)
        {
            // SDL waits for the display to say the window is shown: a display gone meanwhile would never say it.
            StopForTest("showing the window");
            if (IsDesktopGone())
                return;
            CallSdl(SDL_ShowWindow, pWindow);
        }
        // Without a window manager nothing minimises the window, and SDL would take it out of full screen for the
        // minimise: a piece of the game over black. It stays as it is until the focus brings it back.
        if (bMinimized && !(flags & SDL_WINDOW_MINIMIZED) && HasWindowManager(pWindow))
            CallSdl(SDL_MinimizeWindow, pWindow);
        else if (!bMinimized && (flags & SDL_WINDOW_MINIMIZED))
            CallSdl(SDL_RestoreWindow, pWindow);
    }

    void OnPlaceWindow(HWND hWnd, const RECT& rcClient) override
    {
        SDL_Window* pWindow = Find(hWnd);
        if (!pWindow)
            return;
        SWindow& window = m_windows.find(hWnd)->second;
        // Full screen, the size is kept for the window it becomes again.
        const int width = std::max(1, int(rcClient.right - rcClient.left));
        const int height = std::max(1, int(rcClient.bottom - rcClient.top));
        int w = 0, h = 0, x = 0, y = 0;
        SDL_GetWindowSize(pWindow, &w, &h);
        if (w != width || h != height)
            CallSdl(SDL_SetWindowSize, pWindow, width, height);
        if (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN)
            return;
        SDL_Point at{int(rcClient.left), int(rcClient.top)};
        // A window manager's frame not told yet: the window is placed again once it is. Without a window manager
        // nobody draws a frame: the client area stands where the window was asked to be, not below an empty strip.
        const bool isFitted = FitFrame(pWindow, at);
        const bool isFramed = isFitted || HasWindowManager(pWindow);
        window.clientAsked = isFitted || !isFramed ? std::nullopt : std::optional(at);
        window.unframed = isFramed ? SDL_Point{} : StandInFrame(hWnd);
        at.x -= window.unframed.x;
        at.y -= window.unframed.y;
        SDL_GetWindowPosition(pWindow, &x, &y);
        if (x != at.x || y != at.y)
            CallSdl(SDL_SetWindowPosition, pWindow, at.x, at.y);
    }

    void OnSetCursorPos(HWND hWnd, POINT ptClient) override
    {
        SDL_Window* pWindow = Find(hWnd);
        if (!pWindow)
            return;
        const SDL_Point at = m_translator.Warp(hWnd, pWindow, ptClient);
        SDL_WarpMouseInWindow(pWindow, at.x, at.y);
    }

    bool Poll(bool bWait) override
    {
        // The window or the display taken away: the loop ends, as if the person had left, and nothing more arrives.
        // A server gone since the last frame is not pumped: SDL reads the events left in the queue of a dead
        // connection with calls that answer nothing, and crashes on some of them.
        if (IsDesktopGone())
        {
            if (!m_isQuitPosted)
                PostQuitMessage(1);
            m_isQuitPosted = true;
            return false;
        }
        PlaceFramesTold();
        SDL_Event event;
        bool isEvent = Next(event, bWait);
        while (isEvent)
        {
            if (event.type == SDL_KEYDOWN && event.key.keysym.scancode < SDL_NUM_SCANCODES)
            {
                const size_t scancode = size_t(event.key.keysym.scancode);
                D().tapped.set(scancode);
                if (!event.key.repeat && D().reported.test(scancode))
                    D().pressedAgain.set(scancode);
            }
            // One event at a time: the input method's strings of a message stay until it is handled.
            m_messages.clear();
            m_translator.Translate(event, m_messages);
            for (SMessage& m : m_messages)
                if (m.message == WM_MOVE)
                    m.lParam = Framed(m.hWnd, m.lParam);
            const DWORD dwTime = event.common.timestamp + m_dwTimeOffset;
            bool isPosted = false;
            for (const SMessage& m : m_messages)
            {
                if (m_isTracing)
                    std::printf("input: %04x %llx %llx\n", m.message, static_cast<unsigned long long>(m.wParam),
                                static_cast<unsigned long long>(m.lParam));
                isPosted |= DeliverDesktopMessage(m.hWnd, m.message, m.wParam, m.lParam, dwTime);
            }
            if (m_isTracing)
                std::fflush(stdout);
            m_isIdleTraceDue = m_isTracing && (m_isIdleTraceDue || !m_messages.empty());
            if (isPosted)
                return true;
            isEvent = Next(event, false);
        }
        // Every waiting event is delivered: the frame the loop runs now sees them all, before it reads any later one.
        // A test driving the desktop waits on this line, not a pause.
        if (m_isIdleTraceDue)
        {
            std::printf("input: idle\n");
            std::fflush(stdout);
            m_isIdleTraceDue = false;
        }
        return false;
    }

    bool DeliversText() const override { return true; }

    std::shared_ptr<SDL_Window> Window(HWND hWnd) const
    {
        if (IsDesktopGone())
            return nullptr;
        const auto it = m_windows.find(hWnd);
        return it == m_windows.end() ? nullptr : it->second.window;
    }

private:
    struct SWindow
    {
        std::shared_ptr<SDL_Window> window;
        Uint32 id = 0;
        // Where the client area was asked to be before a window manager told the frame it gives the window.
        std::optional<SDL_Point> clientAsked;
        // The stand-in's frame round the client area, when no window manager draws one: the desktop shows the client
        // area that much up and left of where the stand-in has it.
        SDL_Point unframed{};
    };

    // How far the stand-in's client area lies from its window's top left.
    static SDL_Point StandInFrame(HWND hWnd)
    {
        RECT rc{};
        POINT pt{};
        if (!GetWindowRect(hWnd, &rc) || !ClientToScreen(hWnd, &pt))
            return {};
        return {int(pt.x - rc.left), int(pt.y - rc.top)};
    }

    // A move the desktop reports (the client area's top left) as the stand-in places the client area.
    LPARAM Framed(HWND hWnd, LPARAM lParam) const
    {
        const auto it = m_windows.find(hWnd);
        if (it == m_windows.end() || (it->second.unframed.x == 0 && it->second.unframed.y == 0))
            return lParam;
        const int x = short(LOWORD(lParam)) + it->second.unframed.x;
        const int y = short(HIWORD(lParam)) + it->second.unframed.y;
        return MAKELPARAM(WORD(short(std::clamp(x, -32768, 32767))), WORD(short(std::clamp(y, -32768, 32767))));
    }

    // A window manager tells the frame it gives a window only once the window is shown, and puts that frame where
    // the client area was asked to be: a window sized to fit the screen with its frame would run past the bottom by
    // the frame's height. Moved so the whole frame lies on the desktop's work area, its caption first where it cannot;
    // false while no frame is told (none without a window manager).
    static bool FitFrame(SDL_Window* pWindow, SDL_Point& rAt)
    {
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(pWindow, &top, &left, &bottom, &right) != 0 ||
            (top == 0 && left == 0 && bottom == 0 && right == 0))
            return false;
        SDL_Rect area{};
        const int display = SDL_GetWindowDisplayIndex(pWindow);
        if (display < 0 || SDL_GetDisplayUsableBounds(display, &area) != 0)
            return false;
        int w = 0, h = 0;
        SDL_GetWindowSize(pWindow, &w, &h);
        rAt.x = std::max(std::min(rAt.x, area.x + area.w - right - w), area.x + left);
        rAt.y = std::max(std::min(rAt.y, area.y + area.h - bottom - h), area.y + top);
        return true;
    }

    void PlaceFramesTold()
    {
        for (auto& entry : m_windows)
        {
            SWindow& window = entry.second;
            SDL_Point at = window.clientAsked.value_or(SDL_Point{});
            if (!window.clientAsked || (SDL_GetWindowFlags(window.window.get()) & SDL_WINDOW_FULLSCREEN) ||
                !FitFrame(window.window.get(), at))
                continue;
            window.clientAsked.reset();
            CallSdl(SDL_SetWindowPosition, window.window.get(), at.x, at.y);
        }
    }

    // SDL's queue is read a batch at a time (one lock for many events); they are still translated one by one.
    // Without windows only what is in SDL's queue counts: a display SDL may still hold is not asked.
    bool Next(SDL_Event& event, bool bWait)
    {
        if (m_iNextEvent == m_iEventCount)
        {
            m_iNextEvent = m_iEventCount = 0;
            if (D().kind == EDesktop::Windows)
                CallSdl(SDL_PumpEvents);
            m_iEventCount = std::max(
                0, SDL_PeepEvents(m_events.data(), int(m_events.size()), SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT));
        }
        if (m_iNextEvent < m_iEventCount)
        {
            event = m_events[size_t(m_iNextEvent++)];
            return true;
        }
        if (!bWait)
            return false;
        if (D().kind == EDesktop::Windows)
            return CallSdl(SDL_WaitEventTimeout, &event, 100) != 0;
        SDL_Delay(10);
        return false;
    }

    // Nothing of a lost desktop is touched: SDL waits on the display for some changes of a window.
    SDL_Window* Find(HWND hWnd) const
    {
        if (IsDesktopGone())
            return nullptr;
        const auto it = m_windows.find(hWnd);
        return it == m_windows.end() ? nullptr : it->second.window.get();
    }

    HWND FindWindow(Uint32 id) const
    {
        for (const auto& [hWnd, window] : m_windows)
            if (window.id == id)
                return hWnd;
        return nullptr;
    }

    std::map<HWND, SWindow> m_windows;
    std::array<SDL_Event, 32> m_events;
    int m_iNextEvent = 0;
    int m_iEventCount = 0;
    CEventTranslator m_translator;
    std::vector<SMessage> m_messages;
    // SDL stamps events in its own milliseconds; messages carry the program's.
    DWORD m_dwTimeOffset = timeGetTime() - SDL_GetTicks();
    bool m_isTracing;
    // A message was traced since the last "input: idle".
    bool m_isIdleTraceDue = false;
    bool m_isQuitPosted = false;
};

CSdlWindowSystem* System()
{
    return D().installed ? static_cast<CSdlWindowSystem*>(GetWindowSystem()) : nullptr;
}

bool Held(const Uint8* state, int count, SDL_Scancode scancode)
{
    return int(scancode) < count && state[scancode];
}

void ReadKeyboard(std::array<BYTE, 256>& keys)
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    keys.fill(0);
    SDesktopState& d = D();
    for (const SKeyMapping& key : KeyMappings())
    {
        const size_t scancode = size_t(key.scancode);
        if (!key.dik || scancode >= SDL_NUM_SCANCODES)
            continue;
        bool isDown = Held(state, count, key.scancode) || d.tapped.test(scancode) || d.deferred.test(scancode);
        d.deferred.reset(scancode);
        if (d.pressedAgain.test(scancode))
        {
            isDown = false;
            d.deferred.set(scancode);
        }
        d.reported.set(scancode, isDown);
        if (isDown)
            keys[key.dik] = 0x80;
    }
    d.tapped.reset();
    d.pressedAgain.reset();
}

SHORT ReadKeyState(int nVirtKey)
{
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    const Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    bool isDown = false;
    switch (WPARAM(nVirtKey))
    {
    case VK_LBUTTON:
        isDown = buttons & SDL_BUTTON_LMASK;
        break;
    case VK_RBUTTON:
        isDown = buttons & SDL_BUTTON_RMASK;
        break;
    case VK_MBUTTON:
        isDown = buttons & SDL_BUTTON_MMASK;
        break;
    case VK_LSHIFT:
        isDown = Held(state, count, SDL_SCANCODE_LSHIFT);
        break;
    case VK_RSHIFT:
        isDown = Held(state, count, SDL_SCANCODE_RSHIFT);
        break;
    case VK_LCONTROL:
        isDown = Held(state, count, SDL_SCANCODE_LCTRL);
        break;
    case VK_RCONTROL:
        isDown = Held(state, count, SDL_SCANCODE_RCTRL);
        break;
    case VK_LMENU:
        isDown = Held(state, count, SDL_SCANCODE_LALT);
        break;
    case VK_RMENU:
        isDown = Held(state, count, SDL_SCANCODE_RALT);
        break;
    default:
        for (const SKeyMapping& key : KeyMappings())
            if (key.vk == nVirtKey && Held(state, count, key.scancode))
                isDown = true;
        break;
    }
    const SDL_Keymod mod = SDL_GetModState();
    bool isToggled = false;
    if (nVirtKey == VK_CAPITAL)
        isToggled = mod & KMOD_CAPS;
    else if (nVirtKey == VK_NUMLOCK)
        isToggled = mod & KMOD_NUM;
    else if (nVirtKey == VK_SCROLL)
        isToggled = mod & KMOD_SCROLL;
    return SHORT((isDown ? 0x8000 : 0) | (isToggled ? 1 : 0));
}

void ShowPointer(HCURSOR hCursor)
{
    if (!hCursor)
    {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor*& pCursor = D().cursors[hCursor->id];
    if (!pCursor)
    {
        SCursorPicture picture = DrawCursorPicture(hCursor->id);
        SDL_Surface* pSurface =
            SDL_CreateRGBSurfaceWithFormatFrom(picture.argb.data(), c_iCursorPictureSize, c_iCursorPictureSize, 32,
                                               c_iCursorPictureSize * 4, SDL_PIXELFORMAT_ARGB8888);
        if (pSurface)
        {
            pCursor = SDL_CreateColorCursor(pSurface, picture.hotX, picture.hotY);
            SDL_FreeSurface(pSurface);
        }
    }
    if (pCursor)
        SDL_SetCursor(pCursor);
    SDL_ShowCursor(SDL_ENABLE);
}

std::optional<std::string> ReadClipboard()
{
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* pText = SDL_GetClipboardText();
    const std::string utf8 = pText ? pText : "";
    SDL_free(pText);
    std::string text;
    UTF8ToMultiByte(ActiveInputCodePage(), utf8, text);
    return text;
}

std::string ToUtf8(std::string_view text)
{
    std::string utf8;
    if (!MultiByteToUTF8(ActiveInputCodePage(), text, utf8))
        utf8.assign(text);
    return utf8;
}

// A modal box of SDL's over the owner's window; nothing when SDL cannot show one. After the desktop was taken away
// nothing is shown: a box would wait for a person who no longer sees the client, and the client would never end.
std::optional<int> ShowMessageBox(HWND hOwner, std::string_view caption, std::string_view text, UINT type)
{
    if (IsDesktopGone())
        return std::nullopt;
    constexpr Uint32 c_uReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr Uint32 c_uEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    std::vector<SDL_MessageBoxButtonData> buttons;
    switch (type & 0xF)
    {
    case MB_OKCANCEL:
        buttons = {{c_uReturn, IDOK, "OK"}, {c_uEscape, IDCANCEL, "Cancel"}};
        break;
    case MB_YESNO:
        buttons = {{c_uReturn, IDYES, "Yes"}, {c_uEscape, IDNO, "No"}};
        break;
    default:
        buttons = {{c_uReturn | c_uEscape, IDOK, "OK"}};
        break;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if ((type & 0xF0) == MB_ICONSTOP)
        flags = SDL_MESSAGEBOX_ERROR;
    else if ((type & 0xF0) == MB_ICONWARNING)
        flags = SDL_MESSAGEBOX_WARNING;
    const std::string utf8Caption = ToUtf8(caption);
    const std::string utf8Text = ToUtf8(text);
    const std::shared_ptr<SDL_Window> owner = hOwner ? GetSdlWindow(hOwner) : nullptr;
    const SDL_MessageBoxData data{
        flags, owner.get(), utf8Caption.c_str(), utf8Text.c_str(), int(buttons.size()), buttons.data(), nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0)
    {
        PrintError("window: cannot show a message box (%s)\n", SDL_GetError());
        return std::nullopt;
    }
    // Closed without a button: the answer Escape gives.
    return pressed >= 0 ? pressed : buttons.back().buttonid;
}

LONG ChangeDisplay(const DEVMODEA* pMode, DWORD)
{
    const HWND hWnd = GetMainWindow();
    if (!pMode)
    {
        // The desktop's mode back for another program. Without a window manager no other program's window comes in
        // front and nothing would minimise the game's: it keeps covering the display, whole, at the desktop's mode.
        const std::shared_ptr<SDL_Window> window = GetSdlWindow(hWnd);
        if (window && (SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN) && !HasWindowManager(window.get()))
        {
            if ((SDL_GetWindowFlags(window.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP)
                CallSdl(SDL_SetWindowFullscreen, window.get(), SDL_WINDOW_FULLSCREEN_DESKTOP);
            return DISP_CHANGE_SUCCESSFUL;
        }
        SetFullScreen(hWnd, 0, 0);
        return DISP_CHANGE_SUCCESSFUL;
    }
    int width = 0, height = 0;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
    {
        width = desktop.w;
        height = desktop.h;
    }
    if (pMode->dmFields & DM_PELSWIDTH)
        width = int(pMode->dmPelsWidth);
    if (pMode->dmFields & DM_PELSHEIGHT)
        height = int(pMode->dmPelsHeight);
    return SetFullScreen(hWnd, width, height) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}
} // namespace

bool InstallDesktop(EDesktop kind)
{
    if (D().installed)
        RemoveDesktop();
    // Interrupting the program from its terminal ends it, as it did before it had a window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if ((kind == EDesktop::Windows ? StartWatchedVideo() : SDL_InitSubSystem(SDL_INIT_EVENTS)) != 0)
    {
        PrintError("window: no desktop (%s)\n", SDL_GetError());
        return false;
    }
    RefuseDrops();
    D().kind = kind;
    D().installed = true;
    SetWindowSystem(std::make_unique<CSdlWindowSystem>());
    SetKeyboardSource(ReadKeyboard);
    SetKeyStateSource(ReadKeyState);
    SDL_StartTextInput();
    if (kind == EDesktop::Windows)
    {
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
            SetScreenSize(desktop.w, desktop.h);
        SetCursorObserver(ShowPointer);
        SetClipboardSource(ReadClipboard);
        SetDisplaySystem(ChangeDisplay);
        SetMessageBoxPresenter(ShowMessageBox);
        StopForTest("display opened");
    }
    return true;
}

void RemoveDesktop()
{
    if (!D().installed)
        return;
    SetWindowSystem(nullptr);
    SetKeyboardSource({});
    SetKeyStateSource({});
    SetCursorObserver({});
    SetClipboardSource({});
    SetDisplaySystem({});
    SetMessageBoxPresenter({});
    D().tapped.reset();
    D().reported.reset();
    D().pressedAgain.reset();
    D().deferred.reset();
    for (const auto& [id, pCursor] : D().cursors)
        SDL_FreeCursor(pCursor);
    D().cursors.clear();
    // The video subsystem stays up (closing the display connection unloads the driver, whose bookkeeping is then
    // unreachable at exit); only the events-only desktop goes.
    if (D().kind == EDesktop::EventsOnly)
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    D().installed = false;
}

void RefuseDrops()
{
    for (const Uint32 type : {SDL_DROPFILE, SDL_DROPTEXT, SDL_DROPBEGIN, SDL_DROPCOMPLETE})
        SDL_EventState(type, SDL_DISABLE);
}

bool IsDesktopInstalled()
{
    return D().installed;
}

std::shared_ptr<SDL_Window> GetSdlWindow(HWND hWnd)
{
    CSdlWindowSystem* pSystem = System();
    return pSystem ? pSystem->Window(hWnd) : nullptr;
}

bool SetFullScreen(HWND hWnd, int iWidth, int iHeight)
{
    const std::shared_ptr<SDL_Window> window = GetSdlWindow(hWnd);
    if (!window)
        return false;
    SDL_Window* pWindow = window.get();
    // Without a window manager nobody sizes a window going full screen or coming back: it is placed here first,
    // over the display, and afterwards at its client area again.
    if (iWidth <= 0 || iHeight <= 0)
    {
        const bool isDone = CallSdl(SDL_SetWindowFullscreen, pWindow, 0) == 0;
        RECT rc{};
        if (GetClientRect(hWnd, &rc) && rc.right > 0 && rc.bottom > 0)
        {
            POINT pt{};
            ClientToScreen(hWnd, &pt);
            System()->OnPlaceWindow(hWnd, RECT{pt.x, pt.y, pt.x + rc.right, pt.y + rc.bottom});
        }
        return isDone;
    }
    const int display = std::max(0, SDL_GetWindowDisplayIndex(pWindow));
    const auto Cover = [&](int width, int height)
    {
        SDL_Rect bounds{};
        if (SDL_GetWindowFlags(pWindow) & SDL_WINDOW_FULLSCREEN || SDL_GetDisplayBounds(display, &bounds) != 0)
            return;
        CallSdl(SDL_SetWindowSize, pWindow, width > 0 ? width : bounds.w, height > 0 ? height : bounds.h);
        CallSdl(SDL_SetWindowPosition, pWindow, bounds.x, bounds.y);
    };
    // A size the display offers is switched to; any other is the desktop's full screen, the frame scaled onto it.
    for (int i = 0, n = SDL_GetNumDisplayModes(display); i < n; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == iWidth && mode.h == iHeight)
        {
            SDL_DisplayMode desktop{};
            const bool isDesktop =
                SDL_GetDesktopDisplayMode(display, &desktop) == 0 && desktop.w == iWidth && desktop.h == iHeight;
            if (isDesktop)
                break;
            Cover(iWidth, iHeight);
            CallSdl(SDL_SetWindowDisplayMode, pWindow, &mode);
            return CallSdl(SDL_SetWindowFullscreen, pWindow, SDL_WINDOW_FULLSCREEN) == 0;
        }
    }
    Cover(0, 0);
    return CallSdl(SDL_SetWindowFullscreen, pWindow, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0;
}

bool ReadDisplayModes(D3DDISPLAYMODE& desktop, std::vector<D3DDISPLAYMODE>& modes)
{
    if (!D().installed || D().kind != EDesktop::Windows)
        return false;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return false;
    desktop = {UINT(mode.w), UINT(mode.h), UINT(mode.refresh_rate), D3DFMT_X8R8G8B8};
    modes.clear();
    auto add = [&](int w, int h, int rate)
    {
        for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        {
            const D3DDISPLAYMODE m{UINT(w), UINT(h), UINT(rate), format};
            if (std::none_of(modes.begin(), modes.end(),
                             [&](const D3DDISPLAYMODE& o)
                             { return o.Width == m.Width && o.Height == m.Height && o.Format == m.Format; }))
                modes.push_back(m);
        }
    };
    int largestW = mode.w, largestH = mode.h;
    for (int i = 0, n = SDL_GetNumDisplayModes(0); i < n; ++i)
        if (SDL_GetDisplayMode(0, i, &mode) == 0)
        {
            add(mode.w, mode.h, mode.refresh_rate);
            largestW = std::max(largestW, mode.w);
            largestH = std::max(largestH, mode.h);
        }
    // The usual sizes that fit on the display: shown in a window, or full screen scaled onto the desktop.
    for (auto [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}})
        if (w <= largestW && h <= largestH)
            add(w, h, int(desktop.RefreshRate));
    return true;
}
} // namespace platform::sdl
