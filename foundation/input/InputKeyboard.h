#pragma once
// The keyboard read once per frame; changes of key state become OnKeyDown and OnKeyUp calls in key-code order.
#include "foundation/input/InputDevice.h"

#include <array>

class CInputKeyboard : public CInputDevice
{
public:
    CInputKeyboard();
    ~CInputKeyboard() override;

    bool InitializeKeyboard(HWND hWnd);
    void UpdateKeyboard();
    void ResetKeyboard();

    bool IsPressed(int iIndex) const;
    void KeyDown(int iIndex);
    void KeyUp(int iIndex);

protected:
    virtual void OnKeyDown(int iIndex) = 0;
    virtual void OnKeyUp(int iIndex) = 0;

    static LPDIRECTINPUTDEVICE8 ms_lpKeyboard;
    static std::array<BYTE, 256> ms_diks;        // device state of the last read; high bit = down
    static std::array<bool, 256> ms_bPressedKey; // keys held as last reported
};
