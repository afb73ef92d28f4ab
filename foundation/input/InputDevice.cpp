/*
 * Creates the shared DirectInput object on the first CreateDevice call and adds a reference to it
 * on later ones.
 */
#include "foundation/input/InputDevice.h"

#include "foundation/window/MSWindow.h"

LPDIRECTINPUT8 CInputDevice::ms_lpDI = nullptr;

CInputDevice::~CInputDevice()
{
    if (ms_lpDI)
    {
        ms_lpDI->Release();
        ms_lpDI = nullptr;
    }
}

HRESULT CInputDevice::CreateDevice()
{
    if (ms_lpDI)
    {
        ms_lpDI->AddRef();
        return DI_OK;
    }
    void* pvDI = nullptr;
    const HRESULT hr =
        DirectInput8Create(CMSWindow::GetInstance(), DIRECTINPUT_VERSION, IID_IDirectInput8A, &pvDI, nullptr);
    // Nothing is stored on failure, so a later call tries again.
    if (FAILED(hr))
        return hr;
    ms_lpDI = static_cast<LPDIRECTINPUT8>(pvDI);
    return DI_OK;
}
