/*
 * Keeps one optional text as the process's clipboard, set directly or read afresh from an
 * installed source. Opening refreshes the text and bars a second open until CloseClipboard.
 * GetClipboardData hands out the address of the stored text itself, so the next refresh or
 * SetClipboardText ends its validity.
 */
#include "platform/window/Clipboard.h"

namespace
{
struct ClipboardState
{
    std::optional<std::string> text;
    bool failOpen = false;
    bool open = false;
};

ClipboardState& Board()
{
    static ClipboardState state;
    return state;
}

std::function<std::optional<std::string>()>& Source()
{
    static std::function<std::optional<std::string>()> source;
    return source;
}
} // namespace

BOOL OpenClipboard(HWND)
{
    if (Board().failOpen || Board().open)
        return FALSE;
    if (Source())
        Board().text = Source()();
    Board().open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    const bool wasOpen = Board().open;
    Board().open = false;
    return wasOpen ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    // An open clipboard is not read again, which would replace the text a caller may still point
    // into.
    if (Source() && !Board().open)
        Board().text = Source()();
    return format == CF_TEXT && Board().text ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT uFormat)
{
    if (!Board().open || uFormat != CF_TEXT || !Board().text)
        return nullptr;
    return Board().text->data();
}

void* GlobalLock(HANDLE hMem)
{
    // The handle already is the text's address.
    return hMem;
}

BOOL GlobalUnlock(HANDLE)
{
    return TRUE;
}

namespace platform
{
void SetClipboardText(std::optional<std::string> text, bool failOpen)
{
    Board().text = std::move(text);
    Board().failOpen = failOpen;
    Board().open = false;
}

void SetClipboardSource(std::function<std::optional<std::string>()> source)
{
    Source() = std::move(source);
}
} // namespace platform
