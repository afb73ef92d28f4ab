#pragma once
// The clipboard's plain text, headless: tests put the text there.
#include "platform/window/Window.h"

#include <functional>
#include <optional>
#include <string>

using HANDLE = void*;
constexpr UINT CF_TEXT = 1;

BOOL OpenClipboard(HWND hWndNewOwner);
BOOL CloseClipboard();
BOOL IsClipboardFormatAvailable(UINT format);
// Valid until the clipboard is closed; GlobalLock gives the NUL-terminated text.
HANDLE GetClipboardData(UINT uFormat);
void* GlobalLock(HANDLE hMem);
BOOL GlobalUnlock(HANDLE hMem);

namespace platform
{
// No text: the clipboard holds nothing. failOpen: another program keeps it open.
void SetClipboardText(std::optional<std::string> text, bool failOpen = false);
// A desktop's clipboard: read (in the active code page) each time the clipboard is opened or asked about.
void SetClipboardSource(std::function<std::optional<std::string>()> source);
} // namespace platform
