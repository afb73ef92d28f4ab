#include "platform/sdl/SdlEventTranslator.h"

#include "platform/CodePage.h"
#include "platform/ime/Imm.h"
#include "platform/sdl/SdlKeyMap.h"
#include "platform/window/WindowSystem.h"

#include <SDL_video.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace platform::sdl
{
namespace
{
constexpr LPARAM c_lHitClient = 1; // HTCLIENT

// Positions and sizes as the messages carry them: signed 16-bit.
LONG Short(int v)
{
    return std::clamp(v, -32768, 32767);
}

LPARAM Point(int x, int y)
{
    return MAKELPARAM(WORD(short(Short(x))), WORD(short(Short(y))));
}

// floor(n / d) for d > 0, n of any sign.
int64_t FloorDiv(int64_t n, int64_t d)
{
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}

// floor(a * b / c) for c > 0, a of any sign.
int FloorScale(int64_t a, int64_t b, int64_t c)
{
    return int(FloorDiv(a * b, c));
}

// The window pixel to put the pointer on for a client pixel: the first that reads back as it. Scaled down there may
// be none (several client pixels share a window pixel): then the one it lies on.
int WindowPixel(int iClient, int iClientSize, int iWindowSize)
{
    const int iFirst = -FloorScale(-int64_t(iClient), iWindowSize, iClientSize);
    return FloorScale(iFirst, iClientSize, iWindowSize) == iClient ? iFirst
                                                                   : FloorScale(iClient, iWindowSize, iClientSize);
}

// The client's size and the SDL window's, when the frame is scaled onto a window of another size (one the desktop
// gave it, or full screen).
bool ReadScale(HWND hWnd, SDL_Window* pWindow, SDL_Point& client, SDL_Point& window)
{
    RECT rc{};
    if (!pWindow || !GetClientRect(hWnd, &rc))
        return false;
    SDL_GetWindowSize(pWindow, &window.x, &window.y);
    client = {int(rc.right - rc.left), int(rc.bottom - rc.top)};
    return window.x > 0 && window.y > 0 && client.x > 0 && client.y > 0 &&
           (window.x != client.x || window.y != client.y);
}

bool Same(SDL_Point a, SDL_Point b)
{
    return a.x == b.x && a.y == b.y;
}

std::u16string Utf16(std::string_view utf8)
{
    std::u16string wide;
    MultiByteToUTF16(CP_UTF8, utf8, wide);
    return wide;
}
} // namespace

UINT ActiveInputCodePage()
{
    const auto lang = WORD(reinterpret_cast<uintptr_t>(GetKeyboardLayout(0)) & 0xffff);
    char text[16] = "";
    if (!GetLocaleInfoA(MAKELCID(lang, SORT_DEFAULT), LOCALE_IDEFAULTANSICODEPAGE, text, int(sizeof(text))))
        return 1252;
    return UINT(std::strtoul(text, nullptr, 10));
}

CEventTranslator::CEventTranslator(WindowFinder findWindow) : m_findWindow(std::move(findWindow))
{
}

SDL_Point CEventTranslator::Warp(HWND hWnd, SDL_Window* pWindow, POINT ptClient)
{
    SDL_Point client{}, window{};
    if (!ReadScale(hWnd, pWindow, client, window))
    {
        m_warp.reset();
        return {int(ptClient.x), int(ptClient.y)};
    }
    const Uint32 windowID = SDL_GetWindowID(pWindow);
    // What the last place read had past its client pixel goes with the pointer: the hand's next move goes on from
    // there, so a move one way turns as soon as one the other way does, and nothing of a slow hand's moves is lost.
    SPlace place{int64_t(ptClient.x) * window.x, int64_t(ptClient.y) * window.y};
    if (m_read && m_read->windowID == windowID && Same(m_read->client, client) && Same(m_read->window, window))
    {
        place.x += m_read->place.x - FloorDiv(m_read->place.x, window.x) * window.x;
        place.y += m_read->place.y - FloorDiv(m_read->place.y, window.y) * window.y;
    }
    const SDL_Point at{WindowPixel(int(ptClient.x), client.x, window.x),
                       WindowPixel(int(ptClient.y), client.y, window.y)};
    m_warp = SWarp{windowID, at, place, client, window, m_buttons != 0};
    return at;
}

POINT CEventTranslator::ClientPoint(HWND hWnd, Uint32 windowID, int x, int y)
{
    SDL_Window* pWindow = windowID ? SDL_GetWindowFromID(windowID) : nullptr;
    SDL_Point client{}, window{};
    if (!ReadScale(hWnd, pWindow, client, window))
    {
        m_read.reset();
        return {x, y};
    }
    SPlace place{int64_t(x) * client.x, int64_t(y) * client.y};
    if (m_warp && m_warp->windowID == windowID && Same(m_warp->client, client) && Same(m_warp->window, window))
    {
        // While the buttons held at the warp stay down (a drag), the pointer's moves count from the place it was put
        // back to, which the window's pixels may not show exactly.
        if (m_warp->isHeld)
        {
            place.x = m_warp->place.x + int64_t(x - m_warp->at.x) * client.x;
            place.y = m_warp->place.y + int64_t(y - m_warp->at.y) * client.y;
        }
        // The pointer where a warp put it reads as the point warped to, even where the window has fewer pixels.
        else if (Same(m_warp->at, {x, y}))
            place = m_warp->place;
    }
    m_read = SRead{windowID, client, window, place};
    return {LONG(FloorDiv(place.x, window.x)), LONG(FloorDiv(place.y, window.y))};
}

bool CEventTranslator::IsOnWarp() const
{
    return m_warp && m_read && m_read->windowID == m_warp->windowID && Same(m_read->client, m_warp->client) &&
           Same(m_read->window, m_warp->window) && m_read->place.x == m_warp->place.x &&
           m_read->place.y == m_warp->place.y;
}

HWND CEventTranslator::Target(Uint32 windowID) const
{
    const HWND hWnd = m_findWindow ? m_findWindow(windowID) : nullptr;
    return hWnd ? hWnd : GetMainWindow();
}

WPARAM CEventTranslator::MouseKeys() const
{
    const SDL_Keymod mod = SDL_GetModState();
    return m_buttons | ((mod & KMOD_SHIFT) ? MK_SHIFT : 0) | ((mod & KMOD_CTRL) ? MK_CONTROL : 0);
}

void CEventTranslator::Translate(const SDL_Event& event, std::vector<SMessage>& out)
{
    switch (event.type)
    {
    case SDL_MOUSEMOTION:
    {
        const HWND hWnd = Target(event.motion.windowID);
        if (!hWnd)
            return;
        const POINT pt = ClientPoint(hWnd, event.motion.windowID, event.motion.x, event.motion.y);
        m_ptClient = {Short(pt.x), Short(pt.y)};
        POINT ptScreen = m_ptClient;
        ClientToScreen(hWnd, &ptScreen);
        InjectCursorPos(ptScreen.x, ptScreen.y);
        out.push_back({hWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hWnd), MAKELPARAM(c_lHitClient, WM_MOUSEMOVE)});
        out.push_back({hWnd, WM_MOUSEMOVE, MouseKeys(), Point(pt.x, pt.y)});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const HWND hWnd = Target(event.button.windowID);
        const bool isDown = event.type == SDL_MOUSEBUTTONDOWN;
        WPARAM bit = 0;
        UINT message = 0;
        // Every press is a plain press: the application pairs double clicks itself.
        switch (event.button.button)
        {
        case SDL_BUTTON_LEFT:
            bit = MK_LBUTTON;
            message = isDown ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            break;
        case SDL_BUTTON_RIGHT:
            bit = MK_RBUTTON;
            message = isDown ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            break;
        case SDL_BUTTON_MIDDLE:
            bit = MK_MBUTTON;
            message = isDown ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            break;
        default:
            return; // the side buttons have no messages here
        }
        if (!hWnd)
            return;
        // Read as the moves before it were: a drag's release where the drag left the pointer.
        const POINT pt = ClientPoint(hWnd, event.button.windowID, event.button.x, event.button.y);
        m_buttons = isDown ? (m_buttons | bit) : (m_buttons & ~bit);
        // A press on the place the last warp left goes on from that place, as a drag begun again where the last one
        // ended; the moves count from there until every button is let go.
        if (m_warp)
            m_warp->isHeld = m_buttons && (m_warp->isHeld || (isDown && IsOnWarp()));
        m_ptClient = {Short(pt.x), Short(pt.y)};
        POINT ptScreen = m_ptClient;
        ClientToScreen(hWnd, &ptScreen);
        InjectCursorPos(ptScreen.x, ptScreen.y);
        out.push_back({hWnd, message, MouseKeys(), Point(pt.x, pt.y)});
        return;
    }
    case SDL_MOUSEWHEEL:
    {
        const HWND hWnd = Target(event.wheel.windowID);
        int notches = std::clamp(event.wheel.y, -1000, 1000);
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        if (!hWnd || notches == 0)
            return; // sideways only: no message for it
        const int delta = std::clamp(notches * WHEEL_DELTA, -32768, 32767);
        // The wheel's position is on the screen.
        POINT ptScreen = m_ptClient;
        ClientToScreen(hWnd, &ptScreen);
        out.push_back(
            {hWnd, WM_MOUSEWHEEL, MAKEWPARAM(WORD(MouseKeys()), WORD(short(delta))), Point(ptScreen.x, ptScreen.y)});
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const HWND hWnd = Target(event.key.windowID))
            Key(event.key, hWnd, out);
        return;
    case SDL_TEXTINPUT:
        if (const HWND hWnd = Target(event.text.windowID))
            Text(event.text.text, hWnd, out);
        return;
    case SDL_TEXTEDITING:
        if (const HWND hWnd = Target(event.edit.windowID))
            Editing(event.edit, hWnd, out);
        return;
    case SDL_WINDOWEVENT:
        if (const HWND hWnd = Target(event.window.windowID))
            Window(event.window, hWnd, out);
        return;
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
        // Drops are turned off; one that comes all the same brings SDL's copy of its text, ours to free.
        SDL_free(event.drop.file);
        return;
    case SDL_QUIT:
        // Asked to end (a signal, or the last window closed): the window is closed unless its close came already.
        if (!m_isClosing)
            if (const HWND hWnd = GetMainWindow())
                out.push_back({hWnd, WM_CLOSE, 0, 0});
        m_isClosing = false;
        return;
    default:
        return;
    }
}

void CEventTranslator::Key(const SDL_KeyboardEvent& key, HWND hWnd, std::vector<SMessage>& out) const
{
    const SKeyMapping* pKey = FindKey(key.keysym.scancode);
    if (!pKey)
        return;
    WPARAM vk = pKey->vk;
    // Letters follow the layout, as the system's virtual keys do.
    if (key.keysym.sym >= 'a' && key.keysym.sym <= 'z')
        vk = WPARAM(key.keysym.sym - 'a' + 'A');
    const bool isDown = key.type == SDL_KEYDOWN;
    const bool isAltKey = vk == VK_MENU;
    const bool isAltHeld = (key.keysym.mod & KMOD_ALT) != 0;
    LPARAM lParam = 1 | (LPARAM(pKey->dik & 0x7f) << 16);
    if (pKey->dik & 0x80)
        lParam |= KF_EXTENDED_BIT;
    if (isAltHeld && !(isAltKey && !isDown))
        lParam |= KF_ALTDOWN_BIT;
    if (!isDown)
        lParam |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (key.repeat)
        lParam |= KF_REPEAT_BIT;
    // With Alt held, and for Alt and F10 themselves, keys are system keys.
    const bool isSystem = isAltHeld || isAltKey || vk == VK_F1 + 9;
    const UINT message = isDown ? (isSystem ? WM_SYSKEYDOWN : WM_KEYDOWN) : (isSystem ? WM_SYSKEYUP : WM_KEYUP);
    out.push_back({hWnd, message, vk, lParam});
}

void CEventTranslator::Text(const char* c_szUtf8, HWND hWnd, std::vector<SMessage>& out)
{
    const std::string_view utf8(c_szUtf8);
    if (utf8.empty())
        return;
    // Plain ASCII is the same in every code page the client knows.
    if (!m_isComposing && std::all_of(utf8.begin(), utf8.end(), [](char c) { return BYTE(c) < 0x80; }))
    {
        for (char c : utf8)
            out.push_back({hWnd, WM_CHAR, WPARAM(BYTE(c)), 1});
        return;
    }
    const UINT uCodePage = ActiveInputCodePage();
    const std::u16string wide = Utf16(utf8);
    // Characters of one byte in the page come as characters; the others as the input method's result, as a
    // double-byte page's characters come from its input method.
    std::string bytes;
    bool isSingleByte = !m_isComposing;
    for (char16_t ch : wide)
    {
        std::string one;
        if (!isSingleByte)
            break;
        if (ch == u'?')
            one = "?";
        else if (!UTF16ToMultiByte(uCodePage, std::u16string_view(&ch, 1), one) || one == "?")
            one.clear();
        isSingleByte = one.size() == 1;
        bytes += one;
    }
    if (isSingleByte)
    {
        for (char byte : bytes)
            out.push_back({hWnd, WM_CHAR, WPARAM(BYTE(byte)), 1});
        return;
    }
    imm::SetComposition(u"");
    imm::SetResult(wide);
    out.push_back({hWnd, WM_IME_COMPOSITION, 0, LPARAM(GCS_RESULTSTR | GCS_COMPSTR)});
    if (m_isComposing)
    {
        m_isComposing = false;
        out.push_back({hWnd, WM_IME_ENDCOMPOSITION, 0, 0});
    }
}

void CEventTranslator::Editing(const SDL_TextEditingEvent& editing, HWND hWnd, std::vector<SMessage>& out)
{
    const std::u16string text = Utf16(editing.text);
    if (text.empty())
    {
        if (!m_isComposing)
            return;
        m_isComposing = false;
        imm::SetComposition(u"");
        out.push_back({hWnd, WM_IME_COMPOSITION, 0, LPARAM(GCS_COMPSTR)});
        out.push_back({hWnd, WM_IME_ENDCOMPOSITION, 0, 0});
        return;
    }
    if (!m_isComposing)
    {
        m_isComposing = true;
        out.push_back({hWnd, WM_IME_STARTCOMPOSITION, 0, 0});
    }
    // The selected part is the clause being converted.
    std::vector<BYTE> attributes(text.size(), ATTR_INPUT);
    const size_t start = std::min(text.size(), size_t(std::max(0, int(editing.start))));
    const size_t end = std::min(text.size(), start + size_t(std::max(0, int(editing.length))));
    std::fill(attributes.begin() + std::ptrdiff_t(start), attributes.begin() + std::ptrdiff_t(end),
              ATTR_TARGET_CONVERTED);
    imm::SetComposition(text, std::move(attributes));
    imm::SetCompositionCursor(int(start));
    out.push_back({hWnd, WM_IME_COMPOSITION, 0, LPARAM(GCS_COMPSTR | GCS_COMPATTR | GCS_CURSORPOS)});
}

void CEventTranslator::Window(const SDL_WindowEvent& window, HWND hWnd, std::vector<SMessage>& out)
{
    switch (window.event)
    {
    case SDL_WINDOWEVENT_MOVED:
        out.push_back({hWnd, WM_MOVE, 0, Point(window.data1, window.data2)});
        return;
    // The size is the program's to give: the desktop's reports of it (the first of them from before the window was
    // sized) are not news, and a size the desktop imposes is met by scaling the frame.
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!IsIconic(hWnd))
            out.push_back({hWnd, WM_SIZE, SIZE_MINIMIZED, 0});
        return;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (IsIconic(hWnd))
        {
            RECT rc{};
            GetClientRect(hWnd, &rc);
            out.push_back({hWnd, WM_SIZE, SIZE_RESTORED, Point(rc.right, rc.bottom)});
        }
        return;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // The desktop gives the focus only to a window it shows. Without a window manager a minimise never happens
        // and nothing restores the window: the focus does, or it would never be drawn again.
        if (IsIconic(hWnd))
        {
            RECT rc{};
            GetClientRect(hWnd, &rc);
            out.push_back({hWnd, WM_SIZE, SIZE_RESTORED, Point(rc.right, rc.bottom)});
        }
        out.push_back({hWnd, WM_ACTIVATEAPP, TRUE, 0});
        return;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back({hWnd, WM_ACTIVATEAPP, FALSE, 0});
        return;
    case SDL_WINDOWEVENT_CLOSE:
        m_isClosing = true;
        out.push_back({hWnd, WM_CLOSE, 0, 0});
        return;
    default:
        return;
    }
}
} // namespace platform::sdl
