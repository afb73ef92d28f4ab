/*
 * Declares the slice of the DirectInput 8 interface that the simulated keyboard answers, plus the
 * platform functions that drive it. A program calls DirectInput8Create, then CreateDevice, and
 * sets the device's data format and cooperative level before it acquires and reads it. Each read
 * yields 256 bytes indexed by the DIK codes below. The platform functions change the state, loss
 * and failures which those calls then meet.
 */
#pragma once
// The keyboard through DirectInput 8, headless: one system keyboard whose 256-byte state tests set, and which can be
// lost (as when the window loses the focus) until it is acquired again.
#include "platform/Com.h"
#include "platform/window/Window.h"

#include <array>
#include <functional>

// DirectInput8Create refuses versions below this and accepts equal or higher ones.
constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr HRESULT DI_OK = S_OK;
// A success code that differs from DI_OK: SUCCEEDED accepts it, but a comparison with DI_OK does
// not.
constexpr HRESULT DI_NOEFFECT = S_FALSE;
// In the 0x8007 codes the low 16 bits carry a Win32 error number, here 0x1E, which is 30.
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001E);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000C);
// Equal to E_INVALIDARG, so a caller cannot tell the two apart.
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047E);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154);
// The same value as E_ACCESSDENIED; Acquire returns it for an injected failure.
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AA);

// The flags are single bits to be combined. SetCooperativeLevel wants one of the first two and one
// of the next two, for example DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, which is 0x6.
constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;
// Optional: SetCooperativeLevel neither requires nor rejects it.
constexpr DWORD DISCL_NOWINKEY = 0x00000010;

inline constexpr GUID IID_IDirectInput8A = {
    0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};
inline constexpr GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Differs from the keyboard's GUID only in the last digit of the first field; CreateDevice answers
// it with DIERR_DEVICENOTREG.
inline constexpr GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

// The data formats are told apart by their identity only.
struct DIDATAFORMAT
{
    DWORD dwSize;
    // The size in bytes of the state a read delivers, 256 for the keyboard.
    DWORD dwDataSize;
};
// One object for the whole program: SetDataFormat compares addresses, so a copy with equal
// contents is refused.
extern const DIDATAFORMAT c_dfDIKeyboard;

struct IDirectInputDevice8A : IUnknown
{
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // cbData must be exactly 256. After DIERR_INPUTLOST or DIERR_NOTACQUIRED the caller has to
    // Acquire before it reads again.
    virtual HRESULT GetDeviceState(DWORD cbData, void* lpvData) = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* lpdf) = 0;
    virtual HRESULT SetCooperativeLevel(HWND hwnd, DWORD dwFlags) = 0;
};
using IDirectInputDevice8 = IDirectInputDevice8A;
using LPDIRECTINPUTDEVICE8 = IDirectInputDevice8*;

struct IDirectInput8A : IUnknown
{
    // On success the caller owns one reference to the device and must Release it; on failure the
    // pointer is set to null.
    virtual HRESULT CreateDevice(REFGUID rguid, LPDIRECTINPUTDEVICE8* lplpDirectInputDevice, IUnknown* pUnkOuter) = 0;
};
using IDirectInput8 = IDirectInput8A;
using LPDIRECTINPUT8 = IDirectInput8*;

HRESULT DirectInput8Create(HINSTANCE hinst, DWORD dwVersion, REFIID riidltf, void** ppvOut, IUnknown* punkOuter);

// Key codes
constexpr BYTE DIK_ESCAPE = 0x01;
// The digits run from 1 to 9 with 0 last, so 7 is 0x02 + 6 = 0x08 but 0 is 0x0B.
constexpr BYTE DIK_1 = 0x02;
constexpr BYTE DIK_2 = 0x03;
constexpr BYTE DIK_3 = 0x04;
constexpr BYTE DIK_4 = 0x05;
constexpr BYTE DIK_5 = 0x06;
constexpr BYTE DIK_6 = 0x07;
constexpr BYTE DIK_7 = 0x08;
constexpr BYTE DIK_8 = 0x09;
constexpr BYTE DIK_9 = 0x0A;
constexpr BYTE DIK_0 = 0x0B;
constexpr BYTE DIK_MINUS = 0x0C;
constexpr BYTE DIK_EQUALS = 0x0D;
constexpr BYTE DIK_BACK = 0x0E;
constexpr BYTE DIK_TAB = 0x0F;
// Letters follow the keyboard's rows, not the alphabet, so a code cannot be computed from a
// character: A is 0x1E and B is 0x30.
constexpr BYTE DIK_Q = 0x10;
constexpr BYTE DIK_W = 0x11;
constexpr BYTE DIK_E = 0x12;
constexpr BYTE DIK_R = 0x13;
constexpr BYTE DIK_T = 0x14;
constexpr BYTE DIK_Y = 0x15;
constexpr BYTE DIK_U = 0x16;
constexpr BYTE DIK_I = 0x17;
constexpr BYTE DIK_O = 0x18;
constexpr BYTE DIK_P = 0x19;
constexpr BYTE DIK_LBRACKET = 0x1A;
constexpr BYTE DIK_RBRACKET = 0x1B;
constexpr BYTE DIK_RETURN = 0x1C;
constexpr BYTE DIK_LCONTROL = 0x1D;
constexpr BYTE DIK_A = 0x1E;
constexpr BYTE DIK_S = 0x1F;
constexpr BYTE DIK_D = 0x20;
constexpr BYTE DIK_F = 0x21;
constexpr BYTE DIK_G = 0x22;
constexpr BYTE DIK_H = 0x23;
constexpr BYTE DIK_J = 0x24;
constexpr BYTE DIK_K = 0x25;
constexpr BYTE DIK_L = 0x26;
constexpr BYTE DIK_SEMICOLON = 0x27;
constexpr BYTE DIK_APOSTROPHE = 0x28;
constexpr BYTE DIK_GRAVE = 0x29;
constexpr BYTE DIK_LSHIFT = 0x2A;
constexpr BYTE DIK_BACKSLASH = 0x2B;
constexpr BYTE DIK_Z = 0x2C;
constexpr BYTE DIK_X = 0x2D;
constexpr BYTE DIK_C = 0x2E;
constexpr BYTE DIK_V = 0x2F;
constexpr BYTE DIK_B = 0x30;
constexpr BYTE DIK_N = 0x31;
constexpr BYTE DIK_M = 0x32;
constexpr BYTE DIK_COMMA = 0x33;
constexpr BYTE DIK_PERIOD = 0x34;
constexpr BYTE DIK_SLASH = 0x35;
constexpr BYTE DIK_RSHIFT = 0x36;
constexpr BYTE DIK_MULTIPLY = 0x37;
constexpr BYTE DIK_LMENU = 0x38;
constexpr BYTE DIK_SPACE = 0x39;
constexpr BYTE DIK_CAPITAL = 0x3A;
constexpr BYTE DIK_F1 = 0x3B;
constexpr BYTE DIK_F2 = 0x3C;
constexpr BYTE DIK_F3 = 0x3D;
constexpr BYTE DIK_F4 = 0x3E;
constexpr BYTE DIK_F5 = 0x3F;
constexpr BYTE DIK_F6 = 0x40;
constexpr BYTE DIK_F7 = 0x41;
constexpr BYTE DIK_F8 = 0x42;
constexpr BYTE DIK_F9 = 0x43;
constexpr BYTE DIK_F10 = 0x44;
constexpr BYTE DIK_NUMLOCK = 0x45;
constexpr BYTE DIK_SCROLL = 0x46;
// The number pad also goes row by row from the top: 7 8 9, then 4 5 6, then 1 2 3.
constexpr BYTE DIK_NUMPAD7 = 0x47;
constexpr BYTE DIK_NUMPAD8 = 0x48;
constexpr BYTE DIK_NUMPAD9 = 0x49;
constexpr BYTE DIK_SUBTRACT = 0x4A;
constexpr BYTE DIK_NUMPAD4 = 0x4B;
constexpr BYTE DIK_NUMPAD5 = 0x4C;
constexpr BYTE DIK_NUMPAD6 = 0x4D;
constexpr BYTE DIK_ADD = 0x4E;
constexpr BYTE DIK_NUMPAD1 = 0x4F;
constexpr BYTE DIK_NUMPAD2 = 0x50;
constexpr BYTE DIK_NUMPAD3 = 0x51;
constexpr BYTE DIK_NUMPAD0 = 0x52;
constexpr BYTE DIK_DECIMAL = 0x53;
// F11 and F12 do not continue from F10, which is 0x44, so a loop over the function keys needs two
// ranges.
constexpr BYTE DIK_F11 = 0x57;
constexpr BYTE DIK_F12 = 0x58;
constexpr BYTE DIK_NEXTTRACK = 0x99;
// Keys that have a twin on the main block or number pad use its code plus 0x80: Enter is 0x1C and
// this one 0x9C. Such codes are why the state needs more than 128 entries.
constexpr BYTE DIK_NUMPADENTER = 0x9C;
constexpr BYTE DIK_RCONTROL = 0x9D;
constexpr BYTE DIK_MUTE = 0xA0;
constexpr BYTE DIK_CALCULATOR = 0xA1;
constexpr BYTE DIK_PLAYPAUSE = 0xA2;
constexpr BYTE DIK_MEDIASTOP = 0xA4;
constexpr BYTE DIK_VOLUMEDOWN = 0xAE;
constexpr BYTE DIK_VOLUMEUP = 0xB0;
constexpr BYTE DIK_WEBHOME = 0xB2;
constexpr BYTE DIK_NUMPADCOMMA = 0xB3;
constexpr BYTE DIK_DIVIDE = 0xB5;
constexpr BYTE DIK_SYSRQ = 0xB7;
constexpr BYTE DIK_RMENU = 0xB8;
constexpr BYTE DIK_PAUSE = 0xC5;
// The navigation keys pair with the number pad in the same way: Home is 0x47 + 0x80 = 0xC7, the
// place of NUMPAD7.
constexpr BYTE DIK_HOME = 0xC7;
constexpr BYTE DIK_UP = 0xC8;
constexpr BYTE DIK_PRIOR = 0xC9;
constexpr BYTE DIK_LEFT = 0xCB;
constexpr BYTE DIK_RIGHT = 0xCD;
constexpr BYTE DIK_END = 0xCF;
constexpr BYTE DIK_DOWN = 0xD0;
constexpr BYTE DIK_NEXT = 0xD1;
constexpr BYTE DIK_INSERT = 0xD2;
constexpr BYTE DIK_DELETE = 0xD3;
constexpr BYTE DIK_LWIN = 0xDB;
constexpr BYTE DIK_RWIN = 0xDC;
constexpr BYTE DIK_APPS = 0xDD;

namespace platform
{
// Restores a fresh keyboard: all keys up, nothing created, no faults.
void ResetDirectInput();
// Holds (true) or releases a key of the system keyboard.
void SetKeyState(BYTE dik, bool down);
// The device loses its acquisition: reads fail with DIERR_INPUTLOST until it is acquired again.
void LoseKeyboard();
// Fault injection: DirectInput8Create, CreateDevice, Acquire, SetDataFormat or SetCooperativeLevel fail the next n
// times.
void FailNextDirectInputCreate(int n = 1);
// The injected failure is DIERR_DEVICENOTREG, and only requests for the keyboard use it up.
void FailNextCreateDevice(int n = 1);
// A new n replaces what is left of the old one, and 0 cancels it.
void FailNextAcquire(int n = 1);
void FailNextSetDataFormat(int n = 1);
void FailNextSetCooperativeLevel(int n = 1);
// A desktop's keyboard: fills the 256-byte state (high bit set = down) at each read; none: the state tests set.
void SetKeyboardSource(std::function<void(std::array<BYTE, 256>&)> source);
// What happened.
int GetAcquireCount();
// Counts DirectInput objects and devices not yet fully released, so a test can expect 0 after the
// program's cleanup.
int GetLiveDirectInputObjects();
} // namespace platform
