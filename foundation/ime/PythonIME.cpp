/*
 * Connects the text line to the application: the object registers itself as the event sink and
 * forwards events to the application object, dropping them while there is none. Tab, Return and
 * Escape go through virtual hooks first.
 */
#include "foundation/ime/PythonIME.h"

#include "foundation/base/AbstractApplication.h"
#include "foundation/log/Debug.h"

namespace
{
IAbstractApplication* Application()
{
    return IAbstractApplication::InstancePtr();
}
} // namespace

CPythonIME::CPythonIME()
{
    SetEventSink(this);
}

CPythonIME::~CPythonIME()
{
    Tracen("PythonIME Clear");
    // The pointer is shared, so it is cleared before the base destructors run.
    SetEventSink(nullptr);
}

bool CPythonIME::Initialize(HWND hWnd)
{
    // Stored before the base call, so GetWindow has the handle even if that call fails.
    m_hWnd = hWnd;
    return CIME::Initialize(hWnd);
}

// Return is consumed in any case, Tab and Escape only while input is captured.
bool CPythonIME::OnProcessKey(int iChar, LPARAM)
{
    switch (iChar)
    {
    case VK_TAB:
        if (!IsCaptureInput())
            return false;
        OnTab();
        return true;
    case VK_RETURN:
        OnReturn();
        return true;
    case VK_ESCAPE:
        if (!IsCaptureInput())
            return false;
        OnEscape();
        return true;
    default:
        return false;
    }
}

void CPythonIME::OnUpdate()
{
    if (auto* app = Application())
        app->RunIMEUpdate();
}

void CPythonIME::OnChangeCodePage()
{
    if (auto* app = Application())
        app->RunIMEChangeCodePage();
}

void CPythonIME::OnOpenCandidateList()
{
    if (auto* app = Application())
        app->RunOpenCandidate();
}

void CPythonIME::OnCloseCandidateList()
{
    if (auto* app = Application())
        app->RunCloseCandidate();
}

void CPythonIME::OnOpenReadingWnd()
{
    if (auto* app = Application())
        app->RunOpenReading();
}

void CPythonIME::OnCloseReadingWnd()
{
    if (auto* app = Application())
        app->RunCloseReading();
}

void CPythonIME::OnTab()
{
    if (auto* app = Application())
        app->RunIMETabEvent();
}

void CPythonIME::OnReturn()
{
    if (auto* app = Application())
        app->RunIMEReturnEvent();
}

void CPythonIME::OnEscape()
{
}
