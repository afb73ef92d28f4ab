#include "app/application/PythonApplication.h"

namespace
{
CCamera* CurrentCamera()
{
    CCameraManager* pManager = CCameraManager::InstancePtr();
    return pManager ? pManager->GetCurrentCamera() : nullptr;
}
} // namespace

void CPythonApplication::OnMouseMove(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseLeftButtonDown(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseLeftButtonUp(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseLeftButtonDoubleClick(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseRightButtonDown(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseRightButtonUp(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseMiddleButtonDown(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseMiddleButtonUp(int /*x*/, int /*y*/)
{
}

void CPythonApplication::OnMouseWheel(int nLen)
{
    if (CCamera* pCamera = CurrentCamera())
        pCamera->SetPendingZoom(nLen);
}

void CPythonApplication::OnPressExitKey()
{
}

void CPythonApplication::OnKeyDown(int /*iIndex*/)
{
}

void CPythonApplication::OnKeyUp(int /*iIndex*/)
{
}

void CPythonApplication::RunIMEKeyDown(WPARAM /*wParam*/)
{
}

void CPythonApplication::RunIMEUpdate()
{
}

bool CPythonApplication::RunIMETabEvent()
{
    return false;
}

bool CPythonApplication::RunIMEReturnEvent()
{
    return false;
}

void CPythonApplication::RunIMEChangeCodePage()
{
}

void CPythonApplication::RunOpenCandidate()
{
}

void CPythonApplication::RunCloseCandidate()
{
}

void CPythonApplication::RunOpenReading()
{
}

void CPythonApplication::RunCloseReading()
{
}
