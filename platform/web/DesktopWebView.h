#pragma once
// The web view of the X11 desktop, through the module that holds the toolkit (WebViewModule.h).
#include "platform/web/WebBrowserControl.h"

namespace platform::web
{
// Loads the module beside the program and starts the toolkit; false (and a line on the error stream) when either
// fails. Once per process: a second call answers as the first.
bool StartDesktopWebViews();
void EndDesktopWebViews();
void PumpDesktopWebViews();
// A view at c_rcPlace of hParent's desktop window; the results of EmbedWebBrowserControl.
int EmbedDesktopWebView(HWND hParent, const RECT& c_rcPlace, std::unique_ptr<IWebBrowserControl>* ppControl);
// Whether every view there is has drawn over its place (true without one).
bool AreDesktopWebViewsDrawn();
// Tests: the module file to load instead of the one beside the program.
void SetWebViewModulePath(const std::string& c_rstPath);
} // namespace platform::web
