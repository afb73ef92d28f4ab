/*
 * Keeps cursor handles, the current cursor, the show count and the mouse capture in one State.
 * LoadImageA creates a handle that the loaded set owns until DestroyCursor or ResetCursors.
 * Changes to what is visible go through Tell, which passes the observer the current cursor, or
 * null while the count is below zero.
 */
#include "platform/cursor/Cursor.h"

#include "platform/window/detail/IconHandle.h"

#include <algorithm>
#include <memory>
#include <set>

namespace
{
struct State
{
    std::set<std::unique_ptr<HICON__>, std::less<>> loaded;
    HCURSOR current = nullptr;
    int displayCount = 0;
    HWND capture = nullptr;
    int failLoad = 0;
    int lastCx = 0;
    int lastCy = 0;
};

State& S()
{
    static State state;
    return state;
}

std::function<void(HCURSOR)>& Observer()
{
    static std::function<void(HCURSOR)> observer;
    return observer;
}

void Tell()
{
    if (Observer())
        Observer()(S().displayCount >= 0 ? S().current : nullptr);
}

auto FindLoaded(HCURSOR hCursor)
{
    // Compares addresses only, so a handle already destroyed can be looked up without being read.
    auto& loaded = S().loaded;
    return std::find_if(loaded.begin(), loaded.end(), [&](const auto& p) { return p.get() == hCursor; });
}
} // namespace

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT)
{
    auto& s = S();
    const auto id = reinterpret_cast<uintptr_t>(name);
    // The name must be a resource number carried in the pointer, 1 to 0xffff; a larger value, such
    // as a string's address, is refused. Refused requests do not use up a pending failLoad.
    if ((type != IMAGE_CURSOR && type != IMAGE_ICON) || id == 0 || id > 0xffff)
        return nullptr;
    if (s.failLoad > 0)
    {
        --s.failLoad;
        return nullptr;
    }
    s.lastCx = cx;
    s.lastCy = cy;
    auto cursor = std::make_unique<HICON__>(HICON__{WORD(id)});
    HICON__* handle = cursor.get();
    s.loaded.insert(std::move(cursor));
    return handle;
}

BOOL DestroyCursor(HCURSOR hCursor)
{
    auto& s = S();
    const auto it = FindLoaded(hCursor);
    if (it == s.loaded.end())
        return FALSE;
    // Cleared before Tell runs, so that the observer is not handed a freed cursor.
    if (s.current == hCursor)
        s.current = nullptr;
    s.loaded.erase(it);
    Tell();
    return TRUE;
}

HCURSOR SetCursor(HCURSOR hCursor)
{
    HCURSOR previous = S().current;
    S().current = hCursor;
    if (previous != hCursor)
        Tell();
    return previous;
}

HCURSOR GetCursor()
{
    return S().current;
}

int ShowCursor(BOOL bShow)
{
    // The count nests: two hides from 0 reach -2, and it takes two shows to be back at 0 and
    // visible.
    const int count = bShow ? ++S().displayCount : --S().displayCount;
    if (count == 0 || count == -1) // it crossed between shown and hidden
        Tell();
    return count;
}

HWND SetCapture(HWND hWnd)
{
    HWND previous = S().capture;
    S().capture = IsWindow(hWnd) ? hWnd : nullptr;
    return previous;
}

BOOL ReleaseCapture()
{
    S().capture = nullptr;
    return TRUE;
}

HWND GetCapture()
{
    // A window that went away holds no capture.
    if (S().capture && !IsWindow(S().capture))
        S().capture = nullptr;
    return S().capture;
}

namespace platform
{
void ResetCursors()
{
    // Frees every loaded cursor, so handles held elsewhere become invalid. The observer lives
    // outside State: it stays set and is not told.
    S() = State{};
}

void FailNextLoadCursor(int n)
{
    S().failLoad = n;
}

int GetLiveCursorCount()
{
    return int(S().loaded.size());
}

void GetLastCursorLoadSize(int* pcx, int* pcy)
{
    *pcx = S().lastCx;
    *pcy = S().lastCy;
}

WORD GetCursorResourceId(HCURSOR hCursor)
{
    const auto it = FindLoaded(hCursor);
    return it == S().loaded.end() ? 0 : (*it)->id;
}

int GetShowCursorCount()
{
    return S().displayCount;
}

void SetCursorObserver(std::function<void(HCURSOR hShown)> observer)
{
    Observer() = std::move(observer);
    Tell();
}
} // namespace platform
