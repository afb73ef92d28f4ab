#pragma once
// The desktop's web view lives in a module of its own ("libvesk_webview.so" beside the program), loaded only in
// window mode: the toolkit's libraries stay out of every other process, and a desktop without them keeps the game.
// Plain C entry points, so the module and the program agree on nothing but this table.
extern "C"
{
    struct SWebViewModule
    {
        int iVersion;
        // Starts the toolkit on the X display; false when it cannot. The module's error lines go to the writer.
        bool (*Startup)(void (*pfnWriteError)(const char* c_szText));
        void (*Cleanup)();
        // A view of that size as a child of the X window at (x, y), shown and given the keyboard focus; null on
        // failure.
        void* (*Create)(unsigned long ulParentWindow, int x, int y, int width, int height);
        // False when the address is refused (not http, https or file). UTF-8.
        bool (*Navigate)(void* pView, const char* c_szURL);
        // The page's address in UTF-8; empty before the first load. Valid until the next call into the module.
        const char* (*GetURL)(void* pView);
        void (*Move)(void* pView, int x, int y);
        // Gives the focus back to the parent when the view had it.
        void (*Destroy)(void* pView);
        // Runs what the toolkit has waiting, without blocking.
        void (*Pump)();
        // Whether the page has drawn and stands over its place (until then it waits out of sight).
        bool (*IsDrawn)(void* pView);
    };

    constexpr int c_iWebViewModuleVersion = 3;
    using PFN_GetWebViewModule = const SWebViewModule* (*)();
    const SWebViewModule* VeskGetWebViewModule();
}
