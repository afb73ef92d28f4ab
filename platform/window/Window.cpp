/*
 * Keeps windows, their classes, messages, activation and cursor in process memory behind the Win32
 * window calls, with or without a desktop. A handle is the address of an HWND__ record and is
 * looked up in the live list. Sent messages call the window procedure at once; posted ones wait in
 * a queue that Take serves to PeekMessageA and GetMessageA. An installed IWindowSystem is told of
 * changes to top-level windows, and DeliverDesktopMessage turns desktop events into state and
 * messages. Procedures run in the middle of these calls and may destroy their window, so state is
 * set before sending.
 */
#include "platform/window/Window.h"
#include "platform/window/WindowSystem.h"
#include "platform/window/WindowText.h"

#include "platform/Clock.h"
#include "platform/window/detail/IconHandle.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

struct HINSTANCE__
{
    int unused;
};
struct HGDIOBJ__
{
    int index;
};
struct HMENU__
{
    int unused;
};

struct HWND__
{
    std::string className;
    std::string title;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HMENU menu = nullptr;
    RECT rect{}; // outer rectangle in screen coordinates
    LONG_PTR userData = 0;
    // Cleared by Bury while the record stays, so a call still holding the pointer after a
    // procedure destroyed the window can see that it is gone.
    bool alive = true;
    bool onDesktop = false; // the window system shows it
    int invalidates = 0;
};

namespace
{
constexpr int kDefaultScreenWidth = 1024;
constexpr int kDefaultScreenHeight = 768;

// The posted messages in order. Taking the front only moves a start index, so a pump that posts and takes one message
// after another reuses the same storage and allocates nothing.
class CMessageQueue
{
public:
    // Positions are plain pointers into the vector, so a push_back may leave them dangling.
    MSG* begin() { return m_messages.data() + m_head; }
    MSG* end() { return m_messages.data() + m_messages.size(); }
    void push_back(const MSG& m)
    {
        // Everything stored has been taken, so the storage starts over from its beginning.
        if (m_head == m_messages.size())
            Clear();
        else if (m_head >= 64 && m_head * 2 >= m_messages.size())
        {
            // Drops the taken entries, which would pile up in a queue that never quite empties. It
            // waits until they number at least 64 and make up half the storage: with 100 stored it
            // runs from a head of 64, with 200 from 100. That keeps the shifting rare.
            m_messages.erase(m_messages.begin(), m_messages.begin() + std::ptrdiff_t(m_head));
            m_head = 0;
        }
        m_messages.push_back(m);
    }
    // Expects a position before end(). A message that a filter picked from further back is cut out
    // by shifting the later ones, which keeps their order.
    void erase(MSG* it)
    {
        if (it == begin())
            ++m_head;
        else
            m_messages.erase(m_messages.begin() + (it - m_messages.data()));
    }
    template <typename Predicate>
    void EraseIf(Predicate predicate)
    {
        // Starts at the head, so entries already taken are not tested and m_head stays right.
        m_messages.erase(std::remove_if(m_messages.begin() + std::ptrdiff_t(m_head), m_messages.end(), predicate),
                         m_messages.end());
    }

private:
    void Clear()
    {
        // The vector keeps its capacity, so the next posts need no allocation.
        m_messages.clear();
        m_head = 0;
    }

    std::vector<MSG> m_messages;
    // Entries before this index have been taken already; it does not pass the vector's size.
    size_t m_head = 0;
};

struct WindowState
{
    // The transparent comparison lets CreateWindowExA search by string_view without building a
    // string.
    std::map<std::string, WNDCLASSA, std::less<>> classes;
    std::vector<std::unique_ptr<HWND__>> windows; // destroyed ones stay so that no handle is reused
    std::vector<HWND__*> live;                    // the live ones in creation order: what look-ups search
    CMessageQueue queue;
    bool quitPosted = false;
    int quitCode = 0;
    int screenWidth = kDefaultScreenWidth;
    int screenHeight = kDefaultScreenHeight;
    POINT cursor{};
    HWND active = nullptr;
    // Both counters hold how many of the next calls are still to fail.
    int failRegister = 0;
    int failCreate = 0;
    int registerCount = 0;
};

// Inline: every call of the stand-in reads it, some several times.
[[gnu::always_inline]] inline WindowState& Windows()
{
    // Built on first use, so static initialisers elsewhere can already call in here.
    static WindowState state;
    return state;
}

HINSTANCE__ g_module{};

// Outlives ResetWindows: the desktop stays while tests start over.
[[gnu::always_inline]] inline std::unique_ptr<platform::IWindowSystem>& System()
{
    static std::unique_ptr<platform::IWindowSystem> system;
    return system;
}

// Where the window system sees a window's client area, in screen coordinates.
RECT ClientOnScreen(const HWND__& w);

void TellShown(const HWND__& w)
{
    // onDesktop is set only for a window the window system accepted, so child windows and headless
    // ones are not reported.
    if (w.onDesktop && System())
        System()->OnShowWindow(const_cast<HWND__*>(&w), (w.style & WS_VISIBLE) != 0, (w.style & WS_MINIMIZE) != 0);
}

void TellPlaced(const HWND__& w)
{
    if (w.onDesktop && System())
        System()->OnPlaceWindow(const_cast<HWND__*>(&w), ClientOnScreen(w));
}

[[gnu::always_inline]] inline HWND__* Live(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    // The handle is only compared, not dereferenced, so one that names no window can be tested
    // without reading its memory.
    for (HWND__* w : Windows().live)
        if (w == hWnd)
            return w;
    return nullptr;
}

void Bury(HWND__* w)
{
    // The record itself stays in WindowState::windows, so pointers held further up the call stack
    // still read valid memory, and Send turns them away.
    w->alive = false;
    std::erase(Windows().live, w);
}

// The non-client frame: a sizing border, a thin border, a caption bar and a menu bar.
RECT Frame(DWORD style, bool menu)
{
    // The borders do not add up: a sizing border wins over a thin one. WS_CAPTION consists of the
    // two thin border bits, so both must be set for the caption bar. WS_CAPTION with a menu gives
    // {3, 46, 3, 3}: 3 + 23 + 20 at the top.
    LONG border = 0;
    if (style & WS_THICKFRAME)
        border = 8;
    else if (style & (WS_BORDER | WS_DLGFRAME))
        border = 3;
    LONG top = border;
    if ((style & WS_CAPTION) == WS_CAPTION)
        top += 23;
    if (menu)
        top += 20;
    return {border, top, border, border};
}

LRESULT Send(HWND__* w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Accepts what Live returns, null included, so callers need no check. A window destroyed by an
    // earlier message of the same call gets no more.
    if (!w || !w->alive || !w->proc)
        return 0;
    return w->proc(w, msg, wParam, lParam);
}

RECT ClientOnScreen(const HWND__& w)
{
    // For a window smaller than its frame the limits keep right and bottom from crossing left and
    // top, so the area is empty rather than inverted.
    const RECT f = Frame(w.style, w.menu != nullptr);
    return {w.rect.left + f.left, w.rect.top + f.top, std::max(w.rect.left + f.left, w.rect.right - f.right),
            std::max(w.rect.top + f.top, w.rect.bottom - f.bottom)};
}

LPARAM ClientSizeParam(const HWND__& w)
{
    const RECT f = Frame(w.style, w.menu != nullptr);
    // A captioned window of 800 x 600 without a menu gives 794 x 571: 3 off each side, 26 off the
    // top and 3 off the bottom. The result packs both into 16-bit halves, as WM_SIZE carries them.
    const LONG cx = std::max<LONG>(0, w.rect.right - w.rect.left - f.left - f.right);
    const LONG cy = std::max<LONG>(0, w.rect.bottom - w.rect.top - f.top - f.bottom);
    return MAKELPARAM(cx, cy);
}

bool Matches(const MSG& m, HWND hWnd, UINT lo, UINT hi)
{
    // A null hWnd accepts messages for any window and those posted to none; lo and hi both 0
    // accept every message number.
    if (hWnd && m.hwnd != hWnd)
        return false;
    if (lo == 0 && hi == 0)
        return true;
    return m.message >= lo && m.message <= hi;
}

// Posted messages first (the desktop's waiting events become messages when none match), then the quit message once
// nothing else is waiting.
bool Take(MSG* out, HWND hWnd, UINT lo, UINT hi, bool remove)
{
    auto& s = Windows();
    // Without a filter the front is the one: the pump's usual call needs no search.
    const bool any = !hWnd && lo == 0 && hi == 0;
    const auto find = [&]
    {
        if (any)
            return s.queue.begin();
        return std::find_if(s.queue.begin(), s.queue.end(), [&](const MSG& m) { return Matches(m, hWnd, lo, hi); });
    };
    auto it = find();
    // The search starts over after each successful poll, because a post may have moved the queue's
    // storage and left the old position dangling. Events that do not fit the filter stay queued
    // while polling goes on.
    while (it == s.queue.end() && System() && System()->Poll(false))
        it = find();
    if (it != s.queue.end())
    {
        if (out)
            *out = *it;
        if (remove)
            s.queue.erase(it);
        return true;
    }
    // The window filter plays no part, since the quit belongs to no window. Peeked without removal
    // it stays posted and is reported again.
    if (s.quitPosted && (lo == 0 || (WM_QUIT >= lo && WM_QUIT <= hi)))
    {
        if (out)
            *out = MSG{nullptr, WM_QUIT, WPARAM(s.quitCode), 0, timeGetTime(), s.cursor};
        if (remove)
            s.quitPosted = false;
        return true;
    }
    return false;
}

// The time comes from the caller so that a desktop event keeps its own, while the cursor position
// is the one at posting, not at taking.
[[gnu::always_inline]] inline void Post(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD time)
{
    auto& s = Windows();
    s.queue.push_back(MSG{hWnd, msg, wParam, lParam, time, s.cursor});
}

void Post(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Post(hWnd, msg, wParam, lParam, timeGetTime());
}
} // namespace

HMODULE GetModuleHandleA(LPCSTR lpModuleName)
{
    // Null asks for the program's own module, the only one known here.
    return lpModuleName ? nullptr : &g_module;
}

ATOM RegisterClassA(const WNDCLASSA* lpWndClass)
{
    auto& s = Windows();
    // An incomplete class is refused before the forced failures are counted, so it uses none up; a
    // duplicate name does.
    if (!lpWndClass || !lpWndClass->lpszClassName || !lpWndClass->lpfnWndProc)
        return 0;
    if (s.failRegister > 0)
    {
        --s.failRegister;
        return 0;
    }
    const std::string name = lpWndClass->lpszClassName;
    if (s.classes.count(name))
        return 0;
    WNDCLASSA copy = *lpWndClass;
    copy.lpszClassName = nullptr; // the map key holds the name
    // Dropped as well, since the caller's string may not last as long as the class.
    copy.lpszMenuName = nullptr;
    s.classes.emplace(name, copy);
    ++s.registerCount;
    // The first class gives 0xC001, which a caller can tell from the 0 of a failure.
    return ATOM(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(LPCSTR lpClassName, HINSTANCE)
{
    // Existing windows go on working, because each copied its procedure when it was created.
    return lpClassName && Windows().classes.erase(lpClassName) ? TRUE : FALSE;
}

HICON LoadIconA(HINSTANCE, LPCSTR lpIconName)
{
    static std::map<uintptr_t, std::unique_ptr<HICON__>> icons;
    // An id up to 0xffff travels in the pointer itself, as Win32 resource numbers do; a larger
    // value would be the address of a name.
    const auto id = reinterpret_cast<uintptr_t>(lpIconName);
    if (id == 0 || id > 0xffff) // named resources: the headless module has none
        return nullptr;
    // One record for each id, kept in the static map, so loading an id again returns the same
    // handle.
    auto& slot = icons[id];
    if (!slot)
        slot = std::make_unique<HICON__>(HICON__{WORD(id)});
    return slot.get();
}

HCURSOR LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName)
{
    // An icon and a cursor of the same id share one record.
    return LoadIconA(hInstance, lpCursorName);
}

HGDIOBJ GetStockObject(int i)
{
    // The records are static, so an index from 0 to 19 gives the same handle at each call.
    static HGDIOBJ__ objects[20];
    if (i < 0 || i >= 20)
        return nullptr;
    objects[i].index = i;
    return &objects[i];
}

HWND CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X, int Y, int nWidth,
                     int nHeight, HWND, HMENU hMenu, HINSTANCE, void* lpParam)
{
    auto& s = Windows();
    if (!lpClassName)
        return nullptr;
    const auto cls = s.classes.find(std::string_view(lpClassName));
    if (cls == s.classes.end())
        return nullptr;
    // Counted only once the class is found, so an unknown class uses up no forced failure.
    if (s.failCreate > 0)
    {
        --s.failCreate;
        return nullptr;
    }
    auto w = std::make_unique<HWND__>();
    w->className = lpClassName;
    w->title = lpWindowName ? lpWindowName : "";
    w->proc = cls->second.lpfnWndProc;
    // WS_VISIBLE is held back so that ShowWindow at the end finds a hidden window and sends the
    // activation and size messages.
    w->style = dwStyle & ~WS_VISIBLE;
    w->exStyle = dwExStyle;
    w->menu = hMenu;
    w->rect = {X, Y, X + std::max(0, nWidth), Y + std::max(0, nHeight)};
    HWND hWnd = w.get();
    // The window is entered before any message goes out, because its procedure may use the handle
    // during WM_NCCREATE and every look-up goes through the live list.
    s.windows.push_back(std::move(w));
    s.live.push_back(hWnd);
    if (System() && !(dwStyle & WS_CHILD))
    {
        if (!System()->OnCreateWindow(hWnd, lpWindowName ? lpWindowName : ""))
        {
            // No message has reached the procedure yet, so the window goes without WM_DESTROY.
            Bury(hWnd);
            return nullptr;
        }
        // Must come before TellPlaced, which does nothing for a window that is not on the desktop.
        hWnd->onDesktop = true;
        TellPlaced(*hWnd);
    }
    const auto createParam = reinterpret_cast<LPARAM>(lpParam);
    // Both messages carry lpParam itself, not a pointer to a CREATESTRUCT, and procedures must
    // read it that way. An answer of 0 to WM_NCCREATE or -1 to WM_CREATE undoes the window, and
    // the procedure then still gets the destroy messages.
    if (!Send(hWnd, WM_NCCREATE, 0, createParam) || Send(hWnd, WM_CREATE, 0, createParam) == -1)
    {
        DestroyWindow(hWnd);
        return nullptr;
    }
    if (dwStyle & WS_VISIBLE)
        ShowWindow(hWnd, SW_SHOW);
    return hWnd;
}

BOOL DestroyWindow(HWND hWnd)
{
    auto& s = Windows();
    HWND__* w = Live(hWnd);
    if (!w)
        return FALSE;
    // The window is still live during both messages, so its procedure can reach its user data and
    // title through the handle.
    Send(w, WM_DESTROY, 0, 0);
    Send(w, WM_NCDESTROY, 0, 0);
    Bury(w);
    if (w->onDesktop && System())
        System()->OnDestroyWindow(hWnd);
    w->onDesktop = false;
    // Messages still waiting for the window go with it, so a pump does not meet a handle that is
    // gone.
    s.queue.EraseIf([&](const MSG& m) { return m.hwnd == hWnd; });
    if (s.active == hWnd)
        s.active = nullptr;
    return TRUE;
}

HWND FindWindowA(LPCSTR lpClassName, LPCSTR lpWindowName)
{
    // Searches in creation order, so the oldest of several matches wins; a null argument matches
    // anything.
    for (HWND__* w : Windows().live)
        if ((!lpClassName || w->className == lpClassName) && (!lpWindowName || w->title == lpWindowName))
            return w;
    return nullptr;
}

BOOL IsWindow(HWND hWnd)
{
    return Live(hWnd) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hWnd, char* lpString, int nMaxCount)
{
    const HWND__* w = Live(hWnd);
    if (!lpString || nMaxCount <= 0)
        return 0;
    // One place is kept for the terminator: the title "Client" with nMaxCount 4 gives "Cli" and
    // returns 3. A window that is gone gives an empty string.
    const size_t n = w ? std::min(w->title.size(), size_t(nMaxCount - 1)) : 0;
    if (n)
        std::memcpy(lpString, w->title.data(), n);
    lpString[n] = '\0';
    return int(n);
}

BOOL IsWindowVisible(HWND hWnd)
{
    const HWND__* w = Live(hWnd);
    return w && (w->style & WS_VISIBLE) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hWnd)
{
    const HWND__* w = Live(hWnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int nIndex, LONG_PTR dwNewLong)
{
    HWND__* w = Live(hWnd);
    if (!w)
        return 0;
    LONG_PTR old = 0;
    switch (nIndex)
    {
    case GWLP_USERDATA:
        old = w->userData;
        w->userData = dwNewLong;
        break;
    // Only the stored bits change: unlike ShowWindow, this sends no message and does not tell the
    // window system.
    case GWL_STYLE:
        old = LONG_PTR(w->style);
        w->style = DWORD(dwNewLong);
        break;
    case GWL_EXSTYLE:
        old = LONG_PTR(w->exStyle);
        w->exStyle = DWORD(dwNewLong);
        break;
    default:
        break;
    }
    return old;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int nIndex)
{
    const HWND__* w = Live(hWnd);
    if (!w)
        return 0;
    switch (nIndex)
    {
    case GWLP_USERDATA:
        return w->userData;
    case GWL_STYLE:
        return LONG_PTR(w->style);
    case GWL_EXSTYLE:
        return LONG_PTR(w->exStyle);
    default:
        return 0;
    }
}

LONG GetWindowLongA(HWND hWnd, int nIndex)
{
    return LONG(GetWindowLongPtrA(hWnd, nIndex));
}

HMENU GetMenu(HWND hWnd)
{
    const HWND__* w = Live(hWnd);
    return w ? w->menu : nullptr;
}

LRESULT DefWindowProcA(HWND hWnd, UINT Msg, WPARAM, LPARAM)
{
    switch (Msg)
    {
    case WM_NCCREATE:
        // CreateWindowExA gives up a window whose procedure answers 0 here, so procedures that
        // pass this message on depend on TRUE.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hWnd);
        return 0;
    default:
        return 0;
    }
}

// Showing a hidden window activates it (WM_ACTIVATEAPP) and reports its client size (WM_SIZE, SIZE_RESTORED).
BOOL ShowWindow(HWND hWnd, int nCmdShow)
{
    auto& s = Windows();
    HWND__* w = Live(hWnd);
    if (!w)
        return FALSE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    switch (nCmdShow)
    {
    case SW_HIDE:
        w->style &= ~WS_VISIBLE;
        if (wasVisible && s.active == hWnd)
        {
            // Cleared before the message, so a procedure that asks GetActiveWindow already sees
            // the new state.
            s.active = nullptr;
            Send(w, WM_ACTIVATEAPP, FALSE, 0);
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        // Sets the style and sends the messages; a window already minimised is left as it is.
        platform::MinimizeWindowByUser(hWnd);
        break;
    default:
    {
        const bool wasMinimized = (w->style & WS_MINIMIZE) != 0;
        w->style = (w->style | WS_VISIBLE) & ~WS_MINIMIZE;
        // Every other command lands here, SW_SHOW and SW_RESTORE among them. A window that is
        // already visible, not minimised and active gets no message.
        if (!wasVisible || wasMinimized || s.active != hWnd)
        {
            if (s.active != hWnd)
            {
                s.active = hWnd;
                Send(w, WM_ACTIVATEAPP, TRUE, 0);
            }
            Send(w, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*w));
        }
        break;
    }
    }
    // A procedure called above may have destroyed the window, and then there is nothing to report.
    if (Live(hWnd))
        TellShown(*w);
    // The result is the earlier visibility, not success: showing a hidden window returns FALSE.
    return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowPos(HWND hWnd, HWND, int X, int Y, int cx, int cy, UINT uFlags)
{
    HWND__* w = Live(hWnd);
    if (!w)
        return FALSE;
    // Measured before the move, which rebuilds the rectangle from the new corner and would
    // otherwise lose the size.
    const LONG width = w->rect.right - w->rect.left;
    const LONG height = w->rect.bottom - w->rect.top;
    if (!(uFlags & SWP_NOMOVE))
        w->rect = {X, Y, X + width, Y + height};
    if (!(uFlags & SWP_NOSIZE))
    {
        w->rect.right = w->rect.left + std::max(0, cx);
        w->rect.bottom = w->rect.top + std::max(0, cy);
        // A hidden or minimised window takes its new size silently; ShowWindow reports it when the
        // window appears.
        if ((w->style & WS_VISIBLE) && !(w->style & WS_MINIMIZE))
            Send(w, WM_SIZE, SIZE_RESTORED, ClientSizeParam(*w));
    }
    // If the WM_SIZE above destroyed the window, onDesktop and alive are both false, so neither
    // this nor the send below does anything.
    TellPlaced(*w);
    if (!(uFlags & SWP_NOMOVE))
        Send(w, WM_MOVE, 0, 0);
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* lpRect, DWORD dwStyle, BOOL bMenu, DWORD)
{
    if (!lpRect)
        return FALSE;
    // Turns a wanted client area into the outer rectangle: {0, 0, 800, 600} with WS_CAPTION and no
    // menu becomes {-3, -26, 803, 603}.
    const RECT f = Frame(dwStyle, bMenu != FALSE);
    lpRect->left -= f.left;
    lpRect->top -= f.top;
    lpRect->right += f.right;
    lpRect->bottom += f.bottom;
    return TRUE;
}

BOOL GetWindowRect(HWND hWnd, RECT* lpRect)
{
    const HWND__* w = Live(hWnd);
    if (!w || !lpRect)
        return FALSE;
    *lpRect = w->rect;
    return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* lpRect)
{
    const HWND__* w = Live(hWnd);
    if (!w || !lpRect)
        return FALSE;
    const LPARAM size = ClientSizeParam(*w);
    *lpRect = {0, 0, LOWORD(size), HIWORD(size)};
    return TRUE;
}

BOOL InvalidateRect(HWND hWnd, const RECT*, BOOL)
{
    HWND__* w = Live(hWnd);
    if (!w)
        return FALSE;
    ++w->invalidates;
    return TRUE;
}

BOOL GetCursorPos(POINT* lpPoint)
{
    if (!lpPoint)
        return FALSE;
    *lpPoint = Windows().cursor;
    return TRUE;
}

BOOL SetCursorPos(int X, int Y)
{
    Windows().cursor = {X, Y};
    if (System())
    {
        // The cursor is stored in screen coordinates, but the window system gets it relative to
        // the main window's client area. Without a main window it is not told.
        const HWND hMain = platform::GetMainWindow();
        POINT pt{X, Y};
        if (hMain && ScreenToClient(hMain, &pt))
            System()->OnSetCursorPos(hMain, pt);
    }
    return TRUE;
}

BOOL ScreenToClient(HWND hWnd, POINT* lpPoint)
{
    const HWND__* w = Live(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    // For a captioned window at (100, 50) the client area starts at (103, 76), so the screen point
    // (110, 90) becomes (7, 14). ClientToScreen undoes exactly this.
    const RECT f = Frame(w->style, w->menu != nullptr);
    lpPoint->x -= w->rect.left + f.left;
    lpPoint->y -= w->rect.top + f.top;
    return TRUE;
}

BOOL ClientToScreen(HWND hWnd, POINT* lpPoint)
{
    const HWND__* w = Live(hWnd);
    if (!w || !lpPoint)
        return FALSE;
    const RECT f = Frame(w->style, w->menu != nullptr);
    lpPoint->x += w->rect.left + f.left;
    lpPoint->y += w->rect.top + f.top;
    return TRUE;
}

int GetSystemMetrics(int nIndex)
{
    switch (nIndex)
    {
    case SM_CXSCREEN:
        return Windows().screenWidth;
    case SM_CYSCREEN:
        return Windows().screenHeight;
    // Less the frame of a window with a caption: a window given the whole screen as its client area would run past
    // its edges by that frame, which nobody moves back without a window manager.
    case SM_CXFULLSCREEN:
    {
        // The default width of 1024 less 3 on each side gives 1018.
        const RECT f = Frame(WS_CAPTION, false);
        return std::max(0, Windows().screenWidth - int(f.left + f.right));
    }
    case SM_CYFULLSCREEN:
    {
        // The default height of 768 less 26 above and 3 below gives 739.
        const RECT f = Frame(WS_CAPTION, false);
        return std::max(0, Windows().screenHeight - int(f.top + f.bottom));
    }
    default:
        return 0;
    }
}

HWND GetActiveWindow()
{
    return Windows().active;
}

HWND GetFocus()
{
    // Focus and activation are one state here, so this equals GetActiveWindow.
    return Windows().active;
}

HWND SetFocus(HWND hWnd)
{
    auto& s = Windows();
    const HWND previous = s.active;
    if (hWnd && !Live(hWnd))
        return nullptr;
    // Changes the state alone, without any activation or focus message; null leaves no window
    // active.
    s.active = hWnd;
    return previous;
}

BOOL PeekMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg)
{
    return Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax)
{
    if (!lpMsg)
        return -1;
    // On a desktop the call waits for a message; headless nothing else can arrive.
    bool taken = Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true);
    while (!taken && System())
    {
        // May wait for an event. The result is not needed, because Take decides whether something
        // fitting the filter has come.
        System()->Poll(true);
        taken = Take(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true);
    }
    // Reached only without a window system: an empty headless queue answers -1 and a zeroed
    // message instead of blocking.
    if (!taken)
    {
        *lpMsg = MSG{};
        return -1;
    }
    return lpMsg->message == WM_QUIT ? FALSE : TRUE;
}

// Key presses of the keys that type something become WM_CHAR. A desktop that delivers typed text itself leaves only
// the control characters to the keys.
BOOL TranslateMessage(const MSG* lpMsg)
{
    if (!lpMsg || (lpMsg->message != WM_KEYDOWN && lpMsg->message != WM_SYSKEYDOWN))
        return FALSE;
    const WPARAM vk = lpMsg->wParam;
    const bool printable = !System() || !System()->DeliversText();
    WPARAM ch = 0;
    // For these four keys the key code equals the control character, so it is passed on as it is.
    if (vk == VK_BACK || vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE)
        ch = vk;
    else if (!printable)
        ch = 0;
    else if (vk == VK_SPACE)
        ch = vk;
    else if (vk >= '0' && vk <= '9')
        ch = vk;
    else if (vk >= 'A' && vk <= 'Z')
        ch = vk - 'A' + 'a';
    // Letters come out in lower case whatever the shift state: key 65 ('A') posts 97 ('a'). The
    // character joins the end of the queue, behind messages already waiting.
    if (ch)
        Post(lpMsg->hwnd, lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, ch, lpMsg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* lpMsg)
{
    if (!lpMsg)
        return 0;
    // Live turns a window destroyed since the message was taken into null, and Send then returns
    // 0.
    return Send(Live(lpMsg->hwnd), lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed: such a message is found only without a window filter, and
    // dispatching it does nothing.
    if (hWnd && !Live(hWnd))
        return FALSE;
    Post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam)
{
    return Send(Live(hWnd), Msg, wParam, lParam);
}

// Codes 3 and then 0 leave 3, as do 0 and then 3; of 3 and then 4 the first stands.
void PostQuitMessage(int nExitCode)
{
    // A failure's code stands until the quit is taken: an ordinary end asked for in the same frame does not hide it.
    if (!Windows().quitPosted || Windows().quitCode == 0)
        Windows().quitCode = nExitCode;
    Windows().quitPosted = true;
}

namespace platform
{
void ResetWindows()
{
    auto& s = Windows();
    // The window system is told while the records still exist. The procedures get no WM_DESTROY.
    for (const auto& w : s.windows)
    {
        if (w->alive && w->onDesktop && System())
            System()->OnDestroyWindow(w.get());
        w->alive = false;
        w->onDesktop = false;
    }
    auto classes = std::move(s.classes); // classes live as long as the process, as their users expect
    const int registered = s.registerCount;
    // This frees the window records as well, so handles from before the reset point at nothing.
    // Screen size, cursor and forced failures return to their defaults.
    s = WindowState{};
    s.classes = std::move(classes);
    s.registerCount = registered;
}

void SetScreenSize(int width, int height)
{
    Windows().screenWidth = width;
    Windows().screenHeight = height;
}

void InjectMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unlike PostMessageA this does not check the window, so a message for one already gone can be
    // queued.
    Post(hWnd, message, wParam, lParam);
}

void InjectCursorPos(int x, int y)
{
    // Moves the stored cursor without telling the window system, which SetCursorPos does.
    Windows().cursor = {x, y};
}

void MinimizeWindowByUser(HWND hWnd)
{
    auto& s = Windows();
    HWND__* w = Live(hWnd);
    if (!w || (w->style & WS_MINIMIZE))
        return;
    w->style |= WS_MINIMIZE;
    Send(w, WM_SIZE, SIZE_MINIMIZED, 0);
    // Read after WM_SIZE was sent, since the procedure may have moved the focus or destroyed the
    // window by then.
    if (s.active == hWnd)
    {
        s.active = nullptr;
        Send(w, WM_ACTIVATEAPP, FALSE, 0);
    }
}

void RestoreWindowByUser(HWND hWnd)
{
    if (IsIconic(hWnd))
        ShowWindow(hWnd, SW_RESTORE);
}

void FailNextRegisterClass(int n)
{
    Windows().failRegister = n;
}

void FailNextCreateWindow(int n)
{
    Windows().failCreate = n;
}

int GetRegisterClassCount()
{
    // Counts successful registrations, those since undone included, and is kept over ResetWindows.
    return Windows().registerCount;
}

std::optional<std::string> GetWindowClassName(HWND hWnd)
{
    const HWND__* w = Live(hWnd);
    if (!w)
        return std::nullopt;
    return w->className;
}

int GetInvalidateCount(HWND hWnd)
{
    const HWND__* w = Live(hWnd);
    return w ? w->invalidates : 0;
}
} // namespace platform

namespace platform
{
void SetWindowSystem(std::unique_ptr<IWindowSystem> system)
{
    // The old system is told to let go of its windows before it is replaced. They are not handed
    // to the new one, which gets only top-level windows created from then on.
    for (const auto& w : Windows().windows)
    {
        if (w->alive && w->onDesktop && System())
            System()->OnDestroyWindow(w.get());
        w->onDesktop = false;
    }
    System() = std::move(system);
}

IWindowSystem* GetWindowSystem()
{
    return System().get();
}

HWND GetMainWindow()
{
    // The oldest visible top-level window wins; with none visible, the oldest top-level one
    // serves, so a main window not yet shown is found too.
    HWND hFirst = nullptr;
    for (HWND__* w : Windows().live)
    {
        if (w->style & WS_CHILD)
            continue;
        if (w->style & WS_VISIBLE)
            return w;
        if (!hFirst)
            hFirst = w;
    }
    return hFirst;
}

// Returns true only when the message was queued. The window changes handled here are applied and
// sent at once, and give false.
bool DeliverDesktopMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD dwTime)
{
    auto& s = Windows();
    HWND__* w = Live(hWnd);
    if (!w)
        return false;
    switch (message)
    {
    case WM_MOVE:
    {
        // lParam: the client area's new top left on the screen.
        const RECT f = Frame(w->style, w->menu != nullptr);
        const LONG width = w->rect.right - w->rect.left;
        const LONG height = w->rect.bottom - w->rect.top;
        // The cast to short keeps the sign for positions left of or above the screen's origin:
        // 0xFFF6 is -10, and a border of 3 puts the outer edge at -13.
        const LONG x = short(LOWORD(lParam)) - f.left;
        const LONG y = short(HIWORD(lParam)) - f.top;
        w->rect = {x, y, x + width, y + height};
        Send(w, WM_MOVE, 0, lParam);
        break;
    }
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED)
        {
            MinimizeWindowByUser(hWnd);
        }
        else if (w->style & WS_MINIMIZE)
        {
            // Any other size for a minimised window means it is back; ShowWindow then reports the
            // size from the stored rectangle.
            RestoreWindowByUser(hWnd);
        }
        else
        {
            const RECT f = Frame(w->style, w->menu != nullptr);
            // The desktop gives the client size, so the frame is added back: 794 x 571 under a
            // caption makes an outer 800 x 600.
            w->rect.right = w->rect.left + f.left + f.right + LOWORD(lParam);
            w->rect.bottom = w->rect.top + f.top + f.bottom + HIWORD(lParam);
            Send(w, WM_SIZE, wParam, ClientSizeParam(*w));
        }
        break;
    case WM_ACTIVATEAPP:
        // Only a change reaches the window: showing it may have activated it already.
        if ((wParam != FALSE) == (s.active == hWnd))
            break;
        // Set before the three sends, so the procedure sees the new state in each. If one of them
        // destroys the window, Send drops the rest.
        s.active = wParam ? hWnd : nullptr;
        Send(w, WM_ACTIVATEAPP, wParam, lParam);
        Send(w, WM_ACTIVATE, wParam ? WA_ACTIVE : WA_INACTIVE, 0);
        Send(w, wParam ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0);
        break;
    case WM_SETCURSOR:
        Send(w, message, wParam, lParam);
        break;
    default:
        // Input and other messages wait their turn in the queue, with the time the desktop gave
        // them.
        Post(hWnd, message, wParam, lParam, dwTime);
        return true;
    }
    return false;
}
} // namespace platform
