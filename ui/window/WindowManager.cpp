/*
 * Owns the interface windows and carries them through their life. A factory stores the window in
 * the owning map and links it to a parent; DestroyWindow takes it out of state and tree and queues
 * it, and the next Update frees the queue before walking the tree. Focus and lock each keep a
 * current window and a list of earlier ones, so releasing one returns to its predecessor. The
 * mouse position is scaled from client pixels to screen units, which needs SetScreenSize and
 * SetClientSize first.
 */
#include "ui/window/WindowManager.h"

#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "foundation/python/ScriptHandles.h"

#include <algorithm>
#include <cstdlib>

namespace UI
{
CWindowManager::CWindowManager()
{
    m_pRootWindow = std::make_unique<CWindow>(nullptr);
    m_pRootWindow->SetName("root");
    m_pRootWindow->Show();
    // Layers belong to m_LayerWindowList, not to the map of created windows, which is why
    // DestroyWindow refuses them.
    for (int i = 0; i < c_iLayerCount; ++i)
    {
        m_LayerWindowList[i] = std::make_unique<CLayer>();
        CLayer* pLayer = m_LayerWindowList[i].get();
        pLayer->SetName(c_aszLayerName[i]);
        pLayer->Show();
        m_pRootWindow->AddChild(pLayer);
        m_LayerWindowMap[c_aszLayerName[i]] = pLayer;
    }
}

CWindowManager::~CWindowManager()
{
    // Windows the scripts never destroyed are deleted with the manager; no window reaches another from its
    // destructor, so the order does not matter.
    m_ReserveDeleteWindowList.clear();
    m_kMap_pkWndCreated.clear();
    m_LayerWindowMap.clear();
    for (auto& rpLayer : m_LayerWindowList)
        rpLayer.reset();
    m_pRootWindow.reset();
}

void CWindowManager::Destroy()
{
    __DeleteReservedWindows();
}

void CWindowManager::DestroyAllWindows()
{
    // The queue goes first, so it holds no pointer to a window that the clear below frees.
    __DeleteReservedWindows();
    // Out of every list and parent first: the windows are then freed in no particular order.
    for (const auto& [pWin, pOwned] : m_kMap_pkWndCreated)
    {
        // No OnDestroy is sent here, unlike in DestroyWindow.
        __ForgetWindow(pWin);
        if (CWindow* pParent = pWin->GetParent())
            pParent->DeleteChild(pWin);
        python::ReleaseScriptHandle(pWin->GetHandle());
        pWin->SetHandle(0);
    }
    m_kMap_pkWndCreated.clear();
}

void CWindowManager::Update()
{
    // Windows destroyed by script events during the walk below stay in memory until the next
    // Update.
    __DeleteReservedWindows();
    m_pRootWindow->Update();
}

void CWindowManager::Render()
{
    m_pRootWindow->Render();
}

void CWindowManager::__DeleteReservedWindows()
{
    TWindowList kList_pWnd;
    // The swap leaves an empty member list, so a window queued meanwhile waits for the next round
    // and cannot disturb this loop.
    kList_pWnd.swap(m_ReserveDeleteWindowList);
    for (CWindow* pWin : kList_pWnd)
    {
        // Script events after the destruction may have pointed the state at it again; forget it once more.
        __ForgetWindow(pWin);
        m_kMap_pkWndCreated.erase(pWin);
    }
}

CWindow* CWindowManager::GetLayer(const char* c_szLayer) const
{
    auto it = m_LayerWindowMap.find(c_szLayer ? c_szLayer : "");
    return it == m_LayerWindowMap.end() ? nullptr : it->second;
}

CWindow* CWindowManager::__AddWindow(std::unique_ptr<CWindow> pWin, const char* c_szLayer)
{
    CWindow* pLayer = GetLayer(c_szLayer);
    if (!pLayer)
    {
        TraceError("CWindowManager::RegisterWindow - unknown layer [%s]", c_szLayer ? c_szLayer : "");
        return nullptr;
    }
    // Ownership has not moved yet: on a zero handle, as on an unknown layer, the window is freed
    // with pWin.
    const DWORD dwHandle = python::RegisterScriptHandle<CWindow>(pWin.get());
    if (!dwHandle)
        return nullptr;
    CWindow* pRaw = pWin.get();
    pRaw->SetHandle(dwHandle);
    m_kMap_pkWndCreated.emplace(pRaw, std::move(pWin));
    pLayer->AddChild(pRaw);
    return pRaw;
}

CWindow* CWindowManager::Register(PyObject* po, const char* c_szLayer)
{
    return __AddWindow(std::make_unique<CWindow>(po), c_szLayer);
}

CWindow* CWindowManager::AddChildWindow(std::unique_ptr<CWindow> pWin, CWindow* pParent)
{
    if (!pWin || !pParent || pParent->IsDestroyed())
        return nullptr;
    CWindow* pRaw = pWin.get();
    m_kMap_pkWndCreated.emplace(pRaw, std::move(pWin));
    pParent->AddChild(pRaw);
    return pRaw;
}

void CWindowManager::DestroyWindow(CWindow* pWin)
{
    if (!pWin || pWin->IsDestroyed())
        return;
    if (!m_kMap_pkWndCreated.contains(pWin))
    {
        TraceError("CWindowManager::DestroyWindow - not a window of the scripts [%s]", pWin->GetName().c_str());
        return;
    }
    // The script hears of the destruction while the window still has its parent and handle.
    pWin->OnDestroy();
    __ForgetWindow(pWin);
    if (CWindow* pParent = pWin->GetParent())
        pParent->DeleteChild(pWin);
    pWin->__DetachSubtree();
    // From here __Keep refuses the window and a second DestroyWindow returns at once.
    pWin->MarkDestroyed();
    python::ReleaseScriptHandle(pWin->GetHandle());
    pWin->SetHandle(0);
    // Only queued, because callers further up the stack may still use the pointer: DispatchKeyDown
    // tests its window with __Keep after the script event has run.
    m_ReserveDeleteWindowList.push_back(pWin);
}

// Covers each member that remembers a window without owning it, except the pending-delete list. A
// new member of that kind must be added here, or it would dangle after the window is freed.
void CWindowManager::__ForgetWindow(CWindow* pWin)
{
    for (CWindow** ppWnd : {&m_pActiveWindow, &m_pPointWindow, &m_pLeftCaptureWindow, &m_pMiddleCaptureWindow,
                            &m_pRightCaptureWindow, &m_pLockWindow})
        if (*ppWnd == pWin)
            *ppWnd = nullptr;
    m_LockWindowList.remove(pWin);
    m_ActiveWindowList.remove(pWin);
    m_PickAlwaysWindowList.remove(pWin);
    std::erase_if(m_KeyCaptureWindowMap, [pWin](const auto& c_rkPair) { return c_rkPair.second == pWin; });
}

void CWindowManager::SetParent(CWindow* pWindow, CWindow* pParentWindow)
{
    if (!pWindow || !pParentWindow)
        return;
    // Leaving early keeps the window's place among its siblings.
    if (pWindow->GetParent() == pParentWindow)
        return;
    if (pWindow->IsDestroyed() || pParentWindow->IsDestroyed())
        return;
    // A window under itself would make every walk of the tree endless.
    if (pParentWindow->IsSelfOrAncestor(pWindow))
    {
        TraceError("CWindowManager::SetParent - [%s] cannot become a child of its own subtree",
                   pWindow->GetName().c_str());
        return;
    }
    if (CWindow* pOldParent = pWindow->GetParent())
        pOldParent->DeleteChild(pWindow);
    pParentWindow->AddChild(pWindow);
}

// Only reorders siblings under the same parent; a window without a parent is left as it is. pWin
// must not be null.
void CWindowManager::SetTop(CWindow* pWin)
{
    if (CWindow* pParent = pWin->GetParent())
        pParent->SetTop(pWin);
}

void CWindowManager::SetPickAlways(CWindow* pWindow)
{
    if (__Keep(pWindow))
        m_PickAlwaysWindowList.push_back(pWindow);
}

// With the chat focused, focusing a board puts the chat into the history, sends it OnKillFocus and
// then makes the board active. Null clears the focus the same way. Removing the new window from
// the history first keeps a window from being both active and remembered.
void CWindowManager::SetFocus(CWindow* pWindow)
{
    m_ActiveWindowList.remove(pWindow);
    if (pWindow == m_pActiveWindow)
        return;
    if (CWindow* pOld = m_pActiveWindow)
    {
        // Remembered before the event: if the handler destroys the old window, __ForgetWindow also
        // finds it in the history.
        m_ActiveWindowList.push_back(pOld);
        pOld->OnKillFocus();
    }
    // The old window's handler may have destroyed the new one; the focus is then empty.
    m_pActiveWindow = __Keep(pWindow);
    if (m_pActiveWindow)
        m_pActiveWindow->OnSetFocus();
}

void CWindowManager::KillFocus()
{
    if (!m_pActiveWindow)
        return;
    m_pActiveWindow->OnKillFocus();
    // Read after the event, which may have changed the history. The window losing focus is not
    // added to it.
    if (m_ActiveWindowList.empty())
    {
        m_pActiveWindow = nullptr;
        return;
    }
    m_pActiveWindow = m_ActiveWindowList.back();
    m_ActiveWindowList.pop_back();
    m_pActiveWindow->OnSetFocus();
}

void CWindowManager::LockWindow(CWindow* pWin)
{
    // The focus window is told but stays m_pActiveWindow, so that UnlockWindow can give it
    // OnSetFocus when the last lock goes.
    if (m_pActiveWindow)
        m_pActiveWindow->OnKillFocus();
    m_LockWindowList.remove(pWin);
    if (m_pLockWindow)
    {
        if (m_pLockWindow == pWin)
            return;
        // Locks nest: locking a dialog and then a message box remembers the dialog, and the first
        // unlock returns to it.
        m_LockWindowList.push_back(m_pLockWindow);
    }
    m_pLockWindow = __Keep(pWin);
}

void CWindowManager::UnlockWindow()
{
    if (!m_pLockWindow)
        return;
    if (m_LockWindowList.empty())
    {
        m_pLockWindow = nullptr;
        if (m_pActiveWindow)
            m_pActiveWindow->OnSetFocus();
        return;
    }
    m_pLockWindow = m_LockWindowList.back();
    m_LockWindowList.pop_back();
}

void CWindowManager::SetScreenSize(int32_t lWidth, int32_t lHeight)
{
    m_lWidth = lWidth;
    m_lHeight = lHeight;
    for (auto& rpLayer : m_LayerWindowList)
        rpLayer->SetSize(lWidth, lHeight);
}

void CWindowManager::SetClientSize(int32_t lWidth, int32_t lHeight)
{
    // Empty sizes are ignored, so the last usable one stays as divisor for SetMousePosition and
    // GetAspect.
    if (lWidth <= 0 || lHeight <= 0)
        return;
    m_iHres = lWidth;
    m_iVres = lHeight;
}

void CWindowManager::SetMousePosition(int32_t x, int32_t y)
{
    if (m_iHres == 0 || m_iVres == 0)
        return;
    // Multiplied before dividing, in 64 bits, to keep precision without overflow: x 400 in a
    // client 1600 wide on a screen 800 wide gives 200.
    m_lMouseX = int32_t(int64_t(x) * m_lWidth / m_iHres);
    m_lMouseY = int32_t(int64_t(y) * m_lHeight / m_iVres);
}

void CWindowManager::GetMousePosition(int32_t& rx, int32_t& ry) const
{
    rx = m_lMouseX;
    ry = m_lMouseY;
}

float CWindowManager::GetAspect() const
{
    // Before a client size is stored (a script asking while the window is being made) the height is 0: a square
    // stands in rather than a division by zero.
    if (m_iVres == 0)
        return 1.0f;
    return float(m_iHres) / float(m_iVres);
}

bool CWindowManager::IsDragging() const
{
    // Sums both axes since the left press: 6 across and 4 down make 10 and count as a drag, 5 and
    // 4 do not.
    return std::llabs(int64_t(m_lMouseY) - m_lPickedY) + std::llabs(int64_t(m_lMouseX) - m_lPickedX) >= 10;
}

void CWindowManager::AttachIcon(DWORD dwType, DWORD dwIndex, DWORD dwSlotNumber, BYTE byWidth, BYTE byHeight)
{
    m_bAttachingFlag = true;
    m_dwAttachingType = dwType;
    m_dwAttachingIndex = dwIndex;
    m_dwAttachingSlotNumber = dwSlotNumber;
    m_byAttachingIconWidth = byWidth;
    m_byAttachingIconHeight = byHeight;
}

void CWindowManager::DeattachIcon()
{
    // Cleared before the call, so the handler sees no attached icon and may attach a new one that
    // stays.
    m_bAttachingFlag = false;
    if (PyObject* poHandler = m_kMouseHandler.Get())
    {
        // The handler may replace itself from inside the call.
        python::PyObjectPtr handler(Py_NewRef(poHandler));
        PyCallMethod(poHandler, "DeattachObject", GetEmptyArgumentTuple());
    }
}

void CWindowManager::GetAttachedIconSize(BYTE* pbyWidth, BYTE* pbyHeight) const
{
    *pbyWidth = m_byAttachingIconWidth;
    *pbyHeight = m_byAttachingIconHeight;
}
} // namespace UI
