#include "app/application/PythonApplication.h"
#include "app/demo/ScreenShotScene.h"
#include "foundation/crash/ModuleTable.h"
#include "foundation/log/Debug.h"
#include "foundation/python/PythonUtils.h"
#include "graphics/culling/CullingManager.h"
#include "graphics/screen/Screen.h"
#include "graphics/state/FramePass.h"
#include "models/material/GrannyMaterial.h"
#include "platform/MessageBox.h"
#include "platform/Sleep.h"
#include "platform/web/WebBrowserControl.h"

#include <algorithm>
#include <cstdlib>

namespace
{
constexpr DWORD c_dwStatisticsWindow = 1000;

// Time a is after time b on the wrapping millisecond clock.
bool IsAfter(DWORD a, DWORD b)
{
    return int32_t(a - b) > 0;
}

// VESK_DRAW_INTERVAL_MS: the least game time between drawn frames. The desktop tests that judge no motion on the
// screen set it: every frame still updates at its step, but drawing fewer of them spares the software rasteriser
// most of its work. Unset (a person's client), every frame on time is drawn. A person who exported it for the tests
// and then plays is told once on the terminal why the picture moves in steps.
DWORD ReadDrawInterval()
{
    const char* c_szValue = std::getenv("VESK_DRAW_INTERVAL_MS");
    if (!c_szValue || !*c_szValue)
        return 0;
    char* pEnd = nullptr;
    const unsigned long c_ulValue = std::strtoul(c_szValue, &pEnd, 10);
    const DWORD dwInterval = *pEnd == '\0' ? DWORD(std::min<unsigned long>(c_ulValue, 1000)) : 0;
    if (dwInterval > 0 && platform::IsConsoleTerminal())
        TellTerminal("VESK_DRAW_INTERVAL_MS is set: a frame is drawn at most every %u ms, as the tests ask; unset it "
                     "to draw every frame",
                     unsigned(dwInterval));
    return dwInterval;
}
} // namespace

void CPythonApplication::Loop()
{
    for (;;)
    {
        if (IsMessage())
        {
            if (!MessageProcess())
                return;
        }
        else if (!Process())
        {
            return;
        }
    }
}

bool CPythonApplication::Process()
{
    SProcessState& s = m_kProcess;

    UpdateFrameMSec();
    const DWORD dwStart = GetRunningMSec();

    if (!s.isStarted)
    {
        s.isStarted = true;
        s.dwStatStart = dwStart;
        s.dwRenderAveStart = dwStart;
        s.dwTargetTime = dwStart;
        s.dwDrawInterval = ReadDrawInterval();
        s.dwLastDrawTarget = dwStart - s.dwDrawInterval;
    }
    if (dwStart - s.dwStatStart > c_dwStatisticsWindow)
    {
        m_dwUpdateFPS = s.dwUpdateCount;
        m_dwLoad = s.dwBusyTime;
        m_dwRenderFPS = s.dwRenderCount;
        m_dwFaceCount = s.dwFaceCount / std::max<DWORD>(1, s.dwRenderCount);
        s.dwStatStart = dwStart;
        s.dwUpdateCount = s.dwRenderCount = s.dwBusyTime = s.dwFaceCount = 0;
    }

    // The game clock moves by a fixed step each frame; the target time follows it.
    m_kTimer.Advance();
    m_fGlobalTime = m_kTimer.GetCurrentSecond();
    m_fGlobalElapsedTime = m_kTimer.GetElapsedSecond();
    const DWORD dwStep = m_kTimer.GetElapsedMillisecond();
    s.dwTargetTime += dwStep;

    // The web page's toolkit runs in this thread: what it has waiting, once a frame.
    platform::PumpWebBrowserEvents();
    // Libraries opened since the last frame (the web page's toolkit as the page goes on, the sound library's back
    // ends, a module one of them loads) join the crash report's table; the check costs a look at the loader's counts.
    crash::ReadLoadedModulesIfChanged();
    m_pyNetworkStream.Process();
    m_kGuildMarkUploader.Process();
    m_kGuildMarkDownloader.Process();
    m_kAccountConnector.Process();

    const DWORD dwUpdateStart = GetRunningMSec();
    UpdateKeyboard();
    POINT ptMouse{};
    if (GetCursorPos(&ptMouse))
    {
        ScreenToClient(GetWindowHandle(), &ptMouse);
        OnMouseMove(ptMouse.x, ptMouse.y);
    }
    UpdateCamera();
    m_pyRes.GetResourceManager().Update();
    OnCameraUpdate();
    RunScriptUpdate();
    OnUIUpdate();

    DWORD dwNow = GetRunningMSec();
    m_dwCurUpdateTime = dwNow - dwUpdateStart;

    // A late frame is not drawn; a frame far behind writes the lag off at once.
    bool isLate = false;
    if (IsAfter(dwNow, s.dwTargetTime))
    {
        isLate = true;
        const DWORD dwLate = dwNow - s.dwTargetTime;
        if (dwLate >= c_dwFrameLateResync)
        {
            const DWORD dwJump = dwStep ? DWORD(float(dwLate) / float(dwStep) * float(dwStep)) : dwLate;
            s.dwTargetTime += dwJump;
            // A trace for whoever reads the log: on the terminal it would tell a person nothing, with a log or without.
            TraceLogOnly("FrameSkip \xBA\xB8\xC1\xA4 %d", int(dwJump));
            m_kTimer.Adjust(dwJump);
        }
    }

    // Between drawn frames a test's interval asks for, the frame is updated only, as a late one is.
    const bool isDrawDue = !IsAfter(s.dwLastDrawTarget + s.dwDrawInterval, s.dwTargetTime);
    if ((m_isFrameSkipDisable || !isLate) && isDrawDue)
    {
        s.dwLastDrawTarget = s.dwTargetTime;
        CGrannyMaterial::TranslateSpecularMatrix(m_kProcess.fSpecularSpeed, m_kProcess.fSpecularSpeed, 0.0f);
        const DWORD dwRenderStart = GetRunningMSec();
        DWORD dwFaces = 0;
        if (RenderFrame(&dwFaces))
        {
            dwNow = GetRunningMSec();
            const DWORD dwRenderTime = dwNow - dwRenderStart;
            m_dwCurRenderTime = dwRenderTime;
            s.dwRenderAveTime += dwRenderTime;
            ++s.dwRenderAveCount;
            if (dwNow - s.dwRenderAveStart > c_dwStatisticsWindow)
            {
                m_fAveRenderTime = float(s.dwRenderAveTime) / float(s.dwRenderAveCount);
                s.dwRenderAveStart = dwNow;
                s.dwRenderAveTime = s.dwRenderAveCount = 0;
            }
            s.dwFaceCount += dwFaces;
            UpdateViewDistance(dwNow, dwRenderTime, dwFaces);
            m_pyBackground.SetViewDistanceSet(0, m_fViewDistance);
            ++s.dwRenderCount;
        }
    }

    dwNow = GetRunningMSec();
    if (IsAfter(s.dwTargetTime, dwNow) && !isLate)
    {
        const DWORD dwWait = s.dwTargetTime - dwNow;
        s.dwBusyTime -= dwWait;
        Sleep(dwWait);
    }

    ++s.dwUpdateCount;
    s.dwBusyTime += GetRunningMSec() - dwStart;
    return true;
}

bool CPythonApplication::RenderFrame(DWORD* pdwFaces)
{
    bool canRender = !m_isMinimizedWnd;
    if (canRender && CScreen::IsLostDevice())
    {
        // The shadow render target does not survive a reset.
        m_pyBackground.ReleaseCharacterShadowTexture();
        canRender = CScreen::RestoreDevice();
        if (canRender)
            m_pyBackground.CreateCharacterShadowTexture();
    }
    if (!IsActive())
        DelayFarClipAdjust(c_dwFarClipDelay);
    if (!canRender)
    {
        DelayFarClipAdjust(c_dwFarClipDelay);
        return false;
    }

    if (CCullingManager* pCulling = CCullingManager::InstancePtr())
        pCulling->Update();
    if (!CScreen::Begin())
        return false;
    {
        CFramePassMark kPass(EFramePass::Interface);
        CScreen::ClearDepthBuffer();
        m_pyGraphic.SetInterfaceRenderState();
        OnUIRender();
        RunScriptRender();
    }
    demo::CaptureFrameScene();
    CScreen::End();
    CScreen::Show();

    *pdwFaces = CGraphicBase::GetRenderedFaceCount();
    CGraphicBase::ResetRenderedFaceCount();
    return true;
}

void CPythonApplication::UpdateViewDistance(DWORD dwNow, DWORD dwRenderTime, DWORD dwFaces)
{
    SProcessState& s = m_kProcess;
    if (dwFaces <= c_dwFewFaces)
    {
        m_fViewDistance = c_fMaxViewDistance;
        return;
    }

    if (IsAfter(dwNow, m_dwFarClipAdjustTime))
    {
        const float r = float(dwRenderTime);
        float& S = s.fSmoothRenderTime;
        if (r > S)
        {
            const float w = std::max(0.5f, (r - S) / 30.0f);
            S = ((100.0f - w) * S + (r + 5.0f) * w) / 100.0f;
        }
        else
        {
            S = (S * 99.5f + r * 0.5f) / 100.0f;
        }
        S = std::min(S, 100.0f);
        m_fAveRenderTime = S;
    }

    m_dwFaceAccCount += dwFaces;
    m_dwFaceAccTime += dwRenderTime;
    m_fFaceSpd = m_dwFaceAccTime ? float(m_dwFaceAccCount / m_dwFaceAccTime) : 0.0f;

    if (m_iForceSightRange != -1)
    {
        m_fViewDistance = float(m_iForceSightRange);
        return;
    }
    const float t = std::max(16.0f, float(dwRenderTime));
    s.fAveFrameTime = (s.fAveFrameTime * 99.7f + t * 0.3f) / 100.0f;
    const float fFPS = 1000.0f / s.fAveFrameTime;
    const float M = s.fMinViewDistance;
    m_fViewDistance = std::max(M + (c_fMaxViewDistance - M) * fFPS / 60.0f, M);
}

void CPythonApplication::RunScriptUpdate()
{
    PyObject* poHandler = m_poMouseHandler.Get();
    if (!poHandler)
        return;
    int32_t x = 0;
    int32_t y = 0;
    m_kWndMgr.GetMousePosition(x, y);
    PyCallMethod(poHandler, "Update", Py_BuildValue("(ii)", int(x), int(y)));
}

void CPythonApplication::RunScriptRender()
{
    if (PyObject* poHandler = m_poMouseHandler.Get())
        PyCallMethod(poHandler, "Render", Py_BuildValue("()"));
}

void CPythonApplication::OnUIUpdate()
{
    m_kWndMgr.Update();
}

void CPythonApplication::OnUIRender()
{
    m_kWndMgr.Render();
}
