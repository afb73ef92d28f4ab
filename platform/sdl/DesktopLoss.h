#pragma once
// The desktop taken away from under the client: its window destroyed by another program, or its connection to the
// display cut (a kill from the desktop, the end of the desktop session). The display library's own answer to either
// is to end the process on the spot, in the middle of a frame, with the rasteriser's threads and the statics' ends
// still to run. Here the loss is told once on the error stream, the loop is asked to end, nothing more is shown, and
// the client leaves through its normal end with a failure status.
struct SDL_Window;

namespace platform::sdl
{
// Starts the video of SDL (SDL_InitSubSystem's answer) with the watch on the display from the moment SDL opens it: a
// display lost before the first window is the same loss, told the same way.
int StartWatchedVideo();
// Watches a window of ours and the display it lives on (the display's handlers come with the first window when SDL
// started without StartWatchedVideo).
void WatchWindow(SDL_Window* pWindow);
// A window we close ourselves: its end is no loss.
void UnwatchWindow(SDL_Window* pWindow);
// Puts the handlers back in front after another toolkit on the process (the web page's) put its own there: that
// toolkit's connection lost is the desktop's loss too, and ends the client the same way.
void KeepDisplayHandlers();
// Whether the window or the display was taken away; stays so for the rest of the process.
bool IsDesktopLost();
// The same, also finding out without asking the server whether it closed the connection meanwhile (then the loss is
// told now). Asked before each call that would wait on the display for an answer or fail on it without a word (a
// window made or shown, a GL context, the web page's toolkit).
bool IsDesktopGone();
} // namespace platform::sdl
