#pragma once
// Owner of the DirectInput object shared by every input device.
#include "platform/input/DirectInput.h"

class CInputDevice
{
public:
    CInputDevice() = default;
    virtual ~CInputDevice();
    CInputDevice(const CInputDevice&) = delete;
    CInputDevice& operator=(const CInputDevice&) = delete;

    HRESULT CreateDevice();

protected:
    static LPDIRECTINPUT8 ms_lpDI;
};
