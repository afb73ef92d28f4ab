#pragma once
// The single owner of the interface window tree: the root, its five layers and every window the scripts create.
// It keeps the focus, lock and capture state, finds the window under the cursor and turns the application's mouse,
// keyboard and input-method events into events of single windows. Main thread only.
//
// Script events may destroy, re-parent, focus or lock windows from inside any dispatch. A destroyed window waits
// in the pending-delete list until the next Update, and the manager never takes a destroyed window into its state
// again, so every pointer it keeps names a live window.
#include "foundation/base/Singleton.h"
#include "foundation/python/PythonApi.h"
#include "foundation/python/PythonObjectRef.h"
#include "platform/Types.h"
#include "ui/window/Layer.h"
#include "ui/window/Window.h"

#include <array>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace UI
{
class CWindowManager : public CSingleton<CWindowManager>
{
public:
    using TWindowList = std::list<CWindow*>;
    using TKeyCaptureWindowMap = std::map<int, CWindow*>;

    static constexpr int c_iLayerCount = 5;
    static constexpr std::array<const char*, c_iLayerCount> c_aszLayerName = {"GAME", "UI_BOTTOM", "UI", "TOP_MOST",
                                                                              "CURTAIN"};
    // Once-ignore window of a left release, in milliseconds.
    static constexpr DWORD c_dwOnceIgnoreTime = 500;

    CWindowManager();
    ~CWindowManager() override;

    // Deletes the windows that wait for deletion.
    void Destroy();
    // Deletes every window the scripts made, alive or waiting, leaving the layers empty: at shutdown, before the
    // resources their images and fonts hold go away.
    void DestroyAllWindows();
    void Update();
    void Render();

    // Factories: a new hidden window in the named layer, or null (with a log line) for an unknown layer name.
    CWindow* Register(PyObject* po, const char* c_szLayer);
    // The same for a window of another kind, made with the script object.
    template <typename T>
    CWindow* RegisterWidget(PyObject* po, const char* c_szLayer)
    {
        return __AddWindow(std::make_unique<T>(po), c_szLayer);
    }

    // Takes a window the engine made for itself (no script handle) and places it last among the parent's
    // children; it is destroyed like the scripts' windows. Null when the parent is already destroyed.
    CWindow* AddChildWindow(std::unique_ptr<CWindow> pWin, CWindow* pParent);

    // Tree and state.
    void DestroyWindow(CWindow* pWin);
    void SetParent(CWindow* pWindow, CWindow* pParentWindow);
    void SetTop(CWindow* pWin);
    void SetPickAlways(CWindow* pWindow);
    void SetFocus(CWindow* pWindow);
    void KillFocus();
    CWindow* GetFocusWindow() const { return m_pActiveWindow; }
    void LockWindow(CWindow* pWin);
    void UnlockWindow();
    CWindow* GetLockWindow() const { return m_pLockWindow; }
    CWindow* GetPointWindow() const { return m_pPointWindow; }
    CWindow* GetRootWindow() const { return m_pRootWindow.get(); }
    CWindow* GetLayer(const char* c_szLayer) const;

    void SetScreenSize(int32_t lWidth, int32_t lHeight);
    int32_t GetScreenWidth() const { return m_lWidth; }
    int32_t GetScreenHeight() const { return m_lHeight; }
    void SetClientSize(int32_t lWidth, int32_t lHeight);
    void SetMousePosition(int32_t x, int32_t y);
    void GetMousePosition(int32_t& rx, int32_t& ry) const;
    float GetAspect() const;
    bool IsDragging() const;
    void OnceIgnoreMouseLeftButtonUpEvent();

    void AttachIcon(DWORD dwType, DWORD dwIndex, DWORD dwSlotNumber, BYTE byWidth, BYTE byHeight);
    void DeattachIcon();
    void SetAttachingFlag(bool bFlag) { m_bAttachingFlag = bFlag; }
    bool IsAttaching() const { return m_bAttachingFlag; }
    DWORD GetAttachingType() const { return m_dwAttachingType; }
    DWORD GetAttachingIndex() const { return m_dwAttachingIndex; }
    DWORD GetAttachingSlotNumber() const { return m_dwAttachingSlotNumber; }
    void GetAttachedIconSize(BYTE* pbyWidth, BYTE* pbyHeight) const;
    // Held until replaced or the interpreter stops.
    void SetMouseHandler(PyObject* poMouseHandler) { m_kMouseHandler.Set(poMouseHandler); }

    void SetOverInWindowNameTrace(bool bFlag) { m_bShowOverInWindowName = bFlag; }

    // Dispatch of the application's input; positions are client pixels.
    void DispatchMouseMove(int32_t x, int32_t y);
    void DispatchLeftButtonDown(int32_t x, int32_t y);
    void DispatchLeftButtonUp(int32_t x, int32_t y);
    void DispatchLeftButtonDoubleClick(int32_t x, int32_t y);
    void DispatchRightButtonDown(int32_t x, int32_t y);
    void DispatchRightButtonUp(int32_t x, int32_t y);
    void DispatchMiddleButtonDown(int32_t x, int32_t y);
    void DispatchMiddleButtonUp(int32_t x, int32_t y);
    void DispatchKeyDown(int iKey);
    void DispatchKeyUp(int iKey);
    void DispatchEscapeKey();
    void DispatchExitKey();
    void DispatchIMEUpdate();
    bool DispatchIMETab();
    bool DispatchIMEReturn();
    void DispatchIMEChangeCodePage();
    void DispatchIMEOpenCandidateList();
    void DispatchIMECloseCandidateList();
    void DispatchIMEOpenReadingWnd();
    void DispatchIMECloseReadingWnd();
    void DispatchIMEKeyDown(int iKey);

    // For tests and diagnostics.
    size_t GetPendingDeleteCount() const { return m_ReserveDeleteWindowList.size(); }
    size_t GetWindowCount() const { return m_kMap_pkWndCreated.size(); }

protected:
    // Takes the window, places it last in the layer and issues its script handle. Later kinds of window come in
    // through here too.
    CWindow* __AddWindow(std::unique_ptr<CWindow> pWin, const char* c_szLayer);

private:
    CWindow* __PickWindow();
    void __SetTopUIWindow();
    void __ForgetWindow(CWindow* pWin);
    void __DeleteReservedWindows();
    // The window when it may still be kept as state, else null: a script event may have destroyed it.
    static CWindow* __Keep(CWindow* pWin) { return pWin && !pWin->IsDestroyed() ? pWin : nullptr; }
    // The focus window when it is shown with all its parents.
    CWindow* __GetUsableFocusWindow() const;
    CWindow* __GetLockOrUsableFocusWindow() const;
    CWindow* __PressButton(int32_t x, int32_t y, CWindow** ppCaptureWindow);

    int32_t m_lWidth = 0;
    int32_t m_lHeight = 0;
    int32_t m_iVres = 0;
    int32_t m_iHres = 0;
    int32_t m_lMouseX = 0;
    int32_t m_lMouseY = 0;
    int32_t m_lDragX = 0;
    int32_t m_lDragY = 0;
    int32_t m_lPickedX = 0;
    int32_t m_lPickedY = 0;
    bool m_bOnceIgnoreMouseLeftButtonUpEventFlag = false;
    DWORD m_dwOnceIgnoreMouseLeftButtonUpEventTime = 0;
    CPythonObjectRef m_kMouseHandler;
    bool m_bAttachingFlag = false;
    DWORD m_dwAttachingType = 0;
    DWORD m_dwAttachingIndex = 0;
    DWORD m_dwAttachingSlotNumber = 0;
    BYTE m_byAttachingIconWidth = 0;
    BYTE m_byAttachingIconHeight = 0;
    CWindow* m_pActiveWindow = nullptr;
    TWindowList m_ActiveWindowList;
    CWindow* m_pLockWindow = nullptr;
    TWindowList m_LockWindowList;
    CWindow* m_pPointWindow = nullptr;
    CWindow* m_pLeftCaptureWindow = nullptr;
    CWindow* m_pRightCaptureWindow = nullptr;
    CWindow* m_pMiddleCaptureWindow = nullptr;
    TKeyCaptureWindowMap m_KeyCaptureWindowMap;
    TWindowList m_ReserveDeleteWindowList;
    TWindowList m_PickAlwaysWindowList;
    std::unique_ptr<CWindow> m_pRootWindow;
    std::array<std::unique_ptr<CLayer>, c_iLayerCount> m_LayerWindowList;
    std::map<std::string, CLayer*> m_LayerWindowMap;
    // Every window the factories made and that is not deleted yet.
    std::unordered_map<CWindow*, std::unique_ptr<CWindow>> m_kMap_pkWndCreated;

    bool m_bShowOverInWindowName = false;
    std::string m_strLastOverInWindowName;
};
} // namespace UI
