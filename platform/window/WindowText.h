#pragma once
// The title of a window, for a backend that shows the window for real.
#include "platform/window/Window.h"

// Copies the title, cut to nMaxCount - 1 characters and terminated; the number of characters copied.
int GetWindowTextA(HWND hWnd, char* lpString, int nMaxCount);
