#include "platform/window/Clipboard.h"

namespace
{
struct State
{
    std::optional<std::string> text;
    bool failOpen = false;
    bool open = false;
};

State& S()
{
    static State state;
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
    if (S().failOpen || S().open)
        return FALSE;
    if (Source())
        S().text = Source()();
    S().open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    const bool wasOpen = S().open;
    S().open = false;
    return wasOpen ? TRUE : FALSE;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    if (Source() && !S().open)
        S().text = Source()();
    return format == CF_TEXT && S().text ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT uFormat)
{
    if (!S().open || uFormat != CF_TEXT || !S().text)
        return nullptr;
    return S().text->data();
}

void* GlobalLock(HANDLE hMem)
{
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
    S().text = std::move(text);
    S().failOpen = failOpen;
    S().open = false;
}

void SetClipboardSource(std::function<std::optional<std::string>()> source)
{
    Source() = std::move(source);
}
} // namespace platform
