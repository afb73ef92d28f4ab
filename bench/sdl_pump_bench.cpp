// Desktop events through the message pump into a window procedure (SDL's queue, translation, the stand-in's queue,
// TranslateMessage and DispatchMessage) against a bare SDL_PollEvent loop over the same events. Both fill SDL's queue
// with the same mix (mouse moves, clicks, keys with typed text) outside the timing.
#include "platform/sdl/SdlDesktop.h"
#include "platform/window/Window.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr int c_iBatch = 1000;
// Global because a window procedure has no argument for caller state; it is never reset and so
// adds up over all runs.
int s_iHandled = 0;

LRESULT CountingProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    ++s_iHandled;
    return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}

// Builds exactly 1,000 events by cycling through five kinds, 200 of each: mouse move, left button
// down, left button up, key down and typed text.
std::vector<SDL_Event> EventMix()
{
    std::vector<SDL_Event> events;
    for (int i = 0; events.size() < size_t(c_iBatch); ++i)
    {
        SDL_Event e{};
        switch (i % 5)
        {
        case 0:
            // The remainders keep the pointer inside the 800x600 window and change its position
            // with each move: i = 805 gives (5, 205).
            e.motion = {SDL_MOUSEMOTION, 0, 0, 0, 0, i % 800, i % 600, 1, 1};
            break;
        case 1:
            e.button = {SDL_MOUSEBUTTONDOWN, 0, 0, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 10, 10};
            break;
        case 2:
            e.button = {SDL_MOUSEBUTTONUP, 0, 0, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, 10, 10};
            break;
        case 3:
            e.key.type = SDL_KEYDOWN;
            e.key.keysym = {SDL_SCANCODE_A, SDLK_a, 0, 0};
            break;
        default:
            e.text.type = SDL_TEXTINPUT;
            e.text.text[0] = 'a';
            break;
        }
        events.push_back(e);
    }
    return events;
}

void Fill(const std::vector<SDL_Event>& events)
{
    // Each event is copied because SDL_PushEvent takes a non-const pointer and stamps the event's
    // time, while the mix has to stay as it is for the next batch.
    for (SDL_Event e : events)
        SDL_PushEvent(&e);
}

// Holds the events-only desktop and one visible window for the length of a benchmark. The bare SDL
// loop uses it too, so both sides run under the same conditions.
class CDesktop
{
public:
    CDesktop()
    {
        platform::sdl::InstallDesktop(platform::sdl::EDesktop::EventsOnly);
        // The benchmark library may call a benchmark function several times, and each call makes a
        // new CDesktop; a class name can be registered only once, so a function-local static does
        // it.
        static const bool registered = []
        {
            WNDCLASSA wc{};
            wc.lpfnWndProc = CountingProcedure;
            wc.lpszClassName = "pump bench";
            return RegisterClassA(&wc) != 0;
        }();
        (void)registered;
        m_hWnd =
            CreateWindowExA(0, "pump bench", "bench", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(m_hWnd, SW_SHOW);
    }
    ~CDesktop()
    {
        // The window goes first, while the desktop it was made under is still installed.
        DestroyWindow(m_hWnd);
        platform::sdl::RemoveDesktop();
    }

private:
    HWND m_hWnd = nullptr;
};

// Each iteration fills SDL's queue with the mix (not timed) and drains it.
template <typename Drain>
void Batches(benchmark::State& state, Drain drain)
{
    CDesktop desktop;
    const std::vector<SDL_Event> events = EventMix();
    for (auto _ : state)
    {
        state.PauseTiming();
        Fill(events);
        state.ResumeTiming();
        drain();
    }
    // Counts SDL events, not window messages, so the two rates stay comparable even where one
    // event leads to several messages.
    state.SetItemsProcessed(state.iterations() * c_iBatch);
}

void BM_PumpIntoWindowProcedure(benchmark::State& state)
{
    Batches(state,
            []
            {
                MSG msg;
                // No window or message filter, so the loop runs until the queue is empty.
                // Characters that TranslateMessage posts are picked up by a later pass of this
                // same loop and belong to the measured cost.
                while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage(&msg);
                    DispatchMessageA(&msg);
                }
            });
    // Keeps the procedure's counter observable, so its work cannot be dropped.
    benchmark::DoNotOptimize(s_iHandled);
}
BENCHMARK(BM_PumpIntoWindowProcedure);

void BM_BareSdlPollEvent(benchmark::State& state)
{
    Batches(state,
            []
            {
                SDL_Event e;
                while (SDL_PollEvent(&e))
                    benchmark::DoNotOptimize(e.type);
            });
}
BENCHMARK(BM_BareSdlPollEvent);
} // namespace
