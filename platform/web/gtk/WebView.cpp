// The web view on an X11 desktop: a WebKitGTK view in an undecorated toolkit window that is made a child of the
// game's window, so it stays over its rectangle wherever the game window goes. Everything runs on the main thread;
// the program pumps the toolkit's main context from its own message loop.
#include "platform/web/WebAddress.h"
#include "platform/web/WebViewModule.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
struct SToolkit
{
    bool bStarted = false;
    bool bFailed = false;
    WebKitWebContext* pContext = nullptr;
    WebKitSettings* pSettings = nullptr;
};

SToolkit& T()
{
    static SToolkit toolkit;
    return toolkit;
}

struct SView
{
    // Both null once the toolkit destroyed the window itself: it goes with the game window when another program
    // destroys that.
    GtkWidget* pWindow = nullptr;
    WebKitWebView* pWebView = nullptr;
    Window xParent = 0;
    std::string strURL;
};

void OnWindowDestroyed(GtkWidget*, gpointer pData)
{
    auto* pView = static_cast<SView*>(pData);
    pView->pWindow = nullptr;
    pView->pWebView = nullptr;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* pDecision, WebKitPolicyDecisionType type, gpointer)
{
    switch (type)
    {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
    {
        WebKitNavigationAction* pAction =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(pDecision));
        const char* c_szURI = webkit_uri_request_get_uri(webkit_navigation_action_get_request(pAction));
        if (c_szURI && platform::IsAllowedWebAddress(c_szURI))
            return FALSE;
        webkit_policy_decision_ignore(pDecision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // A page opens no windows of its own.
        webkit_policy_decision_ignore(pDecision);
        return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        // What the view cannot show would become a download: refused.
        if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(pDecision)))
            return FALSE;
        webkit_policy_decision_ignore(pDecision);
        return TRUE;
    default:
        return FALSE;
    }
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
{
    return TRUE; // no context menu
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr; // no new windows
}

void OnDownloadStarted(WebKitWebContext*, WebKitDownload* pDownload, gpointer)
{
    webkit_download_cancel(pDownload);
}

void OnConnectionLost(Display*, void*)
{
}

bool Startup()
{
    SToolkit& t = T();
    if (t.bStarted || t.bFailed)
        return t.bStarted;
    // The game's C locale stays: the toolkit must not switch the process to the user's.
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
    {
        std::fprintf(stderr, "web page: the toolkit cannot open the X display\n");
        t.bFailed = true;
        return false;
    }
    // The program's handler tells of a lost display and ends the client its own way; the toolkit's calls on its
    // connection then fail quietly instead of ending the process (Xlib's default ends it once the handler returns).
    XSetIOErrorExitHandler(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), OnConnectionLost, nullptr);
    // Nothing a page leaves (cookies, caches, storage) is written to disk.
    t.pContext = webkit_web_context_new_ephemeral();
    g_signal_connect(t.pContext, "download-started", G_CALLBACK(OnDownloadStarted), nullptr);
    t.pSettings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(t.pSettings, FALSE);
    webkit_settings_set_enable_developer_extras(t.pSettings, FALSE);
    // The page draws in software into its own window; the game's OpenGL context is left alone.
    webkit_settings_set_hardware_acceleration_policy(t.pSettings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    t.bStarted = true;
    return true;
}

void Pump()
{
    if (!T().bStarted)
        return;
    // A bounded number of dispatches: a busy page cannot hold a frame up.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i)
    {
    }
}

void Cleanup()
{
    SToolkit& t = T();
    if (!t.bStarted)
        return;
    g_clear_object(&t.pSettings);
    g_clear_object(&t.pContext);
    Pump();
    // The toolkit itself cannot be ended; it stays idle until the process ends.
    t.bStarted = false;
}

Display* XDisplayOf(GtkWidget* pWidget)
{
    return GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(pWidget));
}

void* Create(unsigned long ulParentWindow, int x, int y, int width, int height)
{
    if (!T().bStarted || ulParentWindow == 0 || width <= 0 || height <= 0)
        return nullptr;
    auto pView = std::make_unique<SView>();
    pView->xParent = Window(ulParentWindow);
    pView->pWebView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", T().pContext, "settings", T().pSettings, nullptr));
    g_signal_connect(pView->pWebView, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(pView->pWebView, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    g_signal_connect(pView->pWebView, "create", G_CALLBACK(OnCreate), nullptr);

    pView->pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(pView->pWindow), FALSE);
    // No name of its own: whoever looks for the game's window by name finds only the game's.
    gtk_window_set_title(GTK_WINDOW(pView->pWindow), "");
    gtk_window_set_resizable(GTK_WINDOW(pView->pWindow), FALSE);
    gtk_widget_set_size_request(GTK_WIDGET(pView->pWebView), width, height);
    gtk_container_add(GTK_CONTAINER(pView->pWindow), GTK_WIDGET(pView->pWebView));
    gtk_window_move(GTK_WINDOW(pView->pWindow), x, y);
    g_signal_connect(pView->pWindow, "destroy", G_CALLBACK(OnWindowDestroyed), pView.get());
    gtk_widget_realize(pView->pWindow);

    // Made a child of the game window before it is ever mapped, so no window manager takes it as its own.
    GdkDisplay* pDisplay = gtk_widget_get_display(pView->pWindow);
    Display* pXDisplay = XDisplayOf(pView->pWindow);
    const Window xWindow = GDK_WINDOW_XID(gtk_widget_get_window(pView->pWindow));
    gdk_x11_display_error_trap_push(pDisplay);
    XReparentWindow(pXDisplay, xWindow, pView->xParent, x, y);
    XSync(pXDisplay, False);
    if (gdk_x11_display_error_trap_pop(pDisplay) != 0)
    {
        std::fprintf(stderr, "web page: the game window does not take the page's window\n");
        gtk_widget_destroy(pView->pWindow);
        return nullptr;
    }
    gtk_widget_show_all(pView->pWindow);
    // The keyboard comes along only when the game window is on the screen to give it.
    gdk_x11_display_error_trap_push(pDisplay);
    XSetInputFocus(pXDisplay, xWindow, RevertToParent, CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(pDisplay);
    gtk_widget_grab_focus(GTK_WIDGET(pView->pWebView));
    return pView.release(); // the program holds it until Destroy
}

bool Navigate(void* pHandle, const char* c_szURL)
{
    auto* pView = static_cast<SView*>(pHandle);
    if (!pView || !pView->pWebView || !c_szURL || !platform::IsAllowedWebAddress(c_szURL))
        return false;
    webkit_web_view_load_uri(pView->pWebView, c_szURL);
    return true;
}

const char* GetURL(void* pHandle)
{
    auto* pView = static_cast<SView*>(pHandle);
    if (!pView || !pView->pWebView)
        return "";
    const char* c_szURI = webkit_web_view_get_uri(pView->pWebView);
    pView->strURL = c_szURI ? c_szURI : "";
    return pView->strURL.c_str();
}

void Move(void* pHandle, int x, int y)
{
    auto* pView = static_cast<SView*>(pHandle);
    if (!pView || !pView->pWindow)
        return;
    gtk_window_move(GTK_WINDOW(pView->pWindow), x, y);
    gdk_display_flush(gtk_widget_get_display(pView->pWindow));
}

void Destroy(void* pHandle)
{
    const std::unique_ptr<SView> pView(static_cast<SView*>(pHandle));
    if (!pView)
        return;
    // What the display has said about the window (its destruction with the game window) is heard first.
    gdk_display_sync(gdk_display_get_default());
    Pump();
    if (!pView->pWindow)
        return;
    g_signal_handlers_disconnect_by_data(pView->pWindow, pView.get());
    GdkDisplay* pDisplay = gtk_widget_get_display(pView->pWindow);
    Display* pXDisplay = XDisplayOf(pView->pWindow);
    const Window xWindow = GDK_WINDOW_XID(gtk_widget_get_window(pView->pWindow));
    gdk_x11_display_error_trap_push(pDisplay);
    Window xFocus = 0;
    int iRevert = 0;
    XGetInputFocus(pXDisplay, &xFocus, &iRevert);
    if (xFocus == xWindow)
        XSetInputFocus(pXDisplay, pView->xParent, RevertToParent, CurrentTime);
    gtk_widget_destroy(pView->pWindow);
    XSync(pXDisplay, False);
    gdk_x11_display_error_trap_pop_ignored(pDisplay);
    Pump();
}

const SWebViewModule c_module = {
    c_iWebViewModuleVersion, Startup, Cleanup, Create, Navigate, GetURL, Move, Destroy, Pump};
} // namespace

extern "C" __attribute__((visibility("default"))) const SWebViewModule* VeskGetWebViewModule()
{
    return &c_module;
}
