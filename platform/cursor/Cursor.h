#pragma once
// Mouse cursors, the cursor display counter and the mouse capture, headless. Cursor images are loaded from the
// program's cursor resources; every numeric resource exists (there are no pictures to draw), and a load can be made
// to fail on demand.
#include "platform/window/Window.h"

#include <functional>

using HANDLE = void*;

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT IMAGE_ICON = 1;
constexpr UINT IMAGE_CURSOR = 2;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_VGACOLOR = 0x0080;

// A new cursor (or icon) of the given size from a numeric resource; null for another image kind, a named resource
// or an injected failure. Each one is destroyed with DestroyCursor.
HANDLE LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);
BOOL DestroyCursor(HCURSOR hCursor);

// The system cursor; the previous one is returned.
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
// Adds one to the display counter (or takes one away) and returns the new value; the cursor shows while it is 0 or
// more.
int ShowCursor(BOOL bShow);

HWND SetCapture(HWND hWnd);
BOOL ReleaseCapture();
HWND GetCapture();

namespace platform
{
// No cursors loaded or set, the display counter at 0, no capture, no faults.
void ResetCursors();
// The next n cursor loads fail.
void FailNextLoadCursor(int n = 1);
// Cursors loaded and not yet destroyed; the size asked for by the last load.
int GetLiveCursorCount();
void GetLastCursorLoadSize(int* pcx, int* pcy);
// The resource number a loaded cursor came from; 0 for an unknown handle.
WORD GetCursorResourceId(HCURSOR hCursor);
// The display counter as it stands.
int GetShowCursorCount();
// A desktop's pointer: told the cursor to show (null: none) after every change of the cursor or the counter.
void SetCursorObserver(std::function<void(HCURSOR hShown)> observer);
} // namespace platform
