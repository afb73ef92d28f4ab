#pragma once
// Whether a window manager runs on a window's desktop: only one frames windows, minimises them and puts another
// program's window in front. Without one a window stands where it is placed, as it is placed, until it goes.
struct SDL_Window;

namespace platform::sdl
{
bool HasWindowManager(SDL_Window* pWindow);
} // namespace platform::sdl
