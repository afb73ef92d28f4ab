#pragma once
// SDL2's X11 backend (2.26) never frees the list of children XQueryTree gives it when it reads a window's place (a
// move, a resize, the display's ConfigureNotify): empty, and nothing lost, until the window has a child, as the game's
// window has while the web page is shown in it. What this thread allocates while a pause lives is left out of the leak
// check, so the check keeps judging every other XQueryTree list, ours included; our own code called back inside a
// pause is checked again (CSdlLeakResume). Outside a leak-checked build it does nothing.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VESK_LEAK_CHECKED 1
#endif
#endif
#if !defined(VESK_LEAK_CHECKED) && defined(__SANITIZE_ADDRESS__)
#define VESK_LEAK_CHECKED 1
#endif

#ifdef VESK_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

#include <utility>

namespace platform::sdl
{
// Pauses of this thread still open.
inline int& SdlLeakPauseDepth()
{
    thread_local int t_iDepth = 0;
    return t_iDepth;
}

class CSdlLeakPause
{
public:
    CSdlLeakPause()
    {
#ifdef VESK_LEAK_CHECKED
        if (SdlLeakPauseDepth()++ == 0)
            __lsan_disable();
#endif
    }
    ~CSdlLeakPause()
    {
#ifdef VESK_LEAK_CHECKED
        if (--SdlLeakPauseDepth() == 0)
            __lsan_enable();
#endif
    }
    CSdlLeakPause(const CSdlLeakPause&) = delete;
    CSdlLeakPause& operator=(const CSdlLeakPause&) = delete;
};

// Code of ours that SDL or the display calls back inside a pause (an event filter, an error handler): the pause is
// for SDL's own allocations, so what this code allocates is checked as everywhere else.
class CSdlLeakResume
{
public:
    CSdlLeakResume() : m_iDepth(std::exchange(SdlLeakPauseDepth(), 0))
    {
#ifdef VESK_LEAK_CHECKED
        if (m_iDepth > 0)
            __lsan_enable();
#endif
    }
    ~CSdlLeakResume()
    {
#ifdef VESK_LEAK_CHECKED
        if (m_iDepth > 0)
            __lsan_disable();
#endif
        SdlLeakPauseDepth() = m_iDepth;
    }
    CSdlLeakResume(const CSdlLeakResume&) = delete;
    CSdlLeakResume& operator=(const CSdlLeakResume&) = delete;

private:
    int m_iDepth;
};

// An SDL call that moves, sizes, shows, hides or pumps a window, under the pause.
template <class TFunction, class... TArgs>
auto CallSdl(TFunction function, TArgs... args)
{
    const CSdlLeakPause kPause;
    return function(args...);
}
} // namespace platform::sdl
