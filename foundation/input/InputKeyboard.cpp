/*
 * Reads the whole keyboard state and compares it with the keys last reported, passing each
 * difference through KeyDown or KeyUp to the derived class. The device and both tables are static,
 * so all keyboard objects share them. InitializeKeyboard must come first, or UpdateKeyboard does
 * nothing.
 */
#include "foundation/input/InputKeyboard.h"

LPDIRECTINPUTDEVICE8 CInputKeyboard::ms_lpKeyboard = nullptr;
std::array<BYTE, 256> CInputKeyboard::ms_diks{};
std::array<bool, 256> CInputKeyboard::ms_bPressedKey{};

CInputKeyboard::CInputKeyboard()
{
    ResetKeyboard();
}

CInputKeyboard::~CInputKeyboard()
{
    if (ms_lpKeyboard)
    {
        ms_lpKeyboard->Unacquire();
        ms_lpKeyboard->Release();
        ms_lpKeyboard = nullptr;
    }
}

// Forgets held keys without calling OnKeyUp. A key still physically down is reported as a new
// press by the next successful update.
void CInputKeyboard::ResetKeyboard()
{
    ms_diks.fill(0);
    ms_bPressedKey.fill(false);
}

bool CInputKeyboard::InitializeKeyboard(HWND hWnd)
{
    if (ms_lpKeyboard)
        return true;
    if (FAILED(CreateDevice()))
        return false;
    if (FAILED(ms_lpDI->CreateDevice(GUID_SysKeyboard, &ms_lpKeyboard, nullptr)))
        return false;
    // A device whose set-up failed is kept: the next call answers true at once, and reading retries acquiring it.
    if (FAILED(ms_lpKeyboard->SetDataFormat(&c_dfDIKeyboard)) ||
        FAILED(ms_lpKeyboard->SetCooperativeLevel(hWnd, DISCL_FOREGROUND | DISCL_NONEXCLUSIVE)))
        return false;
    // Foreground access fails while the window is not in front, so the result is not checked;
    // UpdateKeyboard tries again.
    ms_lpKeyboard->Acquire();
    return true;
}

void CInputKeyboard::UpdateKeyboard()
{
    if (!ms_lpKeyboard)
        return;
    std::array<BYTE, 256> state{};
    if (FAILED(ms_lpKeyboard->GetDeviceState(DWORD(state.size()), state.data())))
    {
        // Takes effect at the next update. Until a read succeeds, held keys stay held.
        ms_lpKeyboard->Acquire();
        return;
    }
    ms_diks = state;
    for (int i = 0; i < 256; ++i)
    {
        const bool down = (ms_diks[i] & 0x80) != 0;
        if (down && !ms_bPressedKey[i])
            KeyDown(i);
        else if (!down && ms_bPressedKey[i])
            KeyUp(i);
    }
}

bool CInputKeyboard::IsPressed(int iIndex) const
{
    return iIndex >= 0 && iIndex < 256 && ms_bPressedKey[iIndex];
}

void CInputKeyboard::KeyDown(int iIndex)
{
    if (iIndex < 0 || iIndex >= 256)
        return;
    // Set before the hook runs, so IsPressed already answers true inside OnKeyDown.
    ms_bPressedKey[iIndex] = true;
    OnKeyDown(iIndex);
}

void CInputKeyboard::KeyUp(int iIndex)
{
    if (iIndex < 0 || iIndex >= 256)
        return;
    ms_bPressedKey[iIndex] = false;
    OnKeyUp(iIndex);
}
