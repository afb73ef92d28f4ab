// The web view on an X11 desktop: a WebKitGTK view in an undecorated toolkit window that is made a child of the
// game's window, so it stays over its rectangle wherever the game window goes. Everything runs on the main thread;
// the program pumps the toolkit's main context from its own message loop.
//
// The page's window comes over its rectangle once the page has drawn its document: the view's own process starts,
// loads and lays the page out in its own time (seconds on a busy machine), and until then the window would be a blank
// box over the game. Meanwhile the window stands mapped outside the game window, where the game window's edges hide
// it, so the view draws as a shown one does. What the document still loads (a picture its server holds) is not waited
// for, and a document that does not draw soon after it came shows as it is. A page that cannot be shown says why on
// the error stream.
//
// The page takes the keyboard as it comes, and whenever the game window is given the focus while it shows; never
// while another program holds the focus.
#include "platform/web/WebAddress.h"
#include "platform/web/WebViewModule.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <poll.h>

#include <cstdarg>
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

// The program's error writer, which stamps the line in its log; standard error until the module is started.
void (*s_pfnWriteError)(const char*) = nullptr;

void ReportError(const char* c_szFormat, ...) __attribute__((format(printf, 1, 2)));
void ReportError(const char* c_szFormat, ...)
{
    char szText[1024];
    va_list args;
    va_start(args, c_szFormat);
    std::vsnprintf(szText, sizeof(szText), c_szFormat, args);
    va_end(args);
    if (s_pfnWriteError)
        s_pfnWriteError(szText);
    else
        std::fputs(szText, stderr);
}

struct SView
{
    // Both null once the toolkit destroyed the window itself: it goes with the game window when another program
    // destroys that.
    GtkWidget* pWindow = nullptr;
    WebKitWebView* pWebView = nullptr;
    Window xParent = 0;
    std::string strURL;
    // Where the page stands in the game window, and where it waits until it has drawn.
    int x = 0, y = 0, width = 0;
    bool isDrawn = false;
    // The bound on the wait for the committed document's first frames; 0 when not running.
    guint uDrawBound = 0;
    // Ends the view's pending calls when it goes first.
    GCancellable* pCancellable = nullptr;
};

// How long a committed document may take to draw before its window comes all the same.
constexpr guint c_uDrawBoundMs = 2000;

void OnWindowDestroyed(GtkWidget*, gpointer pData)
{
    auto* pView = static_cast<SView*>(pData);
    pView->pWindow = nullptr;
    pView->pWebView = nullptr;
}

// Left of the game window by the page's width and a margin: inside the game window's coordinates, outside its edges.
int WaitingX(const SView& c_rView)
{
    return -c_rView.width - 64;
}

const char* PageName(const SView& c_rView)
{
    const char* c_szURI = c_rView.pWebView ? webkit_web_view_get_uri(c_rView.pWebView) : nullptr;
    return c_szURI ? c_szURI : "(no address)";
}

// Whether xWindow is xAncestor or lies inside it.
bool IsWithin(Display* pXDisplay, Window xWindow, Window xAncestor)
{
    for (int iDepth = 0; xWindow != None && iDepth < 64; ++iDepth)
    {
        if (xWindow == xAncestor)
            return true;
        Window xRoot = None, xParent = None;
        Window* pChildren = nullptr;
        unsigned int uChildren = 0;
        if (!XQueryTree(pXDisplay, xWindow, &xRoot, &xParent, &pChildren, &uChildren))
            return false;
        if (pChildren)
            XFree(pChildren);
        if (xParent == xRoot)
            return xParent == xAncestor;
        xWindow = xParent;
    }
    return false;
}

// Whether the keys go to the game window now: the focus is on it or inside it, or follows the pointer and the pointer
// is over it.
bool IsGameFocused(Display* pXDisplay, Window xGame)
{
    Window xFocus = None;
    int iRevert = 0;
    XGetInputFocus(pXDisplay, &xFocus, &iRevert);
    if (xFocus != PointerRoot)
        return xFocus != None && IsWithin(pXDisplay, xFocus, xGame);
    Window xRoot = None, xTop = None;
    int iRootX = 0, iRootY = 0, iX = 0, iY = 0;
    unsigned int uMask = 0;
    if (!XQueryPointer(pXDisplay, DefaultRootWindow(pXDisplay), &xRoot, &xTop, &iRootX, &iRootY, &iX, &iY, &uMask))
        return false;
    return xTop != None && IsWithin(pXDisplay, xGame, xTop);
}

void GiveKeyboard(SView& rView)
{
    GdkDisplay* pDisplay = gtk_widget_get_display(rView.pWindow);
    // The game window may be going (or unmapped) meanwhile: then it keeps nothing to give.
    gdk_x11_display_error_trap_push(pDisplay);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(pDisplay), GDK_WINDOW_XID(gtk_widget_get_window(rView.pWindow)), RevertToParent,
                   CurrentTime);
    gdk_x11_display_error_trap_pop_ignored(pDisplay);
    gdk_display_flush(pDisplay);
}

// Over its rectangle; the keyboard comes along only when the game window has it to give.
void Reveal(SView& rView)
{
    if (rView.isDrawn || !rView.pWindow)
        return;
    rView.isDrawn = true;
    if (rView.uDrawBound)
        g_source_remove(rView.uDrawBound);
    rView.uDrawBound = 0;
    gtk_window_move(GTK_WINDOW(rView.pWindow), rView.x, rView.y);
    gtk_widget_grab_focus(GTK_WIDGET(rView.pWebView));
    GdkDisplay* pDisplay = gtk_widget_get_display(rView.pWindow);
    gdk_x11_display_error_trap_push(pDisplay);
    const bool isGameFocused = IsGameFocused(GDK_DISPLAY_XDISPLAY(pDisplay), rView.xParent);
    gdk_x11_display_error_trap_pop_ignored(pDisplay);
    if (isGameFocused)
        GiveKeyboard(rView);
    gdk_display_flush(pDisplay);
}

// The game window given the focus from outside (the person came back to it) passes it on to the page it shows. The
// focus coming back from the page itself, or a window manager's grab, is left alone.
GdkFilterReturn OnGameWindowEvent(GdkXEvent* pXEvent, GdkEvent*, gpointer pData)
{
    const auto* pEvent = static_cast<const XEvent*>(pXEvent);
    auto* pView = static_cast<SView*>(pData);
    if (pEvent->xany.window != pView->xParent)
        return GDK_FILTER_CONTINUE;
    const XFocusChangeEvent& c_rFocus = pEvent->xfocus;
    const bool isFromOutside = c_rFocus.detail == NotifyAncestor || c_rFocus.detail == NotifyNonlinear;
    const bool isPlain = c_rFocus.mode == NotifyNormal || c_rFocus.mode == NotifyWhileGrabbed;
    if (pEvent->type == FocusIn && isFromOutside && isPlain && pView->isDrawn && pView->pWindow)
        GiveKeyboard(*pView);
    // Not the toolkit's window: nothing of it is for the toolkit.
    return GDK_FILTER_REMOVE;
}

void OnFramesDrawn(GObject* pSource, GAsyncResult* pResult, gpointer pData)
{
    GError* pError = nullptr;
    JSCValue* pValue =
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(pSource), pResult, &pError);
    if (pValue)
        g_object_unref(pValue);
    // Cancelled: the view has gone, and pData with it. Another failure (the view's own page for a failed load
    // replacing the document) shows the page as loaded.
    const bool isCancelled = pError && g_error_matches(pError, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&pError);
    if (!isCancelled)
        Reveal(*static_cast<SView*>(pData));
}

gboolean OnDrawBound(gpointer pData)
{
    auto* pView = static_cast<SView*>(pData);
    pView->uDrawBound = 0;
    Reveal(*pView);
    return G_SOURCE_REMOVE;
}

// Committed is not yet drawn: once the document is read (not what it loads besides) and two animation frames later,
// the first of them has been drawn. Asked in a world of its own, the page's scripts neither see the call nor can stop
// it. A load that ends without a committed document (the view's own page for a failed one) is asked the same.
void OnLoadChanged(WebKitWebView* pWebView, WebKitLoadEvent event, gpointer pData)
{
    auto* pView = static_cast<SView*>(pData);
    if ((event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) || pView->isDrawn)
        return;
    static constexpr char c_szWaitForFrames[] =
        "if (document.readyState === 'loading')"
        "    await new Promise(done => document.addEventListener('DOMContentLoaded', done, {once: true}));"
        "await new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)));"
        "return true;";
    webkit_web_view_call_async_javascript_function(pWebView, c_szWaitForFrames, -1, nullptr, "vesk-drawn", nullptr,
                                                   pView->pCancellable, OnFramesDrawn, pView);
    if (event == WEBKIT_LOAD_COMMITTED && !pView->uDrawBound)
        pView->uDrawBound = g_timeout_add(c_uDrawBoundMs, OnDrawBound, pView);
}

// The view shows its own page for a load that failed; the log hears why.
gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, char* c_szURI, GError* pError, gpointer)
{
    ReportError("web page: %s cannot be shown: %s\n", c_szURI ? c_szURI : "(no address)",
                pError ? pError->message : "the load failed");
    return FALSE;
}

void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer pData)
{
    ReportError("web page: %s cannot be shown: its process %s\n", PageName(*static_cast<SView*>(pData)),
                reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "ended");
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

bool Startup(void (*pfnWriteError)(const char* c_szText))
{
    s_pfnWriteError = pfnWriteError;
    SToolkit& t = T();
    if (t.bStarted || t.bFailed)
        return t.bStarted;
    // The game's C locale stays: the toolkit must not switch the process to the user's.
    gtk_disable_setlocale();
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr))
    {
        ReportError("web page: the toolkit cannot open the X display\n");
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

// Whether the server closed the toolkit's connection (the display ended): read from its socket alone.
bool IsDisplayGone()
{
    GdkDisplay* pDisplay = gdk_display_get_default();
    if (!pDisplay)
        return false;
    pollfd fd{ConnectionNumber(GDK_DISPLAY_XDISPLAY(pDisplay)), POLLRDHUP, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

void Pump()
{
    // On a display gone nothing of the toolkit runs: a page helper launched just before finds no display and ends at
    // once, and the toolkit, hearing of that, ends the whole process (the client's own end and its settings with it).
    if (!T().bStarted || IsDisplayGone())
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
    pView->x = x;
    pView->y = y;
    pView->width = width;
    pView->pCancellable = g_cancellable_new();
    pView->pWebView = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", T().pContext, "settings", T().pSettings, nullptr));
    g_signal_connect(pView->pWebView, "decide-policy", G_CALLBACK(OnDecidePolicy), nullptr);
    g_signal_connect(pView->pWebView, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
    g_signal_connect(pView->pWebView, "create", G_CALLBACK(OnCreate), nullptr);
    g_signal_connect(pView->pWebView, "load-changed", G_CALLBACK(OnLoadChanged), pView.get());
    g_signal_connect(pView->pWebView, "load-failed", G_CALLBACK(OnLoadFailed), nullptr);
    g_signal_connect(pView->pWebView, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), pView.get());

    pView->pWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_decorated(GTK_WINDOW(pView->pWindow), FALSE);
    // No name of its own: whoever looks for the game's window by name finds only the game's.
    gtk_window_set_title(GTK_WINDOW(pView->pWindow), "");
    gtk_window_set_resizable(GTK_WINDOW(pView->pWindow), FALSE);
    gtk_widget_set_size_request(GTK_WIDGET(pView->pWebView), width, height);
    gtk_container_add(GTK_CONTAINER(pView->pWindow), GTK_WIDGET(pView->pWebView));
    gtk_window_move(GTK_WINDOW(pView->pWindow), WaitingX(*pView), y);
    g_signal_connect(pView->pWindow, "destroy", G_CALLBACK(OnWindowDestroyed), pView.get());
    gtk_widget_realize(pView->pWindow);

    // Made a child of the game window before it is ever mapped, so no window manager takes it as its own.
    GdkDisplay* pDisplay = gtk_widget_get_display(pView->pWindow);
    Display* pXDisplay = XDisplayOf(pView->pWindow);
    const Window xWindow = GDK_WINDOW_XID(gtk_widget_get_window(pView->pWindow));
    gdk_x11_display_error_trap_push(pDisplay);
    XReparentWindow(pXDisplay, xWindow, pView->xParent, WaitingX(*pView), y);
    XSync(pXDisplay, False);
    if (gdk_x11_display_error_trap_pop(pDisplay) != 0)
    {
        ReportError("web page: the game window does not take the page's window\n");
        g_signal_handlers_disconnect_by_data(pView->pWebView, pView.get());
        gtk_widget_destroy(pView->pWindow);
        g_object_unref(pView->pCancellable);
        return nullptr;
    }
    // The game window's focus is heard on the toolkit's own connection, so the page can take it on.
    gdk_x11_display_error_trap_push(pDisplay);
    XSelectInput(pXDisplay, pView->xParent, FocusChangeMask);
    gdk_x11_display_error_trap_pop_ignored(pDisplay);
    gdk_window_add_filter(nullptr, OnGameWindowEvent, pView.get());
    gtk_widget_show_all(pView->pWindow);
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
    pView->x = x;
    pView->y = y;
    if (!pView->isDrawn)
        return;
    gtk_window_move(GTK_WINDOW(pView->pWindow), x, y);
    gdk_display_flush(gtk_widget_get_display(pView->pWindow));
}

void Destroy(void* pHandle)
{
    const std::unique_ptr<SView> pView(static_cast<SView*>(pHandle));
    if (!pView)
        return;
    // A wait for the page's frames still running ends here, before the view it would reveal.
    g_cancellable_cancel(pView->pCancellable);
    if (pView->uDrawBound)
        g_source_remove(pView->uDrawBound);
    gdk_window_remove_filter(nullptr, OnGameWindowEvent, pView.get());
    if (pView->pWebView)
        g_signal_handlers_disconnect_by_data(pView->pWebView, pView.get());
    if (pView->pWindow && !pView->isDrawn)
        ReportError("web page: %s was hidden before it had drawn\n", PageName(*pView));
    // What the display has said about the window (its destruction with the game window) is heard first.
    if (!IsDisplayGone())
        gdk_display_sync(gdk_display_get_default());
    Pump();
    g_object_unref(pView->pCancellable);
    if (!pView->pWindow)
        return;
    g_signal_handlers_disconnect_by_data(pView->pWindow, pView.get());
    GdkDisplay* pDisplay = gtk_widget_get_display(pView->pWindow);
    Display* pXDisplay = XDisplayOf(pView->pWindow);
    const Window xWindow = GDK_WINDOW_XID(gtk_widget_get_window(pView->pWindow));
    gdk_x11_display_error_trap_push(pDisplay);
    XSelectInput(pXDisplay, pView->xParent, NoEventMask);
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

bool IsDrawn(void* pHandle)
{
    const auto* pView = static_cast<const SView*>(pHandle);
    // A view whose window went with the game window shows nothing to wait for.
    return pView && (pView->isDrawn || !pView->pWindow);
}

const SWebViewModule c_module = {
    c_iWebViewModuleVersion, Startup, Cleanup, Create, Navigate, GetURL, Move, Destroy, Pump, IsDrawn};
} // namespace

extern "C" __attribute__((visibility("default"))) const SWebViewModule* VeskGetWebViewModule()
{
    return &c_module;
}
