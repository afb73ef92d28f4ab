#pragma once
// A node of the interface tree: a named rectangle placed relative to its parent, with behaviour flags and a script
// object that receives its events. A window never owns its children; the window manager owns what it creates.
#include "platform/Types.h"
#include "ui/window/WindowHandler.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace UI
{
class CWindow
{
public:
    enum EFlags
    {
        FLAG_MOVABLE = (1 << 0),
        FLAG_LIMIT = (1 << 1),
        FLAG_DRAGABLE = (1 << 3),
        FLAG_ATTACH = (1 << 4),
        FLAG_RESTRICT_X = (1 << 5),
        FLAG_RESTRICT_Y = (1 << 6),
        // A press does not make the window the button window (buttons set it).
        FLAG_NOT_CAPTURE = (1 << 7),
        FLAG_FLOAT = (1 << 8),
        FLAG_NOT_PICK = (1 << 9),
        FLAG_IGNORE_SIZE = (1 << 10),
        FLAG_RTL = (1 << 11),
    };

    enum EHorizontalAlign
    {
        HORIZONTAL_ALIGN_LEFT = 0,
        HORIZONTAL_ALIGN_CENTER = 1,
        HORIZONTAL_ALIGN_RIGHT = 2,
    };

    enum EVerticalAlign
    {
        VERTICAL_ALIGN_TOP = 0,
        VERTICAL_ALIGN_CENTER = 1,
        VERTICAL_ALIGN_BOTTOM = 2,
    };

    using TWindowContainer = std::vector<CWindow*>;

    // The type id of the class: the CRC-32 of its name, made once.
    static DWORD Type();

    // The handler is held by weak reference; null for windows the engine makes for itself.
    explicit CWindow(PyObject* ppyObject);
    CWindow(const CWindow&) = delete;
    CWindow& operator=(const CWindow&) = delete;

    // Script events, in slot order. "Calls" ignore the script's answer; the bool ones report whether the script
    // handled the event.
    virtual ~CWindow();
    virtual void OnRender();
    virtual void OnUpdate();
    virtual void OnPositionChanged() {}
    virtual void OnSetFocus();
    virtual void OnKillFocus();
    virtual void OnMouseDrag(int32_t lx, int32_t ly);
    virtual void OnMouseOverIn();
    virtual void OnMouseOverOut();
    virtual void OnMouseHover() {}
    virtual void OnDrop();
    virtual void OnTop();
    virtual void OnIMEUpdate();
    virtual void OnMoveWindow(int32_t lx, int32_t ly);
    virtual bool OnIMETab();
    virtual bool OnIMEReturn();
    virtual bool OnIMEKeyDown(int iKey);
    virtual bool OnIMEChangeCodePage();
    virtual bool OnIMEOpenCandidateList();
    virtual bool OnIMECloseCandidateList();
    virtual bool OnIMEOpenReadingWnd();
    virtual bool OnIMECloseReadingWnd();
    virtual bool OnMouseLeftButtonDown();
    virtual bool OnMouseLeftButtonUp();
    virtual bool OnMouseLeftButtonDoubleClick();
    virtual bool OnMouseRightButtonDown();
    virtual bool OnMouseRightButtonUp();
    virtual bool OnMouseRightButtonDoubleClick();
    virtual bool OnMouseMiddleButtonDown();
    virtual bool OnMouseMiddleButtonUp();
    virtual bool OnKeyDown(int iKey);
    virtual bool OnKeyUp(int iKey);
    virtual bool OnPressEscapeKey();
    virtual bool OnPressExitKey();
    virtual void SetColor(DWORD dwColor) {}
    virtual bool IsType(DWORD dwType);
    virtual bool IsOrdinaryWindow() { return true; }
    // Run by the window manager's DestroyWindow first: a window that made children for itself destroys them here.
    virtual void OnDestroy() {}

    bool CheckType(DWORD dwType) { return IsType(dwType); }

    // Tree.
    void AddChild(CWindow* pWin);
    // Removes every occurrence at once: the walks run over copies of the children list, so a child removed by a
    // script during a walk never shifts the walk.
    void DeleteChild(CWindow* pWin);
    void SetTop(CWindow* pWin);
    CWindow* GetParent() const { return m_pParent; }
    CWindow* GetTopWindowUnderLayer();
    const TWindowContainer& GetChildren() const { return m_pChildList; }
    size_t GetChildCount() const { return m_pChildList.size(); }
    // True when pWin is this window or one of its ancestors.
    bool IsSelfOrAncestor(const CWindow* pWin) const;

    void Show() { m_bShow = true; }
    void Hide() { m_bShow = false; }
    bool IsShow() const { return m_bShow; }
    bool IsShownWithParents() const;

    void SetName(const char* c_szName) { m_strName = c_szName ? c_szName : ""; }
    const std::string& GetName() const { return m_strName; }

    void AddFlag(DWORD dwFlag) { m_dwFlag |= dwFlag; }
    void RemoveFlag(DWORD dwFlag) { m_dwFlag &= ~dwFlag; }
    bool IsFlag(DWORD dwFlag) const { return (m_dwFlag & dwFlag) != 0; }
    DWORD GetFlag() const { return m_dwFlag; }

    // Position and size.
    void SetPosition(int32_t x, int32_t y);
    void SetSize(int32_t width, int32_t height);
    void SetHorizontalAlign(DWORD dwAlign);
    void SetVerticalAlign(DWORD dwAlign);
    bool UpdateRect();
    void GetLocalPosition(int32_t& rlx, int32_t& rly) const;
    void GetMouseLocalPosition(int32_t& rlx, int32_t& rly) const;
    int32_t GetWidth() const { return m_lWidth; }
    int32_t GetHeight() const { return m_lHeight; }
    const RECT& GetRect() const { return m_rect; }
    void SetLimitBias(int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom);
    const RECT& GetLimitBias() const { return m_limitBiasRect; }
    bool IsIn(int32_t x, int32_t y) const;
    bool IsMouseIn() const;

    // Frame.
    void Update();
    void Render();

    // Picking and tree events; children are visited from the last to the first.
    CWindow* PickWindow(int32_t x, int32_t y);
    CWindow* PickTopWindow(int32_t x, int32_t y);
    CWindow* RunKeyDownEvent(int iKey);
    bool RunKeyUpEvent(int iKey);
    bool RunIMEReturnEvent();
    bool RunIMETabEvent();
    bool RunPressEscapeKeyEvent();
    bool RunPressExitKeyEvent();

    // Destruction by the window manager: every window of the subtree loses its children, parent and handler and
    // is hidden.
    void __DetachSubtree();
    void ClearHandler() { m_kHandler.Clear(); }
    bool HasHandler() const { return m_kHandler.IsSet(); }
    const CWindowHandler& GetHandler() const { return m_kHandler; }

    // Set once the window manager has taken the window for deletion; such a window is never adopted again.
    void MarkDestroyed() { m_isDestroyed = true; }
    bool IsDestroyed() const { return m_isDestroyed; }

    // The script handle the window manager issued, or 0.
    void SetHandle(DWORD dwHandle) { m_dwHandle = dwHandle; }
    DWORD GetHandle() const { return m_dwHandle; }

    // While set, every shown window draws the outline of its rectangle.
    static void SetOutlineFlag(int iFlag) { ms_iOutlineFlag = iFlag; }
    static int GetOutlineFlag() { return ms_iOutlineFlag; }
    // Told of each shown window Render draws, before it draws; only the picture checks listen
    // (app/demo/ScreenShotText.h).
    using TRenderListener = std::function<void(const CWindow& c_rWindow)>;
    static void SetRenderListener(TRenderListener fnListener) { ms_fnRenderListener = std::move(fnListener); }

protected:
    std::string m_strName;
    DWORD m_HorizontalAlign = HORIZONTAL_ALIGN_LEFT;
    DWORD m_VerticalAlign = VERTICAL_ALIGN_TOP;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_lWidth = 0;
    int32_t m_lHeight = 0;
    RECT m_rect = {0, 0, 0, 0};
    RECT m_limitBiasRect = {0, 0, 0, 0};
    bool m_bShow = false;
    DWORD m_dwFlag = 0;
    CWindowHandler m_kHandler;
    CWindow* m_pParent = nullptr;
    TWindowContainer m_pChildList;

private:
    void RenderOutline();
    // The event on this window when it is shown with its parents, else on the children from the last.
    bool __RunShownTreeEvent(bool (CWindow::*pfnEvent)(), bool (CWindow::*pfnRun)());

    bool m_isDestroyed = false;
    DWORD m_dwHandle = 0;

    static inline int ms_iOutlineFlag = 0;
    static inline TRenderListener ms_fnRenderListener;
};
} // namespace UI
