// Desktop events as the translator gets them: any bytes as the event (text and editing strings cut to their fields,
// which SDL terminates; a drop's text allocated, as SDL hands it over), then the messages into a window of the headless
// stand-in.
#include "platform/ime/Imm.h"
#include "platform/sdl/SdlEventTranslator.h"
#include "platform/window/WindowSystem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
HWND Window()
{
    static HWND hWnd = []
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "fuzz desktop";
        RegisterClassA(&wc);
        const HWND h = CreateWindowExA(0, "fuzz desktop", "f", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr,
                                       nullptr, nullptr);
        ShowWindow(h, SW_SHOW);
        return h;
    }();
    return hWnd;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static platform::sdl::CEventTranslator translator([](Uint32) { return Window(); });
    std::vector<platform::sdl::SMessage> out;
    for (size_t at = 0; at < size; at += sizeof(SDL_Event))
    {
        SDL_Event event{};
        std::memcpy(&event, data + at, std::min(sizeof(SDL_Event), size - at));
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
        {
            // SDL hands out only scan codes of its own enumeration.
            int raw = 0;
            std::memcpy(&raw, &event.key.keysym.scancode, sizeof(raw));
            event.key.keysym.scancode = SDL_Scancode(unsigned(raw) % SDL_NUM_SCANCODES);
        }
        if (event.type == SDL_TEXTINPUT)
            event.text.text[sizeof(event.text.text) - 1] = '\0';
        if (event.type == SDL_TEXTEDITING)
            event.edit.text[sizeof(event.edit.text) - 1] = '\0';
        // A drop's text is SDL's to hand over, allocated for the one who takes the event.
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            event.drop.file = SDL_strdup("/tmp/dropped");
        else if (event.type == SDL_DROPBEGIN || event.type == SDL_DROPCOMPLETE)
            event.drop.file = nullptr;
        out.clear();
        translator.Translate(event, out);
        for (const auto& m : out)
            platform::DeliverDesktopMessage(m.hWnd, m.message, m.wParam, m.lParam, event.common.timestamp);
        // The window stays for the next input: a close is taken without the default procedure's destroying.
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message != WM_CLOSE)
                DispatchMessageA(&msg);
    }
    return 0;
}
