#pragma once
// The web page shown in a rectangle of the game window: one child window of the class "WEBBROWSER" that hosts the
// browser control. At most one exists at a time.
#include "platform/window/Window.h"

// Initialises the object services and registers the window class; false when the services cannot start.
bool WebBrowser_Startup(HINSTANCE hInstance);
void WebBrowser_Cleanup();

// False when a page is shown already or the window cannot be made. The rectangle is in the parent's client area.
bool WebBrowser_Show(HWND hParent, const char* c_szURL, const RECT& c_rcWebPage);
void WebBrowser_Move(const RECT& c_rcWebPage);
// Destroys the window and gives the focus back to the parent.
void WebBrowser_Hide();
void WebBrowser_Destroy();
bool WebBrowser_IsVisible();

// 0, -5 when the window holds no browser, -6 when the address cannot be converted.
int WebBrowser_Navigate(HWND hWnd, const char* c_szURL);
int WebBrowser_Embed(HWND hWnd);
void WebBrowser_Unembed(HWND hWnd);
LRESULT WebBrowser_WindowProcedure(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

// The page the window shows, in UTF-8; empty without one. For tests and the log.
std::string WebBrowser_GetLocationURL();
